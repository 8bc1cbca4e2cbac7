/*
 * Implements two download controllers behind one set of bridge functions. One stores up to three
 * callbacks taken from a table and forwards each request to the matching one. The other finds a
 * model through the factory, subscribes to two download topics and keeps the latest speed,
 * progress and state from the events of its model and tag, so that later queries are answered from
 * these fields. `set_impl` has to come first; `close` drops the callbacks, or the subscriptions
 * and the binding.
 */
#include "vuvodez/cloud_game/ctrl_proxys/res_state_listener.h"

#include <cmath>

#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/res/model/download_tables.h"
#include "vuvodez/res/model/http_download_model.h"
#include "vuvodez/res/model/multi_download_model.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {

void ResStateListener::describe(Exports& exports) {
  exports.constant("CONTROLLER_PARAMS", map({{"MODEL_TYPE", CONTROLLER_PARAMS::MODEL_TYPE},
                                             {"MODEL_NAME", CONTROLLER_PARAMS::MODEL_NAME},
                                             {"TASK_TAG_NAME", CONTROLLER_PARAMS::TASK_TAG_NAME}}));
  exports.constant(
      "CONTROLLER_LISTENER_NAMES",
      map({{"LISTENER_SET_DOWNLOAD_SPEED", CONTROLLER_LISTENER_NAMES::LISTENER_SET_DOWNLOAD_SPEED},
           {"LISTENER_GET_CUR_DOWNLOAD_SPEED", CONTROLLER_LISTENER_NAMES::LISTENER_GET_CUR_DOWNLOAD_SPEED},
           {"LISTENER_GET_CUR_DOWNLOAD_PROGRESS",
            CONTROLLER_LISTENER_NAMES::LISTENER_GET_CUR_DOWNLOAD_PROGRESS}}));
  exports.constant("PROGRESS_INFO_KEY", map({{"PERCENT", CTRL_PROGRESS_INFO_KEY::PERCENT},
                                             {"RECV_BYTES", CTRL_PROGRESS_INFO_KEY::RECV_BYTES},
                                             {"TOTAL_BYTES", CTRL_PROGRESS_INFO_KEY::TOTAL_BYTES},
                                             {"DOWNLOAD_STATE", CTRL_PROGRESS_INFO_KEY::DOWNLOAD_STATE},
                                             {"SPEED", CTRL_PROGRESS_INFO_KEY::SPEED}}));
  exports.constant("DOWNLOAD_STATE", public_download_states());  // The multi-file model's states.
  exports.function("set_download_speed_limit", [this](Value speed) { set_download_speed_limit(speed); });
  exports.function("get_current_download_speed", [this](Callback cb) { get_current_download_speed(cb); });
  exports.function("get_current_download_progress",
                   [this](Callback cb) { get_current_download_progress(cb); });
  exports.function("get_current_download_state", [this](Callback cb) { get_current_download_state(cb); });
  exports.function("set_impl", [this](Value type, Value data) { set_impl(type, data); });
  exports.function("get_ctrl_type", [this] { return get_ctrl_type(); });
  exports.function("close", [this] { close(); });
  // The virtual call decides this for each controller: the function-based one keeps the default
  // false, so its exports have no listener entry.
  if (has_state_listener()) {
    exports.function("set_download_state_listener",
                     [this](Callback listener) { set_download_state_listener(listener); });
  }
}

namespace {

constexpr std::string_view kTag = "cloud_game#res_download_ctrl_proxy";
constexpr std::string_view kSetupSkip = "setup skip for controller data is invalid";

// Runs `action` on a model that takes a download configuration and reports a task's state by its tag: the
// multi-file model or the single-file one. False for any other model.
template <class Action>
bool on_download_model(MivoResModelBase* model, const Action& action) {
  // The comma operator drops the result of `action` and yields true, so the return value says that
  // a model matched, not that the action worked. A null `model` fails both casts and gives false.
  if (auto* multi = dynamic_cast<MVHttpMultiModel*>(model)) return action(*multi), true;
  if (auto* single = dynamic_cast<MivoHttpDownloadModel*>(model)) return action(*single), true;
  return false;
}

}  // namespace

