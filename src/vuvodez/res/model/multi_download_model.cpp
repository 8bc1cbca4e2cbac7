/*
 * Keeps the download tasks of file lists under their tags, together with the settings they share
 * and a digest file for each tag. A new task is entered in two maps, from id to tag and from tag
 * to task, and later requests to query, stop or remove it go through them. Settings start from
 * defaults, take the server's switch when the model is created, and are then changed by updates
 * that also reach the transport and the single-file model. Models must come from the factory
 * function, since the constructor alone leaves the file name prefix and the single-file model
 * unset.
 */
#include "vuvodez/res/model/multi_download_model.h"

#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/http_transport.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/res/model/http_download_multi_task.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/storage_guard.h"

namespace vuvodez {

namespace {

// In bytes; sent to the transport while the settings name no buffer size.
constexpr int64_t kDefaultReadBuffer = 16384;
constexpr double kLimitInterval = 0.2;
// The share of the download's size that must be free on top of it.
constexpr double kDiskMargin = 0.1;

// Builds a new table at each call, so that a setting changed in one model does not show up in
// another.
Value default_config() {
  return map({{"max_retry_times", 3},
              {"max_bandwidth_kbytes_per_sec", -1},
              {"connect_timeout", 5000},
              {"read_timeout", 10000},
              {"progress_notify_interval_millis",
               MivoHttpDownloadMultiTask::DEFAULT_PROGRESS_NOTIFY_INTERVAL_MILLIS},
              {"use_independent_pool", true},
              {"use_cache_complete_file_md5", true},
              {"log_output_level", INNER_LOG_LEVEL::INFO},
              {"enable_limit_speed", true},
              {"enable_download_range", false}});
}

}  // namespace

MVHttpMultiModel::MVHttpMultiModel(Sdk& sdk, std::string model_name)
    : MivoResModelBase(sdk), model_name_(std::move(model_name)), global_config_(default_config()) {}

std::shared_ptr<MVHttpMultiModel> MVHttpMultiModel::create(Sdk& sdk, std::string model_name) {
  auto model = std::make_shared<MVHttpMultiModel>(sdk, std::move(model_name));
  model->cache_md5_file_name_ = "_mv_" + model->model_name_ + "_md5_cache_";
  // Only the address is kept: the factory owns this model, and it has to outlive the pointer.
  model->single_model_ = &sdk.use<ResModelFactory>().get_http_res_model("single_model");
  const Value server_switch =
      sdk.use<ConfigCenter>().get_config(NAMESPACE::VUVODEZ_BIZ)["config"]["cloud_download_switch"];
  // Without a server switch the defaults stand as they are.
  if (!server_switch.is_nil()) {
    model->download_server_config_ = server_switch;
    for (const std::string_view key : {"use_cache_complete_file_md5", "max_downloading_count",
                                       "use_independent_pool", "foreground_notification_enabled"}) {
      model->global_config_.set(key, server_switch[key]);
    }
  }
  return model;
}

// The model's own lines are not gated by its configuration.
std::optional<int> MVHttpMultiModel::get_log_output_level() const { return std::nullopt; }

MVHttpMultiModel::Creation MVHttpMultiModel::create_task(const Value& file_list, const Value& file_ext,
                                                         const Value& opts, Callback state_listener,
                                                         Callback progress_listener) {
  // A bridge may deliver an empty list as an empty map.
  if (!file_list.is_table() || (!file_list.is_list() && !file_list.empty())) {
    // An empty map gets past this check and is answered as an empty list below, with the same
    // error code.
    return {nullptr, DOWNLOAD_ERROR_CODES::INVALID_PARAMS, "file_list is not a table(array)"};
  }
  if (file_list.empty()) return {nullptr, DOWNLOAD_ERROR_CODES::INVALID_PARAMS, "file_list is empty"};
  const Value total = file_ext["total_size"];
  if (!total.is_nil() && sdk().os() != Os::kWindows) {
    const Value available = sdk().use<Sysinfo>().storage()["availableInternalStorage"];
    const double free = to_number(available).number_or(0), need = to_number(total).number_or(0);
    // Free space of 0 stands for a host that gave no usable number, and then the check is skipped.
    // A download of 1000 bytes needs 1100, so 1050 free bytes are refused and 1100 are enough.
    if (free > 0 && need + need * kDiskMargin > free) {
      return {nullptr, DOWNLOAD_ERROR_CODES::DOWNLOAD_DISK_NOT_ENOUGH, "not enough disk to download"};
    }
  }
  const std::string task_id = sdk().uuid();
  // An empty tag is a tag: its task is found by no lookup.
  const std::string tag = file_ext["tag"].is_text() ? file_ext["tag"].text() : task_id;
  std::shared_ptr<MVHttpMultiTask> task =
      MivoHttpDownloadMultiTask::create(task_id, file_list, file_ext, opts, std::move(state_listener),
                                        std::move(progress_listener), *this, *single_model_);
  // A lookup by id takes two steps, id to tag and tag to task. A later task with the same tag
  // takes the earlier one's place, and the earlier id then leads to the new task.
  tag_task_ids_[task_id] = tag;
  tasks_[tag] = task;
  return {task};
}

MVHttpMultiModel::Creation MVHttpMultiModel::query_runtime_task_with_tag(std::string_view tag) {
  if (tag.empty()) {
    log_warn("query_runtime_task_with_tag, tag or task_id is nil");
    return {nullptr, DOWNLOAD_ERROR_CODES::INVALID_PARAMS, "tag or task_id is nil"};
  }
  const auto found = tasks_.find(tag);
  if (found != tasks_.end() && found->second) return {found->second};
  return {nullptr, DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, concat("unknown task:", tag)};
}

// An unknown id is passed on as an empty tag, so it is answered with INVALID_PARAMS and a warning,
// not with UNKNOWN_TASK.
MVHttpMultiModel::Creation MVHttpMultiModel::query_runtime_task(std::string_view task_id) {
  const auto found = tag_task_ids_.find(task_id);
  return query_runtime_task_with_tag(found == tag_task_ids_.end() ? std::string_view() : found->second);
}

// Merges the given settings into the current ones. A key that is absent keeps its earlier value,
// and so does a switch that is not a boolean or a count or log level that is not a number.
void MVHttpMultiModel::update_download_config(const Value& config) {
  for (const std::string_view key :
       {"max_retry_times", "connect_timeout", "read_timeout", "temp_download_dir", "read_buffer_size_bytes",
        "progress_notify_interval_millis"}) {
    if (!config[key].is_nil()) global_config_.set(key, config[key]);
  }
  // The caller's key spells "band_width" while the stored one spells "bandwidth", so this setting
  // cannot go through the loop above.
  if (!config["max_band_width_kbytes_per_sec"].is_nil()) {
    global_config_.set("max_bandwidth_kbytes_per_sec", config["max_band_width_kbytes_per_sec"]);
  }
  for (const std::string_view key :
       {"debug_enable", "foreground_notification_enabled", "use_independent_pool",
        "use_cache_complete_file_md5", "enable_limit_speed", "enable_download_range"}) {
    if (config[key].is_bool()) global_config_.set(key, config[key]);
  }
  for (const std::string_view key : {"max_downloading_count", "log_output_level"}) {
    if (config[key].is_number()) global_config_.set(key, config[key]);
  }
  // The transport gets the merged values, not just the ones given: an update that names only a
  // timeout sends the current speed limit and buffer size again.
  sdk().use<HttpTransport>().update_with_config(map(
      {{"limit_speed", global_config_["max_bandwidth_kbytes_per_sec"].or_else(-1)},
       {"limit_interval", kLimitInterval},
       {"read_buffer_size_bytes", global_config_["read_buffer_size_bytes"].or_else(kDefaultReadBuffer)}}));
  // The single-file model gets the caller's record as it came and does its own merging.
  single_model_->update_download_config(config);
}

void MVHttpMultiModel::stop_download(std::string_view tag, Callback cb) {
  const Creation found = query_runtime_task_with_tag(tag);
  if (!found.task) {
    // A tag without a task has nothing to stop, so this counts as success; removal below reports
    // the same case as a failure.
    cb(true);
    return;
  }
  // The local result shares ownership of the task, which therefore lives through this call even if
  // its map entry is replaced meanwhile.
  found.task->stop_download(cb);
}

void MVHttpMultiModel::remove_download_by_tag(std::string_view tag, Callback cb) {
  const Creation found = query_runtime_task_with_tag(tag);
  if (!found.task) {
    cb(false, DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, concat("unknown task tag:", tag));
    return;
  }
  found.task->remove_download(cb);
}

// Looks the tag up directly, so that an empty tag is answered as an unknown task and without the
// warning of the query.
Values MVHttpMultiModel::get_download_state_by_tag(std::string_view tag) {
  const auto found = tag.empty() ? tasks_.end() : tasks_.find(tag);
  if (found == tasks_.end() || !found->second) {
    return {Value(), DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, concat("unknown task tag:", tag)};
  }
  return {found->second->get_download_state()};
}

// The tag is the caller's text and ends up in a file name, so the joined name is checked before
// any file is touched. Model "m" and tag "t1" give "_mv_m_md5_cache_t1".
std::optional<std::string> MVHttpMultiModel::md5_cache_file_name(std::string_view tag) const {
  std::string name = cache_md5_file_name_ + std::string(tag);
  if (Path::is_plain_name(name)) return name;
  log_warn("file list md5 cache refused, the tag is no plain file name: ", tag);
  return std::nullopt;
}

// Writes the digests when they encode to some text, and otherwise clears what an earlier save
// left, so that a later load does not find outdated digests.
void MVHttpMultiModel::save_file_list_md5(std::string_view tag, const Value& task_id_md5_map) {
  const std::optional<std::string> found = md5_cache_file_name(tag);
  if (!found) return;
  const std::string& name = *found;
  const std::optional<std::string> text = json::encode(task_id_md5_map, json::EmptyTables::kByKind);
  FileSystem& files = sdk().use<FileSystem>();
  if (text && !text->empty()) {
    sdk().use<File>().replace(name, *text);
  } else if (const std::string& dir = files.get_ext_file_dir(); !dir.empty()) {
    // The guard removes by full path, while writing and reading use the bare name, hence the
    // folder in front.
    sdk().use<StorageGuard>().remove(dir + "/" + name, "download list digests");
  } else {
    // A host that names no files folder gives the file no full path to remove it by: it keeps no digest.
    files.writefile(name, "{}");
  }
}

// Gives nil for a refused tag, for a missing or empty file and for text that is not a map. The
// caller cannot tell these apart; only the log lines differ.
Value MVHttpMultiModel::load_file_list_md5(std::string_view tag) {
  const std::optional<std::string> found = md5_cache_file_name(tag);
  if (!found) return {};
  const std::string& name = *found;
  const std::optional<std::string> text = sdk().use<FileSystem>().readfile(name);
  if (!text || text->empty()) {
    log_warn("load_file_list_md5 failed, data is empty from ", name);
    return {};
  }
  const Value decoded = json::decode(*text);
  // Text that decodes to something else, such as a list or a number, is reported and dropped, so
  // callers get a map or nil.
  if (decoded.is_map()) return decoded;
  log_warn("record file is corrupt: ", name);
  return {};
}

}  // namespace vuvodez
