// `startup_res_config`: the tables of names that the start-up resource flow shares, and the values through
// which one of its steps hands results to the next. Nothing here is saved; the getters hand out the stored
// records themselves.
#pragma once

#include <string_view>
#include <tuple>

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

inline constexpr std::string_view kStartupStateTopic = "bz_startup_update_state_changed";

class StartupResConfig final : public Module {
 public:
  static constexpr int kDefaultMaxRetryTimes = 3;

  using Module::Module;

  // The switches of the start-up flow; tests set them here.
  struct Debug {
    bool debuggable = true;
    bool TestOverride = false;
    bool TestResKeyIncompatible = false;
    bool TestVersionIncompatible = false;
  };
  Debug& debug() { return debug_; }

  void update_public_startup_config(const Value& config) { public_config_ = or_empty(config); }
  Value get_public_startup_config() const { return public_config_; }
  void update_review_startup_config(const Value& config) { review_config_ = config; }
  Value get_review_startup_config() const { return review_config_; }
  void update_boot_res_update_info(const Value& info) { boot_info_ = or_empty(info); }
  Value get_boot_res_update_info() const { return boot_info_; }
  void update_game_startup_res_update_infos(const Value& infos) { update_infos_ = or_empty(infos); }
  Value get_game_startup_res_update_infos() const { return update_infos_; }
  void update_namespace_ext_infos(const Value& infos) { namespace_exts_ = or_empty(infos); }
  Value get_namespace_ext_infos() const { return namespace_exts_; }
  void update_startup_local_res_infos(const Value& infos) { local_infos_ = or_empty(infos); }
  Value get_startup_local_res_infos() const { return local_infos_; }
  // Takes the force flag and the retry limit (3 only when absent) from the options.
  void update_game_startup_params(const Value& res_table, const Value& opts);
  std::pair<Value, Value> get_game_startup_params() const { return {res_table_, startup_opts_}; }
  bool is_force_check_update() const { return force_; }
  int64_t get_max_retry_times() const { return max_retry_times_; }

  void update_public_product_code(const Value& code) { public_product_code_ = code; }
  Value get_public_product_code() const { return public_product_code_; }
  void update_bz_product_code(const Value& code) { bz_product_code_ = code; }
  Value get_bz_product_code() const { return bz_product_code_; }
  Value get_review_product_code() const { return review_product_code_; }
  Value get_current_product_code();

  // The review product code has changed when under review both codes are known and differ, case aside.
  bool update_review_state(const Value& is_review, const Value& review_product_code);
  // (review state, review product code changed, review product code).
  std::tuple<bool, bool, Value> get_review_state() const {
    return {is_review_, review_changed_, review_product_code_};
  }

  void describe(Exports& exports) override;

 private:
  static Value or_empty(const Value& value) { return value.is_nil() ? map() : value; }

  Debug debug_;
  Value public_config_ = map(), review_config_ = map(), boot_info_ = map(), update_infos_ = map();
  Value namespace_exts_ = map(), local_infos_ = map(), res_table_ = map(), startup_opts_ = map();
  bool force_ = false;
  int64_t max_retry_times_ = kDefaultMaxRetryTimes;
  bool is_review_ = false, review_changed_ = false;
  Value review_product_code_, public_product_code_, bz_product_code_;
};

}  // namespace vuvodez
