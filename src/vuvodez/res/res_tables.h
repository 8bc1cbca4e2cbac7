// The constant tables of the resource layer as games read them: each table is made once per Sdk, and every
// facade that offers it hands out that same table.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// The options of an update, as keys of an `opts` table.
namespace NAMESPACE_UPDATE_OPTIONS {
inline constexpr std::string_view RES_SAVE_BASE_PATH = "res_save_base_path";
inline constexpr std::string_view RES_SAVE_STORAGE_TYPE = "res_save_storage_type";
inline constexpr std::string_view FOREGROUND_NOTIFICATION_ENABLED = "foreground_notification_enabled";
inline constexpr std::string_view PROGRESS_UPDATE_INTERVAL_SEC = "progress_update_interval_sec";
inline constexpr std::string_view ACCEPT_ALL_RES_IN_NAMESPACE = "accept_all_res_in_namespace";
inline constexpr std::string_view MAX_RETRY_TIMES = "max_retry_times";
inline constexpr std::string_view USING_CC_CACHE_DATA = "using_cc_cache_data";
inline constexpr std::string_view FORCE_CHECK_UPDATE = "force_check_update";
inline constexpr std::string_view IS_V2_FACADE = "is_v2_facade";
}  // namespace NAMESPACE_UPDATE_OPTIONS

// The keys of the start-up configuration record.
namespace STARTUP_CONFIG_KEY {
inline constexpr std::string_view PRODUCT_CODE = "product_code";
inline constexpr std::string_view CONFIG = "config";
inline constexpr std::string_view CURRENT_PRODUCT_CODE = "current_product_code";
inline constexpr std::string_view IS_REVIEW = "is_review";
inline constexpr std::string_view COMMON_STARTUP_DATA = "common_startup_data";
inline constexpr std::string_view REVIEW_STARTUP_DATA = "review_startup_data";
}  // namespace STARTUP_CONFIG_KEY

class ResTables final : public Module {
 public:
  explicit ResTables(Sdk& sdk);

  // The tables that every resource facade offers, under their facade names.
  void describe_common(Exports& exports) const;
  // Those and the start-up tables of the public facade, less its own.
  void describe_public(Exports& exports) const;

  const Value res_info_key, download_state, res_download_state_key, progress_info_key, res_state_infos,
      update_info_key, using_res_info_key, file_list_item_key, file_list_type, storage_type,
      namespace_update_options, startup_update_options, namespace_res_update_options, startup_config_key,
      startup_namespaces, startup_update_states;
};

}  // namespace vuvodez
