/*
 * Turns the milestones of cloud play into statistics. Most methods choose an action name, often by
 * the run mode through by_mode, and go through stat_action or stat_action_fail, which add the
 * common fields and pass the record to Stat. Events take a second path: on Windows they are
 * written to local log files, elsewhere they go to Stat with the session, trace id and test flag.
 * init_begin and stat_connect_begin store the start times from which later methods compute
 * durations, so they have to be called first for those to be meaningful.
 */
#include "vuvodez/cloud_game/cloud_stat.h"

#include <algorithm>

#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_game_facade.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/map_with_room.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/log_file.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/key_store.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game#cloud_stat";
constexpr std::string_view kPortKey = "cloudgame_cg_port";
constexpr std::string_view kSessionKey = "cloudgame_cg_game_session";

// Gives add_common and get_cloud_stat_info a table to write into even when the caller passed nil
// or something else.
Value params_or_new(const Value& params) {
  return params.is_table() ? params : map_with_room(CloudStat::kRecordRoom);
}

}  // namespace

// Whole seconds of the wall clock, so the intervals and durations computed from it shift if the
// clock is set.
int64_t CloudStat::now_seconds() const { return sdk().wall_time(); }

void CloudStat::add_common(const Value& params) {
  params.put_all({{keys_.is_priority_high, true}, {keys_.is_ab_on, use<CloudConfig>().get_ab_flag()}});
}

void CloudStat::stat_action(const Value& action, const Value& action_type, const Value& result,
                            const Value& params) {
  const Value record = params_or_new(params);
  add_common(record);
  use<Stat>().stat_action(action, action_type, result, record);
}

void CloudStat::stat_action_fail(const Value& action, const Value& action_type, const Value& code_or_params,
                                 const Value& msg) {
  // Accepts two call shapes: a table is the record itself and msg is then ignored, while (action,
  // type, -1, "lost") makes {code: -1, msg: "lost"}.
  const Value record =
      code_or_params.is_table() ? code_or_params : map({{"code", code_or_params}, {"msg", msg}});
  add_common(record);
  use<Stat>().stat_action_fail(action, action_type, record);
}

void CloudStat::stat_action_interval(const Value& action, const Value& action_type, const Value& result,
                                     const Value& params, const Value& interval) {
  // Throttled by action name alone: two calls with different types or params share one last-send
  // time.
  const std::string name = to_text(action);
  const int64_t now = now_seconds();
  const auto last = last_sends_.find(name);
  const int64_t last_send = last == last_sends_.end() ? 0 : last->second;
  // The gap must exceed the interval. With 5 seconds and a send at 100, a call at 105 is dropped
  // and one at 106 goes out. A dropped call does not move the stored time. An interval that is no
  // number counts as 0, which still allows just one send per second.
  if (static_cast<double>(now - last_send) <= interval.number_or(0)) return;
  last_sends_[name] = now;
  stat_action(action, action_type, result, params);
}

void CloudStat::commit_event(std::string_view event_name, const Value& params) {
  use<QualityLog>().commit_event(event_name, params, true);
}

Value CloudStat::get_cloud_stat_info(const Value& params) {
  const Value record = params_or_new(params);
  record.put_all({{keys_.game_session, game_session()}, {keys_.trace_id, use<Stat>().get_trace_id()}});
  return record;
}

Value CloudStat::game_session() { return use<Config>().get_config(kSessionKey).or_if_nil(keys_.empty); }

void CloudStat::stat_event(const Value& event, const Value& params) {
  if (on_windows()) {
    // The line is the event name directly followed by the JSON of the record. If the record cannot
    // be encoded, the name is still written alone.
    const auto json = json::encode(get_cloud_stat_info(params));
    write_local_log(STAT_TYPE::TYPE_INFO, json ? concat(event, *json) : to_text(event));
    return;
  }
  // The fields of get_cloud_stat_info and of stat_action, read in the same order, go in with the statistics
  // front's own, and the front makes the record when the caller gave none.
  const Value session = game_session();
  Stat& stat = use<Stat>();
  const Value trace_id = stat.get_trace_id();
  const Value ab_flag = use<CloudConfig>().get_ab_flag();
  stat.stat_cloud_action(event, params["action"].or_if_nil(keys_.empty), true, params,
                         {.game_session = session, .trace_id = trace_id, .ab_flag = ab_flag});
}

