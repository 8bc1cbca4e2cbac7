#include "vuvodez/res/model/download_tables.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/model/http_download_model.h"
#include "vuvodez/res/model/http_download_multi_task.h"
#include "vuvodez/res/model/http_download_task.h"
#include "vuvodez/res/model/http_file_task.h"
#include "vuvodez/res/model/model_base.h"
#include "vuvodez/res/model/multi_download_task.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/res/res_tables.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {
namespace {

using Task = MivoHttpDownloadTask;

Value task_states() {
  using namespace DOWNLOAD_STATE;
  return map({VUVODEZ_NAMED(IDLE), VUVODEZ_NAMED(FAILED), VUVODEZ_NAMED(STOPPED), VUVODEZ_NAMED(DOWNLOADING),
              VUVODEZ_NAMED(COMPLETE)});
}

Value check_states() {
  using namespace DOWNLOAD_CHECK_STATE;
  return map({VUVODEZ_NAMED(COMPLETE_FILE_VALID), VUVODEZ_NAMED(COMPLETE_FILE_INVALID),
              VUVODEZ_NAMED(DOWNLOADING_FILE_INVALID), VUVODEZ_NAMED(DOWNLOADING_FILE_INCOMPLETE),
              VUVODEZ_NAMED(DOWNLOADING_FILE_VALID), VUVODEZ_NAMED(NOT_DOWNLOAD), VUVODEZ_NAMED(UNKNOWN)});
}

Value task_state_keys() {
  using K = Task::STATE_KEY;
  return map({{"STATE", K::STATE},
              {"FILE_PATH", K::FILE_PATH},
              {"SIZE", K::SIZE},
              {"RECV_BYTES", K::RECV_BYTES},
              {"SPEED", K::SPEED},
              {"ERR_CODE", K::ERR_CODE},
              {"ERR_MSG", K::ERR_MSG},
              {"STATE_CHANGED", K::STATE_CHANGED},
              {"PERCENT", K::PERCENT},
              {"TAG", K::TAG}});
}

Value task_progress_info_keys() {
  using K = Task::PROGRESS_INFO_KEY;
  return map({{"FILE_PATH", K::FILE_PATH},
              {"SIZE", K::SIZE},
              {"RECV_BYTES", K::RECV_BYTES},
              {"SPEED", K::SPEED},
              {"PERCENT", K::PERCENT},
              {"TAG", K::TAG},
              {"TASK_ID", K::TASK_ID}});
}

Value init_params() {
  using K = Task::TASK_INIT_PARAMS;
  return map({{"DEST_FILE_PATH", K::DEST_FILE_PATH},
              {"FILE_RELA_PATH", K::FILE_RELA_PATH},
              {"FILE_TEMP_PATH", K::FILE_TEMP_PATH},
              {"TEMP_RELA_PATH", K::TEMP_RELA_PATH},
              {"STORAGE_PATH", K::STORAGE_PATH},
              {"TASK_ID", K::TASK_ID},
              {"DEST_FILE_INFO", K::DEST_FILE_INFO},
              {"CHECKED_INIT_STATE", K::CHECKED_INIT_STATE},
              {"CHECKED_STATE_INFO", K::CHECKED_STATE_INFO},
              {"LOCAL_INFO", K::LOCAL_INFO},
              {"LOCAL_FIN_EXISTS", K::LOCAL_FIN_EXISTS},
              {"LOCAL_FIN_SIZE", K::LOCAL_FIN_SIZE},
              {"LOCAL_TMP_EXISTS", K::LOCAL_TMP_EXISTS},
              {"LOCAL_TMP_SIZE", K::LOCAL_TMP_SIZE},
              {"LOCAL_MD5", K::LOCAL_MD5}});
}

Value dest_info_keys() {
  using K = Task::FILE_DEST_INFO_KEY;
  return map({{"URL", K::URL},
              {"NAME", K::NAME},
              {"STORAGE_PATH", K::STORAGE_PATH},
              {"DEST_RELA_PATH", K::DEST_RELA_PATH},
              {"DEST_FILE_DIR", K::DEST_FILE_DIR},
              {"DEST_FILE_PATH", K::DEST_FILE_PATH}});
}

Value checked_state_keys() {
  using K = Task::CHCKED_FILE_STATE_KEY;
  return map(
      {{"REAL_SIZE", K::REAL_SIZE}, {"TOTAL_SIZE", K::TOTAL_SIZE}, {"CHECKED_STATE", K::CHECKED_STATE}});
}

Value log_levels() {
  using namespace INNER_LOG_LEVEL;
  return map({VUVODEZ_NAMED(INFO), VUVODEZ_NAMED(DEBUG), VUVODEZ_NAMED(WARN), VUVODEZ_NAMED(ERROR)});
}

Value multi_state_keys() {
  using K = MVHttpMultiTask::STATE_KEY;
  return map({{"STATE", K::STATE},
              {"TAG", K::TAG},
              {"TOTAL_SIZE", K::TOTAL_SIZE},
              {"DOWNLOADING_SIZE", K::DOWNLOADING_SIZE},
              {"FINISH_COUNT", K::FINISH_COUNT},
              {"ERR_CODE", K::ERR_CODE},
              {"ERR_MSG", K::ERR_MSG},
              {"PERCENT", K::PERCENT},
              {"LAST_FINISH_ITEM", K::LAST_FINISH_ITEM},
              {"TOTAL_COUNT", K::TOTAL_COUNT},
              {"STATE_CHANGED", K::STATE_CHANGED}});
}

Value local_file_states() {
  using namespace LOCAL_FILE_STATUS;
  return map({VUVODEZ_NAMED(COMPLETE), VUVODEZ_NAMED(INVALID), VUVODEZ_NAMED(DOWNLOADING)});
}

// A task id with its destination record, or (nil, code, message).
Values task_id_values(const MivoHttpDownloadModel::TaskId& id) {
  if (id.task_id.empty()) return {Value(), id.code, id.message};
  return {id.task_id, id.file_dest_info};
}

}  // namespace

