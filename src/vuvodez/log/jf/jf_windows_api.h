// Posts analytics records to the collector: one JSON line each, gzip-compressed, in a multipart form.
#pragma once

#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

class JfWindowsApi final : public Module {
 public:
  using Module::Module;

  // cb(true, body) or cb(false, code, message); no answer while no collector is set. A record that JSON
  // cannot carry is left out with a warning.
  void upload(const Value& records, Callback cb);

  void describe(Exports& exports) override;

 private:
  std::string json_lines(const Value& records) const;
  void answer(const Value& response, const Callback& cb) const;
};

}  // namespace vuvodez
