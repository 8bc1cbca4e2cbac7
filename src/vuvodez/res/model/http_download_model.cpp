/*
 * Turns a url and a destination into a file path, hashes that path into the task id, and keeps the
 * single-file tasks in a registry under their tags. id_tags_ leads from an id to its tag and
 * registry_ from the tag to the task; state and removal calls that find no live task build an
 * unregistered one for the same destination. The model also merges configuration, hands the limits
 * to the transport, and keeps resume records in a key store and digests beside the finished files.
 * Both records are loaded on first use and their writes are throttled. Models are to be built
 * through create, which also pushes the limits.
 */
#include "vuvodez/res/model/http_download_model.h"

#include <limits>

#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/http_transport.h"
#include "vuvodez/platform/std_file.h"
#include "vuvodez/res/http_res_utils.h"
#include "vuvodez/res/model/download_stat.h"
#include "vuvodez/res/model/http_file_task.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

namespace {

// Part of the hashed path of each download that names no folder, so a new value here would give
// those files new task ids as well as a new place.
constexpr std::string_view kDefaultDestFolder = "mivo_download_temp";
// Together with the model name this addresses the stored resume records; under another name the
// records already saved would not be found.
constexpr std::string_view kRangeStoreName = "download_range_info_cache";
// Comes between the folder and the bucket letter in a digest file's name, so digests already on
// disk are found again only while it stays the same.
constexpr std::string_view kBucketSuffix = "_dl_finish_md5@";
// A changed resume record whose complete_size is above this is saved at once, without waiting for
// the interval below.
constexpr int64_t kRangeSaveMinSize = 5000;
// Used by two separate throttles, one for the resume records and one for the digest buckets, each
// with its own time of last write.
constexpr double kSaveIntervalMs = 1000;
constexpr int64_t kDefaultReadBuffer = 16384;
constexpr double kLimitInterval = 0.2;
constexpr std::array kIosFolders{"Documents", "Library", "tmp"};
// Shared by the calls that refuse a destination, so that callers get the same text whichever way
// they came in.
constexpr std::string_view kRefusedDestination = "invalid file name or dest_path";

// Builds a new map for each model, so one model's update_download_config leaves the settings of
// the others alone. temp_download_dir and read_buffer_size_bytes have no entry here; the code that
// reads them supplies the fallback.
Value default_config() {
  return map({{"max_retry_times", 3},
              {"max_bandwidth_kbytes_per_sec", -1},
              {"connect_timeout", 5000},
              {"read_timeout", 10000},
              {"progress_notify_interval_millis", DEFAULT_PROGRESS_NOTIFY_INTERVAL_MILLIS},
              {"use_independent_pool", false},
              {"use_cache_complete_file_md5", true},
              {"log_output_level", INNER_LOG_LEVEL::INFO},
              {"enable_limit_speed", true},
              {"enable_download_range", false}});
}

// Only these name a place; any other type would leave a relative folder to wherever the process runs.
bool known_storage(std::string_view type) {
  return type == STORAGE_TYPE::INTERNAL_APP_PRIVATE || type == STORAGE_TYPE::EXTERNAL_APP_PRIVATE ||
         type == STORAGE_TYPE::EXTERNAL_OTHER;
}

// A name without text is let through, because destination then guesses one from the url and tests
// that guess itself.
bool refused_name(const Value& name) { return name.has_text() && !Path::is_plain_name(name.view()); }

// A folder under a storage root must stay below it.
bool refused_folder(const Value& folder, bool has_root) {
  // Without a root the folder is taken as the caller wrote it, so there is nothing to stay below.
  // Leading separators are skipped before the test, as they are when the folder is joined to the
  // root: "/video" means "video" under the root, and "/" means the root itself.
  if (!has_root || !folder.has_text()) return false;
  const std::string_view inner = Path::skip_begin_separators(folder.view());
  return !inner.empty() && !Path::stays_inside(inner);
}

}  // namespace

// The download limits last handed to the host, shared by every single-file model.
class HostDownloadConfig final : public Module {
 public:
  using Module::Module;
  Value pushed = map();
  // Speed, buffer size and interval of the last push. It is empty until the first push, so the
  // first comparison in push_host_limits cannot match and the limits do go out.
  std::optional<std::tuple<Value, Value, Value>> last;
};

// Sets the defaults and nothing more; the server's switches and the push of the limits come from
// create.
MivoHttpDownloadModel::MivoHttpDownloadModel(Sdk& sdk, std::string model_name)
    : MivoResModelBase(sdk), model_name_(std::move(model_name)), global_config_(default_config()) {}

std::shared_ptr<MivoHttpDownloadModel> MivoHttpDownloadModel::create(Sdk& sdk, std::string model_name) {
  auto model = std::make_shared<MivoHttpDownloadModel>(sdk, std::move(model_name));
  // The server's settings are laid over the defaults before the model is handed to anyone, so no
  // task is created under the plain defaults when a switch is present.
  const Value biz = sdk.use<ConfigCenter>().get_config(NAMESPACE::VUVODEZ_BIZ);
  const Value server_switch = biz["config"]["cloud_download_switch"];
  if (!server_switch.is_nil()) {
    model->log_debug("get cloud_download_switch in single init>>", biz);
    model->global_config_.set("use_cache_complete_file_md5", server_switch["use_cache_complete_file_md5"]);
    model->global_config_.set("use_independent_pool", server_switch["use_independent_pool"]);
    model->log_debug("update global_config single, use_cache_complete_file_md5:",
                     server_switch["use_cache_complete_file_md5"], " ",
                     server_switch["use_independent_pool"]);
  }
  model->push_host_limits();
  model->log_debug("_init begin:", model->model_name_);
  return model;
}