// --- Over the game's functions ---

void CDLC_GAME_LISTENERS::set_impl(const Value& type, const Value& data) {
  // Data that is no table leaves the type and the callbacks of an earlier binding in place.
  if (!data.is_table()) return use<Log>().warn(kTag, kSetupSkip);
  ctrl_type_ = type;
  // A slot is overwritten by a callback and by nothing else. A second call that brings one
  // function replaces that one and keeps the other two.
  const auto keep = [&data](Callback& slot, std::string_view key) {
    if (data[key].is_callback()) slot = data[key].callback();
  };
  keep(set_speed_, CONTROLLER_LISTENER_NAMES::LISTENER_SET_DOWNLOAD_SPEED);
  keep(get_speed_, CONTROLLER_LISTENER_NAMES::LISTENER_GET_CUR_DOWNLOAD_SPEED);
  keep(get_progress_, CONTROLLER_LISTENER_NAMES::LISTENER_GET_CUR_DOWNLOAD_PROGRESS);
}

void CDLC_GAME_LISTENERS::set_download_speed_limit(const Value& speed) {
  if (!set_speed_) return use<Log>().warn(kTag, "skip set_download_speed_limit for listener is nil");
  set_speed_(speed);
}

void CDLC_GAME_LISTENERS::get_current_download_speed(Callback cb) {
  // Without a getter `cb` is not called at all, so a caller must not wait for an answer.
  if (!get_speed_) return use<Log>().warn(kTag, "skip get_current_download_speed for listener is nil");
  // The wrapper holds its own copy of `cb`, so the game may answer after this call has returned.
  get_speed_(Callback([cb](const Value& record) { cb(record); }));
}

void CDLC_GAME_LISTENERS::get_current_download_progress(Callback cb) {
  if (!get_progress_) return use<Log>().warn(kTag, "skip get_current_download_progress for listener is nil");
  get_progress_(Callback([cb](const Value& record) { cb(record); }));
}

// Empty slots send the three operations back to their warnings until the next `set_impl`. The
// controller type is kept.
void CDLC_GAME_LISTENERS::close() {
  set_speed_ = {};
  get_speed_ = {};
  get_progress_ = {};
}

// --- Over a multi-file download model ---

void CDLC_CloudResModel::set_impl(const Value& type, const Value& data) {
  if (!data.is_table()) return use<Log>().warn(kTag, kSetupSkip);
  const Value given_type = data[CONTROLLER_PARAMS::MODEL_TYPE];
  const Value given_name = data[CONTROLLER_PARAMS::MODEL_NAME];
  const Value given_tag = data[CONTROLLER_PARAMS::TASK_TAG_NAME];
  // Names and tags are texts; any other value would bind the model or task of another name.
  if (!given_name.has_text() || !given_tag.has_text()) {
    return use<Log>().warn(kTag, "setup skip for model_name or task tag is invalied");
  }
  // A difference in any of the four values ends the old binding first. The first call differs as
  // well, because `model_name_` starts nil and the given name is a text; `close` copes with
  // handlers that do not exist yet.
  if (!(type == ctrl_type_) || !(given_type == model_type_) || !(given_name == model_name_) ||
      !(given_tag == task_tag_)) {
    close();
  }
  // These must be set after `close`, which clears them.
  ctrl_type_ = type;
  model_type_ = given_type;
  model_name_ = given_name;
  task_tag_ = given_tag;
  // Read until a value is found, then kept for the life of the controller. It has to come before
  // `find_model`, which passes these switches to the model.
  if (switch_config_.is_nil()) {
    const Value business = use<ConfigCenter>().record(NAMESPACE::VUVODEZ_BIZ);
    if (business["config"].is_table()) switch_config_ = business["config"]["cloud_download_switch"];
  }
  // The lookup may fail here. Events, the speed limit and the progress query call `find_model`
  // again, so the binding can be completed later.
  find_model();
  // The task is its model's own name (which holds the type) and its tag. What was learnt of another task
  // must not answer for this one.
  const Value bound_name = model_ ? listened_model_name_ : given_name;
  // Both values outlive `close`, so closing and binding the same task again keeps its figures,
  // while the same model with another tag starts from nothing.
  if (!(bound_name == last_bound_name_) || !(given_tag == last_bound_tag_)) {
    speed_ = 0;
    last_progress_ = {};
    // A nil percent differs from the first one reported, so the new task's first progress event is
    // logged even if it equals the old task's last percent.
    last_percent_ = {};
    state_ = {};
  }
  last_bound_name_ = bound_name;
  last_bound_tag_ = given_tag;
  // Each handler is created once and kept through `close`, so that `unsubscribe` gets the same
  // object that was subscribed.
  if (!state_handler_) state_handler_ = [this](Args args) { on_state(args); };
  if (!progress_handler_) progress_handler_ = [this](Args args) { on_progress(args); };
  Topics& topics = use<Topics>();
  // Subscribed last, when the binding and the cleared fields are ready for the first event.
  topics.subscribe(topic::download::DOWNLOAD_MULTI_TASK_DOWNLOAD_PROGRESS_CHANGED, progress_handler_);
  topics.subscribe(topic::download::DOWNLOAD_MULTI_TASK_STATE_CHANGED, state_handler_);
}

