/*
 * Runs the download as an event-driven state machine: public calls, strategy changes and progress
 * notices become events, whose handlers drive CloudDownloadManager and name the next state. The
 * entry actions write that state and its sizes into record_ and notify the listener. init must
 * come first, because submit drops events while there is no machine; init_game_res then checks the
 * local resources and, unless they are finished or disabled, retries the update check and the file
 * list until both succeed. Only then does init_succ leave INITTING. Asynchronous answers carry a
 * weak pointer to their machine, so those of a replaced machine do not complete the new one's
 * start.
 */
#include "vuvodez/cloud_game/cloud_download_statemachine.h"

#include <cmath>
#include <vector>

#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_connect_statemachine.h"
#include "vuvodez/cloud_game/cloud_download_manager.h"
#include "vuvodez/cloud_game/cloud_download_strategy.h"
#include "vuvodez/cloud_game/cloud_free_data_pkg.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_state_manager.h"
#include "vuvodez/cloud_game/cloud_ui.h"
#include "vuvodez/cloud_game/debug/profile.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/state_machine.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {

namespace {

constexpr std::string_view kTag = "cloud_game#cloud_download_statemachine";
// Used by both preparation stages; the number of attempts has no limit.
constexpr Seconds kRetryDelay{3};

using S = std::string;

// Lists the states from which each event is accepted; the handlers in build_machine choose the
// target. Some rows exist only so that a handler can answer without moving: start_download in IDLE
// is logged and refused, and pause_download while paused or resume_download while downloading
// changes nothing.
StateMachine::Definition definition() {
  namespace D = DOWNLOAD_STATES;
  std::vector<StateMachine::Event> events;
  const auto rows = [&events](std::string_view event, std::initializer_list<std::string_view> from) {
    for (const std::string_view state : from) events.push_back({S(event), S(state)});
  };
  rows("init", {D::IDLE, D::INITTING, D::WAITTING_DOWNLOAD, D::DOWNLOADING, D::DOWNLOAD_COMPLETE,
                D::DOWNLOAD_PAUSED, D::DOWNLOAD_DISABLED});
  rows("init_succ", {D::INITTING});
  rows("start_download", {D::IDLE, D::INITTING, D::WAITTING_DOWNLOAD, D::DOWNLOADING});
  rows("pause_download", {D::DOWNLOADING, D::DOWNLOAD_PAUSED});
  rows("resume_download", {D::DOWNLOAD_PAUSED, D::DOWNLOADING});
  // A completion can come while held or waiting: transfers in flight go on, and a store install shows any
  // time.
  rows("download_event_complete", {D::DOWNLOADING, D::DOWNLOAD_PAUSED, D::WAITTING_DOWNLOAD});
  rows("delete_res", {D::DOWNLOAD_COMPLETE});
  return {.initial = S(D::IDLE), .events = events};
}

double number_of(const Value& value) { return value.number_or(0); }

}  // namespace

CloudDownloadStateMachine::~CloudDownloadStateMachine() = default;

// Can be called again: it builds a fresh machine that starts in IDLE, while the handler created on
// the first call is reused, so the strategy module is given the same callback each time.
void CloudDownloadStateMachine::init() {
  retired_ = machine_;
  build_machine();
  CloudDownloadStrategy& strategy = use<CloudDownloadStrategy>();
  strategy.init();
  if (!strategy_handler_) {
    strategy_handler_ = [this] {
      // The listener first gets the record with the new strategy; the pause or resume that follows
      // from it is submitted afterwards.
      notify();
      recheck();
    };
  }
  strategy.register_strategy_changed(strategy_handler_);
}

