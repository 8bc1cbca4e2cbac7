/*
 * Runs the cloud connection as an event-driven state machine. Public methods only submit events;
 * the handlers set up in build_machine choose the next state, and the enter handlers update
 * record_, tell the listener, and adjust download speed and UI. Init, connect and retry are
 * asynchronous: each moves to its intermediate state itself, queues its outcome at the head, and
 * then reports that it has finished. A failed connection ends in enter_dis_connect, which chooses
 * between an automatic retry, a dialog and closing the view. init has to build the machine before
 * other events count, and connect_remote does so when needed.
 */
#include "vuvodez/cloud_game/cloud_connect_statemachine.h"

#include <algorithm>

#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_download_rules.h"
#include "vuvodez/cloud_game/cloud_game_facade.h"
#include "vuvodez/cloud_game/cloud_manager.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_time_limit_checker.h"
#include "vuvodez/cloud_game/cloud_ui.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/lang/ui_strings.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/state_machine.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game#cloud_connect_statemachine";
namespace S = CONNECT_STATES;

// Codes are kept as text because same_code compares text, so 8022 matches whether it arrives as a
// number or a string.
constexpr std::string_view kKickedOut = "8022";
// Passes need_intercept_error, as its head 5001 is below 5002, but auto_retry refuses it, so it
// leads to a dialog and not to a silent retry.
constexpr std::string_view kNoAutoRetry = "5001005";
// Both in seconds. Attempts start with 20, 16, 12, 8 and 4 seconds left, so a cycle that never
// succeeds makes five when the ticks are on time.
constexpr int64_t kRetryWindow = 20;
constexpr int64_t kAttemptInterval = 4;

// Lists which events belong to which state. An event handled in build_machine also needs its entry
// here for each state it may arrive in.
StateMachine::Definition definition() {
  StateMachine::Definition machine{.initial = std::string(S::IDLE)};
  const auto allow = [&machine](std::string_view from, std::initializer_list<std::string_view> events) {
    for (const std::string_view event : events)
      machine.events.push_back({std::string(event), std::string(from)});
  };
  allow(S::IDLE, {"init_mivo"});
  // The init outcomes are listed for this state alone, so they have to be handled before anything
  // else moves the machine on.
  allow(S::INITTING, {"on_init_mivo_succ", "on_init_mivo_failed", "connect_remote", "connect_time_end"});
  allow(S::INITTED, {"connect_remote", "connect_time_end"});
  allow(S::INIT_FAILED, {"init_mivo", "connect_remote", "connect_time_end"});
  // on_connect_succ is listed only here, which is why the connect and retry handlers enter this
  // state before their work starts.
  allow(S::CONNECTING, {"connect_remote", "stop_connect_remote", "close_cloud_game_view", "connect_time_end",
                        "on_connect_error", "on_connect_succ", "on_pause_game"});
  allow(S::CONNECTED, {"connect_remote", "stop_connect_remote", "close_cloud_game_view", "connect_time_end",
                       "on_connect_error", "on_pause_game"});
  // The one state that lists retry_connect; enter_dis_connect and the held retry depend on that.
  allow(S::DIS_CONNECT, {"connect_remote", "stop_connect_remote", "close_cloud_game_view", "connect_time_end",
                         "on_connect_error", "retry_connect", "on_resume_game"});
  // Neither connecting nor retrying is listed once play time is over. A repeated connect_time_end
  // is listed, and its handler ignores it.
  allow(S::CONNECT_TIME_END, {"stop_connect_remote", "close_cloud_game_view", "connect_time_end"});
  allow(S::CONNECT_PAUSE, {"connect_remote", "stop_connect_remote", "close_cloud_game_view",
                           "on_connect_error", "on_resume_game"});
  return machine;
}

// Codes come as numbers or as text; they compare by their text.
bool same_code(const Value& code, std::string_view text) { return !code.is_nil() && to_text(code) == text; }

}  // namespace

// The machine, and the events that wait for it to change state.
struct CloudConnectStateMachine::Machine {
  explicit Machine(Sdk& sdk) : fsm(sdk, definition()) {}

  StateMachine fsm;
  // Holds copies of the arguments, since the originals belong to the handler call that deferred
  // the event.
  std::vector<std::pair<std::string, Values>> deferred;
};

// One reconnect cycle; the timers and attempts hold it.
struct CloudConnectStateMachine::Cycle {
  Callback cb;
  int64_t begin = 0;
  // Starts at 20 - 4 = 16, because the first attempt is made directly when the cycle begins.
  int64_t next_mark = kRetryWindow - kAttemptInterval;
  int count = 0;
  // Set by the first success or by the end of the window. Late answers and the next tick check it,
  // so the callback runs once per cycle.
  bool finished = false;
  // Begins as the code that caused the retry and is replaced by that of each failed attempt; it is
  // what the cycle reports when time runs out.
  Value last_code;
  Generation::Mark mark;
};