MivoResModelBase* CDLC_CloudResModel::find_model() {
  // A found model is cached until `close`. A failed lookup is not, so the next call asks the
  // factory again.
  if (model_) return model_;
  const Value name = model_name_;
  MivoResModelBase* model = use<ResModelFactory>().get_model_by_type(model_type_, Args(&name, 1));
  if (!model) return nullptr;
  model_ = model;
  // Events are compared with the model's own name, which can differ from the name given to
  // `set_impl`.
  listened_model_name_ = model->get_model_name();
  const Value config = table_or_empty(switch_config_);
  // Takes a switch if it has the expected type, else the fallback; `number` selects the type. A
  // `max_downloading_count` of 3 is passed on, while the text "3" is no number and gives -1.
  const auto pick = [&config](std::string_view key, const Value& fallback, bool number) {
    const Value given = config[key];
    return (number ? given.is_number() : given.is_bool()) ? given : fallback;
  };
  const Value download_config =
      map({{"foreground_notification_enabled", pick("foreground_notification_enabled", true, false)},
           {"max_downloading_count", pick("max_downloading_count", -1, true)},
           {"use_cache_complete_file_md5", pick("use_cache_complete_file_md5", true, false)},
           {"use_independent_pool", pick("use_independent_pool", true, false)}});
  // The result is ignored: a model of another kind gets no configuration but still stays bound.
  on_download_model(model, [&](auto& found) { found.update_download_config(download_config); });
  listened_tag_ = task_tag_;
  return model_;
}

// Looking for the model first lets an event complete a binding whose lookup failed in `set_impl`.
// The nil test keeps an event without a model name from matching a controller that has no model.
bool CDLC_CloudResModel::is_listened(const Value& model_name, const Value& tag) {
  find_model();
  return !listened_model_name_.is_nil() && model_name == listened_model_name_ && tag == listened_tag_;
}

void CDLC_CloudResModel::on_state(Args args) {
  if (!is_listened(args[0], args[1])) return;
  const Value object = table_or_empty(args[2]);
  state_ = object["state"];
  // The state is stored before the listener runs, so a listener that asks for the state gets the
  // new one.
  state_listener_(state_);
  use<QualityLog>().commit_action_main("mini_res_model_download_state_change", listened_model_name_, state_,
                                       map({{"duration", object["duration"].or_if_nil(0)},
                                            {"code", object["err_code"]},
                                            {"msg", object["err_msg"]}}));
}

void CDLC_CloudResModel::on_progress(Args args) {
  if (!is_listened(args[0], args[1])) return;
  const Value record = table_or_empty(args[2]);
  speed_ = record["speed"].or_if_nil(0);
  last_progress_ = record;
  // Speed and record are refreshed by each accepted event, but the log gets changes of the percent
  // alone: 41, 41, 42 make three refreshes and two entries.
  if (record["percent"] == last_percent_) return;
  last_percent_ = record["percent"];
  use<QualityLog>().commit_action_main("mini_res_model_download_progress_change", listened_model_name_, true,
                                       map({{"progress", record["percent"]},
                                            {"total_count", record["total_count"]},
                                            {"speed", record["speed"]}}));
}