void CloudDownloadStateMachine::build_machine() {
  namespace D = DOWNLOAD_STATES;
  machine_ = std::make_shared<StateMachine>(sdk(), definition());
  StateMachine& machine = *machine_;
  machine.on("init", [this](const std::string& from, Args args) {
    const Callback cb = args[0].callback();
    // A repeated init does not check again. It answers at once with the result kept from the
    // earlier check.
    if (from != D::IDLE) {
      use<Log>().warn(kTag, "init again in ", from);
      cb(true, map({{"state", startup_state_}}));
      return StateMachine::sync();
    }
    // Moves to INITTING by hand before the check starts, because init_succ is accepted from that
    // state alone and the check may answer before this handler returns. The async result leaves
    // the event open until init_succeeded finishes it.
    machine_->transition(from, S(D::INITTING));
    initialise(cb);
    return StateMachine::async();
  });
  machine.on("init_succ", [this](const std::string&, Args args) {
    const Value object = args[0];
    const Value state = object["state"];
    // "updating" and "downloading" both wait for a start; finished and disabled resources go
    // straight to their own states. The object travels on to the entry action, which takes the
    // sizes from it.
    std::string next = S(D::WAITTING_DOWNLOAD);
    if (state == STARTUP_RES_STATE::FINISH) next = S(D::DOWNLOAD_COMPLETE);
    if (state == STARTUP_RES_STATE::DISABLE) next = S(D::DOWNLOAD_DISABLED);
    if (use<CloudConfig>().DEBUG_OPTIONS.TestEnableScriptProfile) use<ScriptProfile>().script_profile_stop();
    return StateMachine::sync(next, {object});
  });
  machine.on("start_download", [this](const std::string& from, Args) {
    if (from == D::IDLE) {
      use<Log>().warn(kTag, "start_download before init_game_res is refused");
      return StateMachine::sync();
    }
    // Asked once and used twice, so that the model and the state agree. With the Wi-Fi-only
    // strategy and a pay type that is not free, the model is started held and the state becomes
    // "paused"; a later resume_download lets it run.
    const bool allowed = may_download();
    handle_start(allowed);
    return StateMachine::sync(allowed ? D::DOWNLOADING : D::DOWNLOAD_PAUSED);
  });
  machine.on("pause_download", [this](const std::string& from, Args) {
    // recheck submits a pause or resume on each strategy or pay type change, so a repeat is normal
    // and must not reach the manager again.
    if (from == D::DOWNLOAD_PAUSED) return StateMachine::sync();
    use<CloudDownloadManager>().mark_download_state_paused();
    return StateMachine::sync(D::DOWNLOAD_PAUSED);
  });
  machine.on("resume_download", [this](const std::string& from, Args) {
    if (from == D::DOWNLOADING) return StateMachine::sync();
    use<CloudDownloadManager>().resume_download();
    return StateMachine::sync(D::DOWNLOADING);
  });
  machine.on("download_event_complete", [](const std::string&, Args args) {
    return StateMachine::sync(D::DOWNLOAD_COMPLETE, {args[0]});
  });
  // Sent by on_progress when figures arrive after a completion: the resource is being fetched
  // again.
  machine.on("delete_res", [](const std::string&, Args) { return StateMachine::sync(D::DOWNLOADING); });
  // IDLE has no entry action, since it is just the initial state and no handler leads back to it.
  for (const std::string_view state : {D::INITTING, D::WAITTING_DOWNLOAD, D::DOWNLOADING,
                                       D::DOWNLOAD_COMPLETE, D::DOWNLOAD_PAUSED, D::DOWNLOAD_DISABLED}) {
    machine.on_enter(state, [this, state](const std::string&, Args values) { enter(state, values[0]); });
  }
}

void CloudDownloadStateMachine::submit(std::string_view event, Values args) {
  if (!machine_) return use<Log>().warn(kTag, "no machine for ", event, "; init first");
  // Holds the machine for the whole call: a handler that leads to init replaces machine_ while
  // this machine is still running.
  const std::shared_ptr<StateMachine> alive = machine_;
  alive->enqueue_event(event, false, args);
}

// The callback travels as the argument of the init event and is called with the result of the
// local check, not with the end of the preparation.
void CloudDownloadStateMachine::init_game_res(const Value&, Callback res_check_cb) {
  submit("init", {res_check_cb});
}

void CloudDownloadStateMachine::start_download() { submit("start_download"); }
void CloudDownloadStateMachine::pause_download() { submit("pause_download"); }
void CloudDownloadStateMachine::resume_download() { submit("resume_download"); }

// --- Initialisation ---

