#include "vuvodez/res/res_tables.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/res/model/download_tables.h"
#include "vuvodez/res/model/model_base.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/res/startup/startup_res_config.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {

namespace OPTION = NAMESPACE_UPDATE_OPTIONS;

ResTables::ResTables(Sdk& sdk)
    : Module(sdk),
      res_info_key(using_res_info_param_keys()),
      download_state(public_download_states()),
      res_download_state_key(res_state_info_keys()),
      progress_info_key(progress_info_keys()),
      res_state_infos(info_type_keys()),
      update_info_key(update_info_keys()),
      using_res_info_key(using_res_state_info_keys()),
      file_list_item_key(map({{"KEY_FROM", FILE_LIST_ITEM_KEY::KEY_FROM},
                              {"KEY_TO", FILE_LIST_ITEM_KEY::KEY_TO},
                              {"KEY_MD5", FILE_LIST_ITEM_KEY::KEY_MD5},
                              {"KEY_SIZE", FILE_LIST_ITEM_KEY::KEY_SIZE},
                              {"KEY_FROM_FOLDER", FILE_LIST_ITEM_KEY::KEY_FROM_FOLDER}})),
      file_list_type(file_list_types()),
      storage_type(storage_types()),
      namespace_update_options(
          map({{"RES_SAVE_BASE_PATH", OPTION::RES_SAVE_BASE_PATH},
               {"RES_SAVE_STORAGE_TYPE", OPTION::RES_SAVE_STORAGE_TYPE},
               {"FOREGROUND_NOTIFICATION_ENABLED", OPTION::FOREGROUND_NOTIFICATION_ENABLED},
               {"PROGRESS_UPDATE_INTERVAL_SEC", OPTION::PROGRESS_UPDATE_INTERVAL_SEC},
               {"ACCEPT_ALL_RES_IN_NAMESPACE", OPTION::ACCEPT_ALL_RES_IN_NAMESPACE},
               {"MAX_RETRY_TIMES", OPTION::MAX_RETRY_TIMES},
               {"USING_CC_CACHE_DATA", OPTION::USING_CC_CACHE_DATA},
               {"FORCE_CHECK_UPDATE", OPTION::FORCE_CHECK_UPDATE}})),
      startup_update_options(
          map({{"ACCEPT_ALL_RES_IN_NAMESPACE", OPTION::ACCEPT_ALL_RES_IN_NAMESPACE},
               {"MAX_RETRY_TIMES", OPTION::MAX_RETRY_TIMES},
               {"FORCE_CHECK_UPDATE", OPTION::FORCE_CHECK_UPDATE},
               {"FOREGROUND_NOTIFICATION_ENABLED", OPTION::FOREGROUND_NOTIFICATION_ENABLED}})),
      namespace_res_update_options(
          map({{"RES_SAVE_BASE_PATH", OPTION::RES_SAVE_BASE_PATH},
               {"RES_SAVE_STORAGE_TYPE", OPTION::RES_SAVE_STORAGE_TYPE},
               {"FOREGROUND_NOTIFICATION_ENABLED", OPTION::FOREGROUND_NOTIFICATION_ENABLED}})),
      startup_config_key(map({{"PRODUCT_CODE", STARTUP_CONFIG_KEY::PRODUCT_CODE},
                              {"CONFIG", STARTUP_CONFIG_KEY::CONFIG},
                              {"CURRENT_PRODUCT_CODE", STARTUP_CONFIG_KEY::CURRENT_PRODUCT_CODE},
                              {"IS_REVIEW", STARTUP_CONFIG_KEY::IS_REVIEW},
                              {"COMMON_STARTUP_DATA", STARTUP_CONFIG_KEY::COMMON_STARTUP_DATA},
                              {"REVIEW_STARTUP_DATA", STARTUP_CONFIG_KEY::REVIEW_STARTUP_DATA}})),
      startup_namespaces(map({{"BZ_CONFIG", STARTUP_NAMESPACES::BZ_CONFIG},
                              {"BZ_BOOT", STARTUP_NAMESPACES::BZ_BOOT},
                              {"BZ_PATCH", STARTUP_NAMESPACES::BZ_PATCH},
                              {"VUVODEZ_BIZ", STARTUP_NAMESPACES::VUVODEZ_BIZ}})),
      startup_update_states(
          map({{"STARTUP_UPDATE_PREPARING", PUB_STARTUP_STATES::STARTUP_UPDATE_PREPARING},
               {"STARTUP_UPDATE_PREPARE_SUCC", PUB_STARTUP_STATES::STARTUP_UPDATE_PREPARE_SUCC},
               {"STARTUP_RES_DOWNLOADING", PUB_STARTUP_STATES::STARTUP_RES_DOWNLOADING},
               {"STARTUP_RES_DOWNLOAD_COMPLETE", PUB_STARTUP_STATES::STARTUP_RES_DOWNLOAD_COMPLETE},
               {"STARTUP_RES_APPLYING", PUB_STARTUP_STATES::STARTUP_RES_APPLYING},
               {"STARTUP_RES_APPLY_SUCC", PUB_STARTUP_STATES::STARTUP_RES_APPLY_SUCC},
               {"STARTUP_UPDATE_READY", PUB_STARTUP_STATES::STARTUP_UPDATE_READY},
               {"STARTUP_UPDATE_FAILED", PUB_STARTUP_STATES::STARTUP_UPDATE_FAILED}})) {}

void ResTables::describe_common(Exports& exports) const {
  exports.constant("RES_INFO_KEY", res_info_key);
  exports.constant("DOWNLOAD_STATE", download_state);
  exports.constant("RES_DOWNLOAD_STATE_KEY", res_download_state_key);
  exports.constant("PROGRESS_INFO_KEY", progress_info_key);
  exports.constant("RES_STATE_INFOS", res_state_infos);
  exports.constant("UPDATE_INFO_KEY", update_info_key);
  exports.constant("USING_RES_INFO_KEY", using_res_info_key);
  exports.constant("FILE_LIST_ITEM_KEY", file_list_item_key);
  exports.constant("NAMESPACE_UPDATE_OPTIONS", namespace_update_options);
  exports.constant("STORAGE_TYPE", storage_type);
}

void ResTables::describe_public(Exports& exports) const {
  describe_common(exports);
  exports.constant("FILE_LIST_TYPE", file_list_type);
  exports.constant("STARTUP_UPDATE_OPTIONS", startup_update_options);
  exports.constant("NAMESPACE_RES_UPDATE_OPTIONS", namespace_res_update_options);
  exports.constant("STARTUP_CONFIG_KEY", startup_config_key);
  exports.constant("STARTUP_NAMESPACES", startup_namespaces);
  exports.constant("STARTUP_UPDATE_STATES", startup_update_states);
}

}  // namespace vuvodez
