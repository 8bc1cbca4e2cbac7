// `startup_res_config`: what the steps of the start-up update hand each other. Each step finds its input
// here and leaves its results here; nothing is saved, and nothing is cleared between runs.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace STARTUP_NAMESPACES {
inline constexpr std::string_view BZ_CONFIG = "bz_config";
inline constexpr std::string_view BZ_BOOT = "bz_boot";
inline constexpr std::string_view BZ_PATCH = "bz_patch";
inline constexpr std::string_view VUVODEZ_BIZ = "vuvodez_biz";
}  // namespace STARTUP_NAMESPACES

namespace BZ_CONFIG_KEYS {
inline constexpr std::string_view BZ_ENDPOINTS = "bz_endpoints";
inline constexpr std::string_view REVIEW_CONFIG = "review_config";
inline constexpr std::string_view IS_REVIEW = "is_review";
inline constexpr std::string_view PRODUCT_CODE = "product_code";
}  // namespace BZ_CONFIG_KEYS

namespace STARTUP_CORE_MODULE_NAME {
inline constexpr std::string_view INIT_FLOW = "STARTUP#INIT";
inline constexpr std::string_view SELF_UPDATE_FLOW = "STARTUP#SELF_UPDATE";
inline constexpr std::string_view RES_UPDATE_PREPARE = "STARTUP#RES_UPDATE_PREPARE";
inline constexpr std::string_view RES_UPDATE_CHECK = "STARTUP#RES_UPDATE_CHECK";
inline constexpr std::string_view RES_UPDATE_APPLY = "STARTUP#RES_UPDATE_APPLY";
inline constexpr std::string_view RES_READY = "STARTUP#RES_READY_FLOW";
}  // namespace STARTUP_CORE_MODULE_NAME

namespace PUB_STARTUP_STATES {
inline constexpr std::string_view STARTUP_UPDATE_PREPARING = "startup_update_preparing";
inline constexpr std::string_view STARTUP_UPDATE_PREPARE_SUCC = "startup_update_prepare_succ";
inline constexpr std::string_view STARTUP_RES_DOWNLOADING = "startup_res_downloading";
inline constexpr std::string_view STARTUP_RES_DOWNLOAD_COMPLETE = "startup_res_download_complete";
inline constexpr std::string_view STARTUP_RES_APPLYING = "startup_res_applying";
inline constexpr std::string_view STARTUP_RES_APPLY_SUCC = "startup_res_apply_succ";
inline constexpr std::string_view STARTUP_UPDATE_READY = "startup_update_ready";
inline constexpr std::string_view STARTUP_UPDATE_FAILED = "startup_update_failed";
}  // namespace PUB_STARTUP_STATES

// Build-time switches.
namespace STARTUP_DEBUG {
inline constexpr bool debuggable = true;
inline constexpr bool TestOverride = false;
inline constexpr bool TestResKeyIncompatible = false;
inline constexpr bool TestVersionIncompatible = false;
}  // namespace STARTUP_DEBUG

class StartupResConfig final : public Module {
 public:
  static constexpr int kDefaultRetryTimes = 3;

  explicit StartupResConfig(Sdk& sdk);

  // The getters hand out the stored records themselves.
  void update_public_startup_config(const Value& config);
  Value get_public_startup_config() const { return public_config_; }
  void update_review_startup_config(const Value& config) { review_config_ = config; }
  Value get_review_startup_config() const { return review_config_; }
  void update_boot_res_update_info(const Value& info);
  Value get_boot_res_update_info() const { return boot_info_; }
  void update_game_startup_res_update_infos(const Value& infos);
  Value get_game_startup_res_update_infos() const { return update_infos_; }
  void update_namespace_ext_infos(const Value& infos);
  Value get_namespace_ext_infos() const { return ext_infos_; }
  void update_startup_local_res_infos(const Value& infos);
  Value get_startup_local_res_infos() const { return local_infos_; }

  // Also sets the force flag and the retry limit from the options.
  void update_game_startup_params(const Value& res_table, const Value& opts);
  // (resource table, options).
  Values get_game_startup_params() const { return {res_table_, opts_}; }
  bool is_force_check_update() const { return force_; }
  int get_max_retry_times() const { return max_retry_times_; }

  void update_public_product_code(const Value& code) { public_product_code_ = code; }
  Value get_public_product_code() const { return public_product_code_; }
  void update_bz_product_code(const Value& code) { bz_product_code_ = code; }
  Value get_bz_product_code() const { return bz_product_code_; }
  Value get_review_product_code() const { return review_product_code_; }
  // The configuration value "product".
  Value get_current_product_code();

  // Whether the review product code differs, apart from case, from the public one.
  bool update_review_state(const Value& is_review, const Value& review_product_code);
  // (review state, review product code changed, review product code).
  Values get_review_state() const { return {is_review_, review_code_changed_, review_product_code_}; }

  void describe(Exports& exports) override;

 private:
  Value public_config_, review_config_, boot_info_, update_infos_, ext_infos_, local_infos_, res_table_,
      opts_;
  bool force_ = false;
  int max_retry_times_ = kDefaultRetryTimes;
  bool is_review_ = false;
  bool review_code_changed_ = false;
  Value review_product_code_, public_product_code_, bz_product_code_;
};

}  // namespace vuvodez
