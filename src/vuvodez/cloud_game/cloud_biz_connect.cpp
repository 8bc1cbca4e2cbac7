/*
 * Decides from the cloud configuration check and the play-time record whether a remote game may be
 * connected, and drives the splash and the connection that follow. Requests enter through the
 * public methods, which run `init` first when needed and then queue an event on `machine_`; the
 * handlers choose the next state and the entry hooks show the splash or dialog and send the
 * statistics. The outcome of the check goes to the head of the queue, so that a request waiting at
 * the tail meets the settled state. State changes, connection records and time-limit records meet
 * in `notify`, which hands all three records to the listeners.
 */
#include "vuvodez/cloud_game/cloud_biz_connect.h"

#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_biz_download.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_connect_statemachine.h"
#include "vuvodez/cloud_game/cloud_download_strategy.h"
#include "vuvodez/cloud_game/cloud_free_data_pkg.h"
#include "vuvodez/cloud_game/cloud_manager.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_time_limit_checker.h"
#include "vuvodez/cloud_game/cloud_ui.h"
#include "vuvodez/cloud_game/cloud_ui_stat.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "CloudConnBiz";
// The spelling is data: it is compared with the checker's stage and written into the records that
// listeners receive.
constexpr std::string_view kStageUnknown = "unkonwn";
constexpr std::string_view kStageTotalEnd = "play_total_time_end";
constexpr double kSplashSeconds = 5;
constexpr double kSecondsPerMinute = 60;

// `init` is accepted in IDLE alone and its two outcomes in INITTING alone, so a second outcome
// that arrives after the state has moved on is dropped. The two requests are listed for all four
// states because their handlers branch on the state themselves and must answer the caller in each.
StateMachine::Definition definition() {
  using S = CloudConnBiz::STATES;
  std::vector<StateMachine::Event> events = {{"init", std::string(S::IDLE)},
                                             {"init_succ", std::string(S::INITTING)},
                                             {"init_failed", std::string(S::INITTING)},
                                             {"on_limit_time_changed_to_end", std::string(S::HAS_TIME)}};
  for (const std::string_view state : {S::IDLE, S::INITTING, S::HAS_TIME, S::TIME_END}) {
    events.push_back({"connect_remote", std::string(state)});
    events.push_back({"check_cloud_available", std::string(state)});
  }
  return {.initial = std::string(S::IDLE), .events = events};
}

}  // namespace

CloudConnBiz::CloudConnBiz(Sdk& sdk) : Module(sdk), machine_(sdk, std::string(kTag)) {}

void CloudConnBiz::build_machine() {
  StateMachine& machine = machine_.build(definition());
  machine.on("init", [this](const std::string&, Args args) { return on_init(args); });
  // The first argument names the state to enter, HAS_TIME or TIME_END, chosen by `on_init` from
  // the time record. The connection machine is initialised here, before the state is entered,
  // because both entry hooks may use it.
  machine.on("init_succ", [this](const std::string&, Args args) {
    use<CloudAdapter>().hide_loading();
    use<CloudConnectStateMachine>().init(map(), {});
    return StateMachine::sync(args[0].text());
  });
  // All arguments travel on to `enter_idle`, which reads them by position: code, message, params,
  // callback. Keep the order equal to that in `on_init`.
  machine.on("init_failed", [this](const std::string&, Args args) {
    use<CloudAdapter>().hide_loading();
    return StateMachine::sync(STATES::IDLE, Values(args));
  });
  machine.on("on_limit_time_changed_to_end", [this](const std::string&, Args) {
    use<CloudStat>().stat_action("mini_client_limit_time_end_exit");
    return StateMachine::sync(STATES::TIME_END);
  });
  machine.on("connect_remote", [this](const std::string&, Args args) { return on_connect_remote(args); });
  machine.on("check_cloud_available",
             [this](const std::string&, Args args) { return on_check_cloud_available(args); });
  machine.on_enter(STATES::INITTING,
                   [this, text = machine_.state_text(STATES::INITTING)](const std::string&, Args) {
                     machine_.set_state_text(text);
                     notify();
                   });
  machine.on_enter(STATES::IDLE, [this](const std::string&, Args args) { enter_idle(args); });
  machine.on_enter(STATES::HAS_TIME, [this](const std::string&, Args) { enter_has_time(); });
  machine.on_enter(STATES::TIME_END, [this](const std::string&, Args) { enter_time_end(); });
}

