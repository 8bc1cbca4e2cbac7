#include "vuvodez/account/history/nemor_config.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/config.h"

namespace vuvodez {

const Value& NemorConfig::config() {
  if (config_.is_nil()) config_ = table_or_empty(use<Config>().get_vendor_config("NEMOR"));
  return config_;
}

void NemorConfig::describe(Exports& exports) {
  exports.function("get_nemor_h5_api_host", &NemorConfig::get_nemor_h5_api_host);
  exports.function("get_nemor_secret", &NemorConfig::get_nemor_secret);
  exports.function("get_nemor_auto_login", &NemorConfig::get_nemor_auto_login);
}

}  // namespace vuvodez
