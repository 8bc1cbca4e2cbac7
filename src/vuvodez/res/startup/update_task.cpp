#include "vuvodez/res/startup/update_task.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/res/model/model_base.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/res/model/res_src/res_source_model.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/res/namespace_dispatcher.h"
#include "vuvodez/res/res_stat.h"
#include "vuvodez/res/resources.h"
#include "vuvodez/res/startup/startup_res_config.h"
#include "vuvodez/res/startup/startup_res_manager.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

namespace {

namespace STATE = UPDATE_TASK_STATE;
constexpr std::string_view kHookTag = "STARTUP#update_task";
constexpr std::string_view kRenameFailed = "rename to dest path failed";

namespace EVENT {
constexpr std::string_view START_UPDATE = "start_update";
constexpr std::string_view RESET_UPDATE = "reset_update";
constexpr std::string_view ON_CHECK_UPDATE_FAILED = "on_check_update_failed";
constexpr std::string_view ON_CHECK_UPDATE_SUCC = "on_check_update_succ";
constexpr std::string_view ON_UPDATE_CONFIRMED = "on_update_confirmed";
constexpr std::string_view ON_UPDATE_CONFIRM_SKIP = "on_update_confirm_skip";
constexpr std::string_view ON_DOWNLOAD_COMPLETE = "on_download_complete";
constexpr std::string_view ON_DOWNLOAD_COMPLETE_APPLY = "on_download_complete_apply";
constexpr std::string_view ON_DOWNLOAD_FAILED = "on_download_failed";
constexpr std::string_view ON_APPLY_FAILED = "on_apply_failed";
constexpr std::string_view ON_APPLY_SUCC = "on_apply_succ";
}  // namespace EVENT

bool is_full_record(const Value& value) { return value.is_table() && !value.empty(); }

// A path below a storage root that stays inside it and names a folder there, not the root itself.
bool names_folder_below(std::string_view relative) {
  if (!Path::stays_inside(relative)) return false;
  for (const std::string& segment : split(replace_all(relative, "\\", "/"), '/')) {
    if (!segment.empty() && segment != ".") return true;
  }
  return false;
}

}  // namespace

StartupUpdateTask::StartupUpdateTask(Sdk& sdk, Value name_space, Value res_key, Value update_info,
                                     Value using_info, Value namespace_ext, Value startup_params,
                                     Value startup_opts, Listener listener)
    : sdk_(sdk),
      namespace_(std::move(name_space)),
      res_key_(std::move(res_key)),
      server_update_info_(table_or_empty(update_info)),
      using_res_info_(table_or_empty(using_info)),
      namespace_ext_(table_or_empty(namespace_ext)),
      opts_(table_or_empty(startup_opts)),
      params_(table_or_empty(startup_params)),
      listener_(std::move(listener)),
      state_(STATE::IDLE),
      update_state_(map({{"state", STATE::IDLE}, {"err_code", 0}})),
      res_save_storage_type_(STORAGE_TYPE::INTERNAL_APP_PRIVATE) {}

StartupUpdateTask::~StartupUpdateTask() = default;

std::string StartupUpdateTask::log_tag() const {
  return concat("[update]", to_text(namespace_), "#", to_text(res_key_));
}

void StartupUpdateTask::describe(Exports& exports) {
  exports.constant("PUB_STATES", map({{"IDLE", STATE::IDLE},
                                      {"CHECKING", STATE::CHECKING},
                                      {"CONFIRMING", STATE::CONFIRMING},
                                      {"DOWNLOADING", STATE::DOWNLOADING},
                                      {"DOWNLOAD_COMPLETE", STATE::DOWNLOAD_COMPLETE},
                                      {"DOWNLOAD_FAILED", STATE::DOWNLOAD_FAILED},
                                      {"APPLYING", STATE::APPLYING},
                                      {"APPLY_FAILED", STATE::APPLY_FAILED},
                                      {"FINISH", STATE::FINISH}}));
}

void StartupUpdateTask::start() { queue_tail({std::string(EVENT::START_UPDATE), {}}); }