CloudConnectStateMachine::~CloudConnectStateMachine() = default;

// --- Operations ---

void CloudConnectStateMachine::init(const Value& params, Callback cb) {
  use<CloudManager>();
  use<CloudGameFacade>();
  // A fresh machine starts in IDLE, the state from which init_mivo is listed, whatever state the
  // previous machine was in.
  build_machine();
  // Wraps the caller's callback so that is_inited_ is set first, then a waiting connect is
  // submitted, and the caller hears last. After a failure the waiting connect stays stored, and a
  // later successful init with this same wrapper, such as the one offered by the error dialog,
  // picks it up.
  Callback wrapped = [this, cb](Args results) {
    is_inited_ = results[0].truthy();
    if (is_inited_ && pending_connect_ && pending_connect_->second) {
      // Copied out and reset before the call, so the same connect cannot be replayed by another
      // init result.
      const auto [pending_params, pending_cb] = *pending_connect_;
      pending_connect_.reset();
      connect_remote(pending_params, pending_cb);
    }
    cb.apply(results);
  };
  submit("init_mivo", false, {params, wrapped});
}

void CloudConnectStateMachine::connect_remote(const Value& params, Callback cb) {
  if (is_inited_) {
    submit("connect_remote", false, {params, cb});
    return;
  }
  // There is room for one waiting connect: a newer call replaces the earlier parameters and
  // callback. It has to be stored before init, whose result handler looks for it.
  pending_connect_ = std::pair(params, cb);
  init(map(), {});
}

void CloudConnectStateMachine::stop_connect_remote(const Value& params, Callback cb) {
  submit("stop_connect_remote", false, {params, cb});
}

void CloudConnectStateMachine::close_cloud_game_view(const Value& params, Callback cb) {
  if (machine_) {
    // With a machine the close goes through the queue, where the state decides whether to ask the
    // player first.
    submit("close_cloud_game_view", false, {params, cb});
    return;
  }
  if (use<CloudConfig>().SelfStart) {
    // Answered before the process is killed, since nothing can be reported afterwards.
    cb(true);
    use<FacadeServices>().kill_game_process();
    return;
  }
  use<CloudAdapter>().close_cloud_game_view(params, cb);
}

void CloudConnectStateMachine::on_connect_error(const Value& err_type, const Value& err_code) {
  // While a retry cycle runs, its own result decides the outcome; a separate error would pull the
  // machine out of CONNECTING under it.
  if (is_retry_connecting_) return;
  // The five slots are type, code, message, params and callback, the layout that enter_dis_connect
  // reads. Empty params make this count as a connection that was not started by hand.
  submit("on_connect_error", false, {err_type, err_code, {}, {}, {}});
}

void CloudConnectStateMachine::on_connect_time_end() { submit("connect_time_end", false, {}); }
void CloudConnectStateMachine::on_pause_game() { submit("on_pause_game", false, {}); }
void CloudConnectStateMachine::on_resume_game() { submit("on_resume_game", false, {}); }

// False only for seven-character codes whose first four digits lie in 5002 to 7000. So "6001002"
// gives false, while nil, "8022" (four characters) and "5001005" (head 5001) give true. In
// enter_dis_connect true allows a retry or dialog, and false closes the view and reports the
// failure.
bool CloudConnectStateMachine::need_intercept_error(const Value& code) {
  if (code.is_nil()) return true;
  const std::string text = to_text(code);
  if (text.size() != 7) return true;
  const Value head = parse_number(text.substr(0, 4));
  // A head such as "50a1" is no number and counts as a code to intercept.
  if (!head.is_number()) return true;
  const double n = *head.number();
  return n < 5002 || n > 7000;
}

// --- The machine ---

void CloudConnectStateMachine::submit(std::string_view event, bool at_head, Values args) {
  // Events sent before init are dropped, and a callback among their arguments is not called.
  if (!machine_) {
    use<Log>().warn(kTag, "no machine for the event ", event);
    return;
  }
  const std::shared_ptr<Machine> keep = machine_;  // A handler may replace the machine.
  keep->fsm.enqueue_event(event, at_head, args);
}

void CloudConnectStateMachine::notify() { listener_(record_); }

// Resets the code to 0 but erases type and message, so readers find a number under the code key
// even when there is no error.
void CloudConnectStateMachine::clear_errors() {
  record_.erase(CONNECT_STATE_INFO_KEY::KEY_FAIL_TYPE);
  record_.set(CONNECT_STATE_INFO_KEY::KEY_FAIL_CODE, 0);
  record_.erase(CONNECT_STATE_INFO_KEY::KEY_FAIL_MSG);
}

