/*
 * Gives the host game one entry point to cloud play: it forwards start, stop, exit and quality
 * requests to the managers and passes on progress and speed from a chosen download controller. A
 * successful start begins a progress poll; hiding the view reports how play ended and, for a
 * paused connection, starts a countdown that finishes by stopping the stream. The controller's
 * latest record, state and speed are kept here and feed the UI record and the exit codes. setup()
 * chooses the controller; without one, progress, speed and limit requests just log a warning.
 */
#include "vuvodez/cloud_game/cloud_game_facade.h"

#include <cmath>

#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_connect_statemachine.h"
#include "vuvodez/cloud_game/cloud_download_rules.h"
#include "vuvodez/cloud_game/cloud_manager.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_state_manager.h"
#include "vuvodez/cloud_game/ctrl_proxys/res_state_listener.h"
#include "vuvodez/cloud_game/whole_number.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game_facade#";
constexpr double kBytesPerMiB = 1048576;
constexpr double kKiBPerMiB = 1024;
constexpr int kSmallCountDown = 3;
constexpr int kBigCountDown = 180;
constexpr int kNoMoreCount = -1;

// Rounds to the nearest hundredth: 3.14159 becomes 314.159, then 314, then 3.14.
double two_decimals(double figure) { return std::round(figure * 100) / 100; }

// A size or speed of the game's controller as the host may be given it: a finite number, else 0.
Value figure_or_zero(const Value& figure) {
  // A finite figure is returned as it was given, not rebuilt from the double.
  const std::optional<double> number = figure.number();
  return number && std::isfinite(*number) ? figure : Value(0);
}

}  // namespace

void CloudGameFacade::init() {
  // setup() and start_cloud_game() both call init(), so the flag keeps the listeners from being
  // registered again on each call.
  if (initialised_) return;
  initialised_ = true;
  CloudAdapter& adapter = use<CloudAdapter>();
  adapter.set_cloud_game_visibility_change_listener([this](bool visible) { on_visibility(visible); });
  adapter.set_get_current_download_speed_listener([this] { query_speed(); });
  use<CloudDownloadRules>().register_download_speed_limit_listener(
      [this](const Value& speed) { on_speed_limit(speed); });
}

// Returns a module this class does not own, or null for an unknown type, in which case setup()
// keeps the controller it has.
ResStateListener* CloudGameFacade::choose_controller(const Value& type) {
  if (type == "sdk_res_model") return &use<CDLC_CloudResModel>();
  if (type == "game_listeners") return &use<CDLC_GAME_LISTENERS>();
  return nullptr;
}

// May be called again to change the controller or single listeners; whatever the new tables leave
// out stays as it was.
void CloudGameFacade::setup(const Value& opts, const Value& listeners) {
  init();
  const Value type = opts["download_controller_type"];
  if (ResStateListener* chosen = choose_controller(type)) {
    // Closed before set_impl(): choosing the same type again yields the same object, and closing
    // it afterwards would hit the newly configured controller.
    if (controller_) controller_->close();
    controller_ = chosen;
    controller_->set_impl(type, opts["download_controller_data"]);
    // A controller that reports state changes triggers a progress query on each report, in
    // addition to the timed poll.
    if (controller_->has_state_listener()) {
      controller_->set_download_state_listener([this] { query_progress(); });
    }
  }
  const auto take = [&listeners](std::string_view name, Callback& held) {
    // An absent or non-callable entry leaves the held listener in place, so listeners can be
    // replaced one at a time but not cleared this way.
    if (listeners[name].is_callback()) held = listeners[name].callback();
  };
  take("start_listener", start_listener_);
  take("exit_listener", exit_listener_);
  take("alive_count_down_listener", count_down_listener_);
  take("visibility_change_listener", visibility_listener_);
}

// --- The stream ---