void StartupUpdateTask::reset(const Value& update_info, const Value& using_info) {
  if (is_full_record(update_info)) server_update_info_ = update_info;
  if (is_full_record(using_info)) using_res_info_ = using_info;
  queue_tail({std::string(EVENT::RESET_UPDATE), {}});
}

// --- The event queue ---

void StartupUpdateTask::queue_tail(Event event) {
  queue_.push_back(std::move(event));
  pump();
}

void StartupUpdateTask::pump() {
  if (pumping_) return;
  pumping_ = true;
  while (!running_ && !queue_.empty()) {
    const Event event = std::move(queue_.front());
    queue_.pop_front();
    running_ = true;
    ++step_;
    handle(event);
  }
  pumping_ = false;
}

void StartupUpdateTask::end(std::optional<std::string_view> state, Values args) {
  if (state) enter(*state, args);
  running_ = false;
}

std::function<void(StartupUpdateTask::Event)> StartupUpdateTask::answer() {
  return [this, step = step_](Event follow) {
    if (!running_ || step != step_) return;
    queue_.push_front(std::move(follow));
    running_ = false;
    pump();
  };
}

void StartupUpdateTask::handle(const Event& event) {
  const std::string_view name = event.name;
  const Args args = event.args;
  const auto in = [this](std::initializer_list<std::string_view> states) {
    for (const auto state : states) {
      if (state_ == state) return true;
    }
    return false;
  };
  const auto first = [this](Event follow) { queue_.push_front(std::move(follow)); };
  if (name == EVENT::START_UPDATE) {
    if (in({STATE::IDLE})) {
      enter(STATE::CHECKING, {});
      prepare();
      return check_update_state();
    }
    if (in({STATE::DOWNLOAD_FAILED})) {
      if (!confirmed_update_ver_.is_nil() && !confirmed_update_info_.is_nil()) {
        first({std::string(EVENT::ON_UPDATE_CONFIRMED), {confirmed_update_ver_, confirmed_update_info_}});
      } else {
        first({std::string(EVENT::RESET_UPDATE), {}});
      }
      return end();
    }
    if (in({STATE::APPLY_FAILED})) {
      first({std::string(EVENT::ON_DOWNLOAD_COMPLETE_APPLY), {}});
      return end();
    }
    notify(state_);
    return end();
  }
  if (name == EVENT::RESET_UPDATE) {
    if (in({STATE::IDLE})) {
      first({std::string(EVENT::START_UPDATE), {}});
      return end();
    }
    if (in({STATE::DOWNLOAD_FAILED, STATE::APPLY_FAILED, STATE::FINISH})) {
      enter(STATE::CHECKING, {});
      return check_update_state();
    }
    return end();
  }
  if (name == EVENT::ON_CHECK_UPDATE_FAILED && in({STATE::CHECKING})) return end(STATE::IDLE, Values(args));
  if (name == EVENT::ON_CHECK_UPDATE_SUCC && in({STATE::CHECKING})) {
    enter(STATE::CONFIRMING, {});
    return check_update_confirm(args[0], args[1]);
  }
  if (name == EVENT::ON_UPDATE_CONFIRM_SKIP && in({STATE::CONFIRMING})) return end(STATE::FINISH);
  if (name == EVENT::ON_UPDATE_CONFIRMED && in({STATE::CONFIRMING, STATE::DOWNLOAD_FAILED})) {
    enter(STATE::DOWNLOADING, {});
    return confirm_download(args[0], args[1]);
  }
  if (name == EVENT::ON_DOWNLOAD_COMPLETE && in({STATE::DOWNLOADING})) {
    first({std::string(EVENT::ON_DOWNLOAD_COMPLETE_APPLY), {}});
    return end(STATE::DOWNLOAD_COMPLETE, Values(args));
  }
  if (name == EVENT::ON_DOWNLOAD_FAILED && in({STATE::DOWNLOADING}))
    return end(STATE::DOWNLOAD_FAILED, Values(args));
  if (name == EVENT::ON_DOWNLOAD_COMPLETE_APPLY && in({STATE::DOWNLOAD_COMPLETE, STATE::APPLY_FAILED})) {
    enter(STATE::APPLYING, {});
    const auto done = answer();
    return apply([done](Args applied) {
      done(applied[0].truthy() ? Event{std::string(EVENT::ON_APPLY_SUCC), {}}
                               : Event{std::string(EVENT::ON_APPLY_FAILED), {applied[1], applied[2]}});
    });
  }
  if (name == EVENT::ON_APPLY_SUCC && in({STATE::APPLYING})) return end(STATE::FINISH);
  if (name == EVENT::ON_APPLY_FAILED && in({STATE::APPLYING})) return end(STATE::APPLY_FAILED, Values(args));
  end();  // Not accepted in this state.
}