// Changes the record only; the caller notifies. clear is false for INITTING, INIT_FAILED and
// DIS_CONNECT, which leave the error fields to be kept or filled in by their own handlers.
void CloudConnectStateMachine::set_state(std::string_view state, bool clear) {
  record_.set(CONNECT_STATE_INFO_KEY::KEY_STATE, state);
  if (clear) clear_errors();
}

// Makes sure the manual flag is present and is false when missing, so later checks need not tell
// nil from false.
Value CloudConnectStateMachine::set_manual_flag(const Value& params) {
  const Value table = table_or_empty(params);
  if (!table[CONNECT_PARAMS::IS_MANUAL_CONNECT].truthy()) table.set(CONNECT_PARAMS::IS_MANUAL_CONNECT, false);
  return table;
}

void CloudConnectStateMachine::enable_download_speed_limit() {
  // The forced limit outranks the others in get_http_kps_limit, so it has to go before a lower
  // speed can count.
  use<CloudConfig>().force_http_kps_limit(std::nullopt);
  use<CloudDownloadRules>().update_download_speed_kbps(use<CloudAdapter>().get_min_download_speed());
}

void CloudConnectStateMachine::open_full_download() { use<CloudGameFacade>().open_full_download(); }

void CloudConnectStateMachine::build_machine() {
  auto machine = std::make_shared<Machine>(sdk());
  StateMachine& fsm = machine->fsm;
  // The handlers are stored inside the machine. If they captured the shared pointer, the machine
  // would own itself and never be freed, so they use a raw pointer that lives exactly as long as
  // they do.
  Machine* raw = machine.get();
  // Makes a handler that stores the event and stays in the present state; the next state change
  // puts it back in the queue.
  const auto defer = [raw](std::string event) {
    return [raw, event](const std::string&, Args args) {
      raw->deferred.emplace_back(event, Values(args));
      return StateMachine::sync();
    };
  };
  fsm.on_state_change([raw](const std::string&, const std::string&, Args) {
    // Moved out first, because a replayed event may be deferred again and would otherwise grow the
    // vector during the loop.
    auto waiting = std::move(raw->deferred);
    raw->deferred.clear();
    // Goes to the tail, behind events already waiting.
    for (auto& [event, args] : waiting) raw->fsm.enqueue_event(event, false, args);
  });

  fsm.on("init_mivo", [this](const std::string& from, Args args) { return handle_init(from, Values(args)); });
  fsm.on("on_init_mivo_succ", [](const std::string&, Args args) {
    // Runs while the state is still INITTING. A connect_remote submitted from here is deferred if
    // it is handled before INITTED is reached.
    args[1].callback()(true);
    return StateMachine::sync(S::INITTED);
  });
  fsm.on("on_init_mivo_failed", [this](const std::string&, Args args) {
    use<CloudStat>().stat_action_fail("mini_client_init_result", {}, -1, args[1]);
    // Passes code, message, params and callback on, as the enter handler needs the last two to
    // offer another init.
    return StateMachine::sync(S::INIT_FAILED, Values(args));
  });
  fsm.on("connect_remote", [this, defer](const std::string& from, Args args) {
    // These states cannot start a connection yet, or have one under way. From INIT_FAILED the
    // request waits until another init changes the state, is deferred once more in INITTING, and
    // runs in INITTED.
    if (from == S::INITTING || from == S::CONNECTING || from == S::INIT_FAILED) {
      return defer("connect_remote")(from, args);
    }
    const Value params = set_manual_flag(args[0]);
    const Callback cb = args[1].callback();
    // A paused game still has its connection, so it is resumed without starting a new one.
    if (from == S::CONNECT_PAUSE) {
      use<CloudAdapter>().resume_game();
      cb(true);
      use<CloudStat>().stat_action("mini_client_resume_pause_game_result", {}, true);
      return StateMachine::sync(S::CONNECTED);
    }
    if (from == S::CONNECTED) {
      cb(true);
      return StateMachine::sync();
    }
    // Reached from INITTED and DIS_CONNECT, the two remaining states that list this event.
    return handle_connect(from, params, cb);
  });
  fsm.on("on_connect_succ", [this](const std::string&, Args args) {
    const Value params = table_or_empty(args[0]);
    // Reports the time for every connect started by hand, and once for a self-started game.
    // splash_start_ is set by handle_connect and not by a retry, so after a retry the time still
    // counts from the original start.
    if (splash_start_ && (params[CONNECT_PARAMS::IS_MANUAL_CONNECT].is_true() ||
                          (use<CloudConfig>().SelfStart && !splash_recorded_))) {
      use<CloudStat>().stat_action("mini_client_splash_time",
                                   std::to_string(sdk().wall_time() - *splash_start_), true);
      splash_recorded_ = true;
    }
    // The local device info is sent after the first success only; reconnects skip it.
    if (!has_sync_local_device_info_) {
      has_sync_local_device_info_ = true;
      use<CloudManager>().notify_remote_local_device_info();
    }
    // Forgets the last retried code, so the same error gets an automatic retry again after a
    // working connection.
    auto_retry_connect_error_code_ = {};
    args[1].callback()(true);
    return StateMachine::sync(S::CONNECTED, {params});
  });
  fsm.on("stop_connect_remote", [this, defer](const std::string& from, Args args) {
    // Stopping waits for the running attempt to end, because its outcome event belongs to
    // CONNECTING.
    if (from == S::CONNECTING) return defer("stop_connect_remote")(from, args);
    const Callback cb = args[1].callback();
    if (from == S::DIS_CONNECT) {
      cb(true);
      return StateMachine::sync();
    }
    use<CloudManager>().stop_game([cb](Args results) { cb.apply(results); });
    open_full_download();
    // Does not wait for stop_game, whose results go to the callback later. No arguments are
    // passed, which enter_dis_connect takes as a stop without an error.
    return StateMachine::sync(S::DIS_CONNECT);
  });
  fsm.on("close_cloud_game_view", [this](const std::string& from, Args args) {
    const Value params = args[0];
    const Callback cb = args[1].callback();
    if (from == S::CONNECT_PAUSE) {
      cb(true);
      return StateMachine::sync();
    }
    // Asks unless the rationale flag is exactly false, so a missing flag also brings up the
    // dialog. The state does not change here; the player's choice is only handed to the callback.
    if (from == S::CONNECTED && !params[CONNECT_PARAMS::SHOW_RATIONALE].is_false()) {
      use<CloudUi>().show_exit_confirm([this, cb](bool leave) {
        cb(leave);
        use<CloudStat>().stat_action("mini_client_exit_dialog_click", leave ? 1 : 2);
      });
      use<CloudStat>().stat_action("mini_client_exit_confirm_btn");
      return StateMachine::sync();
    }
    use<CloudAdapter>().close_cloud_game_view(params, cb);
    // A closed view with a live or starting connection is a pause, which connect_remote or
    // on_resume_game can undo. In other states closing does not move the machine.
    if (from == S::CONNECTED || from == S::CONNECTING) return StateMachine::sync(S::CONNECT_PAUSE);
    return StateMachine::sync();
  });
  // A second error in DIS_CONNECT is ignored, so it cannot start another retry or dialog.
  // Otherwise all arguments travel on to enter_dis_connect.
  fsm.on("on_connect_error", [](const std::string& from, Args args) {
    if (from == S::DIS_CONNECT) return StateMachine::sync();
    return StateMachine::sync(S::DIS_CONNECT, Values(args));
  });
  fsm.on("retry_connect",
         [this](const std::string& from, Args args) { return handle_retry(from, Values(args)); });
  fsm.on("connect_time_end", [this](const std::string& from, Args) {
    if (from == S::CONNECT_TIME_END) return StateMachine::sync();
    // Only a running game has to be stopped; the state moves on without waiting for the answer.
    if (from == S::CONNECTED) {
      use<CloudManager>().stop_game([this](Args results) {
        use<Log>().info(kTag, "stop at the end of play time: ", results[0], " ", results[1]);
      });
    }
    use<CloudGameVendor>().change_native_network_quality_visible(false);
    open_full_download();
    return StateMachine::sync(S::CONNECT_TIME_END);
  });
  fsm.on("on_pause_game", [](const std::string&, Args) { return StateMachine::sync(S::CONNECT_PAUSE); });
  fsm.on("on_resume_game", [this](const std::string& from, Args) {
    if (from == S::CONNECT_PAUSE) return StateMachine::sync(S::CONNECTED);
    // Reached from DIS_CONNECT: the connection failed while paused, and its dialogs were held
    // until the player came back.
    run_held_dialog_actions();
    return StateMachine::sync();
  });

  fsm.on_enter(S::INITTING, [this](const std::string&, Args) {
    set_state(S::INITTING, false);
    notify();
  });
  fsm.on_enter(S::INITTED, [this](const std::string&, Args) {
    set_state(S::INITTED, true);
    notify();
  });
  fsm.on_enter(S::INIT_FAILED, [this](const std::string&, Args args) {
    set_state(S::INIT_FAILED, false);
    notify();
    record_.set(CONNECT_STATE_INFO_KEY::KEY_FAIL_TYPE, ErrorType::InitSdkError);
    record_.set(CONNECT_STATE_INFO_KEY::KEY_FAIL_CODE, args[0]);
    record_.set(CONNECT_STATE_INFO_KEY::KEY_FAIL_MSG, args[1]);
    const Value params = args[2];
    const Callback cb = args[3].callback();
    // The dialog's action resubmits init with the original callback, so a connect that waits for
    // init still goes ahead when the second try succeeds.
    use<CloudUi>().set_ui_error(ErrorType::InitSdkError, args[0], [this, params, cb] {
      submit("init_mivo", false, {params, cb});
    });
    open_full_download();
  });
  fsm.on_enter(S::CONNECTING, [this](const std::string&, Args) {
    set_state(S::CONNECTING, true);
    notify();
    enable_download_speed_limit();
    // A retry shows its own countdown, so the loading view is left out. handle_retry sets the flag
    // before the transition for this reason.
    if (!is_retry_connecting_ && !use<WebView>().is_opened()) use<CloudGameVendor>().show_loading();
  });
  fsm.on_leave(S::CONNECTING, [this](const std::string&, Args) { use<CloudGameVendor>().hide_loading(); });
  fsm.on_enter(S::CONNECTED, [this](const std::string&, Args) {
    set_state(S::CONNECTED, true);
    use<CloudTimeLimitChecker>().start_poll_time();
    enable_download_speed_limit();
    CloudAdapter& adapter = use<CloudAdapter>();
    // The retry tip and error UI are cleared before the listener is told, so it does not find
    // leftovers of the reconnect.
    adapter.set_retry_connected_tip("");
    adapter.set_cloud_visibility(true);
    CloudUi& ui = use<CloudUi>();
    ui.set_is_retry_connecting(false);
    ui.reset_error_ui_state();
    notify();
    use<CloudStat>().stat_connect_end(true);
  });
  fsm.on_enter(S::DIS_CONNECT,
               [this](const std::string& from, Args args) { enter_dis_connect(from, Values(args)); });
  // Held dialogs speak of the failure that led here; once the state is left they would be out of
  // date.
  fsm.on_leave(S::DIS_CONNECT, [this](const std::string&, Args) { held_dialog_actions_.clear(); });
  fsm.on_enter(S::CONNECT_TIME_END, [this](const std::string&, Args) {
    set_state(S::CONNECT_TIME_END, true);
    notify();
    open_full_download();
  });
  fsm.on_enter(S::CONNECT_PAUSE, [this](const std::string&, Args) {
    set_state(S::CONNECT_PAUSE, true);
    notify();
  });
  // Assigned last, when all handlers are in place. A replaced machine lives on as long as a
  // pending callback still holds it.
  machine_ = std::move(machine);
}