void CloudDownloadStateMachine::initialise(const Callback& res_check_cb) {
  CloudDownloadManager& manager = use<CloudDownloadManager>();
  manager.init();
  try {
    use<Config>().autoconfig("", use<CloudConfig>().ProductId);
  } catch (const Error& error) {
    // A refused product is only logged; the resource check below still runs.
    use<Log>().error(kTag, "the cloud product is refused: ", error.what());
  }
  // Weak, so that a pending answer or timer does not keep a replaced machine alive. Comparing the
  // locked pointer with machine_ tells whether the answer still belongs to the current machine.
  const std::weak_ptr<StateMachine> owner = machine_;
  manager.check_game_res_state([this, res_check_cb, owner](const Value& info) {
    Value state = info["state"];
    // A stored record of another kind must not hold the start: it downloads.
    if (state != STARTUP_RES_STATE::FINISH && state != STARTUP_RES_STATE::UPDATING &&
        state != STARTUP_RES_STATE::DISABLE) {
      state = S(STARTUP_RES_STATE::DOWNLOADING);
    }
    startup_state_ = state;
    use<CloudStat>().stat_action("cloud_res_state", state);
    // The caller gets the state before the sizes are known. On a poor network it therefore does
    // not wait for the retries below, while the machine itself stays in INITTING.
    res_check_cb(true, map({{"state", state}}));
    const auto succeed = [this, owner](const Value& object, bool register_after) {
      // Tested at the moment of completion, because init may have run since the check began, even
      // from the caller's callback above.
      if (owner.lock() != machine_) return;
      init_succeeded(object, register_after);
    };
    if (state == STARTUP_RES_STATE::FINISH) {
      // Nothing is left to fetch, so the stored size serves as both the total and the downloaded
      // size; a missing one counts as 0.
      const Value size = info["downloading_size"].or_if_nil(0);
      return succeed(map({{"state", state}, {"total_size", size}, {"downloading_size", size}}), true);
    }
    // Disabled resources skip the update check and the file list, and get no progress listener
    // here.
    if (state == STARTUP_RES_STATE::DISABLE) return succeed(map({{"state", state}}), false);
    use<CloudDownloadManager>().register_download_progress_listener(
        [this](const Value& notice) { on_progress(notice); });
    // The delivered values are the file list, the total and the downloaded size. The list is not
    // needed for the state, so reading starts at index 1.
    prepare_with_retries(owner, [succeed, state](Args delivered) {
      succeed(map({{"state", state}, {"total_size", delivered[1]}, {"downloading_size", delivered[2]}}),
              false);
    });
  });
}

// Queues init_succ while init is still open, then finishes init, which its handler left pending
// with an async result. The local pointer keeps the machine alive across both calls.
void CloudDownloadStateMachine::init_succeeded(const Value& object, bool register_after) {
  const std::shared_ptr<StateMachine> alive = machine_;
  alive->enqueue_event("init_succ", true, {object});
  alive->notify_async_finish("init");
  if (register_after) {
    use<CloudDownloadManager>().register_download_progress_listener(
        [this](const Value& notice) { on_progress(notice); });
  }
  // A disabled resource carries no sizes, so the UI is given no progress for it.
  if (object["state"] != STARTUP_RES_STATE::DISABLE) {
    use<CloudUi>().set_download_progress(number_of(object["downloading_size"]),
                                         number_of(object["total_size"]));
  }
}

// The retries end with the machine that started them: a machine built again runs its own.
void CloudDownloadStateMachine::prepare_with_retries(const std::weak_ptr<StateMachine>& owner,
                                                     Callback deliver) {
  if (owner.lock() != machine_) return;
  // The first of two stages, the update check. A failure runs this stage again after 3 seconds,
  // and the owner test at the top then ends the chain if init has built another machine meanwhile.
  use<CloudDownloadManager>().check_game_res_update([this, owner, deliver](Args answer) {
    if (!answer[0].truthy()) {
      use<Log>().warn(kTag, "check_game_res_update failed, code: ", answer[1], ", msg: ", answer[2]);
      return use<Timer>().once(kRetryDelay, [this, owner, deliver] { prepare_with_retries(owner, deliver); });
    }
    // Stores the total before the file list is known. Being 0 or more, it also makes
    // sizes_unknown() false, so reads in INITTING stop replacing it with the stored sizes.
    record_.set("total_size", answer[1]["total_size"].or_if_nil(0));
    record_.update(map({{"downloading_size", 0}, {"progress", 0}, {"speed", 0}}));
    prepare_quietly_with_retries(owner, deliver);
  });
}