// Until a check has succeeded, a call builds a fresh machine, and events still queued in the
// previous one go with it. After a success a call returns without running the callback, which is
// why `connect_remote` and `check_cloud_available` test `is_inited_` before they come here.
void CloudConnBiz::init(const Value& params, Callback callback) {
  if (is_inited_) return;
  build_machine();
  const Callback wrapped = [this, callback](Args answer) {
    // The flag is set before the caller's callback runs, so a request made inside that callback is
    // queued directly and does not start another `init`.
    is_inited_ = answer[0].truthy();
    use<Log>().debug(kTag, "init result: ", answer[0]);
    callback.apply(answer);
  };
  machine_.enqueue("init", {params, wrapped});
}

// Leaves IDLE by an explicit transition, because the event itself stays open until the
// configuration answer arrives and a request in between must find INITTING. The loading view is
// shown only for a retry, marked by `is_reiniting`; both outcome handlers hide it.
StateMachine::Outcome CloudConnBiz::on_init(Args args) {
  machine_.transition_to(STATES::INITTING);
  const Value params = table_or_empty(args[0]);
  const Callback callback = args[1].callback();
  if (params["is_reiniting"].is_true()) use<CloudAdapter>().show_loading();
  use<CloudConnectStateMachine>().register_connect_state_changed([this](const Value& record) {
    connect_record_ = record;
    notify();
  });
  use<CloudTimeLimitChecker>().init();
  use<CloudBizBase>().static_check_cloud_config([this, params, callback](Args answer) {
    if (answer[0].truthy()) {
      CloudTimeLimitChecker& checker = use<CloudTimeLimitChecker>();
      // The checker takes up the new configuration before its record is read, since the stage in
      // that record picks the next state: "play_total_time_end" leads to TIME_END, and any other
      // stage, a missing one included, to HAS_TIME.
      checker.on_change_from_cloud_config();
      const Value record = checker.current_state_info();
      update_time_limit_state_info(record);
      machine_.enqueue_at_front("init_succ",
                                {record["stage"] == kStageTotalEnd ? STATES::TIME_END : STATES::HAS_TIME});
    } else {
      machine_.enqueue_at_front("init_failed", {answer[1], answer[2], params, callback});
    }
    // The order of these steps matters. The outcome is already at the head of the queue, the
    // callback may now add a `connect_remote` at the tail, and `finish` then closes the `init`
    // event. The queue so runs `init_succ` first and the connect request in HAS_TIME or TIME_END.
    callback.apply(answer);
    machine_.finish("init");
  });
  return StateMachine::async();
}

// Answers by state. IDLE puts an `init` at the head and repeats the request once that succeeds;
// INITTING sends the request back to the tail; TIME_END refuses it with `CLOUD_TIME_END`; HAS_TIME
// passes it to the connection machine. The event names no target state in any of these cases.
StateMachine::Outcome CloudConnBiz::on_connect_remote(Args args) {
  const Value params = args[0];
  const Callback callback = args[1].callback();
  const std::string state = machine_.current();
  if (state == STATES::IDLE) {
    const Callback after_init = [this, params, callback](Args answer) {
      if (answer[0].truthy()) {
        // This `init` event is queued directly and so lacks the wrapper that `CloudConnBiz::init`
        // puts around the callback; the flag has to be set here.
        is_inited_ = true;
        machine_.enqueue("connect_remote", {params, callback});
        return;
      }
      callback(false, answer[1], answer[2]);
    };
    machine_.enqueue_at_front("init", {params, after_init});
  } else if (state == STATES::INITTING) {
    machine_.enqueue("connect_remote", {params, callback});
  } else if (state == STATES::TIME_END) {
    callback(false, CLOUD_GAME_ERROR_CODES::CLOUD_TIME_END, "cloud time end");
  } else {
    use<CloudConnectStateMachine>().connect_remote(params, [this, callback](Args result) {
      if (!result[0].truthy()) use<Log>().warn(kTag, "connect failed: ", result[1], " ", result[2]);
      callback.apply(result);
    });
  }
  return StateMachine::sync();
}