void CloudGameFacade::start_cloud_game(Callback cb, const Value&) {
  init();
  // Describes the past, not this attempt: the result of the previous start and whether a pause
  // timeout came after the last successful one.
  use<CloudStat>().stat_action("mini_client_invoke_start_cloud", last_start_timed_out_, last_start_result_);
  use<CloudManager>().connect_with_remote_game(map({{"is_manual_connect", true}}), [this, cb](Args result) {
    // The registered start listener hears the result before the caller's own callback, and both do
    // so before the run mode and poll change.
    start_listener_.apply(result);
    cb.apply(result);
    const bool succ = result[0].truthy();
    if (succ) {
      last_start_timed_out_ = false;
      // Makes the mark of a running pause countdown stale, so its next step returns early and
      // cannot stop the stream that has just resumed.
      count_downs_.advance();
      use<CloudManager>().set_mobile_run_mode(MOBILE_RUN_MODE::MODE_RUN_CONNECT_REMOTE);
      const Value info = get_download_info_for_ui();
      use<CloudStat>().stat_action("mini_client_start_succ", info["downloadProgress"],
                                   info["curPlayTimeMin"]);
    } else {
      use<CloudStat>().stat_action_fail("mini_client_start_failed", {}, result[1], result[2]);
      // With no stream running, the download goes back to the default speed limit.
      on_speed_limit(CloudConfig::DEFAULT_MAX_DOWN_SPEED);
      use<CloudManager>().set_mobile_run_mode(MOBILE_RUN_MODE::MODE_NORMAL_GAME);
    }
    last_start_result_ = succ;
    if (succ) {
      // A start after the poll was stopped goes on polling.
      poll_stopped_ = false;
      start_progress_poll();
    }
  });
}

void CloudGameFacade::stop_cloud_game(Callback cb) {
  use<CloudManager>().stop_connect_with_remote_game([this, cb](Args result) {
    // A failed stop is just logged, and the callback still gets the result;
    // js_close_cloud_game_view() and start_game_activity() go on to exit without looking at it.
    if (!result[0].truthy()) use<Log>().warn(kTag, "stop failed: ", result[1], " ", result[2]);
    cb.apply(result);
  });
}

void CloudGameFacade::check_cloud_game_available(Callback cb) {
  use<CloudStateManager>().check_cloud_available(cb);
}

void CloudGameFacade::exit_cloud_game(bool is_force, const Value& params, Callback cb) {
  const Value request = params.is_table() ? params : map();
  // A forced exit sets this to false and an unforced one to true, replacing whatever the caller's
  // table held under that key.
  request.set("show_rationale", !is_force);
  close_cloud_game_view(request, cb);
}

void CloudGameFacade::close_cloud_game_view(const Value& params, Callback cb) {
  use<CloudStateManager>().close_cloud_game_view(table_or_empty(params), [this, cb](Args result) {
    // The run mode changes once the view has really closed: local resources if the download is
    // complete by then, the normal game otherwise. A refused close leaves the mode alone.
    if (result[0].truthy()) {
      use<CloudManager>().set_mobile_run_mode(is_download_complete()
                                                  ? MOBILE_RUN_MODE::MODE_RUN_WITH_LOCAL_RES
                                                  : MOBILE_RUN_MODE::MODE_NORMAL_GAME);
      const Value info = get_download_info_for_ui();
      use<CloudStat>().stat_action("mini_close_cloud_game_view", info["downloadProgress"],
                                   info["curPlayTimeMin"]);
    }
    cb.apply(result);
  });
}

void CloudGameFacade::js_close_cloud_game_view(const Value& params, Callback cb) {
  // With the full game downloaded during try-play, the stream is stopped first and the exit is
  // then forced, with an empty table in place of the caller's params. In other cases the exit is
  // unforced and keeps them.
  if (is_download_complete() &&
      cloud_game_play_mode() == CloudStateManager::CLOUD_GAME_PLAY_MODE::CLOUD_MOBILE_TRY_PLAY) {
    stop_cloud_game([this, cb] { exit_cloud_game(true, map(), cb); });
    return;
  }
  exit_cloud_game(false, params, cb);
}