// The one path that goes straight to INIT_FAILED is a missing network, which also answers the
// callback with false. When the SDK's init fails, the callback is handed to the error dialog
// instead of being called.
StateMachine::Outcome CloudConnectStateMachine::handle_init(const std::string& from, Values args) {
  const Value params = args[0];
  const Callback cb = args[1].callback();
  const std::string_view no_network = "network unavailable";
  if (!use<CloudManager>().is_network_available()) {
    cb(false, CLOUD_GAME_ERROR_CODES::NETWORK_ERROR, no_network);
    return StateMachine::sync(S::INIT_FAILED,
                              {CLOUD_GAME_ERROR_CODES::NETWORK_ERROR, no_network, params, cb});
  }
  // Held by the callback below so that the finish is reported to the machine that started this
  // init, even if init has since built another.
  const std::shared_ptr<Machine> machine = machine_;
  machine->fsm.transition(from, std::string(S::INITTING));
  use<CloudStat>().stat_action("mini_client_init_start", {}, true);
  if (use<CloudTimeLimitChecker>().current_state_info()["stage"] == TIME_LIMIT_STAGE::PLAY_TOTAL_TIME_END) {
    // Queued at the head and before the finish, so it is the next event handled. The SDK is not
    // initialised, yet the callback gets true.
    submit("connect_time_end", true, {});
    machine->fsm.notify_async_finish("init_mivo");
    cb(true);
    return StateMachine::async();
  }
  use<CloudManager>().init_sdk([this, machine, params, cb](Args results) {
    if (results[0].truthy()) {
      use<CloudManager>().init_local_logic();
      use<CloudUi>().reset_error_ui_state();
      // The statistic fills the record it is given: the streaming SDK's own configuration stays as it is.
      use<CloudStat>().stat_action("mini_client_init_result", {}, true,
                                   deep_copy(use<CloudManager>().get_play_config()));
      // At the head, so the outcome comes before requests that queued up in the meantime; they
      // would otherwise meet INITTING.
      submit("on_init_mivo_succ", true, {params, cb});
    } else {
      submit("on_init_mivo_failed", true, {results[1], results[2], params, cb});
    }
    if (!activity_handler_) {
      // Created once and reused, so each init subscribes the same handler.
      activity_handler_ = [this](const Value& payload) { on_native_activity_state_changed(payload); };
    }
    use<Topics>().subscribe(CLOUD_TOPIC::TOPIC_ACTIVITY_STATE_CHANGED_INNER, activity_handler_);
    // Has to follow submit: once the machine is free it takes the next event, and that must be the
    // outcome.
    machine->fsm.notify_async_finish("init_mivo");
  });
  return StateMachine::async();
}

