#include "vuvodez/res/startup/startup_res_config.h"

#include <limits>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/res_tables.h"
#include "vuvodez/runtime/config.h"

namespace vuvodez {

namespace {

Value record_or_empty(const Value& value) { return value.is_nil() ? map() : value; }

}  // namespace

StartupResConfig::StartupResConfig(Sdk& sdk)
    : Module(sdk),
      public_config_(map()),
      review_config_(map()),
      boot_info_(map()),
      update_infos_(map()),
      ext_infos_(map()),
      local_infos_(map()),
      res_table_(map()),
      opts_(map()) {}

void StartupResConfig::update_public_startup_config(const Value& config) {
  public_config_ = record_or_empty(config);
}
void StartupResConfig::update_boot_res_update_info(const Value& info) { boot_info_ = record_or_empty(info); }
void StartupResConfig::update_game_startup_res_update_infos(const Value& infos) {
  update_infos_ = record_or_empty(infos);
}
void StartupResConfig::update_namespace_ext_infos(const Value& infos) { ext_infos_ = record_or_empty(infos); }
void StartupResConfig::update_startup_local_res_infos(const Value& infos) {
  local_infos_ = record_or_empty(infos);
}

void StartupResConfig::update_game_startup_params(const Value& res_table, const Value& opts) {
  res_table_ = record_or_empty(res_table);
  opts_ = record_or_empty(opts);
  force_ = opts_["force_check_update"].truthy();
  // One that is no count an int holds is the default, rather than a wrapped or negative limit.
  max_retry_times_ = static_cast<int>(
      read_count_or(opts_["max_retry_times"], 0, std::numeric_limits<int>::max(), kDefaultRetryTimes));
}

Value StartupResConfig::get_current_product_code() { return use<Config>().get_config("product"); }

bool StartupResConfig::update_review_state(const Value& is_review, const Value& review_product_code) {
  is_review_ = is_review.truthy();
  review_product_code_ = review_product_code;
  review_code_changed_ = is_review_ && public_product_code_.has_text() && review_product_code_.has_text() &&
                         to_upper(public_product_code_.text()) != to_upper(review_product_code_.text());
  return review_code_changed_;
}

void StartupResConfig::describe(Exports& exports) {
  exports.constant("STARTUP_NAMESPACES", use<ResTables>().startup_namespaces);
  exports.constant("PUB_STARTUP_STATES", use<ResTables>().startup_update_states);
  exports.constant("BZ_CONFIG_KEYS", map({{"BZ_ENDPOINTS", BZ_CONFIG_KEYS::BZ_ENDPOINTS},
                                          {"REVIEW_CONFIG", BZ_CONFIG_KEYS::REVIEW_CONFIG},
                                          {"IS_REVIEW", BZ_CONFIG_KEYS::IS_REVIEW},
                                          {"PRODUCT_CODE", BZ_CONFIG_KEYS::PRODUCT_CODE}}));
  exports.constant("STARTUP_CORE_MODULE_NAME",
                   map({{"INIT_FLOW", STARTUP_CORE_MODULE_NAME::INIT_FLOW},
                        {"SELF_UPDATE_FLOW", STARTUP_CORE_MODULE_NAME::SELF_UPDATE_FLOW},
                        {"RES_UPDATE_PREPARE", STARTUP_CORE_MODULE_NAME::RES_UPDATE_PREPARE},
                        {"RES_UPDATE_CHECK", STARTUP_CORE_MODULE_NAME::RES_UPDATE_CHECK},
                        {"RES_UPDATE_APPLY", STARTUP_CORE_MODULE_NAME::RES_UPDATE_APPLY},
                        {"RES_READY", STARTUP_CORE_MODULE_NAME::RES_READY}}));
  exports.constant("DEBUG", map({{"debuggable", STARTUP_DEBUG::debuggable},
                                 {"TestOverride", STARTUP_DEBUG::TestOverride},
                                 {"TestResKeyIncompatible", STARTUP_DEBUG::TestResKeyIncompatible},
                                 {"TestVersionIncompatible", STARTUP_DEBUG::TestVersionIncompatible}}));
  exports.function("update_public_startup_config", &StartupResConfig::update_public_startup_config);
  exports.function("get_public_startup_config", &StartupResConfig::get_public_startup_config);
  exports.function("update_review_startup_config", &StartupResConfig::update_review_startup_config);
  exports.function("get_review_startup_config", &StartupResConfig::get_review_startup_config);
  exports.function("update_boot_res_update_info", &StartupResConfig::update_boot_res_update_info);
  exports.function("get_boot_res_update_info", &StartupResConfig::get_boot_res_update_info);
  exports.function("update_game_startup_res_update_infos",
                   &StartupResConfig::update_game_startup_res_update_infos);
  exports.function("get_game_startup_res_update_infos", &StartupResConfig::get_game_startup_res_update_infos);
  exports.function("update_namespace_ext_infos", &StartupResConfig::update_namespace_ext_infos);
  exports.function("get_namespace_ext_infos", &StartupResConfig::get_namespace_ext_infos);
  exports.function("update_startup_local_res_infos", &StartupResConfig::update_startup_local_res_infos);
  exports.function("get_startup_local_res_infos", &StartupResConfig::get_startup_local_res_infos);
  exports.function("update_game_startup_params", &StartupResConfig::update_game_startup_params);
  exports.function("get_game_startup_params", &StartupResConfig::get_game_startup_params);
  exports.function("is_force_check_update", &StartupResConfig::is_force_check_update);
  exports.function("get_max_retry_times", &StartupResConfig::get_max_retry_times);
  exports.function("update_public_product_code", &StartupResConfig::update_public_product_code);
  exports.function("get_public_product_code", &StartupResConfig::get_public_product_code);
  exports.function("update_bz_product_code", &StartupResConfig::update_bz_product_code);
  exports.function("get_bz_product_code", &StartupResConfig::get_bz_product_code);
  exports.function("get_review_product_code", &StartupResConfig::get_review_product_code);
  exports.function("get_current_product_code", &StartupResConfig::get_current_product_code);
  exports.function("update_review_state", &StartupResConfig::update_review_state);
  exports.function("get_review_state", &StartupResConfig::get_review_state);
}

}  // namespace vuvodez