// Picks one of three ways into the local game: self-start opens the activity directly, a complete
// download stops the stream and then forces the exit, and an incomplete one merely closes the
// view.
void CloudGameFacade::start_game_activity(const Value& is_force) {
  CloudManager& manager = use<CloudManager>();
  if (use<CloudConfig>().SelfStart) {
    use<CloudStateManager>().start_game_activity();
    manager.set_mobile_run_mode(MOBILE_RUN_MODE::MODE_RUN_WITH_LOCAL_RES);
  } else if (is_download_complete()) {
    stop_cloud_game([this] {
      exit_cloud_game(true, map());
      // Set straight after the exit request. When the close succeeds, close_cloud_game_view() sets
      // the mode as well, from the download state at that time.
      use<CloudManager>().set_mobile_run_mode(MOBILE_RUN_MODE::MODE_RUN_WITH_LOCAL_RES);
    });
  } else {
    exit_cloud_game(is_force.truthy(), map());
    manager.set_mobile_run_mode(MOBILE_RUN_MODE::MODE_NORMAL_GAME);
  }
}

void CloudGameFacade::open_full_download() {
  // With downloading disabled here, the request just sets the controller's limit to the default
  // speed and the full download is not opened.
  if (use<CloudConfig>().DisableDownload) return on_speed_limit(CloudConfig::DEFAULT_MAX_DOWN_SPEED);
  use<CloudStateManager>().open_full_download();
}

void CloudGameFacade::start_download() { use<CloudStateManager>().start_download(); }

// --- Visibility and the pause countdown ---

bool CloudGameFacade::is_cloud_game_visible() { return use<CloudConfig>().SelfStart || visible_; }

void CloudGameFacade::on_visibility(bool visible) {
  // The listener runs before visible_ is updated, so is_cloud_game_visible() called from inside it
  // still gives the earlier state unless self-start is on.
  visibility_listener_(visible);
  visible_ = visible;
  if (visible) return;
  use<CloudConnectStateMachine>().on_pause_game();
  use<CloudManager>().cloud_view_not_visible();
  // Read after the pause and not-visible calls above, so the exit code reflects the state they
  // leave behind.
  const Value connect = use<CloudStateManager>().get_cloud_state_info()["connect_state"];
  const Value state = connect["state"];
  // A finished download outranks the connection state, so play is reported as ended even if the
  // connection is merely paused, and no countdown starts. States not listed below report no exit.
  if (last_progress_["download_progress"] == 1) {
    exit_listener_(EXIT_CODE::CONNECT_END);
  } else if (state == CONNECT_STATES::DIS_CONNECT) {
    exit_listener_(EXIT_CODE::CONNECT_INTERRUPTED, 0, connect["err_code"], connect["err_msg"]);
  } else if (state == CONNECT_STATES::CONNECT_TIME_END) {
    exit_listener_(EXIT_CODE::CONNECT_END);
    use<CloudStat>().stat_action("mini_client_time_end_exit_btn");
  } else if (state == CONNECT_STATES::CONNECT_PAUSE) {
    // The second argument is the time in seconds the host may still resume; the disconnected case
    // above passes 0.
    exit_listener_(EXIT_CODE::CONNECT_INTERRUPTED, kPauseCountDown);
    use<CloudStat>().stat_action("mini_client_exit_pause");
    start_pause_count_down();
  }
}

// Runs in steps of one second and reports the seconds left, starting one below the length. With
// the small test length of 3 and punctual timers the listener gets 2, 1 and then -1, after which
// the connection is stopped.
void CloudGameFacade::start_pause_count_down() {
  const CloudDebugOptions& debug = use<CloudConfig>().DEBUG_OPTIONS;
  const int length = debug.TestCountDownStopSmall ? kSmallCountDown
                     : debug.TestCountDownStopBig ? kBigCountDown
                                                  : kPauseCountDown;
  // Advancing before taking the mark makes an earlier countdown stale, so one at most stays
  // active.
  count_downs_.advance();
  const Generation::Mark mark = count_downs_.mark();
  const int64_t start = sdk().wall_time();
  use<Timer>().once(Seconds(1),
                    [this, mark, start, length] { count_down_step(mark, start, length, length - 1); });
}

