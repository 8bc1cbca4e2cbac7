// `vuvodez_translate`: translates a text through the profile service, for the role that is online.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class Translate final : public Module {
 public:
  using Module::Module;

  // opts {from_lang (optional), to_lang}. cb(true, the service's reply) or cb(false, code, message).
  void translate(const Value& content, const Value& opts, Callback cb);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