// The first value tells that the question could be answered, the second whether play is possible:
// HAS_TIME gives (true, true), TIME_END gives (true, false). During INITTING the question goes
// back to the tail.
StateMachine::Outcome CloudConnBiz::on_check_cloud_available(Args args) {
  const Callback callback = args[0].callback();
  if (machine_.current() == STATES::INITTING) {
    machine_.enqueue("check_cloud_available", {callback});
  } else {
    callback(true, machine_.current() != STATES::TIME_END);
  }
  return StateMachine::sync();
}

// Reached when the configuration check has failed. A manual connect gets no dialog and learns of
// the failure through its callback alone. Otherwise the retry button queues `init` again with the
// same params and callback, so that callback runs once for each attempt: first with false, then
// perhaps with true.
void CloudConnBiz::enter_idle(Args args) {
  machine_.set_state(STATES::IDLE);
  const Value params = table_or_empty(args[2]);
  const Callback callback = args[3].callback();
  if (!params["is_manual_connect"].is_true()) {
    use<CloudBizBase>().static_show_error_retry_ui(args[0], args[1], [this, params, callback] {
      params.set("is_reiniting", true);
      machine_.enqueue("init", {params, callback});
    });
  }
  notify();
}

void CloudConnBiz::enter_time_end() {
  machine_.set_state(STATES::TIME_END);
  use<CloudConnectStateMachine>().on_connect_time_end();
  use<CloudUiStat>().stat_show_total_time_end();
  notify();
}

// With downloads disabled there is no strategy to ask about, and `SelfStart` alone decides whether
// to connect. During a quick update the splash decision waits for the callback of the updating
// view, while the pay-type hook and `notify` below do not wait for it.
void CloudConnBiz::enter_has_time() {
  machine_.set_state(STATES::HAS_TIME);
  use<CloudStat>().stat_splash_show();
  CloudConfig& config = use<CloudConfig>();
  const bool connect_now = config.SelfStart;
  if (config.DisableDownload) {
    if (connect_now) connect();
  } else if (use<CloudDownloadBiz>().current_state() == CloudDownloadBiz::STATES::QUICK_UPDATING) {
    use<CloudStat>().stat_action("cloud_res_state_update_connect");
    use<CloudUi>().show_updating_as_play([this, connect_now] { splash_decision(connect_now); });
  } else {
    splash_decision(connect_now);
  }
  check_data_type_change();
  notify();
}

// `connect_now` counts only when the user has already confirmed a download strategy; the other two
// paths connect whatever it says. On a mobile network the connection waits for the callback of
// `check_and_show_ctcc_splash`, and the Wi-Fi-only strategy is then set as unconfirmed.
void CloudConnBiz::splash_decision(bool connect_now) {
  CloudDownloadBiz& download = use<CloudDownloadBiz>();
  if (download.is_user_confirmed_download_strategy()) {
    if (connect_now) connect();
  } else if (!use<CloudAdapter>().is_mobile_network()) {
    show_splash_ui();
  } else {
    use<CloudFreeDataPkg>().check_and_show_ctcc_splash([this] {
      connect();
      use<CloudDownloadBiz>().update_download_strategy(DOWNLOAD_STRATEGYS::DOWNLOAD_IN_WIFI_ONLY, false);
    });
  }
}