// Two limits end the countdown: the counter and the wall clock. If timers were held up and a step
// of a 180-second countdown arrives 200 seconds after the start, it ends at once although its
// counter is still above 0.
void CloudGameFacade::count_down_step(Generation::Mark mark, int64_t start, int length, int count) {
  if (!mark.is_current()) return;
  const int64_t elapsed = sdk().wall_time() - start;
  if (elapsed < length && count > 0) {
    count_down_listener_(count);
    use<Timer>().once(
        Seconds(1), [this, mark, start, length, count] { count_down_step(mark, start, length, count - 1); });
    return;
  }
  count_downs_.advance();
  // Tells the listener that the countdown is over, before the stop is requested.
  count_down_listener_(kNoMoreCount);
  on_pause_time_out();
}

void CloudGameFacade::on_pause_time_out() {
  use<CloudManager>().stop_connect_with_remote_game();
  // Kept for the statistics of the next start and cleared when a start succeeds.
  last_start_timed_out_ = true;
  use<CloudStat>().stat_action("mini_client_pause_timeout");
}

// --- Progress and speed ---

void CloudGameFacade::start_progress_poll() {
  // One chain of single-shot timers runs at a time, and a further call while it is active does
  // nothing. The first query comes after one interval, not immediately.
  if (poll_started_) return;
  poll_started_ = true;
  use<Timer>().once(kProgressPollInterval, [this] { poll_step(); });
}

void CloudGameFacade::poll_step() {
  query_progress();
  // Checked after the query, so a stop still lets one more query through. Clearing poll_started_
  // allows the next successful start to begin a new chain.
  if (poll_stopped_) {
    poll_started_ = false;
    return;
  }
  use<Timer>().once(kProgressPollInterval, [this] { poll_step(); });
}

void CloudGameFacade::query_progress() {
  if (!controller_) return use<Log>().warn(kTag, "no download controller to ask for progress");
  controller_->get_current_download_progress([this](const Value& record) { on_progress(record); });
}

// Takes in a controller record: keeps it for the UI and the exit codes, reports state changes to
// the statistics and the state manager, and sends sizes and percentage to the adapter. A record
// that is not a table counts as empty.
void CloudGameFacade::on_progress(const Value& given) {
  Value record = table_or_empty(given);
  // The test option replaces the record before anything is stored, so the rest of the class sees a
  // finished download too.
  if (use<CloudConfig>().DEBUG_OPTIONS.TestDownloadFinish) {
    record =
        map({{"download_progress", 1}, {"recv_bytes", 1000}, {"total_bytes", 1000}, {"state", "complete"}});
  }
  last_progress_ = record;
  // Saved before being overwritten, so the downloading statistic is sent on entering that state
  // and not at each poll. Completion has no such comparison, so on_game_res_ready() is called for
  // each complete record.
  const Value previous_state = last_state_;
  last_state_ = record["state"];
  last_speed_ = record["speed"];
  // A missing or non-finite fraction counts as 0. The percentage backs up the state: reaching 100
  // means complete even if the state says otherwise.
  const int64_t percent = percent_of(read_finite(record["download_progress"]).value_or(0), 1.0);
  if (last_state_ == "complete" || percent == 100) {
    use<CloudStateManager>().on_game_res_ready();
    use<CloudStat>().stat_action("mini_client_game_res_complete");
  } else if (!(last_state_ == previous_state) && last_state_ == "downloading") {
    use<CloudStat>().stat_action("mini_client_game_res_downloading");
  }
  // The adapter gets cleaned figures, while last_progress_ keeps the record with the sizes as
  // given.
  const Value sizes = map({{"downloading_size", figure_or_zero(record["recv_bytes"])},
                           {"total_download_size", figure_or_zero(record["total_bytes"])}});
  if (use<CloudConfig>().DEBUG_OPTIONS.TestDownloadProgressSync) progress_notify_listener_(sizes, percent);
  use<CloudAdapter>().notify_download_progress(sizes, percent);
}