Value public_download_states() {
  using namespace PUBLIC_DOWNLOAD_STATE;
  return map({VUVODEZ_NAMED(UNKNOWN), VUVODEZ_NAMED(IDLE), VUVODEZ_NAMED(FAILED), VUVODEZ_NAMED(STOPPED),
              VUVODEZ_NAMED(DOWNLOADING), VUVODEZ_NAMED(COMPLETE)});
}

Value progress_info_keys() {
  using namespace PROGRESS_INFO_KEY;
  return map({VUVODEZ_NAMED(TOTAL_SIZE), VUVODEZ_NAMED(DOWNLOADING_SIZE), VUVODEZ_NAMED(PERCENT),
              VUVODEZ_NAMED(TOTAL_COUNT), VUVODEZ_NAMED(FINISH_COUNT), VUVODEZ_NAMED(LAST_FINISH_ITEM),
              VUVODEZ_NAMED(SPEED), VUVODEZ_NAMED(TAG)});
}

Value storage_types() {
  using namespace STORAGE_TYPE;
  return map({VUVODEZ_NAMED(INTERNAL_APP_PRIVATE), VUVODEZ_NAMED(EXTERNAL_APP_PRIVATE),
              VUVODEZ_NAMED(EXTERNAL_OTHER)});
}

Value update_info_keys() {
  using namespace UPDATE_INFO_KEY;
  return map({VUVODEZ_NAMED(VERSION_NAME),
              VUVODEZ_NAMED(TOTAL_SIZE),
              VUVODEZ_NAMED(HAS_NEW_UPDATE),
              {"FILE_LIST_TYPE", UPDATE_INFO_KEY::FILE_LIST_TYPE},
              VUVODEZ_NAMED(UPDATE_BODY),
              VUVODEZ_NAMED(KEY_TYPE)});
}

Value file_list_types() {
  using namespace FILE_LIST_TYPE;
  return map({VUVODEZ_NAMED(UNKNOWN), VUVODEZ_NAMED(ORIGIN), VUVODEZ_NAMED(PATCH)});
}

Value info_type_keys() {
  using namespace INFO_TYPE_KEY;
  return map({VUVODEZ_NAMED(TYPE_DOWNLOADING_INFO), VUVODEZ_NAMED(TYPE_DOWNLOAD_PROGRESS_INFO),
              VUVODEZ_NAMED(TYPE_RES_UPDATE_STATE), VUVODEZ_NAMED(TYPE_USING_RES_INFO),
              VUVODEZ_NAMED(TYPE_PENDING_FILE_LIST_INFO)});
}

Value res_state_info_keys() {
  using namespace RES_STATE_INFO_KEY;
  return map({VUVODEZ_NAMED(STATE),
              VUVODEZ_NAMED(VERSION_NAME),
              {"FILE_LIST_TYPE", RES_STATE_INFO_KEY::FILE_LIST_TYPE},
              VUVODEZ_NAMED(RES_LOCATION),
              VUVODEZ_NAMED(ERR_CODE),
              VUVODEZ_NAMED(ERR_MSG)});
}