// --- States ---

void StartupUpdateTask::enter(std::string_view state, Args args) {
  if (state == state_) return;
  const std::string from = state_;
  state_ = std::string(state);
  const bool failed = state == STATE::IDLE || state == STATE::DOWNLOAD_FAILED || state == STATE::APPLY_FAILED;
  update_state_.set("state", state_);
  update_state_.set("err_code", failed ? args[0] : Value(0));
  update_state_.set("err_msg", failed ? args[1] : Value());
  NamespaceDispatcher& dispatcher = sdk_.use<NamespaceDispatcher>();
  Value extra;
  if (state == STATE::IDLE) {
    sdk_.use<Log>().warn(kHookTag, "idle state, ns:", namespace_, ", res_key:", res_key_, ", code:", args[0],
                         ", msg:", args[1]);
  } else if (state == STATE::DOWNLOADING) {
    dispatcher.publish_startup_state_changed(
        Values{PUB_STARTUP_STATES::STARTUP_RES_DOWNLOADING, namespace_, res_key_});
  } else if (state == STATE::DOWNLOAD_COMPLETE) {
    extra = args[0];
    dispatcher.publish_startup_state_changed(
        Values{PUB_STARTUP_STATES::STARTUP_RES_DOWNLOAD_COMPLETE, namespace_, res_key_, extra});
  } else if (state == STATE::APPLYING) {
    dispatcher.publish_startup_state_changed(
        Values{PUB_STARTUP_STATES::STARTUP_RES_APPLYING, namespace_, res_key_});
  } else if (state == STATE::FINISH && from == STATE::APPLYING) {
    const Value res_state = res_model_ ? res_model_->get_res_state() : Value();
    dispatcher.publish_startup_state_changed(
        Values{PUB_STARTUP_STATES::STARTUP_RES_APPLY_SUCC, namespace_, res_key_, res_state});
  }
  notify(state_, extra);
}

void StartupUpdateTask::notify(std::string_view state, const Value& extra) {
  if (listener_) listener_(namespace_, res_key_, state, update_state_, extra);
}

// --- Steps ---

void StartupUpdateTask::prepare() {
  const Value declared = table_or_empty(params_[namespace_.text_or("")][res_key_.text_or("")]);
  Value base_path = declared[RES_UPDATES_OPTIONS::RES_SAVE_BASE_PATH];
  Value storage_type = declared[RES_UPDATES_OPTIONS::RES_SAVE_STORAGE_TYPE];
  Value notification = declared[RES_UPDATES_OPTIONS::FOREGROUND_NOTIFICATION_ENABLED];
  bool published = false;
  if (!base_path.has_text()) {
    const Value ext = server_update_info_[RES_CONFIG_KEY::KEY_ORIGIN]["ext"];
    base_path = ext["to_folder"];
    storage_type = ext["to_storage_type"];
    published = true;
  }
  if (storage_type.is_nil()) storage_type = STORAGE_TYPE::INTERNAL_APP_PRIVATE;
  if (base_path.has_text()) {
    res_save_base_path_ = base_path;
    res_save_storage_type_ = storage_type;
    save_path_published_ = published;
  }
  if (notification.is_nil()) notification = opts_[RES_UPDATES_OPTIONS::FOREGROUND_NOTIFICATION_ENABLED];
  inner_res_opts_ = map({{RES_UPDATES_OPTIONS::FOREGROUND_NOTIFICATION_ENABLED, notification},
                         {"max_retry_times", opts_["max_retry_times"]},
                         {RES_UPDATES_OPTIONS::RES_SAVE_STORAGE_TYPE, storage_type}});
  res_type_ = declared[RES_UPDATES_OPTIONS::RES_TYPE];
  res_model_ =
      sdk_.use<ResModelFactory>().get_mivo_res_source_model(namespace_, res_key_, inner_res_opts_).model;
}