StateMachine::Outcome CloudConnectStateMachine::handle_connect(const std::string& from, const Value& params,
                                                               Callback cb) {
  const std::shared_ptr<Machine> machine = machine_;
  // Kept as a flag of its own, since the callback runs after this call has returned and needs it
  // to choose the statistic's name.
  const bool from_dis_connect = from == S::DIS_CONNECT;
  machine->fsm.transition(from, std::string(S::CONNECTING));
  splash_start_ = sdk().wall_time();
  // The caller's callback goes first, then the statistic, which is recorded only for connects
  // started by hand. The wrapper travels with the outcome event, so after an automatic retry it
  // reports the retry's result.
  Callback wrapped = [this, params, cb, from_dis_connect](Args results) {
    cb.apply(results);
    if (!params[CONNECT_PARAMS::IS_MANUAL_CONNECT].is_true()) return;
    const std::string_view action =
        from_dis_connect ? "mini_client_connect_stop_game_result" : "mini_client_invoke_connect_result";
    if (results[0].truthy()) {
      use<CloudStat>().stat_action(action, {}, true);
    } else {
      use<CloudStat>().stat_action_fail(action, {}, results[1], results[2]);
    }
  };
  use<CloudManager>().start_cloud_game(
      [this, machine, params, wrapped](Args results) {
        if (results[0].truthy()) {
          submit("on_connect_succ", true, {params, wrapped});
        } else {
          // The parameters and wrapper go along because enter_dis_connect needs them to retry or
          // to answer the caller.
          submit("on_connect_error", true,
                 {ErrorType::CloudStartError, results[1], results[2], params, wrapped});
        }
        machine->fsm.notify_async_finish("connect_remote");
      },
      params);
  use<CloudStat>().stat_connect_begin();
  return StateMachine::async();
}

