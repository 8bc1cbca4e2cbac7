// Posts a game's crash and error records to the trace service. Nothing is retried.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class CrashTrace final : public Module {
 public:
  using Module::Module;
  void load() override;

  // Posts {crashid, type} overlaid with `data`, which must be a map. cb(true) or cb(false, status, message).
  void create(const Value& crash_id, const Value& type, const Value& data, Callback cb = {});

  // Posts the message under an id made from it, adding the environment and the current role to `data`.
  void sdk_create(std::string_view message, const Value& type, const Value& data = {});

  void describe(Exports& exports) override;

 private:
  // Read at load, or as soon as one is configured, and then kept.
  const std::string& product();

  std::string product_;
};

}  // namespace vuvodez