void StartupUpdateTask::check_update_state() {
  const auto done = answer();
  sdk_.use<Resources>().check_namespace_res_update_with_update_info(
      namespace_, res_key_, server_update_info_, using_res_info_, namespace_ext_, inner_res_opts_,
      [done](Args result) {
        done(result[0].truthy() ? Event{std::string(EVENT::ON_CHECK_UPDATE_SUCC), {result[1], result[2]}}
                                : Event{std::string(EVENT::ON_CHECK_UPDATE_FAILED), {result[1], result[2]}});
      });
}

void StartupUpdateTask::check_update_confirm(const Value& has_new_update, const Value& update_info) {
  const Value info = table_or_empty(update_info);
  const Value res_state = sdk_.use<Resources>().get_res_state(namespace_, res_key_, {});
  ResStat& stat = sdk_.use<ResStat>();
  const auto done = answer();
  // The game answers once; a second answer to the same question is not counted again.
  const auto answered = std::make_shared<bool>(false);
  if (!has_new_update.truthy()) {
    stat.stat_update_wait_confirm(namespace_, res_key_, "");
    sdk_.use<NamespaceDispatcher>().dispatch_res_update_confirm(
        namespace_, res_key_, res_state, [this, done, answered] {
          if (std::exchange(*answered, true)) return;
          sdk_.use<ResStat>().stat_update_wait_confirm_result(namespace_, res_key_, "", "false");
          done({std::string(EVENT::ON_UPDATE_CONFIRM_SKIP), {}});
        });
    return;
  }
  const Value version = info[UPDATE_INFO_KEY::VERSION_NAME];
  stat.stat_update_wait_confirm(namespace_, res_key_, version);
  sdk_.use<NamespaceDispatcher>().dispatch_res_update_confirm(
      namespace_, res_key_, res_state, [this, done, version, info, answered](const Value& confirmed) {
        if (std::exchange(*answered, true)) return;
        if (confirmed.is_true()) {
          confirmed_update_info_ = info;
          confirmed_update_ver_ = version;
          done({std::string(EVENT::ON_UPDATE_CONFIRMED), {version, info}});
        } else {
          sdk_.use<Log>().warn(log_tag(), "start_download_res_update skip for user not confirmed, namespace:",
                               namespace_, "， res_key:", res_key_);
          done({std::string(EVENT::ON_UPDATE_CONFIRM_SKIP), {}});
        }
        sdk_.use<ResStat>().stat_update_wait_confirm_result(namespace_, res_key_, version,
                                                            to_text(confirmed));
      });
}