// Reuses the arguments of the failed connection. On failure it sends the original error code
// again, not that of the last attempt, so auto_retry recognises it and shows a dialog instead of
// starting an endless series of retries.
StateMachine::Outcome CloudConnectStateMachine::handle_retry(const std::string& from, Values args) {
  const std::shared_ptr<Machine> machine = machine_;
  is_retry_connecting_ = true;
  machine->fsm.transition(from, std::string(S::CONNECTING));
  const Value err_type = args[0], err_code = args[1], params = args[3];
  const Callback cb = args[4].callback();
  _retry_connect_cloud(
      [this, machine, err_type, err_code, params, cb](Args results) {
        if (results[0].truthy()) {
          submit("on_connect_succ", true, {params, cb});
        } else {
          submit("on_connect_error", true, {err_type, err_code, {}, params, cb});
        }
        // Cleared before the machine continues, so the handlers of the queued outcome no longer
        // see a retry in progress.
        is_retry_connecting_ = false;
        machine->fsm.notify_async_finish("retry_connect");
      },
      err_code);
  return StateMachine::async();
}

void CloudConnectStateMachine::enter_dis_connect(const std::string& from, Values args) {
  use<CloudTimeLimitChecker>().stop_poll_time();
  open_full_download();
  open_full_download();
  const Value err_type = args[0], err_code = args[1], err_msg = args[2];
  const Value params = table_or_empty(args[3]);
  const Callback cb = args[4].callback();
  set_state(S::DIS_CONNECT, false);
  // No type, code or message means a deliberate stop: the listener is told, and neither retry,
  // dialog nor failure statistic follows.
  if (err_type.is_nil() && err_code.is_nil() && err_msg.is_nil()) {
    notify();
    return;
  }
  record_.set(CONNECT_STATE_INFO_KEY::KEY_FAIL_TYPE, err_type);
  record_.set(CONNECT_STATE_INFO_KEY::KEY_FAIL_CODE, err_code);
  record_.set(CONNECT_STATE_INFO_KEY::KEY_FAIL_MSG, err_msg);
  notify();
  // Carries all five slots, so a second failure arrives with the same params and callback as the
  // first.
  const Callback retry = [this, err_type, err_code, err_msg, params, cb] {
    submit("retry_connect", true, {err_type, err_code, err_msg, params, cb});
  };
  // Connects started by hand are not retried; they go to the branch that closes the view and
  // answers the caller directly.
  if (!params[CONNECT_PARAMS::IS_MANUAL_CONNECT].truthy() && need_intercept_error(err_code)) {
    if (auto_retry(err_code)) {
      retry();
    } else {
      Callback action;
      if (same_code(err_code, kKickedOut)) {
        // Nothing is shown while the activity is stopped. The retry is kept until
        // on_native_activity_state_changed sees the activity start again.
        if (current_activity_state_ == ACTIVITY_STATE::ON_STOP) {
          held_kicked_out_retry_ = retry;
        } else {
          action = [this, retry, err_code] { use<CloudUi>().show_on_cg_error(retry, true, err_code, {}); };
        }
      } else {
        action = [this, retry, err_code] { use<CloudUi>().show_on_cg_error(retry, false, err_code, {}); };
      }
      // A paused view is hidden from the player, so its dialog waits for on_resume_game.
      if (action && from == S::CONNECT_PAUSE) {
        held_dialog_actions_.push_back(action);
      } else {
        action();
      }
    }
  } else {
    // The rationale flag is false so that no exit question appears. The event goes to the tail and
    // is handled after this transition.
    submit("close_cloud_game_view", false, {map({{CONNECT_PARAMS::SHOW_RATIONALE, false}}), {}});
    cb(false, err_code, err_msg);
  }
  use<CloudStat>().stat_connect_end(false, err_code, err_msg);
}