void CloudDownloadStateMachine::prepare_quietly_with_retries(const std::weak_ptr<StateMachine>& owner,
                                                             Callback deliver) {
  if (owner.lock() != machine_) return;
  // The second stage has its own retry loop, so a failed file list does not repeat the update
  // check that already succeeded.
  prepare_game_res_quietly([this, owner, deliver](Args answer) {
    if (!answer[0].truthy()) {
      return use<Timer>().once(kRetryDelay,
                               [this, owner, deliver] { prepare_quietly_with_retries(owner, deliver); });
    }
    // Drops the success flag, which shifts the file list, total and downloaded size to indexes 0,
    // 1 and 2 for the receiver.
    deliver(answer[1], answer[2], answer[3]);
  });
}

// Wraps the manager's request in statistics for its beginning and its outcome, and passes the
// answer on unchanged, failures included. It shows no UI, which is why the automatic retries use
// it directly.
void CloudDownloadStateMachine::prepare_game_res_quietly(Callback cb) {
  CloudStat& stat = use<CloudStat>();
  stat.stat_action("cloud_res_state_begin_prepare");
  use<CloudDownloadManager>().prepare_game_res_config([this, cb](Args answer) {
    if (answer[0].truthy()) {
      use<CloudStat>().stat_action("cloud_res_state_begin_prepare_succ");
    } else {
      use<CloudStat>().stat_action_fail("cloud_res_state_begin_prepare_failed", "", answer[1], answer[2]);
    }
    cb.apply(answer);
  });
}

void CloudDownloadStateMachine::prepare_game_res_config(Callback cb) {
  use<CloudUi>().show_update_checking();
  prepare_game_res_quietly([this, cb](Args answer) { on_prepared(cb, answer); });
}

// Handles the first attempt and each retry alike. Success calls cb without the leading flag;
// failure opens a dialog whose retry action prepares again and comes back here, so cb hears
// nothing until an attempt succeeds.
void CloudDownloadStateMachine::on_prepared(const Value& cb, Args answer) {
  use<CloudUi>().hide_update_checking();
  // The trailing void() makes the returned expression void, whatever the callback itself returns.
  if (answer[0].truthy()) return cb.callback()(answer[1], answer[2], answer[3]), void();
  use<Log>().warn(kTag, "prepare_game_res_config failed, code: ", answer[1], ", msg: ", answer[2]);
  use<CloudStat>().stat_action_fail("show_error_retry_ui", {}, answer[1], answer[2]);
  use<CloudUi>()._show_network_error_retry(ErrorType::NetworkError, answer[1], [this, cb] {
    prepare_game_res_quietly([this, cb](Args again) { on_prepared(cb, again); });
  });
}

// --- Starting, holding and following ---

bool CloudDownloadStateMachine::may_download() {
  // The order matters: an unknown strategy blocks even free data, because the user has not
  // confirmed yet. After that, free data allows any strategy, and otherwise only
  // DOWNLOAD_IN_WIFI_ONLY is refused.
  const std::string strategy = use<CloudDownloadStrategy>().current_strategy();
  if (strategy == DOWNLOAD_STRATEGYS::STRATEGY_UNKNOWN) {
    use<Log>().info(kTag, "the download waits for the user's confirmation");
    return false;
  }
  if (use<CloudFreeDataPkg>().get_current_data_pay_type() == DATA_PAY_TYPE::FREE) return true;
  return strategy != DOWNLOAD_STRATEGYS::DOWNLOAD_IN_WIFI_ONLY;
}

// Turns the present permission into an event instead of calling the manager, so that the manager's
// state and the machine's change together.
void CloudDownloadStateMachine::recheck() { submit(may_download() ? "resume_download" : "pause_download"); }

