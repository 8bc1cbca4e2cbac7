// The vocabulary of resource records. Games see every key and value, so the texts are fixed.
#pragma once

#include <string_view>

namespace vuvodez {

// Update information of one resource as the configuration centre publishes it.
namespace RES_CONFIG_KEY {
inline constexpr std::string_view KEY_VERSION = "version";
inline constexpr std::string_view KEY_RES_TYPE = "key";
inline constexpr std::string_view KEY_PATH = "path";
inline constexpr std::string_view KEY_RESOURCE_UPDATED = "res_updated";
inline constexpr std::string_view KEY_NEED_RELEASE_FROM_BUNDLE = "need_release_from_bundle";
inline constexpr std::string_view KEY_TOTAL_SIZE = "size";
inline constexpr std::string_view KEY_ORIGIN = "origin";
inline constexpr std::string_view KEY_PATCH = "patch";
inline constexpr std::string_view KEY_BASE_URL = "baseUrl";
inline constexpr std::string_view KEY_BASE_URLS = "baseUrls";
inline constexpr std::string_view KEY_BASE_PATH = "basePath";
inline constexpr std::string_view KEY_FILE = "file";
inline constexpr std::string_view KEY_FILE_MD5 = "file_md5";
inline constexpr std::string_view KEY_FOLDER = "folder";
inline constexpr std::string_view KEY_INDEX_FILE = "indexFile";
inline constexpr std::string_view KEY_INDEX_MD5 = "indexMd5";
inline constexpr std::string_view KEY_INIT_CONFIG = "initConf";
inline constexpr std::string_view KEY_ADDRESS_LIST = "addressList";
inline constexpr std::string_view KEY_DOWNLOAD_TIMING = "downloadTiming";
}  // namespace RES_CONFIG_KEY

namespace DOWNLOAD_TIMING_TYPE {
inline constexpr int TYPE_IMMEDIATELY = 1;
inline constexpr int TYPE_STARTUP_ONLY = 2;
inline constexpr int TYPE_AFTER_STARTUP_ONLY = 3;
}  // namespace DOWNLOAD_TIMING_TYPE

namespace MIVO_RES_TYPE {
inline constexpr std::string_view TYPE_BZ_H5_RES = "bzH5Res";
inline constexpr std::string_view TYPE_BZ_GAME_RES = "bzGameRes";
}  // namespace MIVO_RES_TYPE

// The checked update information, "res_update_info".
namespace UPDATE_INFO_KEY {
inline constexpr std::string_view VERSION_NAME = "version";
inline constexpr std::string_view TOTAL_SIZE = "total_size";
inline constexpr std::string_view HAS_NEW_UPDATE = "has_new_update";
inline constexpr std::string_view FILE_LIST_TYPE = "file_list_type";
inline constexpr std::string_view UPDATE_BODY = "update_body";
inline constexpr std::string_view KEY_TYPE = "type";
}  // namespace UPDATE_INFO_KEY

namespace FILE_LIST_TYPE {
inline constexpr std::string_view UNKNOWN = "unknown";
inline constexpr std::string_view ORIGIN = "origin";
inline constexpr std::string_view PATCH = "patch";
}  // namespace FILE_LIST_TYPE

// The parts of a resource's state, also the parts of its stored record.
namespace INFO_TYPE_KEY {
inline constexpr std::string_view TYPE_DOWNLOADING_INFO = "res_downloading_info";
inline constexpr std::string_view TYPE_DOWNLOAD_PROGRESS_INFO = "res_progress_info";
inline constexpr std::string_view TYPE_RES_UPDATE_STATE = "res_update_info";
inline constexpr std::string_view TYPE_USING_RES_INFO = "using_res_info";
inline constexpr std::string_view TYPE_PENDING_FILE_LIST_INFO = "pending_file_list_info";
}  // namespace INFO_TYPE_KEY
namespace NAMESPACE_RES_CONFIG_KEY = INFO_TYPE_KEY;

// The download state record of a resource.
namespace RES_STATE_INFO_KEY {
inline constexpr std::string_view STATE = "state";
inline constexpr std::string_view VERSION_NAME = "version";
inline constexpr std::string_view FILE_LIST_TYPE = "file_list_type";
inline constexpr std::string_view RES_LOCATION = "res_location";
inline constexpr std::string_view ERR_CODE = "err_code";
inline constexpr std::string_view ERR_MSG = "err_msg";
}  // namespace RES_STATE_INFO_KEY

// The states the game sees, also those of the multi-file task.
namespace PUBLIC_DOWNLOAD_STATE {
inline constexpr std::string_view UNKNOWN = "unknown";
inline constexpr std::string_view IDLE = "idle";
inline constexpr std::string_view FAILED = "failed";
inline constexpr std::string_view STOPPED = "stopped";
inline constexpr std::string_view DOWNLOADING = "downloading";
inline constexpr std::string_view COMPLETE = "complete";
}  // namespace PUBLIC_DOWNLOAD_STATE

// States of the cloud-play resource models.
namespace RES_MODEL_DOWNLOAD_STATE {
inline constexpr std::string_view UNDEFINED = "undefined";
inline constexpr std::string_view DOWNLOADING = "downloading";
inline constexpr std::string_view COMPLETE = "complete";
inline constexpr std::string_view STOPPED = "stopped";
}  // namespace RES_MODEL_DOWNLOAD_STATE

namespace LOCAL_RES_STATE_INFO_KEY {
inline constexpr std::string_view STATE = "state";
inline constexpr std::string_view VERSION_NAME = "version";
inline constexpr std::string_view DOWNLOADING_SIZE = "downloading_size";
}  // namespace LOCAL_RES_STATE_INFO_KEY

// The progress record of a resource download and of the multi-file task.
namespace PROGRESS_INFO_KEY {
inline constexpr std::string_view TOTAL_SIZE = "total_size";
inline constexpr std::string_view DOWNLOADING_SIZE = "downloading_size";
inline constexpr std::string_view PERCENT = "percent";
inline constexpr std::string_view TOTAL_COUNT = "total_count";
inline constexpr std::string_view FINISH_COUNT = "finish_count";
inline constexpr std::string_view LAST_FINISH_ITEM = "last_finish_item";
inline constexpr std::string_view SPEED = "speed";
inline constexpr std::string_view TAG = "tag";
}  // namespace PROGRESS_INFO_KEY

namespace USING_RES_INFO_PARAM_KEY {
inline constexpr std::string_view NAMESPACE = "namespace";
inline constexpr std::string_view RES_KEY = "res_key";
inline constexpr std::string_view VERSION = "version";
inline constexpr std::string_view PROJECT_NAME = "project_name";
inline constexpr std::string_view RES_TYPE = "res_type";
}  // namespace USING_RES_INFO_PARAM_KEY

namespace USING_RES_STATE_INFO_KEY {
inline constexpr std::string_view VERSION_NAME = "version";
}  // namespace USING_RES_STATE_INFO_KEY

// The download list a resource model hands to the multi-file model.
namespace MULTI_TASK_INFO_KEY {
inline constexpr std::string_view KEY_PATH = "path";
inline constexpr std::string_view KEY_DEST_PATH = "dest_path";
inline constexpr std::string_view KEY_SIZE = "size";
inline constexpr std::string_view KEY_MD5 = "md5";
inline constexpr std::string_view KEY_NAME = "name";
inline constexpr std::string_view KEY_BASE_URL = "base_url";
inline constexpr std::string_view KEY_TOTAL_SIZE = "total_size";
}  // namespace MULTI_TASK_INFO_KEY

namespace RES_UPDATES_OPTIONS {
inline constexpr std::string_view RES_SAVE_BASE_PATH = "res_save_base_path";
inline constexpr std::string_view RES_SAVE_STORAGE_TYPE = "res_save_storage_type";
inline constexpr std::string_view FOREGROUND_NOTIFICATION_ENABLED = "foreground_notification_enabled";
inline constexpr std::string_view RES_TYPE = "res_type";
}  // namespace RES_UPDATES_OPTIONS

namespace RES_NAMES {
inline constexpr std::string_view CLOUD_GAME_FULL_SRC = "CLOUD_GAME_FULL_SRC";
}  // namespace RES_NAMES

namespace FILE_LIST_ITEM_KEY {
inline constexpr std::string_view KEY_FROM = "from";
inline constexpr std::string_view KEY_TO = "to";
inline constexpr std::string_view KEY_MD5 = "md5";
inline constexpr std::string_view KEY_SIZE = "size";
inline constexpr std::string_view KEY_FROM_FOLDER = "from_folder";
}  // namespace FILE_LIST_ITEM_KEY

}  // namespace vuvodez