bool CloudConnectStateMachine::auto_retry(const Value& code) {
  // Each code gets one automatic retry in a row. 6001 gives true and is remembered; 6001 again
  // gives false and is forgotten; a third time gives true. A different code in between takes its
  // place.
  if (!auto_retry_connect_error_code_.is_nil() && same_code(code, to_text(auto_retry_connect_error_code_))) {
    auto_retry_connect_error_code_ = {};
    return false;
  }
  // This code, the kicked-out code and nil are never retried automatically and are not remembered.
  if (same_code(code, kNoAutoRetry)) return false;
  if (!code.is_nil() && !same_code(code, kKickedOut)) {
    auto_retry_connect_error_code_ = code;
    return true;
  }
  return false;
}

void CloudConnectStateMachine::run_held_dialog_actions() {
  // Taken out before running, so an action that holds a new dialog does not change the list being
  // walked.
  const std::vector<Callback> actions = std::move(held_dialog_actions_);
  held_dialog_actions_.clear();
  for (const Callback& action : actions) {
    // Caught per action, so one failing dialog does not keep the others from showing.
    try {
      action();
    } catch (const Error& error) {
      use<Log>().warn(kTag, "a held dialog failed: ", error.what());
    }
  }
}

void CloudConnectStateMachine::on_native_activity_state_changed(const Value& payload) {
  if (!payload.has("state")) return;
  current_activity_state_ = payload["state"];
  if (current_activity_state_ != ACTIVITY_STATE::ON_START || !held_kicked_out_retry_) return;
  // Play time is over, so no retry is made; it stays held, and a later start checks again.
  if (use<CloudTimeLimitChecker>().current_state_info()["stage"] == TIME_LIMIT_STAGE::PLAY_TOTAL_TIME_END)
    return;
  // Removed before it is called, so one kick-out leads to one retry however often the activity
  // restarts.
  const Callback retry = std::move(held_kicked_out_retry_);
  held_kicked_out_retry_ = {};
  retry();
}

// --- The reconnect cycle ---

void CloudConnectStateMachine::_retry_connect_cloud(Callback cb, const Value& last_err_code) {
  CloudUi& ui = use<CloudUi>();
  ui.set_is_retry_connecting(true);
  ui.reconnect();
  // Advancing before taking the mark makes every older cycle outdated, so its remaining ticks
  // leave the tip and flags alone.
  cycles_.advance();
  auto cycle = std::make_shared<Cycle>(Cycle{
      .cb = std::move(cb), .begin = sdk().wall_time(), .last_code = last_err_code, .mark = cycles_.mark()});
  attempt(cycle);
  use<CloudStat>().stat_action("click_relink_page");
  // Follows the first attempt. If that has already succeeded, this tick finds the cycle finished
  // and cleans up at once.
  countdown_tick(cycle);
}

// Does not wait for earlier attempts, so several can be open together. The first success ends the
// cycle; a failure only updates last_code.
void CloudConnectStateMachine::attempt(const std::shared_ptr<Cycle>& cycle) {
  if (cycle->finished) return;
  ++cycle->count;
  use<CloudStat>().stat_action(concat("server_send_relink_actual_frequency retry cnt:", cycle->count));
  use<CloudManager>().start_cloud_game(
      [this, cycle](Args results) {
        // Answers that come after the end are dropped, as the callback has already been called.
        if (cycle->finished) return;
        if (results[0].truthy()) {
          cycle->finished = true;
          use<CloudStat>().stat_action("click_relink_enter_game_success");
          Values answer(results);
          cycle->cb.apply(answer);
          return;
        }
        cycle->last_code = results[1];
      },
      {});
}