void CloudGameFacade::query_speed() {
  if (!controller_) return use<Log>().warn(kTag, "no download controller to ask for speed");
  controller_->get_current_download_speed([this](const Value& answer) {
    // Cached for get_download_info_for_ui() as well as published, and a missing or non-finite
    // speed becomes 0.
    last_speed_ = figure_or_zero(answer["actual_speed"]);
    use<Topics>().publish(CLOUD_TOPIC::TOPIC_DOWNLOAD_STATE_CHANGED, map({{"speed", last_speed_}}));
  });
}

// Reached from the rules listener, from a failed start and from open_full_download(). Without a
// controller the limit is dropped, and setup() does not apply it later.
void CloudGameFacade::on_speed_limit(const Value& speed) {
  if (!controller_) return use<Log>().warn(kTag, "no download controller for the speed limit ", speed);
  controller_->set_download_speed_limit(speed);
}

// --- Records ---

Value CloudGameFacade::get_download_info_for_ui() {
  // Copied because the fields set below would otherwise be written into the state manager's own
  // record.
  const Value info = deep_copy(use<CloudStateManager>().get_download_info_for_ui());
  double speed = 0;
  // With downloading disabled here, the figures come from the controller's last record, in whole
  // MiB. For 5242880 of 10485760 bytes at a speed of 2048, recvBytes is 5, totalBytes 10,
  // remainBytes 5, downloadSpeed 2 and remainDownloadTime 2.5.
  if (use<CloudConfig>().DisableDownload) {
    const Value progress = table_or_empty(last_progress_);
    const int64_t recv = floor_to_integer(progress["recv_bytes"].number_or(0) / kBytesPerMiB);
    const int64_t total = floor_to_integer(progress["total_bytes"].number_or(0) / kBytesPerMiB);
    const double fraction = progress["download_progress"].number_or(0);
    info.set("recvBytes", recv);
    info.set("totalBytes", total);
    // Taken as figures: the game's sizes may be of any size, and their difference too.
    info.set("remainBytes", floor_to_integer(static_cast<double>(total) - static_cast<double>(recv)));
    info.set("downloadProgress", percent_of(fraction, 1.0));
    info.set("downloadState", progress["state"]);
    // Asks when no speed is known yet. If the answer comes later it serves the next call, and this
    // one shows 0.
    if (last_speed_.is_nil()) query_speed();
    speed = two_decimals(last_speed_.number_or(0) / kKiBPerMiB);
  } else {
    speed = two_decimals(info["downloadSpeed"].number_or(0));
  }
  // Has to come before the division: an infinite or NaN speed becomes 0 and so takes the branch
  // without a time.
  if (!std::isfinite(speed)) speed = 0;
  info.set("downloadSpeed", speed);
  const double remain = info["remainBytes"].number_or(0);
  if (speed > 0) {
    info.set("remainDownloadTime", remain / speed);
  } else {
    // Readers of this field have to accept text as well as a number.
    info.set("remainDownloadTime", "-");
  }
  return info;
}

bool CloudGameFacade::is_download_complete() {
  // Builds the whole UI record to read one field, so with downloading disabled this check can also
  // send a speed query. A record without a state counts as not complete.
  return get_download_info_for_ui()["downloadState"] == "complete";
}

Value CloudGameFacade::get_quality_info() { return use<CloudStateManager>().get_quality_info(); }