void CloudStat::stat_event_with(const Value& event, std::span<const Field> fields) {
  // Takes the fields as a span, so a caller need not build a record. Only the Windows path needs
  // one, and it hands over to stat_event so that both forms write the same kind of line.
  if (on_windows()) {
    const Value params = map_with_room(kRecordRoom);
    for (const Field& field : fields) params.set(field.key, field.value);
    return stat_event(event, params);
  }
  const Value session = game_session();
  Stat& stat = use<Stat>();
  const Value trace_id = stat.get_trace_id();
  const Value ab_flag = use<CloudConfig>().get_ab_flag();
  // The action is looked up among the fields to match what stat_event reads from params["action"];
  // a missing or nil one is sent as the empty value.
  const auto action =
      std::find_if(fields.begin(), fields.end(), [](const Field& field) { return field.key == "action"; });
  stat.stat_cloud_action(event, action != fields.end() ? action->value.or_if_nil(keys_.empty) : keys_.empty,
                         true, {}, {.game_session = session, .trace_id = trace_id, .ab_flag = ab_flag},
                         fields);
}

void CloudStat::stat_err_msg(const Value& err_msg) {
  // On Windows the error goes to the local error log only; elsewhere it becomes a failure
  // statistic with the socket error code.
  if (on_windows()) {
    write_local_log(STAT_TYPE::TYPE_ERROR, to_text(err_msg));
    return;
  }
  stat_action_fail("cloud_side_channel_socket_err", {}, CLOUD_GAME_ERROR_CODES::SOCKET_ERROR,
                   to_text(err_msg));
}

void CloudStat::write_local_log(std::string_view kind, std::string_view message) {
  const int64_t now = now_seconds();
  // The name ends with the local hour, so errors and other events each get a file per hour.
  const std::string file =
      concat(kind == STAT_TYPE::TYPE_ERROR ? "cloud_channel_err_" : "cloud_channel_info_",
             local_time_text(now, "%Y%m%dT%H"), ".log");
  Config& config = use<Config>();
  const std::string line =
      concat(local_time_text(now, "%Y-%m-%dT%H:%M:%S"), ",port:", config.get_config(kPortKey),
             ",session:", config.get_config(kSessionKey).or_if_nil(""), ", tid:", use<Stat>().get_trace_id(),
             ":", message, ")\n");
  // A failed write is only logged, so that a full or read-only disk does not break the code that
  // reported the event.
  try {
    use<FileSystem>().writefile(file, line, true);
  } catch (const Error& error) {
    use<Log>().warn(kTag, "failed to write local file: ", error.what(), ", filename:", file);
  }
}

void CloudStat::set_mobile_run_mode(const Value& mode) {
  // Both copies are set because the first get_mobile_run_mode call reads last_run_mode_ and
  // overwrites run_mode_ with it.
  run_mode_ = mode;
  last_run_mode_.set(mode);
  if (!mode.is_nil()) {
    last_run_mode_.save();
    return;
  }
  // An absent mode goes to the store as it is: the store keeps or removes the entry as its OS does, where
  // saving nil would remove it everywhere.
  unrecoverable_key_store(sdk()).set(kLastRunModeKey, mode);
}

Value CloudStat::get_mobile_run_mode() {
  // The stored mode is read once, at the first call, and later calls answer from run_mode_.
  // Changes therefore have to go through set_mobile_run_mode to be seen.
  if (!run_mode_read_) {
    run_mode_ = last_run_mode_.get();
    run_mode_read_ = true;
  }
  return run_mode_;
}

void CloudStat::init_begin() {
  // The start for the "since" times below. Zero stands for not begun, and they then report 0
  // instead of the seconds of the whole clock.
  init_start_ = now_seconds();
  const bool local = get_mobile_run_mode() == MOBILE_RUN_MODE::MODE_RUN_WITH_LOCAL_RES;
  stat_action("cloud_tech_init_begin", local ? "run_with_local_res" : "run_conn_remote");
}

void CloudStat::stat_splash_show() {
  // With a start at 100 and the splash shown at 103, the result sent is 3.
  const int64_t since = init_start_ == 0 ? 0 : now_seconds() - init_start_;
  stat_action("cloud_tech_splash_show", use<Sysinfo>().network_type_name(), since);
}

void CloudStat::stat_connect_begin() {
  // Set again for each attempt, so the duration in stat_connect_end covers the latest attempt
  // only.
  connect_start_ = now_seconds();
  stat_action("cloud_tech_connect_begin", use<Sysinfo>().network_type_name());
}

