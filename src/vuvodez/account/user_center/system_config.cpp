#include "vuvodez/account/user_center/system_config.h"

#include "vuvodez/core/exports.h"

namespace vuvodez {

Value SystemConfig::get(const Value& key) const { return key.is_text() ? config_[key.text()] : Value(); }

void SystemConfig::describe(Exports& exports) {
  exports.function("init", &SystemConfig::init);
  exports.function("get", &SystemConfig::get);
}

}  // namespace vuvodez