void CloudGameFacade::change_quality_level(const Value& params, Callback cb) {
  // A non-table argument becomes an empty table, so the statistic and the request are still sent.
  const Value extra = table_or_empty(params);
  use<CloudStat>().stat_action("mini_client_change_quality", {}, {}, extra);
  use<CloudStateManager>().change_quality_level(extra, cb);
}

void CloudGameFacade::show_network_state(const Value& params) {
  // Anything but a table is ignored altogether, whereas a table without is_show turns the display
  // off.
  if (!params.is_table()) return;
  const bool is_show = params["is_show"].truthy();
  use<CloudStat>().stat_action("mini_client_switch_show_network", is_show);
  use<CloudStateManager>().show_network_state(is_show);
}

void CloudGameFacade::notify_total_time_end(const Value& time_limit) {
  use<CloudStateManager>().notify_total_time_end(time_limit);
}

void CloudGameFacade::update_time_limit_state_info(const Value& time_limit) {
  use<CloudStateManager>().update_time_limit_state_info(time_limit);
}

std::string CloudGameFacade::cloud_game_play_mode() {
  return std::string(use<CloudStateManager>().cloud_game_play_mode());
}

void CloudGameFacade::clip_plain_text(const Value& label, const Value& text) {
  use<CloudAdapter>().clip_plain_text(label, text);
}