Value using_res_info_param_keys() {
  using namespace USING_RES_INFO_PARAM_KEY;
  return map({VUVODEZ_NAMED(NAMESPACE), VUVODEZ_NAMED(RES_KEY), VUVODEZ_NAMED(VERSION),
              VUVODEZ_NAMED(PROJECT_NAME), VUVODEZ_NAMED(RES_TYPE)});
}

Value using_res_state_info_keys() { return map({{"VERSION_NAME", USING_RES_STATE_INFO_KEY::VERSION_NAME}}); }

Value res_model_download_states() {
  using namespace RES_MODEL_DOWNLOAD_STATE;
  return map({VUVODEZ_NAMED(UNDEFINED), VUVODEZ_NAMED(DOWNLOADING), VUVODEZ_NAMED(COMPLETE),
              VUVODEZ_NAMED(STOPPED)});
}

Value local_res_state_keys() {
  using namespace LOCAL_RES_STATE_INFO_KEY;
  return map({VUVODEZ_NAMED(STATE), VUVODEZ_NAMED(VERSION_NAME), VUVODEZ_NAMED(DOWNLOADING_SIZE)});
}

void describe_model_base(Sdk& sdk, Exports& exports) {
  using Base = MivoResModelBase;
  exports.function("split_url", [&sdk](const Value& full_url) {
    const std::optional<std::pair<std::string, std::string>> parts = Base::split_url(sdk, full_url);
    return parts ? Values{parts->first, parts->second} : Values{};
  });
  exports.function("get_parent_folder", [](const Value& path) {
    return path.is_nil() ? Value() : Value(Base::get_parent_folder(to_text(path)));
  });
  exports.function("static_get_storage_path_by_type", [&sdk](const Value& storage_type) {
    const std::optional<std::string> root = Base::static_get_storage_path_by_type(sdk, to_text(storage_type));
    return root ? Value(*root) : Value();
  });
  exports.function("get_disk_capcity", [&sdk](Callback cb) { Base::get_disk_capcity(sdk, cb); });
  exports.function("update_http_config",
                   [&sdk](const Value& params) { Base::update_http_config(sdk, params); });
  exports.constant("STORAGE_TYPE", sdk.use<ResTables>().storage_type);
  exports.constant("LOCAL_FILE_STATUS", local_file_states());
  exports.constant("INNER_LOG_LEVEL", log_levels());
}

void describe_download_task_tables(Sdk&, Exports& exports) {
  exports.constant("DOWNLOAD_STATE", task_states());
  exports.constant("DOWNLOAD_CHECK_STATE", check_states());
  exports.constant("STATE_KEY", task_state_keys());
  exports.constant("PROGRESS_INFO_KEY", task_progress_info_keys());
  {
    using K = Task::RANGE_INFO_KEY;
    exports.constant("RANGE_INFO_KEY", map({{"ETAG", K::ETAG},
                                            {"LAST_MODIFIED", K::LAST_MODIFIED},
                                            {"COMPLETE_SIZE", K::COMPLETE_SIZE},
                                            {"URL", K::URL},
                                            {"TEMP_FILE_PATH", K::TEMP_FILE_PATH}}));
  }
  exports.constant("TASK_INIT_PARAMS", init_params());
  exports.constant("FILE_DEST_INFO_KEY", dest_info_keys());
  exports.constant("CHCKED_FILE_STATE_KEY", checked_state_keys());
  exports.constant("DOWNLOADING_FILE_SUFFIX", DOWNLOADING_FILE_SUFFIX);
  exports.constant("DEFAULT_PROGRESS_NOTIFY_INTERVAL_MILLIS", DEFAULT_PROGRESS_NOTIFY_INTERVAL_MILLIS);
  exports.constant("INNER_LOG_LEVEL", log_levels());
}