// Both forms connect without waiting for the user. Without buttons the strategy becomes Wi-Fi
// only, passed with false because nobody confirmed it, and the screen is given 5 seconds. With
// buttons the strategy is left alone until the answer reaches `user_confirmed_download_state`.
void CloudConnBiz::show_splash_ui() {
  const bool with_buttons = use<CloudConfig>().get_is_splash_btn();
  use<CloudUiStat>().set_need_show_confirm(with_buttons);
  CloudUi& ui = use<CloudUi>();
  if (!with_buttons) {
    ui.show_flash_screen();
    ui.hide_flash_screen(kSplashSeconds, {});
    use<CloudDownloadBiz>().update_download_strategy(DOWNLOAD_STRATEGYS::DOWNLOAD_IN_WIFI_ONLY, false);
    connect();
    return;
  }
  connect();
  ui.show_exper_flash_screen(
      [this](bool is_download, bool is_confirmed) {
        user_confirmed_download_state(is_download, is_confirmed);
      },
      true);
}

void CloudConnBiz::connect() {
  use<CloudManager>().connect_with_remote_game(map(), [] {});
}

// Splits the hook in two. `on_data_pay_type_change_` is made once and registered again at each
// call; it looks up `pay_type_callback_` when it fires, so a call here renews the action behind a
// hook that is already registered. The action clears itself once the download state is "complete".
void CloudConnBiz::check_data_type_change() {
  pay_type_callback_ = [this] {
    if (use<CloudDownloadBiz>().current_download_state() == "complete") {
      pay_type_callback_ = {};
      return;
    }
    use<CloudUiStat>().stat_splash_show();
  };
  if (!on_data_pay_type_change_) {
    on_data_pay_type_change_ = [this] {
      if (use<CloudTimeLimitChecker>().current_state_info()["stage"] == kStageTotalEnd) return;
      // The copy keeps the action alive while it runs, since it may assign an empty callback to
      // `pay_type_callback_` and would otherwise destroy itself.
      const Callback callback = pay_type_callback_;
      callback();
    };
  }
  use<CloudFreeDataPkg>().register_data_pay_type_changed_cb(on_data_pay_type_change_);
}

void CloudConnBiz::user_confirmed_download_state(bool is_force_download, bool is_confirmed) {
  use<CloudDownloadBiz>().update_download_strategy(is_force_download
                                                       ? DOWNLOAD_STRATEGYS::DOWNLOAD_FORCE_IN_MOBILE_NETWORK
                                                       : DOWNLOAD_STRATEGYS::DOWNLOAD_IN_WIFI_ONLY,
                                                   is_confirmed);
}

void CloudConnBiz::notify() {
  machine_.listeners().notify(connect_record_, machine_.record(), time_limit_record_);
}

// --- Requests ---

void CloudConnBiz::connect_remote(const Value& params, Callback callback) {
  if (is_inited_) return machine_.enqueue("connect_remote", {params, callback});
  init(params, [this, params, callback](Args answer) {
    if (answer[0].truthy()) return machine_.enqueue("connect_remote", {params, callback});
    callback(false, answer[1], answer[2]);
  });
}

// Passes an empty table to `init`, so a failed check here does bring up the retry dialog besides
// answering the callback.
void CloudConnBiz::check_cloud_available(Callback callback) {
  if (is_inited_) return machine_.enqueue("check_cloud_available", {callback});
  init(map(), [this, callback](Args answer) {
    if (answer[0].truthy()) return machine_.enqueue("check_cloud_available", {callback});
    callback(false, answer[1], answer[2]);
  });
}

void CloudConnBiz::stop_connect_remote(const Value& params, Callback callback) {
  // Before a successful `init` there is nothing to stop, which counts as success.
  if (!is_inited_) return callback(true), void();
  use<CloudConnectStateMachine>().stop_connect_remote(params,
                                                      [callback](Args result) { callback.apply(result); });
}

void CloudConnBiz::close_cloud_game_view(const Value& params, Callback callback) {
  use<CloudConnectStateMachine>().close_cloud_game_view(params, callback);
}

void CloudConnBiz::on_connect_error(const Value& err_type, const Value& err_code, const Value& err_msg) {
  use<Log>().warn(kTag, "on_connect_error: ", err_type, " ", err_code, " ", err_msg);
  use<CloudConnectStateMachine>().on_connect_error(err_type, err_code);
}

