// `user_center.system_config`: the account centre's client configuration ("guest_persist", "login", ...).
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class SystemConfig final : public Module {
 public:
  using Module::Module;

  // Replaces the whole record.
  void init(const Value& config) { config_ = config; }
  // Nil without a record, and for a key that is not a text.
  Value get(const Value& key) const;

  void describe(Exports& exports) override;

 private:
  Value config_;
};

}  // namespace vuvodez