void CDLC_CloudResModel::set_download_speed_limit(const Value& speed) {
  MivoResModelBase* model = find_model();
  if (!model) return use<Log>().warn(kTag, "set_download_speed_limit skip, model is nil");
  // NaN and infinity are numbers by type, so they need the separate finite test to be kept out of
  // the model's configuration.
  if (!speed.is_number() || !std::isfinite(speed.number_or(0))) {
    return use<Log>().warn(kTag, "set_download_speed_limit skip, the limit is not a number");
  }
  on_download_model(model, [&](auto& found) {
    found.update_download_config(map({{"max_band_width_kbytes_per_sec", speed}}));
  });
}

// Answers from the last progress event, or with 0 before the first; the model is not asked.
void CDLC_CloudResModel::get_current_download_speed(Callback cb) { cb(map({{"actual_speed", speed_}})); }

void CDLC_CloudResModel::get_current_download_progress(Callback cb) {
  if (!last_progress_.is_table()) return cb(map()), void();
  // No state event has arrived for this task, so the model is asked by tag. `find_model` must run
  // before the tag is tested, because it is what fills `listened_tag_`.
  if (state_.is_nil()) {
    MivoResModelBase* model = find_model();
    if (listened_tag_.has_text()) {
      on_download_model(model, [&](auto& found) {
        state_ = found.get_download_state_by_tag(listened_tag_.text())[0]["state"];
      });
    }
  }
  const Value record = last_progress_;
  // The last progress event may have stopped short of the end, so a complete task is described by
  // its total. With a last percent of 97 and a total size of 1000 the answer is progress 1, 1000
  // of 1000 bytes, speed 0.
  if (state_ == PUBLIC_DOWNLOAD_STATE::COMPLETE) {
    return cb(map({{CTRL_PROGRESS_INFO_KEY::PERCENT, 1},
                   {CTRL_PROGRESS_INFO_KEY::RECV_BYTES, record["total_size"]},
                   {CTRL_PROGRESS_INFO_KEY::TOTAL_BYTES, record["total_size"]},
                   {CTRL_PROGRESS_INFO_KEY::DOWNLOAD_STATE, state_},
                   {CTRL_PROGRESS_INFO_KEY::SPEED, 0}})),
           void();
  }
  // Events count the percent up to 100 and the answer is a fraction: 45 becomes 0.45. A missing
  // percent gives 0.
  cb(map({{CTRL_PROGRESS_INFO_KEY::PERCENT, record["percent"].number_or(0) / 100},
          {CTRL_PROGRESS_INFO_KEY::RECV_BYTES, record["downloading_size"]},
          {CTRL_PROGRESS_INFO_KEY::TOTAL_BYTES, record["total_size"]},
          {CTRL_PROGRESS_INFO_KEY::DOWNLOAD_STATE, state_},
          {CTRL_PROGRESS_INFO_KEY::SPEED, record["speed"]}}));
}

void CDLC_CloudResModel::get_current_download_state(Callback cb) {
  // Unlike the progress query, this one does not ask the model for a missing state; it answers
  // with an empty map.
  if (state_.is_nil()) {
    use<Log>().warn(kTag, "get_current_download_state no state_info, now return 0");
    return cb(map()), void();
  }
  cb(state_);
}

// Ends the subscriptions and forgets the model, name, tag and type. The learnt figures and the
// state listener stay, and `set_impl` decides whether the figures still apply.
void CDLC_CloudResModel::close() {
  Topics& topics = use<Topics>();
  if (state_handler_) topics.unsubscribe(topic::download::DOWNLOAD_MULTI_TASK_STATE_CHANGED, state_handler_);
  if (progress_handler_) {
    topics.unsubscribe(topic::download::DOWNLOAD_MULTI_TASK_DOWNLOAD_PROGRESS_CHANGED, progress_handler_);
  }
  model_type_ = {};
  model_name_ = {};
  task_tag_ = {};
  listened_model_name_ = {};
  listened_tag_ = {};
  model_ = nullptr;
  ctrl_type_ = {};
}

}  // namespace vuvodez
