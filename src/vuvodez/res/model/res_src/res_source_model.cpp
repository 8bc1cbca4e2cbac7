#include "vuvodez/res/model/res_src/res_source_model.h"

#include <algorithm>

#include <limits>

#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/res/http_res_utils.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/res/model/multi_download_task.h"
#include "vuvodez/res/model/res_src/res_source_adapter.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/res/res_stat.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/storage_guard.h"
#include "vuvodez/runtime/version_compare.h"

namespace vuvodez {

namespace {

namespace STATE = PUBLIC_DOWNLOAD_STATE;
namespace CODES = RESOURCE_UPDATE_ERROR_CODES;

std::string text_of(const Value& value) { return value.is_nil() ? "" : to_text(value); }

int compare(const Value& a, const Value& b) { return version_compare(version_text(a), version_text(b)); }

// A size or count that a list, the download engine or a stored record gives; 0 when it is none.
int64_t number_of(const Value& value) { return read_size(value).value_or(0); }

// A file-list entry for the last finished download-list entry of a task.
Value finish_item_of(const Value& item) {
  if (!item.is_map()) return {};
  return map(
      {{"to", item["dest_path"]}, {"from", item["path"]}, {"size", item["size"]}, {"md5", item["md5"]}});
}

}  // namespace

MivoResSourceModel::MivoResSourceModel(Sdk& sdk, std::string model_name, std::string name_space,
                                       std::string res_key, Value options)
    : MivoResTypeModel(sdk),
      model_name_(std::move(model_name)),
      namespace_(std::move(name_space)),
      res_key_(std::move(res_key)),
      opts_(std::move(options)) {}

MivoResSourceModel::~MivoResSourceModel() = default;

std::shared_ptr<MivoResSourceModel> MivoResSourceModel::create(Sdk& sdk, std::string model_name,
                                                               std::string name_space, std::string res_key,
                                                               const Value& options) {
  const Value opts = options.is_map() ? options : map();
  auto model = std::make_shared<MivoResSourceModel>(sdk, std::move(model_name), std::move(name_space),
                                                    std::move(res_key), opts);
  MivoResSourceModel& self = *model;
  // A reset also clears the error code; the first record has none.
  self.local_res_downloading_info_ =
      map({{"state", STATE::UNKNOWN}, {"file_list_type", FILE_LIST_TYPE::UNKNOWN}});
  self.res_update_info_ = map({{"has_new_update", false}, {"total_size", 0}});
  self.current_down_progress_info_ = self.base_progress_record();
  self.download_address_list_ = list();
  self.custom_res_save_base_path_ = opts["res_save_base_path"];
  self.custom_res_save_storage_type_ = opts["res_save_storage_type"].is_text()
                                           ? opts["res_save_storage_type"].text()
                                           : std::string(STORAGE_TYPE::INTERNAL_APP_PRIVATE);
  self.foreground_notification_enabled_ = opts["foreground_notification_enabled"];
  const Value configs =
      sdk.use<ConfigCenter>().get_config(NAMESPACE::VUVODEZ_BIZ)["config"]["bz_update_configs"];
  if (!configs.is_nil()) {
    self.submit_all_task_cost_per_sec_ =
        read_count_or(configs["submit_all_task_cost_per_sec"], 1, std::numeric_limits<int64_t>::max(),
                      DEFAULT_SUBMIT_ALL_COST_MS_PER_SEC);
  }
  self.res_src_instance_ =
      std::make_unique<MivoResSource>(sdk, self.model_name_, self.namespace_, self.res_key_, opts);
  const std::string suffix = "_" + self.namespace_ + "_" + self.res_key_;
  self.multi_download_model_name_ = std::string(RES_UPDATE_MULTI_MODEL_NAME) + suffix;
  self.model_name_patch_fix_ = std::string(RES_PATCH_FIX_MODEL_NAME) + suffix;
  return model;
}

std::optional<std::string> MivoResSourceModel::get_module_log_prefix() const {
  return "STARTUP#" + std::string(MODEL_NAME) + "#" + namespace_ + "#" + res_key_;
}

Value MivoResSourceModel::base_state_record() const {
  return map({{"state", STATE::UNKNOWN}, {"file_list_type", FILE_LIST_TYPE::UNKNOWN}, {"err_code", 0}});
}

Value MivoResSourceModel::base_progress_record() const {
  return map({{"percent", 0},
              {"total_size", 0},
              {"downloading_size", 0},
              {"finish_count", 0},
              {"total_count", 0},
              {"speed", 0}});
}

void MivoResSourceModel::update_config(const Value& config) {
  if (!config.is_map()) return;
  if (config["res_save_base_path"].is_text()) custom_res_save_base_path_ = config["res_save_base_path"];
  if (config["res_save_storage_type"].is_text())
    custom_res_save_storage_type_ = config["res_save_storage_type"].text();
  if (config["foreground_notification_enabled"].is_bool()) {
    foreground_notification_enabled_ = config["foreground_notification_enabled"];
  }
  res_src_instance_->update_config(config);
  // A move that a kill cut between its two renames left the copy at the save path set aside: it goes back
  // before the game reads that path again, whichever road brings the path. Only at a save path that a move
  // of this resource recorded: any other path is the caller's, unchecked, and its files are not the move's.
  if (config["res_save_base_path"].is_text() && is_recorded_save_path(custom_res_save_base_path_))
    restore_set_aside(sdk(), custom_res_save_base_path_, Value(custom_res_save_storage_type_));
}

bool MivoResSourceModel::is_recorded_save_path(const Value& save_base_path) const {
  const std::optional<std::string> target =
      static_get_target_res_save_full_path(sdk(), save_base_path, Value(custom_res_save_storage_type_));
  if (!target || Path::trim_end_separator(*target).empty()) return false;
  const std::optional<std::vector<std::string>> recorded = use_store().save_paths(namespace_, res_key_);
  if (!recorded) return false;
  const Path& paths = sdk().use<Path>();
  const std::string normal = paths.normal_form(Path::trim_end_separator(*target));
  return std::any_of(recorded->begin(), recorded->end(),
                     [&](const std::string& path) { return paths.normal_form(path) == normal; });
}

// --- Local state ---

void MivoResSourceModel::_do_check_local_res_state() {
  if (has_checked_local_res_) return;
  const Value stored = use_store().static_get_local_res_state(namespace_, res_key_);
  if (stored["res_progress_info"].is_map()) current_down_progress_info_ = stored["res_progress_info"];
  if (stored["res_downloading_info"].is_map()) {
    local_res_downloading_info_ = stored["res_downloading_info"];
    const Value state = local_res_downloading_info_["state"];
    if (state == STATE::DOWNLOADING || state == STATE::FAILED) {
      local_res_downloading_info_.update(map({{"state", STATE::STOPPED}, {"err_code", 0}}));
      local_res_downloading_info_.erase("err_msg");
    } else if (state == STATE::COMPLETE && local_res_downloading_info_["res_location"].has_text()) {
      const bool exists = res_src_instance_->is_res_exists(local_res_downloading_info_["res_location"]);
      if (!exists) _reset_downloading_info();
      sdk().use<QualityLog>().commit_action_main("res_check_local_res_state_complete", {}, exists);
    }
  }
  if (using_res_state_info_.is_nil()) _on_update_using_res_info(stored["using_res_info"]);
  has_checked_local_res_ = true;
  keep_in_use();
  update_cached_res_info();
}

LocalResStore& MivoResSourceModel::use_store() const { return sdk().use<LocalResStore>(); }

void MivoResSourceModel::_on_update_using_res_info(const Value& record) {
  if (!record.is_map() || record.empty()) return log_debug("_on_update_using_res_info skip, record is empty");
  const Value previous = using_res_state_info_["version"];
  using_res_state_info_ = deep_copy(record);
  keep_in_use();
  const Value used = using_res_state_info_["version"];
  if (!version_text(previous).empty() && compare(previous, used) < 0) remove_res(previous);
  const Value downloaded = local_res_downloading_info_["version"];
  const Value state = local_res_downloading_info_["state"];
  const int c = compare(used, downloaded);
  const bool removable = !version_text(downloaded).empty();
  const auto remove_downloaded = [this, downloaded, removable] {
    // Without a downloaded version there is nothing to remove: the record is only reset.
    if (removable) return remove_res(downloaded);
    _reset_downloading_info();
  };
  if (c >= 0) {
    if (state == STATE::DOWNLOADING) {
      const std::weak_ptr<MivoResSourceModel> weak = weak_from_this();
      pause_download([weak, remove_downloaded](Args) {
        if (weak.lock()) remove_downloaded();
      });
    } else if (state == STATE::FAILED || state == STATE::STOPPED || (state == STATE::COMPLETE && c > 0)) {
      remove_downloaded();
    }
  }
  const int k = compare(res_update_info_["version"], used);
  if (k < 0) {
    res_update_info_ = map({{"has_new_update", false}});
  } else if (k == 0) {
    res_update_info_.set("has_new_update", false);
  }
  update_cached_res_info();
}

void MivoResSourceModel::update_using_res_version(const Value& version, const Value& project_name,
                                                  const Value& res_type) {
  _do_check_local_res_state();
  _on_update_using_res_info(map({{"version", version},
                                 {"res_type", res_type},
                                 {"project_name", project_name.is_nil() ? Value("") : project_name}}));
}

void MivoResSourceModel::update_using_res_version(const Value& res_version, const Value& ext) {
  update_using_res_version(res_version, ext["project_name"], ext["res_type"]);
}

void MivoResSourceModel::check_res_update(Callback cb, const Value& update_info, const Value& using_res_info,
                                          const Value& namespace_ext) {
  _do_check_local_res_state();
  // What the records name before the game's own using record takes the place of the stored one.
  const std::optional<NamedFolders> named =
      std::exchange(swept_, true) ? std::nullopt : std::optional(named_folders());
  update_using_res_version(using_res_info["version"], using_res_info["pkg_project_name"],
                           using_res_info["res_type"]);
  const Value ext = namespace_ext.is_map() ? namespace_ext : map();
  const Value res_ext = update_info["ext"].is_map() ? update_info["ext"] : map();
  download_address_list_ = ext["addressList"].is_table() ? ext["addressList"] : list();
  Value parsed;
  res_src_instance_->check_res_update([&parsed](bool, const Value& info) { parsed = info; }, update_info);
  parsed.set("ext", ext);
  parsed.set("res_ext", res_ext);
  res_update_info_ = parsed;
  const Value own = update_info["addressList"];
  if (own.is_table() && !own.empty()) download_address_list_ = own;
  res_update_info_.set("has_new_update",
                       compare(using_res_state_info_["version"], update_info["version"]) < 0);
  if (named) remove_unnamed_versions(*named);
  cb(true, res_update_info_);
}

void MivoResSourceModel::check_res_update(Callback cb, const Value& update_info) {
  check_res_update(std::move(cb), update_info, {}, {});
}

void MivoResSourceModel::check_local_res_state(Callback cb) {
  _do_check_local_res_state();
  cb(get_res_state());
}

void MivoResSourceModel::check_local_res_state(std::string_view, Callback cb) {
  check_local_res_state(std::move(cb));
}

Value MivoResSourceModel::get_res_state(const Value& info_flags) {
  _do_check_local_res_state();
  const Value state = map({{"res_update_info", res_update_info_},
                           {"res_downloading_info", local_res_downloading_info_},
                           {"res_progress_info", current_down_progress_info_},
                           {"using_res_info", using_res_state_info_}});
  if (info_flags["pending_file_list"].is_true()) state.set("pending_file_list_info", pending_file_list_info_);
  return deep_copy(state);
}

void MivoResSourceModel::remove_res(const Value& version) {
  _do_check_local_res_state();
  // The resource removes its own: the whole of it, or the version in use, whose files went where they serve
  // (an applied patch).
  if (version.is_nil() || compare(version, using_res_state_info_["version"]) == 0)
    sdk().use<StorageGuard>().release_all(guard_owner("in use"));
  if (compare(local_res_downloading_info_["version"], version) == 0) {
    _reset_downloading_info();
    update_cached_res_info();
  }
  MivoResSource::static_remove_downloading_version(sdk(), namespace_, res_key_, version, opts_);
}

void MivoResSourceModel::remove_res() { remove_res(Value()); }

std::string MivoResSourceModel::current_download_state() const {
  return local_res_downloading_info_["state"].text_or(std::string(STATE::UNKNOWN));
}

void MivoResSourceModel::_reset_downloading_info() {
  local_res_downloading_info_ = base_state_record();
  current_down_progress_info_ = base_progress_record();
}

void MivoResSourceModel::update_cached_res_info() {
  use_store().static_update_cached_res_info(namespace_, res_key_, using_res_state_info_,
                                            local_res_downloading_info_, current_down_progress_info_);
}

// --- Listeners and notifications ---

namespace {

void add_once(std::vector<Callback>& listeners, Callback listener) {
  if (!listener) return;
  for (const Callback& known : listeners) {
    if (known == listener) return;
  }
  listeners.push_back(std::move(listener));
}

// A new list, so that a running notification goes on over the old one.
void remove_from(std::vector<Callback>& listeners, const Callback& listener) {
  std::vector<Callback> rest;
  for (const Callback& known : listeners) {
    if (!(known == listener)) rest.push_back(known);
  }
  listeners = std::move(rest);
}

}  // namespace

void MivoResSourceModel::register_res_state_listener(Callback listener) {
  add_once(state_listeners_, listener);
}
void MivoResSourceModel::unregister_res_state_listener(Callback listener) {
  remove_from(state_listeners_, listener);
}
void MivoResSourceModel::register_progress_listener(Callback listener) {
  add_once(progress_listeners_, listener);
}
void MivoResSourceModel::unregister_progress_listener(Callback listener) {
  remove_from(progress_listeners_, listener);
}

void MivoResSourceModel::_on_notify_res_state_changed(std::string_view state, const Value& state_obj) {
  const std::shared_ptr<MivoResSourceModel> alive = shared_from_this();
  local_res_downloading_info_.set("state", state);
  local_res_downloading_info_.set("err_code", state_obj["err_code"]);
  local_res_downloading_info_.set("err_msg", state_obj["err_msg"]);
  if (state == STATE::COMPLETE) {
    const Completion completion = _on_process_res_download_complete();
    if (!completion.ok) {
      local_res_downloading_info_.update(
          map({{"state", STATE::FAILED}, {"err_code", completion.code}, {"err_msg", completion.message}}));
    }
  }
  const Value copy = deep_copy(local_res_downloading_info_);
  const std::vector<Callback> listeners = state_listeners_;
  for (const Callback& listener : listeners) listener(namespace_, res_key_, copy["state"], copy);
  update_cached_res_info();
}

void MivoResSourceModel::_on_update_download_progress(int64_t downloading_size, int64_t total_size,
                                                      const Value& progress_info) {
  if (local_res_downloading_info_["state"] == STATE::UNKNOWN) return;
  const Value info = progress_info.is_map() ? progress_info : map();
  if (downloading_size < 0) downloading_size = number_of(info["downloading_size"]);
  if (total_size < 0) total_size = number_of(info["total_size"]);
  const int64_t percent = percent_of(downloading_size, total_size);
  const int64_t previous = number_of(current_down_progress_info_["percent"]);
  current_down_progress_info_ = info;
  current_down_progress_info_.set("percent", percent);
  _on_download_progress_changed();
  if (percent - previous > 2 || percent == 100) update_cached_res_info();
}

void MivoResSourceModel::_on_download_progress_changed() {
  const std::shared_ptr<MivoResSourceModel> alive = shared_from_this();
  const std::vector<Callback> listeners = progress_listeners_;
  for (const Callback& listener : listeners) listener(namespace_, res_key_, current_down_progress_info_);
}

// --- Downloads ---

void MivoResSourceModel::start_download() {
  if (!res_update_info_["has_new_update"].is_true()) {
    // Without a new update only a finished download that has not moved yet needs the completion step.
    const std::optional<std::string> dir =
        res_src_instance_->get_res_version_path(local_res_downloading_info_["version"]);
    if (local_res_downloading_info_["state"] == STATE::COMPLETE &&
        !local_res_downloading_info_["version"].is_nil() && dir && res_src_instance_->is_res_exists(*dir) &&
        local_res_downloading_info_["res_location"] == *dir) {
      return _on_notify_res_state_changed(STATE::COMPLETE,
                                          map({{"state", STATE::COMPLETE}, {"state_changed", true}}));
    }
    const Value copy = deep_copy(local_res_downloading_info_);
    copy.update(map({{"state", STATE::COMPLETE}, {"state_changed", true}}));
    const std::vector<Callback> listeners = state_listeners_;
    for (const Callback& listener : listeners) listener(namespace_, res_key_, STATE::COMPLETE, copy);
    return;
  }
  if (local_res_downloading_info_["state"] == STATE::DOWNLOADING) {
    if (version_text(res_update_info_["version"]) == version_text(local_res_downloading_info_["version"]))
      return;
    const std::weak_ptr<MivoResSourceModel> weak = weak_from_this();
    return pause_download([weak](Args) {
      if (const std::shared_ptr<MivoResSourceModel> model = weak.lock()) model->_do_start_download();
    });
  }
  _do_start_download();
}

void MivoResSourceModel::pause_download(Callback cb) {
  if (!download_task_) {
    cb(true);
    return;
  }
  download_task_->stop_download(cb);
}

void MivoResSourceModel::_do_start_download() {
  const Value version = res_update_info_["version"];
  const Value last = deep_copy(local_res_downloading_info_);
  const Value update = res_update_info_;
  const auto fail_run = [this, last, update](const Value& code, const Value& message) {
    // A failed run of a newer version leaves the record of a complete version alone.
    if (last["state"] == STATE::COMPLETE && compare(last["version"], update["version"]) != 0) {
      const Value copy = deep_copy(local_res_downloading_info_);
      copy.update(map({{"state", STATE::FAILED},
                       {"version", update["version"]},
                       {"err_code", code},
                       {"err_msg", message}}));
      const std::vector<Callback> listeners = state_listeners_;
      for (const Callback& listener : listeners) listener(namespace_, res_key_, STATE::FAILED, copy);
      return;
    }
    _on_notify_res_state_changed(STATE::FAILED,
                                 map({{"state", STATE::FAILED}, {"err_code", code}, {"err_msg", message}}));
  };
  // A version that cannot be a directory name never becomes one.
  if (!LocalResStore::is_valid_value_name(version))
    return fail_run(CODES::RES_VERSION_NOT_EXISTS, "version not exists");
  runs_.advance();
  fetching_version_ = version;
  const Generation::Mark mark = runs_.mark();
  const std::weak_ptr<MivoResSourceModel> weak = weak_from_this();
  res_src_instance_->check_update_file_list(
      last, download_address_list_, update, [weak, mark, last, update, fail_run](bool ok, Args rest) {
        const std::shared_ptr<MivoResSourceModel> self = weak.lock();
        if (!self || !mark.is_current()) return;
        self->fetching_version_ = Value();
        if (!ok) return fail_run(rest[0], rest[1]);
        const Value info = rest[0];
        const int64_t done = number_of(rest[1]), total = number_of(rest[2]), finished = number_of(rest[3]),
                      count = number_of(rest[4]);
        const Value files = info["file_list"].is_table() ? info["file_list"] : list();
        const Value ext = info["file_ext"].is_map() ? info["file_ext"] : map();
        ext.set("backup_urls", self->download_address_list_);
        ext.set("tag", self->namespace_ + "-" + self->res_key_);
        self->_do_check_local_res_state();
        self->use_store().static_update_cached_res_info_by_type(self->namespace_, self->res_key_,
                                                                "res_update_info", update);
        if (compare(last["version"], update["version"]) < 0) self->_reset_downloading_info();
        self->local_res_downloading_info_.set("version", update["version"]);
        self->local_res_downloading_info_.set("file_list_type", update["file_list_type"]);
        self->pending_file_list_info_ = files;
        self->_on_update_download_progress(-1, -1,
                                           map({{"total_count", count},
                                                {"finish_count", finished},
                                                {"total_size", total},
                                                {"percent", 0},
                                                {"downloading_size", done},
                                                {"speed", 0}}));
        self->update_cached_res_info();
        if (files.empty()) {
          return self->_on_notify_res_state_changed(
              STATE::COMPLETE, map({{"state", STATE::COMPLETE}, {"state_changed", true}}));
        }
        const Value opts =
            map({{"enable_download_range", true},
                 {"storage_type", STORAGE_TYPE::EXTERNAL_OTHER},
                 {"foreground_notification_enabled", self->foreground_notification_enabled_.or_if_nil(true)},
                 {"submit_all_gametime_max_cost_ms", self->submit_all_task_cost_per_sec_},
                 {"notification_present_ext", map({{"base_finish_downloading_size", done},
                                                   {"base_finish_count", finished},
                                                   {"base_total_size", total}})}});
        const Callback on_state = [weak, mark, total, count](const Value& state, const Value& state_obj) {
          const std::shared_ptr<MivoResSourceModel> model = weak.lock();
          if (model && mark.is_current()) model->on_version_state(state, state_obj, total, count);
        };
        const Callback on_progress = [weak, mark, done, total, finished, count](const Value& progress) {
          const std::shared_ptr<MivoResSourceModel> model = weak.lock();
          if (model && mark.is_current()) model->on_version_progress(progress, done, total, finished, count);
        };
        MVHttpMultiModel& multi =
            self->sdk().use<ResModelFactory>().get_http_res_multi_model(self->multi_download_model_name_);
        const MVHttpMultiModel::Creation created = multi.create_task(files, ext, opts, on_state, on_progress);
        if (!created.task) {
          return self->_on_notify_res_state_changed(
              STATE::FAILED,
              map({{"state", STATE::FAILED}, {"err_code", created.code}, {"err_msg", created.message}}));
        }
        self->download_task_ = created.task;
        created.task->start_download();
      });
}

void MivoResSourceModel::on_version_state(const Value& state, const Value& state_obj, int64_t total,
                                          int64_t count) {
  if (state == STATE::COMPLETE) {
    _on_update_download_progress(total, total,
                                 map({{"total_count", count},
                                      {"finish_count", count},
                                      {"percent", 100},
                                      {"total_size", total},
                                      {"downloading_size", total},
                                      {"speed", 0}}));
  } else if (state == STATE::FAILED) {
    log_warn("download failed, code:", state_obj["err_code"].or_else(0), ", msg:", state_obj["err_msg"]);
  }
  _on_notify_res_state_changed(text_of(state), state_obj);
}

void MivoResSourceModel::on_version_progress(const Value& progress, int64_t done, int64_t total,
                                             int64_t finished, int64_t count) {
  const int64_t size = saturating_add(number_of(progress["downloading_size"]), done);
  _on_update_download_progress(
      size, total,
      map({{"total_count", count},
           {"finish_count", saturating_add(number_of(progress["finish_count"]), finished)},
           {"last_finish_item", finish_item_of(progress["last_finish_item"])},
           {"percent", 0},
           {"total_size", total},
           {"downloading_size", size},
           {"speed", progress["speed"]}}));
}

MivoResSourceModel::Completion MivoResSourceModel::_on_process_res_download_complete() {
  const std::optional<std::string> dir =
      res_src_instance_->get_res_version_path(local_res_downloading_info_["version"]);
  if (!dir) return {false, CODES::RES_RENAME_PATH_FAILED, "rename res path failed"};
  const auto [moved, location] =
      move_res_to_path(*dir, custom_res_save_base_path_, Value(custom_res_save_storage_type_), false);
  local_res_downloading_info_.set("res_location", moved ? location : Value(*dir));
  if (!moved) return {false, CODES::RES_RENAME_PATH_FAILED, "rename res path failed"};
  return {};
}

namespace {

std::string set_aside_path(std::string_view target) {
  return Path::trim_end_separator(target) + ".mivo_aside";
}

}  // namespace

void MivoResSourceModel::NamedFolders::add(const NamedFolders& more) {
  versions.insert(versions.end(), more.versions.begin(), more.versions.end());
  paths.insert(paths.end(), more.paths.begin(), more.paths.end());
  whole = whole && more.whole;
}

// A version that compares equal names the folder too: the game may spell the version it uses otherwise.
bool MivoResSourceModel::NamedFolders::names_version(std::string_view version) const {
  return std::any_of(versions.begin(), versions.end(), [version](const std::string& named) {
    return named == version || version_compare(named, version) == 0;
  });
}

MivoResSourceModel::NamedFolders MivoResSourceModel::named_folders() const {
  NamedFolders named;
  const auto version = [&named](const Value& found) {
    if (found.is_text() || found.is_number()) named.versions.push_back(to_text(found));
  };
  const auto location = [&named](const Value& path) {
    if (!path.has_text()) return;
    named.paths.push_back(Path::trim_end_separator(path.text()));
    named.paths.push_back(set_aside_path(path.text()));
  };
  LocalResStore& store = use_store();
  const Value stored = store.static_get_local_res_state(namespace_, res_key_);
  named.whole = store.records_read_whole(namespace_, res_key_);
  const std::optional<std::vector<std::string>> save_paths = store.save_paths(namespace_, res_key_);
  if (save_paths) {
    for (const std::string& path : *save_paths) location(Value(path));
  } else {
    named.whole = false;
  }
  for (const Value& records : {stored, map({{"using_res_info", using_res_state_info_},
                                            {"res_downloading_info", local_res_downloading_info_},
                                            {"res_update_info", res_update_info_}})}) {
    version(records["using_res_info"]["version"]);
    version(records["res_downloading_info"]["version"]);
    version(records["res_update_info"]["version"]);
    location(records["res_downloading_info"]["res_location"]);
  }
  version(fetching_version_);
  const std::optional<std::string> target = static_get_target_res_save_full_path(
      sdk(), custom_res_save_base_path_, Value(custom_res_save_storage_type_));
  if (target) location(Value(*target));
  return named;
}

void MivoResSourceModel::remove_unnamed_versions(const NamedFolders& named_before) {
  const std::weak_ptr<MivoResSourceModel> weak = weak_from_this();
  const std::string listed = res_src_instance_->get_res_path();
  res_src_instance_->list_version_folders([weak, named_before, listed](std::vector<std::string> names) {
    const std::shared_ptr<MivoResSourceModel> self = weak.lock();
    // Options that moved the download root meanwhile name other folders.
    if (!self || names.empty() || self->res_src_instance_->get_res_path() != listed) return;
    NamedFolders named = self->named_folders();
    named.add(named_before);
    // The guard sees a named path in any spelling, and through links: a folder that holds one stays.
    StorageGuard& guard = self->sdk().use<StorageGuard>();
    const std::string owner = self->guard_owner("sweep");
    for (const std::string& path : named.paths) guard.keep(owner, path);
    for (const std::string& name : names) {
      if (named.names_version(name)) guard.keep(owner, listed + name);
    }
    if (!named.whole) guard.records_unread(owner, listed);
    for (const std::string& name : names) {
      if (!guard.may_remove(listed + name, owner)) continue;
      self->log_debug("remove version folder that no record names:", name);
      self->res_src_instance_->remove_version(Value(name));
    }
    guard.release_all(owner);
    guard.records_read(owner);
  });
}

// A save path is recorded before anything is moved there. One among the version folders would look like
// one that no record names, once a newer version went elsewhere: without the record the move is refused.
// One elsewhere is where the version in use stands while a newer one downloads: the move goes on without.
bool MivoResSourceModel::remember_save_path(const std::string& target) {
  // Through a link the save path may lie there though its text does not.
  const bool among_versions =
      sdk().use<StorageGuard>().lies_within(target, res_src_instance_->get_res_path());
  return use_store().add_save_path(namespace_, res_key_, target) || !among_versions;
}

void MivoResSourceModel::keep_in_use() {
  use_store().keep_in_use(namespace_, res_key_, using_res_state_info_, local_res_downloading_info_);
}

std::string MivoResSourceModel::guard_owner(std::string_view role) const {
  return LocalResStore::guard_owner(namespace_, res_key_, role);
}

// Another resource's folder, a namespace's folder, a legacy key's folder or one of its versions, or a folder
// inside one of this resource's version folders: their sweeps and removals would take what was moved there
// for a version of this one, which their records do not name, and a move there would set their own files
// aside. A save path among this resource's version folders is kept with its records. Paths are compared as
// the storage guard resolves them, so a link into those folders is seen; one that cannot be resolved is
// refused.
bool MivoResSourceModel::in_removable_folder(const std::string& target) const {
  StorageGuard& guard = sdk().use<StorageGuard>();
  const Path& paths = sdk().use<Path>();
  const std::optional<std::string> own = guard.compared_form(res_src_instance_->get_res_path()),
                                   normal = guard.compared_form(target);
  if (!own || !normal) return true;
  if (paths.normal_within(*normal, *own)) {
    return std::count(normal->begin() + std::min(own->size(), normal->size()), normal->end(), '/') >= 2;
  }
  return paths.normal_within(*normal, paths.normal_form(*own + "/../.."));
}

std::optional<std::string> MivoResSourceModel::_get_target_res_save_full_path(
    const Value& save_base_path, const Value& save_storage_type) {
  return static_get_target_res_save_full_path(sdk(), save_base_path, save_storage_type);
}

void MivoResSourceModel::restore_set_aside(Sdk& sdk, const Value& save_base_path,
                                           const Value& save_storage_type) {
  const std::optional<std::string> target =
      static_get_target_res_save_full_path(sdk, save_base_path, save_storage_type);
  if (!target || Path::trim_end_separator(*target).empty()) return;
  File& files = sdk.use<File>();
  const std::string aside = set_aside_path(*target);
  if (!files.exists_fullpath(aside)) return;
  if (files.exists_fullpath(*target)) {
    sdk.use<StorageGuard>().remove(aside, "res save path");
  } else {
    sdk.use<HttpResUtils>().os_rename(aside, Path::trim_end_separator(*target));
  }
}

std::optional<std::string> MivoResSourceModel::static_get_target_res_save_full_path(
    Sdk& sdk, const Value& save_base_path, const Value& save_storage_type) {
  if (!save_base_path.has_text()) return std::nullopt;
  std::optional<std::string> root;
  if (save_storage_type == STORAGE_TYPE::EXTERNAL_APP_PRIVATE ||
      save_storage_type == STORAGE_TYPE::INTERNAL_APP_PRIVATE) {
    root = static_get_storage_path_by_type(sdk, save_storage_type.text());
  }
  if (!root) return save_base_path.text();
  std::string base = save_base_path.text(), head = *root;
  if (head.ends_with('/')) head.pop_back();
  if (base.starts_with('/')) base.erase(0, 1);
  return head + "/" + base;
}

bool MivoResSourceModel::leaves_storage_root(const Value& save_base_path, const Value& save_storage_type) {
  if (save_storage_type != STORAGE_TYPE::INTERNAL_APP_PRIVATE &&
      save_storage_type != STORAGE_TYPE::EXTERNAL_APP_PRIVATE) {
    return false;
  }
  return save_base_path.has_text() && !Path::stays_inside(Path::trim_begin_separator(save_base_path.text()));
}

std::pair<bool, Value> MivoResSourceModel::move_res_to_path(const Value& origin_res_location,
                                                            const Value& save_base_path,
                                                            const Value& save_storage_type,
                                                            bool update_location) {
  Value location = origin_res_location;
  bool moved = true;
  const std::optional<std::string> target = _get_target_res_save_full_path(save_base_path, save_storage_type);
  if (target && !target->empty()) {
    moved = false;
    const std::string origin = text_of(origin_res_location);
    HttpResUtils& utils = sdk().use<HttpResUtils>();
    File& files = sdk().use<File>();
    std::string state = "all_rename_fail", message;
    const std::string inner_target = Path::trim_end_separator(*target);
    const Path& paths = sdk().use<Path>();
    const std::string normal_target = paths.normal_form(inner_target);
    // Paths are compared in their one normal form: a spelling with "." or doubled separators names the same
    // folder, and moving a root or an ancestor of the download aside would carry every record with it.
    // Links too: a target that reaches a root or the download through one is the same folder.
    StorageGuard& guard = sdk().use<StorageGuard>();
    const std::string remover = guard_owner("move");
    // A newer version takes the place of the one in use at the save path: this resource's own keep steps
    // aside for the move, and is told again after it.
    guard.release_all(guard_owner("in use"));
    bool is_root = false;
    for (const std::optional<std::string>& root :
         {static_get_storage_path_by_type(sdk(), STORAGE_TYPE::INTERNAL_APP_PRIVATE),
          static_get_storage_path_by_type(sdk(), STORAGE_TYPE::EXTERNAL_APP_PRIVATE),
          std::optional(sdk().use<LocalResStore>().static_get_app_ext_file_dir())}) {
      if (root && !root->empty() && guard.lies_within(*root, inner_target)) is_root = true;
    }
    const bool nested = guard.lies_within(origin, inner_target) || guard.lies_within(inner_target, origin);
    if (!inner_target.empty() && normal_target == paths.normal_form(origin) &&
        files.exists_fullpath(origin)) {
      // Already where a first rename would have put it.
      state = "first_rename_succ";
      moved = true;
    } else if (is_root || nested || inner_target.empty() || in_removable_folder(inner_target) ||
               leaves_storage_root(save_base_path, save_storage_type)) {
      message = "invalid target path";
    } else if (!remember_save_path(inner_target)) {
      message = "save path not recorded";
    } else if (files.exists_fullpath(*target) && !guard.may_remove(*target, remover)) {
      message = "kept by the storage guard";  // A rename would put the version over it.
    } else {
      restore_set_aside(sdk(), save_base_path, save_storage_type);
      if (sdk().use<HostCalls>().is_support_function(NATIVE_SUPPORT_FUNCTION_NAMES::MAKE_DIRS)) {
        const std::string parent = target->substr(0, target->rfind('/') + 1);
        log_debug("make_dirs:", parent, " ", files.make_dirs(parent));
      }
      auto [renamed, detail] = utils.os_rename(origin, *target);
      message = detail;
      if (renamed) {
        state = "first_rename_succ";
        moved = true;
      } else if (files.exists_fullpath(origin) && files.exists_fullpath(*target)) {
        // Set the game's copy aside until the origin stands in its place.
        const std::string aside = set_aside_path(inner_target);
        guard.remove(aside, remover);
        if (!files.exists_fullpath(aside) && utils.os_rename(*target, aside).first) {
          std::tie(renamed, detail) = utils.os_rename(origin, *target);
          message = detail;
          if (renamed) {
            guard.remove(aside, remover);
            state = "second_rename_succ";
            moved = true;
          } else {
            utils.os_rename(aside, *target);
          }
        }
      }
    }
    ResStat& stat = sdk().use<ResStat>();
    if (moved) {
      location = *target;
      stat.stat("res_check_mv_rs_result", *target, true, map({{"state", state}}));
    } else {
      stat.stat_err("res_check_mv_rs_result", *target, CODES::RES_RENAME_PATH_FAILED, message,
                    map({{"state", state}}));
    }
  }
  if (update_location) {
    local_res_downloading_info_.set("res_location", location);
    update_cached_res_info();
  }
  keep_in_use();
  return {moved, location};
}

void MivoResSourceModel::download_res_files(const Value& file_path_list, const Value& options,
                                            Callback state_listener, Callback progress_listener) {
  const Value opts = options.is_map() ? options : map();
  const Value version = res_update_info_["version"];
  const std::string base = use_store().static_get_res_storage_rela_path(namespace_, res_key_) +
                           version_text(version) + "/" + std::string(BZ_ORIGIN_TEMP_FILES_DIR);
  const Value storage_type = opts["storage_type"].or_else(STORAGE_TYPE::INTERNAL_APP_PRIVATE);
  const std::optional<std::string> root = static_get_storage_path_by_type(sdk(), text_of(storage_type));
  const std::string absolute = root ? Path::trim_end_separator(*root) + "/" + base : base;
  // A file fetched again there replaces a spoilt copy inside the version this resource may keep in use.
  sdk().use<StorageGuard>().replaces_within(guard_owner("in use"), absolute);
  const Value extra = map({{"mivo_temp_base_dir", base}, {"mivo_temp_dest_abs_dir", absolute}});
  const auto succeed = [state_listener, extra](const Value& state, const Value& state_obj) {
    state_listener(state, state_obj, extra);
  };
  const auto failed = [this, state_listener](const Value& code, const Value& message) {
    log_warn("download_res_files failed, code:", code, ", msg:", message);
    state_listener(STATE::FAILED, map({{"state", STATE::FAILED}, {"err_code", code}, {"err_msg", message}}));
  };
  if (!file_path_list.is_table() || file_path_list.empty())
    return failed(CODES::RES_FILE_LIST_EMPTY, "file list empty");
  if (version_text(version).empty()) return failed(CODES::RES_VERSION_NOT_EXISTS, "version not exists");
  if (!LocalResStore::is_valid_value_name(version))
    return failed(CODES::RES_VERSION_NOT_EXISTS, "version not exists");
  const Value body = res_update_info_["update_body"];
  const std::string folder = Path::trim_separators(text_of(body["origin"]["folder"]));
  const std::string base_path = Path::trim_separators(text_of(body["basePath"]));
  const ParsedUrl parsed = url::parse(text_of(body["baseUrl"]));
  const std::string prefix = parsed.scheme && parsed.host ? *parsed.scheme + "://" + *parsed.host : "";
  const Value file_ext = map({{"base_url", prefix}, {"backup_urls", download_address_list_}});
  const std::weak_ptr<MivoResSourceModel> weak = weak_from_this();

  const auto run = [weak, file_ext, folder, base_path, base, opts, succeed, failed,
                    progress_listener](const Value& records) {
    const std::shared_ptr<MivoResSourceModel> self = weak.lock();
    if (!self) return;
    const Value entries = list();
    int64_t total = 0;
    for (const Value& record : records.items()) {
      const std::string path(trim(text_of(record["path"])));
      record.set("path", path);
      record.set("size", record["size"].or_else(0));
      total = saturating_add(total, number_of(record["size"]));
      std::string remote = folder.empty() ? path : folder + "/" + path;
      if (!base_path.empty()) remote = base_path + "/" + remote;
      const Value name =
          record["name"].has_text() ? record["name"] : Value(HttpResUtils::guess_url_filename(remote));
      std::string dest = record["dest_path"].has_text()        ? record["dest_path"].text()
                         : path.find('/') != std::string::npos ? base + "/" + path.substr(0, path.rfind('/'))
                                                               : base;
      if (dest.ends_with('/')) dest.pop_back();
      entries.push(map({{"path", remote},
                        {"dest_path", dest},
                        {"md5", record["md5"]},
                        {"size", record["size"]},
                        {"name", name}}));
    }
    file_ext.set("total_size", total);
    const int64_t count = static_cast<int64_t>(entries.size());
    const Callback on_state = [succeed, failed, progress_listener, count](const Value& state,
                                                                          const Value& state_obj) {
      if (state == STATE::COMPLETE) {
        progress_listener(
            map({{"total_count", count}, {"finish_count", count}, {"percent", 100}, {"speed", 0}}));
        return succeed(state, state_obj);
      }
      if (state == STATE::FAILED) return failed(state_obj["err_code"].or_else(0), state_obj["err_msg"]);
      succeed(state, state_obj);
    };
    const Callback on_progress = [progress_listener, count](const Value& progress) {
      progress_listener(map({{"total_count", count},
                             {"finish_count", progress["finish_count"]},
                             {"percent", progress["percent"].or_else(0)},
                             {"speed", progress["speed"]},
                             {"downloading_size", progress["downloading_size"].or_else(0)},
                             {"total_size", progress["total_size"].or_else(0)},
                             {"last_finish_item", finish_item_of(progress["last_finish_item"])}}));
    };
    MVHttpMultiModel& multi =
        self->sdk().use<ResModelFactory>().get_http_res_multi_model(self->model_name_patch_fix_);
    const MVHttpMultiModel::Creation created =
        multi.create_task(entries, file_ext, opts, on_state, on_progress);
    if (!created.task) return failed(created.code, created.message);
    created.task->start_download();
  };

  if (!file_path_list.at(0).is_text()) {
    for (const Value& record : file_path_list.items()) {
      // An item that is no record names no file; its text is all that can be told of it.
      if (!record.is_table())
        return failed(DOWNLOAD_ERROR_CODES::INVALID_PARAMS, "invalid path: " + text_of(record));
      // A path from the origin list must stay below the temporary folder; a dest_path is the caller's choice.
      if (!record["dest_path"].has_text() && LocalResStore::has_dotdot_segment(text_of(record["path"]))) {
        return failed(DOWNLOAD_ERROR_CODES::INVALID_PARAMS, "invalid path: " + text_of(record["path"]));
      }
    }
    return run(file_path_list);
  }
  res_src_instance_->get_origin_file_list_info(
      version, res_update_info_, download_address_list_, [file_path_list, run, failed](bool ok, Args rest) {
        if (!ok) return failed(rest[0], rest[1]);
        const Value origin = rest[0];
        if (!origin.is_table() || origin.empty())
          return failed(CODES::RES_FILE_LIST_EMPTY, "origin file list empty");
        const Value by_from = map();
        for (const Value& entry : origin.items())
          by_from.set(Path::trim_separators(text_of(entry["from"])), entry);
        const Value records = list();
        for (const Value& given : file_path_list.items()) {
          const std::string key = Path::trim_separators(text_of(given));
          const Value entry = by_from[key];
          // Every path must be known: a partial download would pass for the whole request.
          if (!entry.is_map())
            return failed(CODES::RES_FILE_LIST_EMPTY, "file not in origin file list: " + key);
          if (LocalResStore::has_dotdot_segment(text_of(entry["from"]))) {
            return failed(DOWNLOAD_ERROR_CODES::INVALID_PARAMS, "invalid path: " + text_of(entry["from"]));
          }
          records.push(map({{"path", entry["from"]}, {"md5", entry["md5"]}, {"size", entry["size"]}}));
        }
        run(records);
      });
}

}  // namespace vuvodez