// Ticks once a second until the window ends, a success arrives or the retry flag is cleared. It
// refreshes the tip and starts further attempts on the way.
void CloudConnectStateMachine::countdown_tick(const std::shared_ptr<Cycle>& cycle) {
  // Computed from the start time and not counted down, so late ticks do not stretch the window;
  // the result stops at 0.
  const int64_t left = std::max<int64_t>(0, kRetryWindow - (sdk().wall_time() - cycle->begin));
  CloudAdapter& adapter = use<CloudAdapter>();
  const bool current = cycle->mark.is_current();
  if (current) {
    adapter.set_retry_connected_tip(
        format_text(use<UiStrings>().getString("cloud_mode_retry_connect"), Args{{Value(left)}}));
  }
  if (!is_retry_connecting_ || cycle->finished || left < 1) {
    // Still open means that no attempt succeeded: the last code is reported. After a success only
    // the clean-up below remains.
    if (!cycle->finished) {
      cycle->finished = true;
      cycle->cb(false, cycle->last_code);
      use<CloudUi>().check_and_show_error();
    }
    cycle->finished = true;
    // A newer cycle may have begun inside the callback: the flags and the tip are its own.
    if (cycle->mark.is_current()) {
      is_retry_connecting_ = false;
      adapter.set_retry_connected_tip("");
    }
    return;
  }
  if (left <= cycle->next_mark) {
    // Set from the actual time left: a tick at 16 gives 12, and a late one at 15 gives 11, so
    // attempts stay at least 4 seconds apart.
    cycle->next_mark = left - kAttemptInterval;
    attempt(cycle);
  }
  // A one-shot timer renewed by each tick, so the chain stops simply by returning above. The
  // captured pointer keeps the cycle alive until then.
  use<Timer>().once(Seconds(1), [this, cycle] { countdown_tick(cycle); });
}

void CloudConnectStateMachine::describe(Exports& exports) {
  exports.constant("STATES", map({{"IDLE", S::IDLE},
                                  {"INITTING", S::INITTING},
                                  {"INITTED", S::INITTED},
                                  {"INIT_FAILED", S::INIT_FAILED},
                                  {"CONNECTING", S::CONNECTING},
                                  {"CONNECTED", S::CONNECTED},
                                  {"DIS_CONNECT", S::DIS_CONNECT},
                                  {"CONNECT_TIME_END", S::CONNECT_TIME_END},
                                  {"CONNECT_PAUSE", S::CONNECT_PAUSE}}));
  exports.constant("ErrorType", map({{"CloudStartError", ErrorType::CloudStartError},
                                     {"CloudCGError", ErrorType::CloudCGError},
                                     {"NetworkError", ErrorType::NetworkError},
                                     {"InitSdkError", ErrorType::InitSdkError}}));
  exports.constant("STATE_INFO_KEY", map({{"KEY_STATE", CONNECT_STATE_INFO_KEY::KEY_STATE},
                                          {"KEY_FAIL_TYPE", CONNECT_STATE_INFO_KEY::KEY_FAIL_TYPE},
                                          {"KEY_FAIL_CODE", CONNECT_STATE_INFO_KEY::KEY_FAIL_CODE},
                                          {"KEY_FAIL_MSG", CONNECT_STATE_INFO_KEY::KEY_FAIL_MSG}}));
  exports.constant("PARAMS", map({{"SHOW_RATIONALE", CONNECT_PARAMS::SHOW_RATIONALE},
                                  {"IS_MANUAL_CONNECT", CONNECT_PARAMS::IS_MANUAL_CONNECT},
                                  {"FROM", CONNECT_PARAMS::FROM}}));
  // Looked up in the other module's exports on each read, so the stages are defined in one place.
  exports.variable("LIMIT_STAGES", [this] {
    return sdk().catalog().find("cloud_game.cloud_time_limit_checker")->variable("TIME_LIMIT_STAGE");
  });
  exports.function("init", &CloudConnectStateMachine::init);
  exports.function("connect_remote", &CloudConnectStateMachine::connect_remote);
  exports.function("stop_connect_remote", &CloudConnectStateMachine::stop_connect_remote);
  exports.function("close_cloud_game_view", &CloudConnectStateMachine::close_cloud_game_view);
  exports.function("on_connect_error", &CloudConnectStateMachine::on_connect_error);
  exports.function("on_connect_time_end", &CloudConnectStateMachine::on_connect_time_end);
  exports.function("on_pause_game", &CloudConnectStateMachine::on_pause_game);
  exports.function("on_resume_game", &CloudConnectStateMachine::on_resume_game);
  exports.function("register_connect_state_changed",
                   &CloudConnectStateMachine::register_connect_state_changed);
  exports.function("current_connect_state", &CloudConnectStateMachine::current_connect_state);
  exports.function("current_state_info", &CloudConnectStateMachine::current_state_info);
  exports.function("is_connect_pause", &CloudConnectStateMachine::is_connect_pause);
  exports.function("need_intercept_error", &CloudConnectStateMachine::need_intercept_error);
  exports.function("_retry_connect_cloud", &CloudConnectStateMachine::_retry_connect_cloud);
}

}  // namespace vuvodez