void describe_download_model_tables(Sdk& sdk, Exports& exports) {
  using Model = MivoHttpDownloadModel;
  // Each computes a destination and touches no file.
  exports.function("static_get_task_id",
                   [&sdk](std::string_view url, const Value& file_ext, const Value& opts) {
                     return task_id_values(Model::static_get_task_id(sdk, url, file_ext, opts));
                   });
  exports.function("find_task_id", [&sdk](std::string_view url, const Value& dest_path, const Value& name,
                                          const Value& storage_type) {
    return task_id_values(Model::find_task_id(sdk, url, dest_path, name, storage_type));
  });
  exports.function(
      "get_file_dest_info", [&sdk](std::string_view url, const Value& file_ext, const Value& opts) {
        const MivoHttpDownloadModel::TaskId id = Model::static_get_task_id(sdk, url, file_ext, opts);
        return id.task_id.empty() ? Values{Value(), id.code, id.message} : Values{id.file_dest_info};
      });
  exports.function("static_get_global_download_config",
                   [&sdk] { return shallow_copy(Model::static_get_global_download_config(sdk)); });
  exports.constant("STORAGE_TYPE", storage_types());
  exports.constant("LOCAL_FILE_STATUS", local_file_states());
  exports.constant("INNER_LOG_LEVEL", log_levels());
  exports.constant("DOWNLOAD_STATE", task_states());
  exports.constant("DOWNLOAD_CHECK_STATE", check_states());
  exports.constant("STATE_KEY", task_state_keys());
  exports.constant("PROGRESS_INFO_KEY", task_progress_info_keys());
  exports.constant("TASK_INIT_PARAMS", init_params());
  exports.constant("FILE_DEST_INFO_KEY", dest_info_keys());
  exports.constant("INIT_FILE_STATE_KEY", checked_state_keys());
  exports.constant("LOG_LEVEL", log_levels());
  exports.constant("DOWNLOAD_ERROR_CODES", download_error_codes());
}

void describe_multi_task_tables(Sdk&, Exports& exports) {
  exports.constant("DOWNLOAD_STATE", public_download_states());
  exports.constant("STATE_KEY", multi_state_keys());
  exports.constant("PROGRESS_INFO_KEY", progress_info_keys());
  {
    using K = MVHttpMultiTask::FILE_ITEM_EXT_KEY;
    exports.constant("FILE_ITEM_EXT_KEY",
                     map({{"COMPLETE_PATH", K::COMPLETE_PATH}, {"TMP_PATH", K::TMP_PATH}}));
  }
  using T = MivoHttpDownloadMultiTask;
  for (const auto& [name, value] : std::initializer_list<std::pair<std::string_view, int64_t>>{
           {"DOWNLOADING_COUNT_DEFAULT", T::DOWNLOADING_COUNT_DEFAULT},
           {"DOWNLOADING_COUNT_ALL", T::DOWNLOADING_COUNT_ALL},
           {"MAX_DOWNLOADING_COUNT", T::MAX_DOWNLOADING_COUNT},
           {"DEFAULT_PROGRESS_NOTIFY_INTERVAL_MILLIS", T::DEFAULT_PROGRESS_NOTIFY_INTERVAL_MILLIS},
           {"INDEPENDENT_POOL_STARTTIME_SUBMIT_DOWNLOADING_TASK_MAX_COUNT",
            T::INDEPENDENT_POOL_STARTTIME_SUBMIT_DOWNLOADING_TASK_MAX_COUNT},
           {"INDEPENDENT_POOL_GAMETIME_SUBMIT_MAX_COST_TIME_MS",
            T::INDEPENDENT_POOL_GAMETIME_SUBMIT_MAX_COST_TIME_MS},
           {"INDEPENDENT_POOL_SUBMIT_ALL_ENABLE_MIN_TASK_COUNT",
            T::INDEPENDENT_POOL_SUBMIT_ALL_ENABLE_MIN_TASK_COUNT},
           {"INDEPENDENT_POOL_SUBMIT_ALL_ENABLE_MIN_SIZE", T::INDEPENDENT_POOL_SUBMIT_ALL_ENABLE_MIN_SIZE},
           {"NORMAL_STARTTIME_SUBMIT_DOWNLOADING_TASK_MAX_COUNT",
            T::NORMAL_STARTTIME_SUBMIT_DOWNLOADING_TASK_MAX_COUNT}}) {
    exports.constant(name, value);
  }
}

void describe_multi_model_tables(Sdk&, Exports& exports) {
  exports.constant("STORAGE_TYPE", storage_types());
  exports.constant("LOCAL_FILE_STATUS", local_file_states());
  exports.constant("INNER_LOG_LEVEL", log_levels());
  exports.constant("DOWNLOAD_STATE", public_download_states());
  exports.constant("STATE_KEY", multi_state_keys());
  exports.constant("PROGRESS_INFO_KEY", progress_info_keys());
  exports.constant("DOWNLOAD_ERROR_CODES", download_error_codes());
  exports.constant("LOG_LEVEL", log_levels());
}