void CloudGameFacade::describe(Exports& exports) {
  // These strings are written out again in choose_controller() and setup(), so a changed value has
  // to be changed in both places.
  exports.constant("DOWNLOAD_CTRL_TYPES",
                   map({{"TYPE_SDK_RES_MODEL", "sdk_res_model"}, {"TYPE_GAME_LISTENERS", "game_listeners"}}));
  exports.constant("OPTIONS", map({{"DOWNLOAD_CONTROLLER_TYPE", "download_controller_type"},
                                   {"DOWNLOAD_CONTROLLER_DATA", "download_controller_data"}}));
  // setup() looks the listeners up under these same names, also as separate literals.
  exports.constant("LISTENER_NAMES", map({{"START_LISTENER", "start_listener"},
                                          {"EXIT_LISTENER", "exit_listener"},
                                          {"ALIVE_COUNT_DOWN_LISTENER", "alive_count_down_listener"},
                                          {"VISIBILITY_CHANGE_LISTENER", "visibility_change_listener"}}));
  exports.constant("EXIT_CODE", map({{"CONNECT_INTERRUPTED", EXIT_CODE::CONNECT_INTERRUPTED},
                                     {"CONNECT_END", EXIT_CODE::CONNECT_END}}));
  exports.constant(
      "DOWNLOAD_CTRL_PARAMS",
      map({{"MODEL_TYPE", "model_type"}, {"MODEL_NAME", "model_name"}, {"TASK_TAG_NAME", "task_tag"}}));
  exports.constant("DOWNLOAD_CTRL_LISTENER_NAMES",
                   map({{"LISTENER_SET_DOWNLOAD_SPEED", "set_download_speed_listener"},
                        {"LISTENER_GET_CUR_DOWNLOAD_SPEED", "get_cur_download_speed_listener"},
                        {"LISTENER_GET_CUR_DOWNLOAD_PROGRESS", "get_cur_download_progress_listener"}}));
  // The fields on_progress() and get_download_info_for_ui() read from a controller's record.
  exports.constant("PROGRESS_INFO_KEY", map({{"PERCENT", "download_progress"},
                                             {"RECV_BYTES", "recv_bytes"},
                                             {"TOTAL_BYTES", "total_bytes"},
                                             {"DOWNLOAD_STATE", "state"},
                                             {"SPEED", "speed"}}));
  using Mode = CloudStateManager::CLOUD_GAME_PLAY_MODE;
  exports.constant("CLOUD_GAME_PLAY_MODE",
                   map({{"CLOUD_MOBILE_TRY_PLAY", Mode::CLOUD_MOBILE_TRY_PLAY},
                        {"CLOUD_MOBILE_SELF_STARTUP", Mode::CLOUD_MOBILE_SELF_STARTUP},
                        {"CLOUD_REMOTE_PKG", Mode::CLOUD_REMOTE_PKG},
                        {"NORMAL_GAME", Mode::NORMAL_GAME}}));
  exports.function("setup", &CloudGameFacade::setup);
  exports.function("init", &CloudGameFacade::init);
  exports.function("is_init", &CloudGameFacade::is_init);
  exports.function("start_cloud_game", &CloudGameFacade::start_cloud_game);
  exports.function("stop_cloud_game", &CloudGameFacade::stop_cloud_game);
  exports.function("check_cloud_game_available", &CloudGameFacade::check_cloud_game_available);
  exports.function("exit_cloud_game", &CloudGameFacade::exit_cloud_game);
  exports.function("close_cloud_game_view", &CloudGameFacade::close_cloud_game_view);
  exports.function("js_close_cloud_game_view", &CloudGameFacade::js_close_cloud_game_view);
  exports.function("start_game_activity", &CloudGameFacade::start_game_activity);
  exports.function("open_full_download", &CloudGameFacade::open_full_download);
  // Wrapped so that arguments from the caller are accepted and ignored.
  exports.function("start_download", [this](Args) { start_download(); });
  exports.function("get_cloud_state_info", &CloudGameFacade::get_cloud_state_info);
  exports.function("get_download_info_for_ui", &CloudGameFacade::get_download_info_for_ui);
  exports.function("get_quality_info", &CloudGameFacade::get_quality_info);
  exports.function("change_quality_level", &CloudGameFacade::change_quality_level);
  exports.function("show_network_state", &CloudGameFacade::show_network_state);
  exports.function("notify_total_time_end", &CloudGameFacade::notify_total_time_end);
  exports.function("update_time_limit_state_info", &CloudGameFacade::update_time_limit_state_info);
  exports.function("cloud_game_play_mode", &CloudGameFacade::cloud_game_play_mode);
  exports.function("clip_plain_text", &CloudGameFacade::clip_plain_text);
  exports.function("is_cloud_game_visible", &CloudGameFacade::is_cloud_game_visible);
  exports.function("set_visibility_change_listener", &CloudGameFacade::set_visibility_change_listener);
  exports.function("set_cloud_game_alive_count_down_listener",
                   &CloudGameFacade::set_cloud_game_alive_count_down_listener);
  exports.function("handle_set_download_speed_result", &CloudGameFacade::handle_set_download_speed_result);
  exports.function("stop_get_download_progress", &CloudGameFacade::stop_get_download_progress);
  // The current controller by its module path; nil when none was chosen.
  exports.function("_test_get_proxy", [this] {
    if (controller_ == nullptr) return Value();
    // Both controllers are held through the same base pointer, so the address tells which one was
    // chosen.
    if (controller_ == &use<CDLC_CloudResModel>()) {
      return Value("cloud_game.ctrl_proxys.res_model_download_ctrl_proxy");
    }
    return Value("cloud_game.ctrl_proxys.game_listeners_download_ctrl_proxy");
  });
  exports.function("_test_get_start_listener", [this] { return Value(start_listener_); });
  exports.function("_test_get_exit_listener", [this] { return Value(exit_listener_); });
  exports.function("_test_get_visibility_change_listener", [this] { return Value(visibility_listener_); });
  exports.function("_test_get_alive_count_down_listener", [this] { return Value(count_down_listener_); });
  exports.function("_test_set_progress_notify_listener",
                   [this](Callback listener) { progress_notify_listener_ = listener; });
  exports.function("_test_limit_speed", [this](const Value& speed) { on_speed_limit(speed); });
  // The next init() then registers its listeners once more; the controller and the host's
  // listeners are kept.
  exports.function("_test_reset_init", [this] { initialised_ = false; });
}

}  // namespace vuvodez