std::optional<int> MivoHttpDownloadModel::get_log_output_level() const {
  // A configured level that no int holds is none, rather than a wrapped one.
  const std::optional<int64_t> level = read_count(
      global_config_["log_output_level"], std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  // An empty result means that no usable level is configured, which callers must tell apart from a
  // level of 0.
  return level ? std::optional<int>(static_cast<int>(*level)) : std::nullopt;
}

// --- Destinations ---

MivoHttpDownloadModel::Destination MivoHttpDownloadModel::destination(Sdk& sdk, std::string_view url,
                                                                      const Value& folder, const Value& name,
                                                                      const Value& storage_type) {
  Destination out;
  // The result flag can be dropped here, since a refused destination also leaves task_id empty,
  // and that is what callers of this overload test.
  destination(sdk, url, folder, name, storage_type, out);
  return out;
}

// Fills out in place and may be given one that an earlier call has filled: the folder part is then
// reused when the folder and the root are the same. Returns false for a refused destination or an
// empty id, while two kinds of wrong folder end in fail. After false, fields other than task_id
// may still hold the earlier file's values.
bool MivoHttpDownloadModel::destination(Sdk& sdk, const FileUrl& url, const Value& folder, const Value& name,
                                        const Value& storage_type, Destination& out) {
  // Cleared before anything can be refused, so that an id left from an earlier file is not taken
  // for this one's.
  out.task_id.clear();
  const std::string_view type =
      storage_type.has_text() ? storage_type.view() : STORAGE_TYPE::INTERNAL_APP_PRIVATE;
  if (type == STORAGE_TYPE::EXTERNAL_OTHER && !folder.has_text()) {
    fail(concat("storage is set to external_other, so dest_path should NOT be nil!!!, storage:", type,
                ", path:", folder));
  }
  if (!known_storage(type)) return false;
  // Stays null for external_other, whose folder is a full place of its own; the later steps read
  // null as "join nothing in front".
  const std::string* root = nullptr;
  if (type == STORAGE_TYPE::INTERNAL_APP_PRIVATE) root = &sdk.use<StorageRoots>().internal_root();
  if (type == STORAGE_TYPE::EXTERNAL_APP_PRIVATE) root = &sdk.use<StorageRoots>().external_root();
  // The root is compared along with the folder, because "video" under the internal root and
  // "video" under the external root are different places. A call without a folder does not match
  // and builds the default folder again.
  const bool same_folder = folder.has_text() && out.given_folder == folder.view() &&
                           (root ? out.given_root == *root : !out.given_root);
  // The folder test is skipped for a repeated folder: given_folder is set further down, after this
  // test, so a match means that the same text already passed with the same root.
  if (refused_name(name) || (!same_folder && refused_folder(folder, root != nullptr))) return false;
  HttpDownloadStat& gate = sdk.use<HttpDownloadStat>();
  // Applies on iOS while debug lines pass the gate. For external_other the text up to the end of
  // the internal root is cut off first: with the root "/c/app", the folder "/c/app/tmp/x" is
  // judged as "tmp/x". Folders of the other two types are judged as given, less their leading
  // separators.
  if (sdk.os() == Os::kIos && folder.has_text() && gate.is_log_allow_with_level(INNER_LOG_LEVEL::DEBUG)) {
    std::string_view checked = folder.view();
    if (type == STORAGE_TYPE::EXTERNAL_OTHER) {
      const std::string& internal = sdk.use<StorageRoots>().internal_root();
      if (const size_t at = checked.find(internal); at != std::string_view::npos && !internal.empty()) {
        checked = checked.substr(at + internal.size());
      }
    }
    const std::string_view inner = Path::skip_begin_separators(checked);
    const bool allowed = std::any_of(kIosFolders.begin(), kIosFolders.end(),
                                     [&](std::string_view first) { return inner.starts_with(first); });
    if (!allowed) {
      fail(
          concat("dest_path in ios inner storage directory should begin with 'Documents', 'Library', 'tmp', "
                 "current storage type:",
                 type, ", path:", folder));
    }
  }
  if (name.has_text()) {
    out.name.assign(name.view());
  } else {
    out.name = HttpResUtils::guess_url_filename(url.view());
    gate.log_debug("http_down_model", "gen_task_id check file name empty, now guess from url:", url.view(),
                   " ", out.name);
    // The test further up saw only a name that the caller gave; a guessed one comes from the url
    // and has to be a plain file name too, or it could lead to another folder.
    if (!Path::is_plain_name(out.name)) return false;
  }
  std::string& dir = out.folder;
  if (!same_folder) {
    if (folder.has_text()) {
      dir.assign(folder.view());
    } else {
      // This is reached only with a root, since external_other without a folder has already
      // failed. On iOS the default is "Documents/mivo_download_temp", which begins with one of the
      // permitted folders.
      dir.assign(sdk.os() == Os::kIos ? "Documents/" : "").append(kDefaultDestFolder);
    }
    // One trailing slash goes, because the joins below add their own: "video/" and "video" then
    // give the same path and so the same id.
    if (dir.ends_with('/')) dir.pop_back();
    if (root) {
      // With the root "/data/app", the folder "/video" gives "/data/app/video". A folder of "/"
      // has become empty by now, and the root alone is used, without a second slash.
      const std::string_view inner = Path::skip_begin_separators(dir);
      out.dir.assign(*root);
      if (!inner.empty()) out.dir.append(1, '/').append(inner);
    } else {
      out.dir.assign(dir);
    }
    // The kept text value belongs to the folder just replaced; list_file_paths makes it again when
    // it next needs one.
    out.dir_text = Value();
    // Set together with given_root once dir and folder are complete, because a later call that
    // matches both will skip this whole block.
    out.given_folder = folder.has_text() ? std::optional<std::string>(folder.view()) : std::nullopt;
    out.given_root = root ? std::optional<std::string>(*root) : std::nullopt;
  }
  out.root = root;
  out.path.assign(out.dir).append(1, '/').append(out.name);
  // Has to be emptied for each call: out may come from an earlier file, and a text left here would
  // be hashed instead of the path.
  out.ios_path.clear();
  if (sdk.os() == Os::kIos && root) {
    // Joined to the parent of the root instead of the root itself, so the root's last folder has
    // no part in the text. An id taken from it stays the same when only that folder's name
    // changes.
    out.ios_path.assign(get_parent_folder(*root)).append(dir).append(1, '/').append(out.name);
  }
  // Each line asks the gate as it stands: the host that writes a line, or hashes, may change the level.
  if (gate.is_log_allow_with_level(INNER_LOG_LEVEL::DEBUG)) {
    gate.log_debug("http_down_model", "dest storage:", type, ", root:", root ? Value(*root) : Value(),
                   ", folder:", dir);
  }
  Crypt& crypt = sdk.use<Crypt>();
  const std::string& hashed = out.ios_path.empty() ? out.path : out.ios_path;
  // The id depends on the path alone and not on the url. Two urls aimed at one file therefore
  // share an id, which is why running_task has to compare urls before it hands out a task.
  out.id_text = crypt.hexencode_value(crypt.hashkey_value(Value(std::string_view(hashed))));
  out.task_id.assign(out.id_text.view());
  if (gate.is_log_allow_with_level(INNER_LOG_LEVEL::DEBUG)) {
    gate.log_debug("http_down_model", "gen_task_id for url:", url.view(), ", name:", out.name,
                   ", path:", hashed, ", id:", out.task_id);
  }
  return !out.task_id.empty();
}

Value MivoHttpDownloadModel::Destination::record(std::string_view url) const {
  // Makes the texts for callers that have none yet; get_task_init_params passes those from
  // init_paths to the other overload instead. The relative path is the folder as given plus the
  // name, so with "/video" it reads "/video/a.mp4", leading slash included.
  return record(url, Value(std::string_view(name)), Value(concat(folder, "/", name)),
                root ? Value(std::string_view(*root)) : Value(), Value(std::string_view(path)));
}

Value MivoHttpDownloadModel::Destination::record(std::string_view url, const Value& name_text,
                                                 const Value& rela_text, const Value& root_text,
                                                 const Value& path_text) const {
  return map({{"url", url},
              {"name", name_text},
              {"dest_file_rela_path", rela_text},
              {"storage_path", root ? root_text : Value()},
              {"dest_file_dir", std::string_view(dir)},
              {"dest_file_path", path_text},
              {"dest_file_path_ios_no_application",
               ios_path.empty() ? Value() : Value(std::string_view(ios_path))}});
}

MivoHttpDownloadModel::TaskId MivoHttpDownloadModel::static_get_task_id(Sdk& sdk, std::string_view url,
                                                                        const Value& file_ext,
                                                                        const Value& opts) {
  return find_task_id(sdk, url, file_ext["dest_path"], file_ext["name"], opts["storage_type"]);
}

MivoHttpDownloadModel::TaskId MivoHttpDownloadModel::find_task_id(Sdk& sdk, std::string_view url,
                                                                  const Value& dest_path, const Value& name,
                                                                  const Value& storage_type) {
  Destination found = destination(sdk, url, dest_path, name, storage_type);
  // An empty id is the one sign of refusal. The code and message are filled only then, and the
  // destination record only on success.
  if (found.task_id.empty()) {
    return {.code = DOWNLOAD_ERROR_CODES::INVALID_PARAMS, .message = std::string(kRefusedDestination)};
  }
  return {.task_id = std::move(found.task_id), .file_dest_info = found.record(url)};
}

Value MivoHttpDownloadModel::get_file_dest_info(Sdk& sdk, std::string_view url, const Value& file_ext,
                                                const Value& opts) {
  // For a refused destination the record is left unset, and the code and message that say why are
  // dropped; callers that need them use static_get_task_id.
  return static_get_task_id(sdk, url, file_ext, opts).file_dest_info;
}

Value MivoHttpDownloadModel::static_get_global_download_config(Sdk& sdk) {
  // An empty map until the first model has pushed its limits. After that it shows the latest push,
  // whichever model made it.
  return sdk.use<HostDownloadConfig>().pushed;
}

// --- Tasks ---

std::variant<std::shared_ptr<MivoHttpDownloadTask>, MivoHttpDownloadModel::Creation, std::monostate>
MivoHttpDownloadModel::running_task(const std::string& task_id, const std::string& tag,
                                    std::string_view url) {
  // Answers null for an unknown tag, for a record that holds no instance and for a task that is
  // not downloading. A stopped or finished task therefore does not stand in the way of a new one.
  const auto downloading = [&](std::string_view key) -> std::shared_ptr<MivoHttpDownloadTask> {
    const auto found = registry_.find(key);
    if (found == registry_.end() || !found->second.task || !found->second.task->is_downloading())
      return nullptr;
    return found->second.task;
  };
  // Three outcomes: a task to reuse, a refusal, or monostate, which tells the caller to create
  // one. The tag is tried first, then the tag that the id is already bound to.
  if (const std::shared_ptr<MivoHttpDownloadTask> task = downloading(tag)) {
    if (task->task_info()["url"] == url) {
      log_debug("same url and same task_id is downloading, return downloading task");
      return task;
    }
    log_warn("different url and same task_id is downloading, current task is invalid, create failed");
    return Creation{nullptr, DOWNLOAD_ERROR_CODES::TASK_ALREADY_RUNNING, "downloading task already exists"};
  }
  const std::optional<std::string_view> bound = bound_tag(task_id);
  if (!bound || *bound == tag) return std::monostate{};  // Already looked at.
  // Catches the same file asked for under a second tag. If its id is downloading under "A" and a
  // call comes with tag "B", the same url gets the task of "A" back, while another url is refused,
  // as two downloads would write one file.
  if (const std::shared_ptr<MivoHttpDownloadTask> task = downloading(*bound)) {
    if (task->task_info()["url"] == url) return task;
    return Creation{
        nullptr, DOWNLOAD_ERROR_CODES::TASK_ALREADY_RUNNING,
        concat("downloading task already exists for task_id:", task_id, ", tag:", *bound, ", new tag:", tag)};
  }
  return std::monostate{};
}

MivoHttpDownloadModel::Creation MivoHttpDownloadModel::create_task(std::string_view url,
                                                                   const Value& file_ext, const Value& opts,
                                                                   Callback state_listener,
                                                                   Callback progress_listener) {
  // Anything that is not a map is replaced by an empty one, so the key lookups below need no
  // checks of their own.
  const Value options = opts.is_map() ? opts : map();
  const Value ext = file_ext.is_map() ? file_ext : map();
  TaskId id = static_get_task_id(sdk(), url, ext, options);
  if (id.task_id.empty()) return {nullptr, id.code, id.message};
  // A task without a tag is registered under its id, so every registered task can be reached by
  // some tag.
  const std::string tag = ext["tag"].has_text() ? ext["tag"].text() : id.task_id;
  auto running = running_task(id.task_id, tag, url);
  // The listeners passed to this call are not attached to a task that was already running; they
  // are used only when a task is created below.
  if (auto* task = std::get_if<std::shared_ptr<MivoHttpDownloadTask>>(&running)) return {*task};
  if (auto* refusal = std::get_if<Creation>(&running)) return *refusal;
  std::shared_ptr<HttpFileTask> task =
      HttpFileTask::create(*this, id.task_id, Value(url), ext, options,
                           {.file_dest_info = id.file_dest_info,
                            .download_state_listener = std::move(state_listener),
                            .download_progress_listener = std::move(progress_listener)});
  // An empty string stands for "the tag is the id itself", and the record below leaves its task_id
  // empty in the same case. bound_tag undoes both, so the two must be written alike.
  id_tags_[Value(std::string_view(id.task_id))] = tag == id.task_id ? std::string() : tag;
  // Replaces what the tag held before. The url, name, folder and storage type are kept beside the
  // task so that the tag calls can build an offline task from the record when it holds no
  // instance.
  registry_[Value(std::string_view(tag))] = {task,
                                             tag == id.task_id ? std::string() : id.task_id,
                                             task->url(),
                                             ext["name"],
                                             ext["dest_path"],
                                             options["storage_type"]};
  return {task};
}

MivoHttpDownloadModel::Creation MivoHttpDownloadModel::create_task_with_init_params(
    std::string_view url, const Value& file_ext, const Value& opts, Callback state_listener,
    Callback progress_listener, const Value& init_check_params, HttpFileTask::Link link,
    std::shared_ptr<const HttpFileTask::Found> found) {
  const Value options = opts.is_map() ? opts : map();
  const Value ext = file_ext.is_map() ? file_ext : map();
  // Ids already worked out are taken over without building the destination again; those in found
  // come before those in the init params. An id that is missing, not text or empty is refused.
  const Value given_id = found && found->paths ? found->paths->task_id : init_check_params["task_id"];
  if (!given_id.is_text() || given_id.view().empty())
    return {nullptr, DOWNLOAD_ERROR_CODES::INVALID_PARAMS, std::string(kRefusedDestination)};
  // Made once, into the task; the registry reads the task's own.
  std::string made_id(given_id.view());
  // There is no separate tag on this path, so the id is passed for both, and running_task stops
  // after its first lookup if the id is bound to itself.
  auto running = running_task(made_id, made_id, url);
  if (auto* task = std::get_if<std::shared_ptr<MivoHttpDownloadTask>>(&running)) return {*task};
  if (auto* refusal = std::get_if<Creation>(&running)) return *refusal;
  std::shared_ptr<HttpFileTask> task =
      HttpFileTask::create(*this, std::move(made_id), Value(url), ext, options,
                           {.file_dest_info = init_check_params["file_dest_info"],
                            .init_check_params = init_check_params,
                            .download_state_listener = std::move(state_listener),
                            .download_progress_listener = std::move(progress_listener),
                            .link = std::move(link),
                            .found = std::move(found)});
  const Value& task_id = task->task_id_text();
  // Binds the id to itself, also where an earlier create_task had bound it to another tag.
  id_tags_[task_id].clear();
  // With disable_cache_task_instance the record is kept without its task. Queries and running_task
  // then do not find the task, but its state can still be read through an offline one, and the
  // caller holds the instance.
  registry_[task_id] = {options["disable_cache_task_instance"].is_true() ? nullptr : task,
                        {},
                        task->url(),
                        ext["name"],
                        ext["dest_path"],
                        options["storage_type"]};
  return {task};
}

// The count is of tasks still to come, on top of those present; room made once spares repeated
// growth while a long list is created.
void MivoHttpDownloadModel::reserve_tasks(size_t count) {
  registry_.reserve(registry_.size() + count);
  id_tags_.reserve(id_tags_.size() + count);
}

MivoHttpDownloadModel::CheckedFile MivoHttpDownloadModel::check_file_state(std::string_view url,
                                                                           const Value& file_ext,
                                                                           const Value& opts,
                                                                           const Value& init_check_params) {
  std::string task_id;
  HttpFileTask::Checked checked;
  // Fails only for a refused destination. Whatever the check finds about the file itself is told
  // through the state and its info, not through a code.
  if (!check_file(url, file_ext, opts, init_check_params, checked, &task_id))
    return {.code = DOWNLOAD_ERROR_CODES::INVALID_PARAMS, .message = std::string(kRefusedDestination)};
  return {
      .check_state = std::move(checked.state), .state_info = checked.info(), .task_id = std::move(task_id)};
}

bool MivoHttpDownloadModel::check_file(std::string_view url, const Value& file_ext, const Value& opts,
                                       const Value& init_check_params, HttpFileTask::Checked& checked,
                                       std::string* task_id, const HttpFileTask::LocalInfo* local) {
  const Value given_id = init_check_params["task_id"];
  const Value dest_info = init_check_params["file_dest_info"];
  // Both the id and the destination record must be given to skip the path work. If either is
  // missing, both are worked out afresh, so an id is not paired with a record from another source.
  if (!given_id.has_text() || !dest_info.is_map()) {
    Destination found;
    if (!checked_destination(url, file_ext, opts, init_check_params, found, checked, local)) return false;
    // The id can be moved out because found is local to this call; the kept destination of
    // in_kept_destination could not be treated so without emptying it.
    if (task_id) *task_id = std::move(found.task_id);
    return true;
  }
  checked = HttpFileTask::_static_check_init_download_state(url, given_id.view(), file_ext, dest_info, *this,
                                                            init_check_params, local);
  if (task_id) task_id->assign(given_id.view());
  return true;
}

// Lends the work one destination that lives as long as the model, so that files of the same
// folder, checked one after another, reuse its paths. The return type is deduced, so this
// definition has to stand above its callers, and the work must return the same type for either
// destination.
template <class Work>
auto MivoHttpDownloadModel::in_kept_destination(Work&& work) {
  // A check that begins while another is still running gets a destination of its own; writing to
  // the kept one would change paths that the outer check is still reading.
  if (checking_file_) {
    Destination own;
    return work(own);
  }
  checking_file_ = true;
  // Lowers the flag however the work ends, an exception from it included. Left raised, it would
  // make all later checks build their own destination.
  struct Release {
    bool& in_use;
    ~Release() { in_use = false; }
  } release{checking_file_};
  return work(checked_file_);
}

const Value& MivoHttpDownloadModel::root_text(const std::string& root) {
  // The value is made again only when the root changes, so files under one root share it. The
  // is_text test makes sure that a text is made the first time even if the root is empty.
  if (root_text_.view() != root || !root_text_.is_text()) root_text_ = Value(root);
  return root_text_;
}

std::string MivoHttpDownloadModel::check_file_state_only(const FileUrl& url, const Value& file_ext,
                                                         const Value& opts) {
  return in_kept_destination([&](Destination& found) {
    HttpFileTask::Checked checked;
    // An empty state means that the destination was refused; the id and the state info are not
    // passed on.
    return checked_destination(url, file_ext, opts, {}, found, checked) ? std::move(checked.state)
                                                                        : std::string();
  });
}

bool MivoHttpDownloadModel::checked_destination(const FileUrl& url, const Value& file_ext, const Value& opts,
                                                const Value& init_check_params, Destination& found,
                                                HttpFileTask::Checked& checked,
                                                const HttpFileTask::LocalInfo* local) {
  // Only the paths are read: no destination record is made.
  if (!destination(sdk(), url, file_ext["dest_path"], file_ext["name"], opts["storage_type"], found))
    return false;
  checked = HttpFileTask::_static_check_init_download_state(
      url, found.task_id, file_ext,
      {.dest_file_path = found.path, .dest_file_dir = found.dir, .name = found.name}, *this,
      init_check_params, local);
  return true;
}

// Works out the texts a task needs. With the root "/data/app", folder "/video/" and name "a.mp4",
// file_rela_path is "/video/a.mp4" and dest_file_path "/data/app/video/a.mp4". The temporary paths
// are "video/a.mp4" and "/data/app/video/a.mp4", each with the downloading suffix. dest_file_dir
// is not filled here; list_file_paths adds it.
bool MivoHttpDownloadModel::init_paths(std::string_view url, const Value& file_ext, const Value& opts,
                                       Destination& found, HttpFileTask::Paths& out, Value& root) {
  const Value name = file_ext["name"];
  if (!destination(sdk(), url, file_ext["dest_path"], name, opts["storage_type"], found)) return false;
  // Each text is joined in one kept buffer and copied once, into its value.
  std::string& joined = joined_text_;
  out.file_rela_path = Value(std::string_view(joined.assign(found.folder).append(1, '/').append(found.name)));
  root = found.root ? root_text(*found.root) : Value();
  out.dest_file_path = Value(std::string_view(found.path));
  // A name that the caller gave is reused as the value it already is; a new text is made only for
  // a guessed one.
  out.name = name.has_text() ? name : Value(std::string_view(found.name));
  out.task_id = found.id_text;
  const bool has_root = root.has_text();
  // Looks into the finished value and not into joined, which the next line overwrites while it
  // reads this text.
  const std::string_view rela = out.file_rela_path.view();
  // With a root the leading separators go, because the root is put in front with a slash of its
  // own. Without one they stay, since they belong to the full path.
  joined.assign(has_root ? Path::skip_begin_separators(rela) : rela).append(DOWNLOADING_FILE_SUFFIX);
  out.temp_rela_path = Value(std::string_view(joined));
  // The root is joined before the relative path in the same buffer, and copied once more.
  out.file_temp_path = has_root ? Value(std::string_view(joined.insert(0, 1, '/').insert(0, root.view())))
                                : out.temp_rela_path;
  return true;
}

Value MivoHttpDownloadModel::get_task_init_params(std::string_view url, const Value& file_ext,
                                                  const Value& opts) {
  // The result type is spelled out because the two returns, an empty value and a map, would not
  // deduce to one type.
  return in_kept_destination([&](Destination& found) -> Value {
    HttpFileTask::Paths paths;
    Value root;
    if (!init_paths(url, file_ext, opts, found, paths, root)) return {};
    const Value info = found.record(url, paths.name, paths.file_rela_path, root, paths.dest_file_path);
    // The task_id and file_dest_info entries are the ones that check_file and
    // create_task_with_init_params look for, so handing this map to them spares working out the
    // destination again.
    return map({{"dest_file_path", paths.dest_file_path},
                {"file_rela_path", paths.file_rela_path},
                {"storage_path", root},
                {"task_id", paths.task_id},
                {"file_dest_info", info},
                {"temp_rela_path", paths.temp_rela_path},
                {"file_temp_path", paths.file_temp_path}});
  });
}

bool MivoHttpDownloadModel::list_file_paths(std::string_view url, const Value& file_ext, const Value& opts,
                                            HttpFileTask::Paths& out) {
  return in_kept_destination([&](Destination& found) {
    Value root;
    if (!init_paths(url, file_ext, opts, found, out, root)) return false;
    // Made for the first file of a folder and then shared by the files that follow it there;
    // destination drops it when the folder changes.
    if (!found.dir_text.is_text()) found.dir_text = Value(std::string_view(found.dir));
    out.dest_file_dir = found.dir_text;
    return true;
  });
}

// Takes the paths that list_file_paths filled and builds none itself. Paths from init_paths alone
// would lack dest_file_dir.
HttpFileTask::Checked MivoHttpDownloadModel::check_listed_file(std::string_view url, const Value& file_ext,
                                                               const HttpFileTask::Paths& paths,
                                                               const HttpFileTask::LocalInfo& local) {
  return HttpFileTask::_static_check_init_download_state(url, paths.task_id.view(), file_ext,
                                                         {.dest_file_path = paths.dest_file_path.view(),
                                                          .dest_file_dir = paths.dest_file_dir.view(),
                                                          .name = paths.name.view(),
                                                          .file_temp_path = paths.file_temp_path.view()},
                                                         *this, {}, &local);
}

MivoHttpDownloadModel::Creation MivoHttpDownloadModel::query_runtime_task_with_tag(std::string_view tag) {
  if (tag.empty()) {
    log_debug("query_runtime_task_with_tag, tag is nil");
    return {nullptr, DOWNLOAD_ERROR_CODES::INVALID_PARAMS, "tag is nil"};
  }
  const auto found = registry_.find(tag);
  // A record kept without an instance is reported as unknown too; this query hands out live tasks
  // and does not build offline ones.
  if (found != registry_.end() && found->second.task) return {found->second.task};
  return {nullptr, DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, concat("unknown task:", tag)};
}

MivoHttpDownloadModel::Creation MivoHttpDownloadModel::query_runtime_task(std::string_view url,
                                                                          const Value& dest_path,
                                                                          const Value& name,
                                                                          const Value& storage_type) {
  const TaskId id = find_task_id(sdk(), url, dest_path, name, storage_type);
  const std::optional<std::string_view> bound = bound_tag(id.task_id);
  // Covers a refused destination as well as one that no task was registered for: no record is made
  // under an empty id, so bound_tag finds nothing for it.
  if (!bound) return {nullptr, DOWNLOAD_ERROR_CODES::INVALID_PARAMS, "tag is nil"};
  return query_runtime_task_with_tag(*bound);
}

std::shared_ptr<MivoHttpDownloadTask> MivoHttpDownloadModel::offline_task(std::string_view url,
                                                                          const Value& path,
                                                                          const Value& name,
                                                                          const Value& storage_type) {
  const TaskId id = find_task_id(sdk(), url, path, name, storage_type);
  // Null tells the caller that the destination was refused; the overload below expects an id that
  // has already passed.
  if (id.task_id.empty()) return nullptr;
  return offline_task(url, path, name, storage_type, id);
}

std::shared_ptr<MivoHttpDownloadTask> MivoHttpDownloadModel::offline_task(
    std::string_view url, const Value& path, const Value& name, const Value& storage_type, const TaskId& id) {
  // The task gets no listeners and is not put in the registry. It carries only the name, folder
  // and storage type, enough to ask about the file or remove it, and it knows no tag.
  return HttpFileTask::create(*this, id.task_id, Value(url), map({{"name", name}, {"dest_path", path}}),
                              map({{"storage_type", storage_type}}), {.file_dest_info = id.file_dest_info});
}

std::shared_ptr<MivoHttpDownloadTask> MivoHttpDownloadModel::registered_task(std::string_view tag) const {
  const auto found = registry_.find(tag);
  // Null has two meanings here, no record for the tag or a record without an instance. Callers
  // that must tell them apart look in registry_ themselves.
  return found == registry_.end() ? nullptr : found->second.task;
}

// Finds the tag an id is registered under and confirms it from the record's side. The view
// returned points into the text held by id_tags_, so it has to be used before that entry changes.
std::optional<std::string_view> MivoHttpDownloadModel::bound_tag(std::string_view task_id) const {
  const auto bound = id_tags_.find(task_id);
  if (bound == id_tags_.end()) return std::nullopt;
  const std::string_view tag = bound->second.empty() ? bound->first.view() : bound->second;
  const auto record = registry_.find(tag);
  if (record == registry_.end()) return std::nullopt;
  // A tag can be taken over: if "T" was first used for id X and then for id Y, id_tags_ still
  // leads from X to "T", but the record names Y. Without this comparison a call about X would act
  // on the task of Y.
  const std::string_view owner =
      record->second.task_id.empty() ? record->first.view() : record->second.task_id;
  return owner == task_id ? std::optional(tag) : std::nullopt;
}

void MivoHttpDownloadModel::stop_download(std::string_view tag, Callback cb) {
  // Any registered task is asked, downloading or not. Only where there is none is the stop
  // reported as done at once, because nothing is left to stop.
  if (const std::shared_ptr<MivoHttpDownloadTask> task = registered_task(tag)) return task->stop_download(cb);
  log_debug("stop_download with no downloading state task, just return true");
  cb(true);
}

void MivoHttpDownloadModel::remove_download(std::string_view url, const Value& path, const Value& name,
                                            const Value& storage_type, Callback cb) {
  const TaskId id = find_task_id(sdk(), url, path, name, storage_type);
  if (id.task_id.empty()) {
    cb(false, id.code, id.message);
    return;
  }
  const std::optional<std::string_view> bound = bound_tag(id.task_id);
  std::shared_ptr<MivoHttpDownloadTask> task = bound ? registered_task(*bound) : nullptr;
  // Without a live instance the removal still has to reach the file, so a task is built for the
  // same destination, with the id already found.
  if (!task) task = offline_task(url, path, name, storage_type, id);
  task->remove_download(cb);
}

void MivoHttpDownloadModel::remove_download_by_tag(std::string_view tag, Callback cb) {
  std::shared_ptr<MivoHttpDownloadTask> task = registered_task(tag);
  const auto found = registry_.find(tag);
  // A record without its task still holds what is needed to build one; only a tag with no record
  // at all ends as unknown.
  if (!task && found != registry_.end()) {
    const Registered& record = found->second;
    task = offline_task(record.url.view(), record.path, record.name, record.storage_type);
  }
  if (!task) {
    cb(false, DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, concat("unknown task tag:", tag));
    return;
  }
  task->remove_download(cb);
}

Value MivoHttpDownloadModel::get_download_state(std::string_view url, const Value& path, const Value& name,
                                                const Value& storage_type) {
  const TaskId id = find_task_id(sdk(), url, path, name, storage_type);
  // An empty value stands for a refused destination; there is no code or message in this result.
  if (id.task_id.empty()) return {};
  const std::optional<std::string_view> bound = bound_tag(id.task_id);
  if (bound) {
    if (const std::shared_ptr<MivoHttpDownloadTask> task = registered_task(*bound)) {
      return task->get_download_state();
    }
  }
  const Value state = offline_task(url, path, name, storage_type, id)->get_download_state();
  // An offline task does not know the tag it was registered under, so the tag is added here. Where
  // no binding exists the id takes its place, as it does in create_task.
  state.set("tag", bound ? *bound : std::string_view(id.task_id));
  return state;
}

Values MivoHttpDownloadModel::get_download_state_by_tag(std::string_view tag) {
  const std::shared_ptr<MivoHttpDownloadTask> task = registered_task(tag);
  log_debug("get_download_state_by_tag downloading result:", task != nullptr);
  // Success gives a single value, the state. Failure gives three: an empty value, the code and the
  // message.
  if (task) return {task->get_download_state()};
  const auto found = registry_.find(tag);
  if (found != registry_.end()) {
    const Registered& record = found->second;
    if (const auto offline = offline_task(record.url.view(), record.path, record.name, record.storage_type)) {
      const Value state = offline->get_download_state();
      state.set("tag", tag);
      return {state};
    }
  }
  // Reached for a tag without a record, and also when the recorded destination is refused and no
  // offline task can be made from it.
  return {Value(), DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, concat("unknown task tag:", tag)};
}

// --- Configuration ---

void MivoHttpDownloadModel::push_host_limits() {
  const Value speed = global_config_["max_bandwidth_kbytes_per_sec"].or_else(-1);
  const Value buffer = global_config_["read_buffer_size_bytes"].or_else(kDefaultReadBuffer);
  const Value interval =
      global_config_["progress_notify_interval_millis"].or_else(DEFAULT_PROGRESS_NOTIFY_INTERVAL_MILLIS);
  HostDownloadConfig& host_config = sdk().use<HostDownloadConfig>();
  const std::tuple<Value, Value, Value> values{speed, buffer, interval};
  // The last values are shared by all single-file models, so creating a second model with equal
  // limits does not call the transport again. With different limits, the latest push replaces the
  // earlier one.
  if (host_config.last == values) return;
  host_config.last = values;
  host_config.pushed = map({{"limit_speed", speed},
                            {"limit_interval", kLimitInterval},
                            {"read_buffer_size_bytes", buffer},
                            {"progress_notify_interval", interval}});
  log_debug("update_download_limit:", speed, " ", buffer, " ", interval);
  // The transport gets a copy, so keys that it sets or drops in its table do not change what
  // static_get_global_download_config reports.
  sdk().use<HttpTransport>().update_with_config(shallow_copy(host_config.pushed));
}

void MivoHttpDownloadModel::update_download_config(const Value& config) {
  log_debug("update_download_config >>", config);
  // Nil and false both mean "leave the setting alone" for the first list of keys. A 0 counts as
  // present and is stored.
  const auto present = [](const Value& value) { return !value.is_nil() && !value.is_false(); };
  const std::pair<std::string_view, std::string_view> present_keys[] = {
      {"max_retry_times", "max_retry_times"},
      {"max_band_width_kbytes_per_sec", "max_bandwidth_kbytes_per_sec"},
      {"connect_timeout", "connect_timeout"},
      {"read_timeout", "read_timeout"},
      {"temp_download_dir", "temp_download_dir"},
      {"read_buffer_size_bytes", "read_buffer_size_bytes"},
      {"progress_notify_interval_millis", "progress_notify_interval_millis"}};
  for (const auto& [input, stored] : present_keys) {
    if (present(config[input])) global_config_.set(stored, config[input]);
  }
  for (const std::string_view key : {"debug_enable", "use_independent_pool", "use_cache_complete_file_md5",
                                     "enable_limit_speed", "enable_download_range"}) {
    // For these switches false is a real setting, so the test is for a boolean and not for
    // presence. Nil, numbers and texts leave the old value in place.
    if (config[key].is_bool()) global_config_.set(key, config[key]);
  }
  if (config["log_output_level"].is_number())
    global_config_.set("log_output_level", config["log_output_level"]);
  // Called whatever has changed; push_host_limits compares the three limits itself and returns
  // early when they are the same.
  push_host_limits();
}

// --- Resume records ---

void MivoHttpDownloadModel::load_range_infos() {
  // Being a map is the sign that the records are loaded, so the store is read once per model. Text
  // that does not decode to a map is replaced by an empty one, or each call would read the store
  // again.
  if (range_infos_.is_map()) return;
  log_debug("init local model downloading cache:", model_name_);
  const Value stored =
      json::decode(SPKeyStore(sdk(), std::string(kRangeStoreName), model_name_).get().text_or(""));
  range_infos_ = stored.is_map() ? stored : map();
}

std::pair<std::string, std::string> MivoHttpDownloadModel::_get_download_temp_file_path(
    std::string_view dest_file_dir, std::string_view name) const {
  const Value temp_dir = global_config_["temp_download_dir"];
  // A configured temporary folder takes the place of the destination folder. With "/a/tmp/" and
  // the name "x.bin" the file is "/a/tmp/x.bin" plus the downloading suffix, and the folder is
  // returned as "/a/tmp".
  std::string folder = temp_dir.has_text() ? temp_dir.text() : std::string(dest_file_dir);
  if (folder.ends_with('/')) folder.pop_back();
  return {concat(folder, "/", name, DOWNLOADING_FILE_SUFFIX), folder};
}

Value MivoHttpDownloadModel::_get_file_range_info_by_id(std::string_view task_id) {
  load_range_infos();
  sdk().use<HttpDownloadStat>().log_debug(get_module_log_tag(), "_get_file_range_info_by_id:", task_id);
  const Value record = range_infos_[task_id];
  // An entry that is not a map is reported as absent, so callers can read the fields without
  // testing the type.
  return record.is_map() ? record : Value();
}

void MivoHttpDownloadModel::_update_file_range_info(std::string_view task_id, const Value& record) {
  update_range_info_under(Value(task_id), record);
}

void MivoHttpDownloadModel::update_range_info_under(const Value& task_id_text, const Value& record) {
  const std::string_view task_id = task_id_text.view();
  load_range_infos();
  const Value stored = range_infos_[task_id];
  bool changed = false;
  int64_t size = 0;
  // A record that appears or disappears is a change by itself. The size stays 0 on this branch, so
  // such a change is saved by the interval alone.
  if (stored.is_nil() != record.is_nil()) {
    // Otherwise the etag, last_modified and url decide. The same object handed back, or one in
    // which only complete_size differs, counts as unchanged and is not put into the map.
    changed = true;
  } else if (!record.is_nil() && stored.identity() != record.identity()) {
    changed = stored["etag"] != record["etag"] || stored["last_modified"] != record["last_modified"] ||
              stored["url"] != record["url"];
    size = to_number(record["complete_size"]).integer_or(0);
  }
  if (changed) range_infos_.put(task_id_text, record);
  HttpDownloadStat& gate = sdk().use<HttpDownloadStat>();
  // The tag is a join of texts: only a line that passes the gate needs it.
  const bool logs = gate.is_log_allow_with_level(INNER_LOG_LEVEL::DEBUG);
  if (logs)
    gate.log_debug(get_module_log_tag(), "_update_file_range_info, task_id:", task_id, " ", changed, " ",
                   record);
  const double now = sdk().use<ServerTime>().system_clock();
  // A changed etag with a complete_size of 6000 is written at once; with 4000 it is written only
  // if more than 1000 ms have passed since the last save. Until then it is in memory, and it goes
  // out with the next save, which writes the whole map.
  if (changed && (size > kRangeSaveMinSize || now - last_range_save_ > kSaveIntervalMs)) {
    last_range_save_ = now;
    const std::optional<std::string> text = json::encode(range_infos_, json::EmptyTables::kByKind);
    // Written before the call returns: a resumed download trusts these ranges.
    if (text) SPKeyStore(sdk(), std::string(kRangeStoreName), model_name_).set(*text, /*async_apply=*/false);
    return;
  }
  if (logs) gate.log_debug(get_module_log_tag(), "_update_file_range_info skip, for range_info not changed");
}

// --- Digests of finished files ---

MivoHttpDownloadModel::Bucket& MivoHttpDownloadModel::bucket_of(std::string_view task_id,
                                                                std::string_view path) {
  // The parent folder, up to and including its last "/" (HttpResUtils::get_parent_folder), without a copy.
  std::string_view parent = path;
  // One trailing slash is dropped first, so "/d/v/" has the parent "/d/". A path without any slash
  // gives an empty parent.
  if (parent.ends_with('/')) parent.remove_suffix(1);
  const size_t slash = parent.rfind('/');
  parent = slash == std::string_view::npos ? std::string_view() : parent.substr(0, slash + 1);
  const char letter = task_id.empty() ? '0' : task_id.front();
  if (parent != last_bucket_folder_) {
    last_bucket_folder_.assign(parent);
    // The pointers belong to the folder just left; kept, they would hand out its digests for the
    // new one.
    last_folder_buckets_.fill(nullptr);
  }
  // Converted to unsigned because char may be signed, and a byte above 127 would then give a
  // negative index.
  const auto slot = static_cast<unsigned char>(letter);
  if (Bucket* known = last_folder_buckets_[slot]) return *known;
  std::string& key = bucket_key_;
  key.assign(parent).append(1, '@').append(1, letter);
  if (const auto found = buckets_.find(key); found != buckets_.end())
    return *(last_folder_buckets_[slot] = &found->second);
  Bucket bucket{.file = concat(parent, kBucketSuffix, letter, ".json"), .digests = map()};
  StdFile& files = sdk().use<StdFile>();
  FileStream stream = files.open(bucket.file);
  if (!stream) {
    // A second try with the host's other form of the path, made only when the first could not be
    // opened. If both fail, the bucket simply starts out empty.
    if (const std::optional<std::string> ansi = files.ansi_path(bucket.file)) stream = files.open(*ansi);
  }
  if (stream) {
    std::string text, block;
    while (!(block = stream.read(1 << 16)).empty()) text += block;
    // Only the first line is decoded; without a line break that is the whole text.
    const Value decoded = json::decode(text.substr(0, text.find('\n')));
    if (decoded.is_map()) {
      bucket.digests = decoded;
    } else if (!text.empty()) {
      // The bucket stays empty after a text that is not a map, and the next write replaces the
      // file. An empty file starts the same way but without a warning.
      log_warn("record file is corrupt: ", bucket.file);
    }
  }
  Bucket& made = buckets_.emplace(key, std::move(bucket)).first->second;
  // The pointer is kept only if the table still belongs to this folder; otherwise it would later
  // be found as another folder's bucket.
  if (parent == last_bucket_folder_) last_folder_buckets_[slot] = &made;
  return made;
}

void MivoHttpDownloadModel::write_bucket(const Bucket& bucket) {
  // The whole bucket is written each time, with the digests already known, not just the entry that
  // changed.
  const std::string text = json::encode(bucket.digests, json::EmptyTables::kByKind).value_or("{}");
  sdk().use<File>().replace(bucket.file, text, /*is_full_path=*/true);
}

bool MivoHttpDownloadModel::uses_digest_cache() {
  // Only an explicit false turns the cache off; a missing setting counts as on.
  const auto read = [&] { return !global_config_["use_cache_complete_file_md5"].is_false(); };
  if (check_loops_ == 0) return read();
  // While check_loops_ is not 0 the first answer is kept and given again, so all files of one pass
  // are treated alike and the setting is read once.
  std::optional<bool>& kept = loop_switches_.digest_cache;
  if (!kept) kept = read();
  return *kept;
}

Value MivoHttpDownloadModel::complete_file_md5_cached(std::string_view task_id, std::string_view dest_path) {
  // Kept only once the host has said yes: a host whose answer could not be read is asked again, as before.
  if (check_loops_ == 0 || !loop_switches_.host_digests) {
    if (!sdk().use<HostCalls>().is_support_function(NATIVE_SUPPORT_FUNCTION_NAMES::MAKE_DIRS)) return {};
    // Outside a loop this writes false, so the next call asks the host again; inside one it writes
    // true and later files skip the question.
    loop_switches_.host_digests = check_loops_ != 0;
  }
  // This does not consult uses_digest_cache. Bringing in the bucket may read a file the first time
  // a folder and letter come up.
  const Value digest = bucket_of(task_id, dest_path).digests[task_id];
  return digest.is_text() ? digest : Value();
}

std::optional<std::string> MivoHttpDownloadModel::_get_complete_file_md5_cache(std::string_view task_id,
                                                                               std::string_view dest_path) {
  const Value digest = complete_file_md5_cached(task_id, dest_path);
  return digest.is_text() ? std::optional(digest.text()) : std::nullopt;
}

void MivoHttpDownloadModel::_update_complete_file_md5(std::string_view task_id, std::string_view dest_path,
                                                      std::string_view md5) {
  if (task_id.empty() || dest_path.empty() || md5.empty()) {
    return log_warn("_update_complete_file_md5 skip, for params is invalid");
  }
  Bucket& bucket = bucket_of(task_id, dest_path);
  // Set in memory before the throttle is looked at, so later lookups in this run see the digest
  // even when nothing is written now.
  bucket.digests.set(task_id, md5);
  const double now = sdk().use<ServerTime>().system_clock();
  // One time serves all buckets, and a difference of exactly 1000 ms still waits. A digest held
  // back here reaches the disk with the next write of its own bucket.
  if (now - last_bucket_write_ <= kSaveIntervalMs) return;
  last_bucket_write_ = now;
  write_bucket(bucket);
}

void MivoHttpDownloadModel::_mark_file_incomplete(std::string_view task_id, std::string_view dest_path) {
  if (task_id.empty() || dest_path.empty())
    return log_warn("_mark_file_incomplete skip, for params is invalid");
  // The bucket is read first, so that a digest written by an earlier run is dropped too.
  Bucket& bucket = bucket_of(task_id, dest_path);
  // Written at once and without the throttle: a digest left on disk would be read by the next run
  // as that of a finished file.
  bucket.digests.erase(task_id);
  write_bucket(bucket);
}

}  // namespace vuvodez