void CloudDownloadStateMachine::handle_start(bool allowed) {
  CloudDownloadManager& manager = use<CloudDownloadManager>();
  if (!allowed) {
    // The model starts held, and the next resume lets it run.
    manager.mark_download_state_paused();
    manager.start_download();
    return;
  }
  manager.start_download();
  // While the cloud is not connected the flag stays false, so a later start can still show the
  // tip.
  if (start_tip_shown_ || !use<CloudStateManager>().is_cloud_connected()) return;
  if (use<CloudAdapter>().is_mobile_network()) {
    use<CloudUi>().show_start_download_tips(false);
    // The mobile form of the tip already tells the user, so on_network_change must not show its
    // own afterwards.
    mobile_tip_shown_ = true;
  } else {
    use<CloudUi>().show_start_download_tips(true);
  }
  if (!network_handler_) network_handler_ = [this](Args) { on_network_change(); };
  // Subscribed along with the tip; start_tip_shown_, set next, keeps later starts from subscribing
  // again.
  use<Topics>().subscribe(topic::quarvel::NETWORK_STATE_CHANGE, network_handler_);
  start_tip_shown_ = true;
}

// Covers a download that began off the mobile network: the first change to mobile shows the
// floater, and later changes back and forth show nothing more.
void CloudDownloadStateMachine::on_network_change() {
  if (!use<CloudAdapter>().is_mobile_network()) return;
  if (!start_tip_shown_ || mobile_tip_shown_) return;
  use<CloudUi>().show_download_with_mobile_floater_tips();
  mobile_tip_shown_ = true;
}

void CloudDownloadStateMachine::on_progress(const Value& notice) {
  // Completion leaves record_ alone here; the entry action of DOWNLOAD_COMPLETE writes the sizes
  // that the event carries.
  if (notice["state"] == RES_MODEL_DOWNLOAD_STATE::COMPLETE) {
    use<CloudUi>().set_download_progress(number_of(notice["downloading_size"]),
                                         number_of(notice["total_size"]));
    return submit(
        "download_event_complete",
        {map({{"downloading_size", notice["downloading_size"]}, {"total_size", notice["total_size"]}})});
  }
  // Ordinary figures after a completion mean that the transfer runs again, so the machine is sent
  // back to DOWNLOADING before they are recorded.
  if (record_["state"] == DOWNLOAD_STATES::DOWNLOAD_COMPLETE) submit("delete_res", {map()});
  const double total = number_of(notice["total_size"]);
  const double downloaded = number_of(notice["downloading_size"]);
  // The remainder is derived, not taken from the notice: a total of 200 with 50 downloaded leaves
  // 150.
  record_.update(map({{"total_size", total},
                      {"downloading_size", downloaded},
                      {"remain_size", total - downloaded},
                      {"progress", number_of(notice["progress"])},
                      {"speed", number_of(notice["speed"])}}));
  notify();
  use<CloudUi>().set_download_progress(downloaded, total);
}

// --- Entry actions and the record ---

void CloudDownloadStateMachine::set_sizes(const Value& total, const Value& downloaded) {
  record_.update(map({{"total_size", total},
                      {"downloading_size", downloaded},
                      {"remain_size", number_of(total) - number_of(downloaded)}}));
}

void CloudDownloadStateMachine::enter(std::string_view state, const Value& object) {
  namespace D = DOWNLOAD_STATES;
  // Written before the sizes, and the listener is called last, so it sees the new state together
  // with the figures that belong to it.
  record_.set("state", state);
  if (state == D::INITTING || state == D::DOWNLOAD_DISABLED) {
    // -1 stands for "not known". In INITTING it makes the next read ask for the stored sizes, see
    // sizes_unknown().
    record_.update(map({{"total_size", -1}, {"downloading_size", -1}, {"remain_size", -1}}));
  } else if (state == D::DOWNLOAD_COMPLETE) {
    // The total is used for both sizes, so a completed record has nothing remaining whatever
    // downloaded size the event carried.
    record_.update(map({{"total_size", object["total_size"]},
                        {"downloading_size", object["total_size"]},
                        {"remain_size", 0}}));
  } else if (state == D::WAITTING_DOWNLOAD) {
    const double total = number_of(object["total_size"]);
    const double downloaded = number_of(object["downloading_size"]);
    set_sizes(total, downloaded);
    // Rounded down, so 100 is not shown early: 199 of 200 gives 99.5 and is stored as 99. A total
    // of 0 gives 0 instead of a division by zero.
    record_.set("progress", total > 0 ? std::floor((downloaded / total) * 100) : 0);
    if (object["state"] == STARTUP_RES_STATE::UPDATING) {
      record_.set("is_updating", true);
      // Compares what is left, not the total; a remainder equal to the limit gives false.
      record_.set("is_update_with_play", total - downloaded > use<CloudConfig>().UPDATING_WITH_CONNECT_LIMIT);
    } else {
      record_.set("is_updating", false);
    }
    // Created once and reused on a later entry. From here on, a change of the pay type or the end
    // of a data package decides again between pause and resume.
    if (!recheck_handler_) recheck_handler_ = [this](Args) { recheck(); };
    CloudFreeDataPkg& free_data = use<CloudFreeDataPkg>();
    free_data.register_data_pay_type_changed_cb(recheck_handler_);
    free_data.register_receive_data_pkg_over_cb(recheck_handler_);
  }
  notify();
}