void StartupUpdateTask::confirm_download(const Value& version, const Value& update_info) {
  const auto done = answer();
  Resources& resources = sdk_.use<Resources>();
  // Held by the task while the download runs, so that no listener keeps itself alive.
  const auto drop_listeners = [this] {
    sdk_.use<Resources>().unregister_res_progress_listener(namespace_, res_key_, progress_listener_);
    sdk_.use<Resources>().unregister_res_state_change_listener(namespace_, res_key_, state_listener_);
    progress_listener_ = {};
    state_listener_ = {};
  };
  progress_listener_ = [this](const Value&, const Value&, const Value& progress) {
    sdk_.use<NamespaceDispatcher>().notify_progress_change_listener(namespace_, res_key_, progress);
  };
  state_listener_ = [this, done, version, drop_listeners](const Value&, const Value&, const Value& state,
                                                          const Value& state_obj) {
    sdk_.use<NamespaceDispatcher>().notify_res_state_change_listener(namespace_, res_key_, state, state_obj);
    if (state == PUBLIC_DOWNLOAD_STATE::COMPLETE) {
      drop_listeners();
      done({std::string(EVENT::ON_DOWNLOAD_COMPLETE),
            {sdk_.use<Resources>().get_res_state(namespace_, res_key_, {})}});
      sdk_.use<ResStat>().stat_res_download_result(namespace_, res_key_, version, true);
    } else if (state == PUBLIC_DOWNLOAD_STATE::FAILED) {
      const Value code = state_obj[RES_STATE_INFO_KEY::ERR_CODE].is_nil()
                             ? Value(0)
                             : state_obj[RES_STATE_INFO_KEY::ERR_CODE];
      const Value msg = state_obj[RES_STATE_INFO_KEY::ERR_MSG];
      sdk_.use<Log>().warn(log_tag(), "res update failed, ns:", namespace_, ", res_key:", res_key_,
                           ", code:", code, ", msg:", msg);
      drop_listeners();
      done({std::string(EVENT::ON_DOWNLOAD_FAILED), {code, msg}});
      sdk_.use<ResStat>().stat_res_download_result(namespace_, res_key_, version, false, code, msg);
    }
  };
  resources.register_res_progress_listener(namespace_, res_key_, progress_listener_);
  const Values registered =
      resources.register_res_state_change_listener(namespace_, res_key_, state_listener_);
  if (!registered[0].truthy()) {
    sdk_.use<Log>().warn(log_tag(), "register_res_state_change_listener failed, code:", registered[1],
                         ", msg:", registered[2]);
    return done({std::string(EVENT::ON_DOWNLOAD_FAILED), {registered[1], registered[2]}});
  }
  const Values started = resources.start_download_res_update(namespace_, res_key_, inner_res_opts_);
  if (!started[0].truthy()) done({std::string(EVENT::ON_DOWNLOAD_FAILED), {started[1], started[2]}});
}

// A save directory that the published entry names must lie strictly inside one of the app's storage roots;
// one that the game names is its own choice, though one of an app-private type stays below that root.
std::optional<std::string> StartupUpdateTask::checked_save_path() {
  const std::string base = res_save_base_path_.text_or("");
  if (MivoResSourceModel::leaves_storage_root(res_save_base_path_, res_save_storage_type_))
    return std::nullopt;
  if (!save_path_published_) return base;
  const std::string type = res_save_storage_type_.text_or("");
  if (type == STORAGE_TYPE::INTERNAL_APP_PRIVATE || type == STORAGE_TYPE::EXTERNAL_APP_PRIVATE) {
    // A host that names no root would put the folder at the top of the file system.
    const auto root = MivoResModelBase::static_get_storage_path_by_type(sdk_, type);
    if (!root || root->empty()) return std::nullopt;
    return names_folder_below(Path::trim_begin_separator(base)) ? std::optional(base) : std::nullopt;
  }
  for (const auto root_type : {STORAGE_TYPE::INTERNAL_APP_PRIVATE, STORAGE_TYPE::EXTERNAL_APP_PRIVATE}) {
    const auto root = MivoResModelBase::static_get_storage_path_by_type(sdk_, root_type);
    if (!root || root->empty() || !base.starts_with(*root + "/")) continue;
    if (names_folder_below(base.substr(root->size() + 1))) return base;
  }
  return std::nullopt;
}