void CloudStat::stat_connect_end(bool succ, const Value& code, const Value& msg) {
  const Value network = use<Sysinfo>().network_type_name();
  if (!succ) {
    stat_action_fail("cloud_tech_connect_failed", network, code, msg);
    return;
  }
  const int64_t now = now_seconds();
  // Two spans go out: the time since init_begin as the result, and the time of this connection as
  // duration. With initialisation at 100, connecting from 104 and success at 110, they are 10 and
  // 6. A failure reports neither.
  const int64_t since_init = init_start_ == 0 ? 0 : now - init_start_;
  const int64_t duration = connect_start_ == 0 ? 0 : now - connect_start_;
  stat_action("cloud_tech_connect_succ", network, since_init, map({{"duration", duration}}));
}

void CloudStat::stat_init_start_local_game() {
  // The seconds travel as the action type here, where stat_splash_show sends them as the result.
  stat_action("cloud_tech_run_local", init_start_ == 0 ? 0 : now_seconds() - init_start_);
}

// Picks the action name for the current run mode. An empty remote name means the milestone is not
// reported while connected to the cloud; modes other than these two give nothing, and callers then
// send no statistic.
std::optional<std::string_view> CloudStat::by_mode(std::string_view remote, std::string_view local) {
  const Value mode = get_mobile_run_mode();
  if (mode == MOBILE_RUN_MODE::MODE_RUN_CONNECT_REMOTE && !remote.empty()) return remote;
  if (mode == MOBILE_RUN_MODE::MODE_RUN_WITH_LOCAL_RES) return local;
  return std::nullopt;
}

void CloudStat::mini_start_begin() {
  const auto action = by_mode("mini_client_startup", "mini_client_download_source_startup");
  if (!action) return;
  stat_action(*action, {}, true);
  // The name is compared because it shows which mode was chosen: cached events are flushed only
  // when running with local resources.
  if (*action == "mini_client_download_source_startup") use<Stat>().flush_cached_events();
}

void CloudStat::cloudgame_init_begin() {
  // With no remote name, this is sent only when running with local resources, as in
  // cloudgame_init_end.
  if (const auto action = by_mode("", "mini_client_download_source_history_init"))
    stat_action(*action, {}, true);
}

void CloudStat::cloudgame_init_end(bool succ, const Value& first_detail) {
  const auto action = by_mode("", "mini_client_download_source_history_init_complete");
  if (!action) return;
  if (succ) {
    stat_action(*action, {}, true);
  } else {
    // The failure has no code of its own, so -1 is sent with the detail as its message.
    stat_action_fail(*action, {}, -1, first_detail);
  }
}

void CloudStat::vendor_login_begin(const Value& vendor_name) {
  const auto action =
      by_mode("mini_client_orvani_login_page", "mini_client_download_source_history_orvani_login_page");
  if (action) stat_action(*action, vendor_name);
}

void CloudStat::vendor_login_end(bool succ, const Value& outsource_or_code, const Value& msg) {
  const auto action =
      by_mode("mini_client_orvani_login_complete", "mini_client_download_source_history_login_complete");
  if (!action) {
    use<Log>().warn(kTag, "vendor_login_end: no action in this run mode");
    return;
  }
  if (succ) {
    // The second argument changes meaning with succ: a vendor to be turned into its name on
    // success, the error code on failure.
    stat_action(*action, VendorRegistry::get_vendor_name(outsource_or_code), true);
  } else {
    stat_action_fail(*action, {}, outsource_or_code, msg);
  }
}

void CloudStat::vendor_acquire_end(bool succ, const Value& params_or_code, const Value& msg) {
  const auto action =
      by_mode("mini_client_orvani_acquire_complete", "mini_client_download_source_history_acquire_complete");
  if (!action) {
    use<Log>().warn(kTag, "vendor_acquire_end: no action in this run mode");
    return;
  }
  if (succ) {
    // On success the second argument is the record to send; on failure it is the code, or a table
    // that stat_action_fail takes as the whole record.
    stat_action(*action, {}, true, params_or_code);
  } else {
    stat_action_fail(*action, {}, params_or_code, msg);
  }
}

void CloudStat::vendor_register_end() {
  const auto action = by_mode("mini_client_orvani_register_complete",
                              "mini_client_download_source_history_register_complete");
  if (!action) {
    use<Log>().warn(kTag, "vendor_register_end: no action in this run mode");
    return;
  }
  stat_action(*action, {}, true);
}

void CloudStat::pay_begin() {
  const auto action = by_mode("mini_client_receive_pay", "mini_client_download_source_history_pay");
  if (!action) {
    use<Log>().warn(kTag, "pay_begin: no action in this run mode");
    return;
  }
  stat_action(*action, {}, true);
}

void CloudStat::create_order_finish() {
  const auto action =
      by_mode("cloud_request_mini_client_pay_page", "mini_client_download_source_history_pay_page");
  if (!action) {
    use<Log>().warn(kTag, "create_order_finish: no action in this run mode");
    return;
  }
  stat_action(*action, {}, true);
}