// Takes effect in HAS_TIME alone: a repeated notice finds TIME_END and is dropped. The handler
// does not read `time_limit`; the record comes through `update_time_limit_state_info`.
void CloudConnBiz::notify_total_time_end(const Value& time_limit) {
  machine_.enqueue("on_limit_time_changed_to_end", {time_limit});
}

// Builds a new record in minutes at each call, so one that a listener has kept does not change
// under it.
void CloudConnBiz::update_time_limit_state_info(const Value& checker_record) {
  time_limit_record_ = parse_time_limit_state_info(checker_record, kSecondsPerMinute);
  notify();
}

// Fills the same record again instead of making one, and with a unit of 1 its fields hold seconds
// although their keys end in "_min". A caller that keeps the result sees it change at the next
// call. `seconds_left_` is taken last, because it reads the record just filled.
const Value& CloudConnBiz::refill_time_limit_state_info(const Value& checker_record) {
  fill_time_limit_state_info(seconds_record_, checker_record, 1);
  seconds_from_.take(checker_record);
  seconds_left_.take(seconds_record_);
  return seconds_record_;
}

Value CloudConnBiz::current_connect_state() {
  return use<CloudConnectStateMachine>().current_connect_state();
}

Value CloudConnBiz::parse_time_limit_state_info(const Value& checker_record, double seconds_per_unit) {
  const Value record = map();
  fill_time_limit_state_info(record, checker_record, seconds_per_unit);
  return record;
}

// Converts the checker's seconds by dividing by `seconds_per_unit`, which must not be 0. With 60,
// an experience limit of 600, a total of 3600 and 240 played give 10, 60 and 4, and in
// "in_experience_time" there remain 6 and 56.
void CloudConnBiz::fill_time_limit_state_info(const Value& record, const Value& checker_record,
                                              double seconds_per_unit) {
  const Value stage = checker_record["stage"];
  if (stage.is_nil() || stage == kStageUnknown) {
    // An unknown stage leaves "stage" as the only field, so no old limits survive in a reused
    // record. If the record already has that form, nothing is written.
    if (record.size() != 1) record.clear();
    if (!(record["stage"] == kStageUnknown)) record.set("stage", kStageUnknown);
    return;
  }
  const auto in_unit = [&](std::string_view key) {
    return checker_record[key].number_or(0) / seconds_per_unit;
  };
  const double experience = in_unit("experience_time_limit_sec");
  const double total = in_unit("total_time_limit_sec");
  const double current = in_unit("play_time_sec");
  const bool in_experience = stage == "in_experience_time";
  const bool total_end = stage == kStageTotalEnd;
  record.set("stage", stage);
  record.set("experience_play_total_time_min", experience);
  record.set("play_total_time_min", total);
  record.set("current_play_time_min", current);
  record.set("download_complete_experience_time_min", in_unit("download_complete_experience_limit_sec"));
  record.set("refresh_time_stamp", checker_record["refresh_time_stamp"]);
  record.set("next_interval", checker_record["next_interval"]);
  // Any stage other than "in_experience_time" counts as the end of the experience, the end of the
  // total time included; in that last case both remainders are 0.
  record.set("is_experience_time_end", !in_experience);
  record.set("is_total_play_time_end", total_end);
  record.set("remain_experience_play_time_min", in_experience ? experience - current : 0.0);
  record.set("remain_play_total_time_min", total_end ? 0.0 : total - current);
}