void StartupUpdateTask::apply(std::function<void(Args)> done) {
  ResStat& stat = sdk_.use<ResStat>();
  const Value res_state = res_model_ ? res_model_->get_res_state() : Value();
  const Value downloading = res_state[INFO_TYPE_KEY::TYPE_DOWNLOADING_INFO];
  const Value file_list_type = downloading[RES_STATE_INFO_KEY::FILE_LIST_TYPE];
  const Value location = downloading[RES_STATE_INFO_KEY::RES_LOCATION];
  const Value version = downloading[RES_STATE_INFO_KEY::VERSION_NAME];
  const Value named_project = res_state[INFO_TYPE_KEY::TYPE_RES_UPDATE_STATE]["res_ext"]["project_name"];
  const Value project_name = named_project.is_nil() ? Value("") : named_project;
  if (file_list_type == FILE_LIST_TYPE::PATCH) {
    stat.stat_on_res_complete_apply_begin();
    NamespaceDispatcher& dispatcher = sdk_.use<NamespaceDispatcher>();
    if (!dispatcher.check_has_apply_handler(namespace_, res_key_)) {
      stat.stat_on_res_complete_apply_end(true, FILE_LIST_TYPE::PATCH, "no_apply_handler");
      return done(Values{true});
    }
    // The engine writes the patch into the target, which the published entry may have named.
    const std::optional<std::string> base = checked_save_path();
    if (!base) {
      sdk_.use<Log>().warn(log_tag(), "save path outside the storage roots refused: ", res_save_base_path_);
      stat.stat_on_res_complete_apply_end(false, FILE_LIST_TYPE::PATCH,
                                          RESOURCE_UPDATE_ERROR_CODES::RES_RENAME_PATH_FAILED, kRenameFailed);
      return done(Values{false, RESOURCE_UPDATE_ERROR_CODES::RES_RENAME_PATH_FAILED, kRenameFailed});
    }
    const std::optional<std::string> target =
        res_model_ ? res_model_->_get_target_res_save_full_path(Value(*base), res_save_storage_type_)
                   : std::nullopt;
    dispatcher.request_res_patch_apply(
        namespace_, res_key_, location, target ? Value(*target) : Value(), res_state,
        [this, done, version, project_name, answered = std::make_shared<bool>(false)](Args answer) {
          if (std::exchange(*answered, true)) return;  // The engine's first answer holds.
          ResStat& stat = sdk_.use<ResStat>();
          if (!answer[0].truthy()) {
            stat.stat_on_res_complete_apply_end(false, FILE_LIST_TYPE::PATCH, answer[1], answer[2]);
            return done(Values{false, answer[1], answer[2]});
          }
          if (res_model_) {
            res_model_->update_using_res_version(version, project_name, res_type_);
            if (answer[1].is_true()) res_model_->remove_res(version);
          }
          stat.stat_on_res_complete_apply_end(true, FILE_LIST_TYPE::PATCH, to_text(answer[1]));
          done(Values{true});
        });
    return;
  }
  if (!res_save_base_path_.has_text()) {
    stat.stat_on_res_complete_apply_end(true, FILE_LIST_TYPE::ORIGIN);
    return done(Values{true});
  }
  const std::optional<std::string> base = checked_save_path();
  if (base && save_path_published_) {
    sdk_.use<StartupResManager>().remember_published_save_dir(namespace_, res_key_, Value(*base),
                                                              res_save_storage_type_);
  }
  const bool moved =
      base && res_model_ && res_model_->move_res_to_path(location, *base, res_save_storage_type_, true).first;
  if (!moved) {
    if (!base)
      sdk_.use<Log>().warn(log_tag(), "save path outside the storage roots refused: ", res_save_base_path_);
    stat.stat_on_res_complete_apply_end(false, FILE_LIST_TYPE::ORIGIN,
                                        RESOURCE_UPDATE_ERROR_CODES::RES_RENAME_PATH_FAILED, kRenameFailed);
    return done(Values{false, RESOURCE_UPDATE_ERROR_CODES::RES_RENAME_PATH_FAILED, kRenameFailed});
  }
  res_model_->update_using_res_version(version, project_name, res_type_);
  stat.stat_on_res_complete_apply_end(
      true, FILE_LIST_TYPE::ORIGIN,
      concat(to_text(res_save_storage_type_), ":", to_text(res_save_base_path_)));
  done(Values{true});
}

}  // namespace vuvodez