void CloudStat::pay_end(const Value& result, const Value& params) {
  // Only a real true counts as paid; nil or any other value selects the failed action.
  const bool paid = result.is_true();
  const auto action =
      by_mode(paid ? "cloud_request_mini_client_pay_success" : "cloud_request_mini_client_pay_failed",
              paid ? "mini_client_download_source_history_pay_success"
                   : "mini_client_download_source_history_pay_failed");
  if (!action) {
    use<Log>().warn(kTag, "pay_end: no action in this run mode");
    return;
  }
  // A failed payment also goes through stat_action, under its own action name, with the code and
  // msg copied from params and the result as it was given. A paid one sends none of the caller's
  // params.
  const Value record = paid ? map() : map({{"code", params["code"]}, {"msg", params["msg"]}});
  stat_action(*action, {}, result, record);
}

void CloudStat::stat_cloud_exit(std::string_view from) {
  const Value info = use<CloudGameFacade>().get_cloud_state_info();
  const Value connect = info["connect_state"]["state"];
  Value scene = connect;
  // Finished resources outrank the connection: with game_res_ready and connected, the scene is
  // "download_complete". Otherwise leaving while connected or connecting is an interruption, and
  // any other state is sent by its own name.
  if (info["download_biz_state"]["state"] == "game_res_ready") {
    scene = "download_complete";
  } else if (connect == "connected" || connect == "connecting") {
    scene = "connect_interrupt";
  }
  stat_action("mini_client_exit_cloud_game", from, scene);
}

void CloudStat::describe(Exports& exports) {
  exports.constant("MOBILE_RUN_MODE",
                   map({{"MODE_RUN_CONNECT_REMOTE", MOBILE_RUN_MODE::MODE_RUN_CONNECT_REMOTE},
                        {"MODE_RUN_WITH_LOCAL_RES", MOBILE_RUN_MODE::MODE_RUN_WITH_LOCAL_RES},
                        {"MODE_RUN_IN_CLOUD_SIDE", MOBILE_RUN_MODE::MODE_RUN_IN_CLOUD_SIDE},
                        {"MODE_NORMAL_GAME", MOBILE_RUN_MODE::MODE_NORMAL_GAME}}));
  exports.constant("STAT_TYPE",
                   map({{"TYPE_ERROR", STAT_TYPE::TYPE_ERROR}, {"TYPE_INFO", STAT_TYPE::TYPE_INFO}}));
  exports.function("stat_action", &CloudStat::stat_action);
  exports.function("stat_action_fail", &CloudStat::stat_action_fail);
  exports.function("stat_action_interval", &CloudStat::stat_action_interval);
  // The wrapper takes an owned text, since the method itself takes only a view; stat_cloud_exit is
  // exported the same way.
  exports.function("commit_event", [this](std::string name, Value params) { commit_event(name, params); });
  exports.function("get_cloud_stat_info", &CloudStat::get_cloud_stat_info);
  exports.function("stat_event",
                   [this](std::string event, Value params) { stat_event(Value(event), params); });
  exports.function("stat_err_msg", &CloudStat::stat_err_msg);
  exports.function("set_mobile_run_mode", &CloudStat::set_mobile_run_mode);
  exports.function("get_mobile_run_mode", &CloudStat::get_mobile_run_mode);
  exports.function("init_begin", &CloudStat::init_begin);
  exports.function("stat_splash_show", &CloudStat::stat_splash_show);
  exports.function("stat_connect_begin", &CloudStat::stat_connect_begin);
  exports.function("stat_connect_end", &CloudStat::stat_connect_end);
  exports.function("stat_init_start_local_game", &CloudStat::stat_init_start_local_game);
  exports.function("mini_start_begin", &CloudStat::mini_start_begin);
  exports.function("cloudgame_init_begin", &CloudStat::cloudgame_init_begin);
  exports.function("cloudgame_init_end", &CloudStat::cloudgame_init_end);
  exports.function("vendor_login_begin", &CloudStat::vendor_login_begin);
  exports.function("vendor_login_end", &CloudStat::vendor_login_end);
  exports.function("vendor_acquire_end", &CloudStat::vendor_acquire_end);
  exports.function("vendor_register_end", &CloudStat::vendor_register_end);
  exports.function("pay_begin", &CloudStat::pay_begin);
  exports.function("create_order_finish", &CloudStat::create_order_finish);
  exports.function("pay_end", &CloudStat::pay_end);
  exports.function("stat_cloud_exit", [this](std::string from) { stat_cloud_exit(from); });
}

}  // namespace vuvodez