// The values of the first table are the field names that `fill_time_limit_state_info` writes; a
// name changed in one place must change in the other.
void CloudConnBiz::describe_tables(Exports& exports) {
  exports.constant(
      "TIME_LIMIT_STATE_INFO_KEY",
      map({{"KEY_STAGE", "stage"},
           {"KEY_IS_EXPERIENCE_END", "is_experience_time_end"},
           {"KEY_IS_TOTAL_PLAY_END", "is_total_play_time_end"},
           {"KEY_EXPERIENCE_PLAY_TOTAL_TIME_MIN", "experience_play_total_time_min"},
           {"KEY_PLAY_TOTAL_TIME_MIN", "play_total_time_min"},
           {"KEY_CURRENT_PLAY_TIME_MIN", "current_play_time_min"},
           {"KEY_REMAIN_EXPERIENCE_PLAY_TIME_MIN", "remain_experience_play_time_min"},
           {"KEY_REMAIN_PLAY_TOTAL_TIME_MIN", "remain_play_total_time_min"},
           {"KEY_DOWNLOAD_COMPLETE_EXPERIENCE_TIME_MIN", "download_complete_experience_time_min"},
           {"KEY_REFRESH_TIME_STAMP", "refresh_time_stamp"},
           {"KEY_NEXT_INTERVAL", "next_interval"}}));
  exports.constant("TIME_LIMIT_STAGES", time_limit_stages_table());
  exports.constant("CONNECT_STATES", map({{"IDLE", "idle"},
                                          {"INITTING", "initting"},
                                          {"INITTED", "init_succ"},
                                          {"INIT_FAILED", "init_failed"},
                                          {"CONNECTING", "connecting"},
                                          {"CONNECTED", "connected"},
                                          {"DIS_CONNECT", "dis_connect"},
                                          {"CONNECT_TIME_END", "connect_time_end"},
                                          {"CONNECT_PAUSE", "connect_pause"}}));
  exports.constant("CONNECT_PARAMS", map({{"SHOW_RATIONALE", "show_rationale"},
                                          {"IS_MANUAL_CONNECT", "is_manual_connect"},
                                          {"FROM", "from"}}));
  exports.constant("CONNECT_STATE_INFO_KEY", map({{"KEY_STATE", "state"},
                                                  {"KEY_FAIL_TYPE", "err_type"},
                                                  {"KEY_FAIL_CODE", "err_code"},
                                                  {"KEY_FAIL_MSG", "err_msg"}}));
}

void CloudConnBiz::describe(Exports& exports) {
  exports.constant("STATES", map({{"IDLE", STATES::IDLE},
                                  {"INITTING", STATES::INITTING},
                                  {"HAS_TIME", STATES::HAS_TIME},
                                  {"TIME_END", STATES::TIME_END}}));
  exports.constant("CONNECT_BIZ_INFO_KEY", map({{"STATE", "state"}}));
  describe_tables(exports);
  // The connection's own tables, as it offers them.
  for (const auto& table :
       {std::pair{"LIMIT_STAGES", "LIMIT_STAGES"}, std::pair{"CONNECT_STATE", "STATES"}}) {
    // Offers a lookup in the connection module instead of a copy, under a partly different name:
    // `CONNECT_STATE` here reads `STATES` there. The catalogue must hold that module, as the
    // result of `find` is used directly.
    exports.variable(table.first, [this, from = table.second] {
      return sdk().catalog().find("cloud_game.cloud_connect_statemachine")->variable(from);
    });
  }
  exports.function("init", &CloudConnBiz::init);
  exports.function("connect_remote", &CloudConnBiz::connect_remote);
  exports.function("check_cloud_available", &CloudConnBiz::check_cloud_available);
  exports.function("stop_connect_remote", &CloudConnBiz::stop_connect_remote);
  exports.function("close_cloud_game_view", &CloudConnBiz::close_cloud_game_view);
  exports.function("on_connect_error", &CloudConnBiz::on_connect_error);
  exports.function("notify_total_time_end", &CloudConnBiz::notify_total_time_end);
  exports.function("update_time_limit_state_info", &CloudConnBiz::update_time_limit_state_info);
  // Returns two values, the connection record first and the time-limit record second.
  exports.function("current_state_info", [this] {
    return Values{current_connect_state_info(), current_time_limit_state_info()};
  });
  exports.function("current_connect_state", &CloudConnBiz::current_connect_state);
  exports.function("register_conn_biz_state_change_listener",
                   &CloudConnBiz::register_conn_biz_state_change_listener);
  exports.function("unregister_conn_biz_state_change_listener",
                   &CloudConnBiz::unregister_conn_biz_state_change_listener);
  exports.function("check_data_type_change", &CloudConnBiz::check_data_type_change);
  exports.function("user_confirmed_download_state", &CloudConnBiz::user_confirmed_download_state);
}

}  // namespace vuvodez