void CloudDownloadStateMachine::notify() {
  if (!listener_) return;
  // The strategy is owned by another module, so it is copied into the record just before the
  // listener reads it.
  record_.set("download_strategy", use<CloudDownloadStrategy>().current_strategy());
  listener_(record_);
}

// The progress record is held: the model may replace its own while the stored sizes are read.
const Value& CloudDownloadStateMachine::refresh_sizes(const Value& live_progress) {
  const Value progress = live_progress;  // Held: the model may replace its record while the sizes are asked.
  // Stored sizes fill the gap until real ones exist; if the model has a live record, its figures
  // overwrite them below.
  if (sizes_unknown()) {
    const Values sizes = manager_.in(sdk()).get_init_res_downloading_size();
    set_sizes(sizes[0].or_if_nil(0), sizes[1].or_if_nil(0));
    record_.update(map({{"progress", 0}, {"speed", 0}}));
  }
  if (progress.is_map()) {  // Field by field: a read builds no record.
    const double total = number_of(progress["total_size"]);
    const double downloaded = number_of(progress["downloading_size"]);
    record_.set("total_size", total);
    record_.set("downloading_size", downloaded);
    record_.set("remain_size", total - downloaded);
    record_.set("progress", number_of(progress["progress"]));
    record_.set("speed", number_of(progress["speed"]));
    sizes_from_.take(progress);
  } else {
    sizes_from_ = {};
  }
  // Taken after the last write to the record. An earlier stamp would make the next read see this
  // function's own changes and refresh again.
  sizes_left_.take(record_);
  // Kept as a flag so that the inlined reader tests a bool instead of looking up the state on each
  // call.
  sizes_unknown_ = sizes_unknown();
  return record_;
}

// Before the check of the local resources, with no total yet: a read takes the sizes that were stored.
bool CloudDownloadStateMachine::sizes_unknown() const {
  // The state counts as well as the sign: a disabled record also holds -1, yet its reads do not
  // ask for the stored sizes.
  const Value state = record_["state"];
  return (state == DOWNLOAD_STATES::IDLE || state == DOWNLOAD_STATES::INITTING) &&
         number_of(record_["total_size"]) < 0;
}

Values CloudDownloadStateMachine::get_init_res_downloading_size() {
  return use<CloudDownloadManager>().get_init_res_downloading_size();
}

void CloudDownloadStateMachine::mark_download_finish() { use<CloudUi>().mark_download_finish(); }

void CloudDownloadStateMachine::set_download_limit(double speed) {
  use<CloudDownloadManager>().set_download_limit(speed);
}

void CloudDownloadStateMachine::update_download_strategy(const Value& strategy, bool user_confirmed) {
  use<CloudDownloadStrategy>().update_download_strategy(strategy, user_confirmed);
}

bool CloudDownloadStateMachine::is_user_confirmed_download_strategy() {
  return use<CloudDownloadStrategy>().is_user_confirmed_strategy();
}

std::string CloudDownloadStateMachine::get_current_download_strategy() {
  return use<CloudDownloadStrategy>().current_strategy();
}

// Tells that the initialisation has ended, not that a download is possible: it is true for
// "disabled" too.
bool CloudDownloadStateMachine::is_init_succ() const {
  const Value state = record_["state"];
  return state != DOWNLOAD_STATES::IDLE && state != DOWNLOAD_STATES::INITTING;
}