void describe_res_type_tables(Sdk& sdk, Exports& exports) {
  const ResTables& tables = sdk.use<ResTables>();
  exports.constant("STORAGE_TYPE", tables.storage_type);
  {
    using namespace RES_CONFIG_KEY;
    exports.constant(
        "RES_CONFIG_KEY",
        map({VUVODEZ_NAMED(KEY_VERSION), VUVODEZ_NAMED(KEY_RES_TYPE), VUVODEZ_NAMED(KEY_PATH),
             VUVODEZ_NAMED(KEY_RESOURCE_UPDATED), VUVODEZ_NAMED(KEY_NEED_RELEASE_FROM_BUNDLE),
             VUVODEZ_NAMED(KEY_TOTAL_SIZE), VUVODEZ_NAMED(KEY_ORIGIN), VUVODEZ_NAMED(KEY_PATCH),
             VUVODEZ_NAMED(KEY_BASE_URL), VUVODEZ_NAMED(KEY_BASE_URLS), VUVODEZ_NAMED(KEY_BASE_PATH),
             VUVODEZ_NAMED(KEY_FILE), VUVODEZ_NAMED(KEY_FILE_MD5), VUVODEZ_NAMED(KEY_FOLDER),
             VUVODEZ_NAMED(KEY_INDEX_FILE), VUVODEZ_NAMED(KEY_INDEX_MD5), VUVODEZ_NAMED(KEY_INIT_CONFIG),
             VUVODEZ_NAMED(KEY_ADDRESS_LIST), VUVODEZ_NAMED(KEY_DOWNLOAD_TIMING)}));
  }
  {
    using namespace DOWNLOAD_TIMING_TYPE;
    exports.constant("DOWNLOAD_TIMING_TYPE",
                     map({VUVODEZ_NAMED(TYPE_IMMEDIATELY), VUVODEZ_NAMED(TYPE_STARTUP_ONLY),
                          VUVODEZ_NAMED(TYPE_AFTER_STARTUP_ONLY)}));
  }
  {
    using namespace MIVO_RES_TYPE;
    exports.constant("MIVO_RES_TYPE", map({VUVODEZ_NAMED(TYPE_BZ_H5_RES), VUVODEZ_NAMED(TYPE_BZ_GAME_RES)}));
  }
  exports.constant("UPDATE_INFO_KEY", tables.update_info_key);
  exports.constant("FILE_LIST_TYPE", tables.file_list_type);
  exports.constant("INFO_TYPE_KEY", tables.res_state_infos);  // One map under two names.
  exports.constant("NAMESPACE_RES_CONFIG_KEY", tables.res_state_infos);
  exports.constant("RES_STATE_INFO_KEY", tables.res_download_state_key);
  exports.constant("PUBLIC_DOWNLOAD_STATE", tables.download_state);
  exports.constant("DOWNLOAD_STATE", res_model_download_states());
  exports.constant("LOCAL_RES_STATE_INFO_KEY", local_res_state_keys());
  exports.constant("PROGRESS_INFO_KEY", tables.progress_info_key);
  exports.constant("USING_RES_INFO_PARAM_KEY", tables.res_info_key);
  exports.constant("USING_RES_STATE_INFO_KEY", tables.using_res_info_key);
  {
    using namespace MULTI_TASK_INFO_KEY;
    exports.constant("MULTI_TASK_INFO_KEY",
                     map({VUVODEZ_NAMED(KEY_PATH), VUVODEZ_NAMED(KEY_DEST_PATH), VUVODEZ_NAMED(KEY_SIZE),
                          VUVODEZ_NAMED(KEY_MD5), VUVODEZ_NAMED(KEY_NAME), VUVODEZ_NAMED(KEY_BASE_URL),
                          VUVODEZ_NAMED(KEY_TOTAL_SIZE)}));
  }
  {
    using namespace RES_UPDATES_OPTIONS;
    exports.constant("RES_UPDATES_OPTIONS",
                     map({VUVODEZ_NAMED(RES_SAVE_BASE_PATH), VUVODEZ_NAMED(RES_SAVE_STORAGE_TYPE),
                          VUVODEZ_NAMED(FOREGROUND_NOTIFICATION_ENABLED), VUVODEZ_NAMED(RES_TYPE)}));
  }
  exports.constant("RES_NAMES", map({{"CLOUD_GAME_FULL_SRC", RES_NAMES::CLOUD_GAME_FULL_SRC}}));
  exports.constant("FILE_LIST_ITEM_KEY", tables.file_list_item_key);
}

}  // namespace vuvodez