Value download_states_table() {
  return map({{"IDLE", DOWNLOAD_STATES::IDLE},
              {"INITTING", DOWNLOAD_STATES::INITTING},
              {"WAITTING_DOWNLOAD", DOWNLOAD_STATES::WAITTING_DOWNLOAD},
              {"DOWNLOADING", DOWNLOAD_STATES::DOWNLOADING},
              {"DOWNLOAD_COMPLETE", DOWNLOAD_STATES::DOWNLOAD_COMPLETE},
              {"DOWNLOAD_PAUSED", DOWNLOAD_STATES::DOWNLOAD_PAUSED},
              {"DOWNLOAD_DISABLED", DOWNLOAD_STATES::DOWNLOAD_DISABLED}});
}

void CloudDownloadStateMachine::describe(Exports& exports) {
  exports.constant("STATES", download_states_table());
  exports.constant("STARTUP_RES_STATE", cloud_res_states_table());
  exports.constant("STATE_INFO_KEY",
                   map({{"KEY_STATE", DOWNLOAD_STATE_INFO_KEY::KEY_STATE},
                        {"KEY_TOTAL_SIZE", DOWNLOAD_STATE_INFO_KEY::KEY_TOTAL_SIZE},
                        {"KEY_DOWNLOADING_SIZE", DOWNLOAD_STATE_INFO_KEY::KEY_DOWNLOADING_SIZE},
                        {"KEY_REMAIN_SIZE", DOWNLOAD_STATE_INFO_KEY::KEY_REMAIN_SIZE},
                        {"KEY_PROGRESS", DOWNLOAD_STATE_INFO_KEY::KEY_PROGRESS},
                        {"KEY_SPEED", DOWNLOAD_STATE_INFO_KEY::KEY_SPEED},
                        {"KEY_IS_UPDATING", DOWNLOAD_STATE_INFO_KEY::KEY_IS_UPDATING},
                        {"KEY_IS_UPDATE_WITH_PLAY", DOWNLOAD_STATE_INFO_KEY::KEY_IS_UPDATE_WITH_PLAY},
                        {"KEY_DOWNLOAD_STRATEGY", DOWNLOAD_STATE_INFO_KEY::KEY_DOWNLOAD_STRATEGY}}));
  exports.constant("DOWNLOAD_STRATEGYS", download_strategies_table());
  exports.function("init", &CloudDownloadStateMachine::init);
  exports.function("init_game_res", &CloudDownloadStateMachine::init_game_res);
  exports.function("start_download", &CloudDownloadStateMachine::start_download);
  exports.function("pause_download", &CloudDownloadStateMachine::pause_download);
  exports.function("resume_download", &CloudDownloadStateMachine::resume_download);
  exports.function("update_download_strategy", &CloudDownloadStateMachine::update_download_strategy);
  exports.function("is_user_confirmed_download_strategy",
                   &CloudDownloadStateMachine::is_user_confirmed_download_strategy);
  exports.function("get_current_download_strategy",
                   &CloudDownloadStateMachine::get_current_download_strategy);
  // This one returns the state as last entered, while current_download_state_info may first
  // refresh the sizes from the model.
  exports.function("current_download_state", &CloudDownloadStateMachine::current_download_state);
  exports.function("current_download_state_info", &CloudDownloadStateMachine::current_download_state_info);
  exports.function("register_download_state_changed",
                   &CloudDownloadStateMachine::register_download_state_changed);
  exports.function("get_init_res_downloading_size",
                   &CloudDownloadStateMachine::get_init_res_downloading_size);
  exports.function("prepare_game_res_config", &CloudDownloadStateMachine::prepare_game_res_config);
  exports.function("prepare_game_res_quietly", &CloudDownloadStateMachine::prepare_game_res_quietly);
  exports.function("is_init_succ", &CloudDownloadStateMachine::is_init_succ);
  exports.function("mark_download_finish", &CloudDownloadStateMachine::mark_download_finish);
  exports.function("set_download_limit", &CloudDownloadStateMachine::set_download_limit);
}

}  // namespace vuvodez
