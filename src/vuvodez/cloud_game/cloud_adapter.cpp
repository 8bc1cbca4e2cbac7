/*
 * Turns cloud-play requests into calls on the cloud vendor and on neighbours such as the
 * statistics, the floater and the toast. Most methods pass their arguments and callbacks straight
 * on; the logic sits in the hand-over to the local game, the download progress and the network and
 * storage answers. Three flags, set here and not cleared again, limit the hand-over, the progress
 * statistic and the completion tip to one occurrence for each adapter. describe() publishes
 * methods under their own names, so callers that go by name share this state.
 */
#include "vuvodez/cloud_game/cloud_adapter.h"

#include "vuvodez/cloud_game/cloud_api.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_install_pkg_manager.h"
#include "vuvodez/cloud_game/cloud_manager.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_floater.h"
#include "vuvodez/cloud_game/download_utils.h"
#include "vuvodez/cloud_game/whole_number.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/lang/ui_strings.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game#cloud_adapter";
constexpr int kAlpha = 128;
constexpr int kNoNetwork = 0;
constexpr int kMobileNetwork = 2;
constexpr int kUnknownNetwork = 3;

// Absent or non-table parameters become an empty table first, so the priority flag has a record to
// sit in.
Value with_priority(const Value& params) {
  const Value record = table_or_empty(params);
  record.set("is_priority_high", true);
  return record;
}

}  // namespace

// Looked up at each call; the adapter keeps no reference of its own to the vendor.
CloudGameVendor& CloudAdapter::vendor() { return use<CloudGameVendor>(); }

void CloudAdapter::run_cloud_game(Callback cb, const Value& ex_params) {
  const CloudDebugOptions& debug = use<CloudConfig>().DEBUG_OPTIONS;
  // The debug option sends the stream to the configured test address. Otherwise the address and
  // port stay empty and the vendor is asked for the scheduled mode.
  const Value config =
      debug.cloudStartWithIpEnabled
          ? vendor().get_remote_config(START_MODE::MODE_IP_PORT, Value(debug.TestCloudServerIP),
                                       Value(debug.TestCloudServerPort))
          : vendor().get_remote_config(START_MODE::MODE_AUTO_SCHEDULE, {}, {});
  vendor().start_game(
      config,
      [this, cb](Args results) {
        // Success is reduced to a plain true whatever else the vendor answered, while a failure
        // passes on every value, including those beyond the code and message logged here.
        if (results[0].truthy()) {
          cb(true);
          return;
        }
        use<Log>().warn(kTag, "run_cloud_game failed, code:", results[1], ", msg:", results[2]);
        cb.apply(results);
      },
      ex_params);
}

void CloudAdapter::stop_cloud_game(Callback cb) {
  vendor().stop_game([cb](Args results) { cb.apply(results); });
}

void CloudAdapter::run_local_game() {
  if (switched_to_local_) return;
  // The flag goes up before the steps below, so a call that comes back in from one of them returns
  // at once instead of starting the local game twice.
  switched_to_local_ = true;
  use<Toast>().hide();
  // The stream and its floater have separate switches, so both must be turned off before the local
  // game takes the screen.
  set_cloud_visibility(false);
  set_floater_visibility(false);
  use<DownloadUtils>().set_finish_down_assets();
  vendor().start_game_activity({});
  use<CloudManager>().set_mobile_run_mode(MOBILE_RUN_MODE::MODE_RUN_WITH_LOCAL_RES);
  use<CloudStat>().mini_start_begin();
}

// Unlike run_local_game, this has no once-only guard, and the statistic begins before the launch
// instead of after it.
void CloudAdapter::start_installed_local_game() {
  use<CloudStat>().mini_start_begin();
  use<CloudInstallPkgManager>().run_local_game();
}

void CloudAdapter::open_change_to_local_dialog() {
  vendor().show_start_game_activity_entrace([this](bool taken) {
    if (!taken) {
      use<Log>().warn(kTag, "open_change_to_local_dialog: the player did not switch");
      return;
    }
    // The click is counted at each accepted dialog, although run_local_game acts on the first one
    // only.
    cloud_stat_action("label_click_reload_button");
    run_local_game();
  });
  // A text is passed on purpose: notify_download_progress then takes its text branch, so it
  // neither formats a percentage nor uses up the one-time progress statistic.
  set_download_progress(0, 0, "");
}

void CloudAdapter::exit_app() { vendor().exit_game(); }

void CloudAdapter::exit_cloud_game_app() { vendor().exit_cloud_game_app(); }

void CloudAdapter::close_cloud_game_view(const Value& params, Callback cb) {
  vendor().close_cloud_game_view(params, std::move(cb));
}

void CloudAdapter::resume_game() {
  vendor().resume_game();
  // Brings back the floater, which is hidden separately from the stream and so is not left to the
  // vendor's resume.
  set_floater_visibility(true);
}

void CloudAdapter::set_download_progress(double total_size, double downloading_size, const Value& text) {
  // The part comes first and the whole second: 50 downloaded of 200 gives 25.
  const int64_t percent = percent_of(downloading_size, total_size);
  notify_download_progress(map({{"total_download_size", total_size}, {"downloading_size", downloading_size}}),
                           percent, text);
}

// Sends one progress update to the host view, then decides on the completion tip. A text given by
// the caller wins over the percentage; below the display threshold no text is added, and the
// record carries just what params held plus the alpha. The thresholds are read from CloudConfig at
// each call, so a changed configuration applies from the next update.
void CloudAdapter::notify_download_progress(const Value& params, int64_t percent, const Value& text) {
  const Value record = table_or_empty(params);
  const CloudConfig& config = use<CloudConfig>();
  record.set("alpha", kAlpha);
  if (text.is_text()) {
    record.set("text", text);
  } else if (static_cast<double>(percent) >= config.ShowProgressByPercent) {
    // With a threshold of 10, for example, 9 percent adds no text and 10 percent adds the
    // formatted one.
    record.set("text",
               format_text(use<UiStrings>().getString("cloud_mode_download_progress"), Args{{percent}}));
    // Counts the first update whose text comes from the percentage; later ones change the view
    // without another statistic.
    if (!progress_text_sent_) {
      progress_text_sent_ = true;
      cloud_stat_action("download_progress_float_windows");
    }
  }
  vendor().cloud_sync_call("SYNC_SET_DOWNLOAD_PROGRESS", record);
  // Tested with "at least" because the percentage can jump: with a threshold of 95, a step from 93
  // to 97 still shows the tip. The flag then holds it back on later updates. This check does not
  // depend on which text was sent above.
  if (static_cast<double>(percent) >= config.ShowDownloadCompleteTipsPercent && !complete_tip_shown_) {
    complete_tip_shown_ = true;
    use<CloudFloater>().show_download_complete_coming(5);
    use<CloudStat>().stat_action("mini_client_progress_95_tips");
  }
}

void CloudAdapter::set_retry_connected_tip(const Value& text) {
  vendor().cloud_sync_call("SYNC_CLOUD_RETRY_CONNECTED", map({{"text", text}}));
}

void CloudAdapter::set_cloud_visibility(bool visible) {
  vendor().cloud_sync_call("SYNC_SET_CLOUD_VISIBILITY", map({{"visibility", visible}}));
}

void CloudAdapter::set_floater_visibility(bool visible) {
  if (visible) {
    use<CloudFloater>().show_floater();
  } else {
    use<CloudFloater>().hide_floater();
  }
}

void CloudAdapter::set_cloud_coutdown(const Value& text, const Value& time) {
  vendor().cloud_sync_call("SYNC_CLOUD_COUNTDOWN", map({{"text", text}, {"time", time}}));
}

void CloudAdapter::refresh_app_download_state(const Value& is_downloaded) {
  vendor().refresh_app_download_state(is_downloaded);
}

void CloudAdapter::show_tips(const Value& msg) { vendor().show_tips(msg); }
void CloudAdapter::hide_tips() { vendor().hide_tips(); }
void CloudAdapter::show_loading() { vendor().show_loading(); }
void CloudAdapter::hide_loading() { vendor().hide_loading(); }

bool CloudAdapter::is_network_available() {
  // A type that is missing or not an integer falls back to "no network", so an unanswered question
  // counts as offline.
  return use<Sysinfo>().network_type().integer_or(kNoNetwork) != kNoNetwork;
}

bool CloudAdapter::debug_flag_file(std::string_view name) {
  // The debug option is tested first, so without it the file is not even looked for and cannot
  // change an answer.
  return use<CloudConfig>().DEBUG_OPTIONS.Debug && use<DownloadUtils>().is_file_exist(name);
}

// False does not mean Wi-Fi: being offline also gives false. A caller that needs to tell the two
// apart must ask is_network_available as well.
bool CloudAdapter::is_mobile_network() {
  if (debug_flag_file(use<CloudConfig>().DEBUG_OPTIONS.TestMobileNetworkFile)) return true;
  const int64_t type = use<Sysinfo>().network_type().integer_or(kNoNetwork);
  // An unknown network counts as mobile, the cautious choice where data may cost money. So types 2
  // and 3 give true, and 0 or other values give false.
  return type == kMobileNetwork || type == kUnknownNetwork;
}

// The answer comes within the call: cb has already run when this method returns, on both paths.
void CloudAdapter::get_disk_capacity(Callback cb) {
  if (debug_flag_file(use<CloudConfig>().DEBUG_OPTIONS.TestNoStorageFile)) {
    cb(0);
    return;
  }
  cb(use<Sysinfo>().storage()["availableInternalStorage"]);
}

// Only a nil mode is "unknown"; a mode other than cloud, even an unfamiliar one, is reported as
// mobile. The views returned are the constants, not the local value, whose text would be gone
// after the return.
std::string_view CloudAdapter::get_cloud_mode() {
  const Value mode = vendor().get_cloud_mode();
  if (mode.is_nil()) return CLOUD_MODE::UNKNOWN;
  return mode == CLOUD_MODE::CLOUD ? CLOUD_MODE::CLOUD : CLOUD_MODE::MOBILE;
}

void CloudAdapter::cloud_stat_action(const Value& action, const Value& action_type, const Value& result,
                                     const Value& params) {
  // The priority flag is set last, over a value the caller may have put in params.
  use<Stat>().stat_action(action, action_type, result, with_priority(params));
}

// Takes the same road as cloud_stat_action, whose records already carry the priority flag.
void CloudAdapter::cloud_stat_action_upload(const Value& action, const Value& action_type,
                                            const Value& result, const Value& params) {
  cloud_stat_action(action, action_type, result, params);
}

// Passes the code and message as separate values and adds no priority flag, unlike the other three
// statistics methods.
void CloudAdapter::cloud_stat_action_fail(const Value& action, const Value& action_type, const Value& code,
                                          const Value& msg) {
  use<Stat>().stat_action_fail(action, action_type, code, msg);
}

void CloudAdapter::cloud_stat_action_fail_upload(const Value& action, const Value& action_type,
                                                 const Value& code, const Value& msg) {
  // The code and message travel in one table here, which gives the priority flag a place next to
  // them.
  use<Stat>().stat_action_fail(action, action_type,
                               map({{"code", code}, {"msg", msg}, {"is_priority_high", true}}));
}

void CloudAdapter::send_data(const Value& json_str, Callback cb, const Value& msg_id) {
  vendor().send_msg(
      json_str,
      [this, cb](Args results) {
        // The warning is logged before the caller hears, so it stands ahead of whatever the
        // callback logs.
        if (!results[0].truthy()) warn_send_failed(results[1], results[2]);
        cb.apply(results);
      },
      msg_id);
}

void CloudAdapter::send_data_warned_by_caller(const Value& json_str, Callback cb, const Value& msg_id) {
  vendor().send_msg(json_str, std::move(cb), msg_id);
}

// Shared by both ways of sending, so a failed message reads the same in the log whichever was
// used.
void CloudAdapter::warn_send_failed(const Value& code, const Value& msg) {
  use<Log>().warn(kTag, "send_data failed, code:", code, ", msg:", msg);
}

Value CloudAdapter::get_play_config() { return vendor().get_current_play_config(); }

void CloudAdapter::show_input_method(Callback cb, const Value& params) {
  vendor().show_input_method(std::move(cb), params);
}

void CloudAdapter::clip_plain_text(const Value& label, const Value& text) {
  // The vendor's third argument is left empty; nobody is told the outcome of the copy.
  vendor().clip_plain_text(label, text, {});
}

Value CloudAdapter::get_server_config_data() { return vendor().get_server_config_data(); }

// The callback goes to the vendor unwrapped, here and in the forwards below, so a failure is not
// logged by the adapter.
void CloudAdapter::request_cloud_server_config(Callback cb) {
  vendor().request_cloud_server_config(std::move(cb));
}

void CloudAdapter::request_cloud_static_config(Callback cb) {
  vendor().request_cloud_static_config(std::move(cb));
}

void CloudAdapter::observer_cloud_static_config_refresh(Callback cb) {
  vendor().observer_cloud_static_config_refresh(std::move(cb));
}

Value CloudAdapter::get_cloud_static_config() { return vendor().get_cloud_static_config(); }

Value CloudAdapter::get_cloud_server_config() { return vendor().get_cloud_server_config(); }

Value CloudAdapter::get_cloud_env() { return vendor().get_cloud_env(); }

void CloudAdapter::check_game_file_valid(const Value& params, Callback cb) {
  vendor().check_game_file_valid(params, std::move(cb));
}

Value CloudAdapter::get_config_game_res_info() { return vendor().get_config_game_res_info(); }

double CloudAdapter::get_min_download_speed() { return vendor().get_min_download_speed(); }

void CloudAdapter::set_cloud_game_visibility_change_listener(Callback listener) {
  vendor().set_cloud_game_visibility_change_listener(std::move(listener));
}

void CloudAdapter::set_get_current_download_speed_listener(Callback listener) {
  vendor().set_get_current_download_speed_listener(std::move(listener));
}

// Tells the vendor directly, whereas run_local_game sets the mode through CloudManager.
void CloudAdapter::set_mobile_run_mode(const Value& mode) { vendor().set_mobile_run_mode(mode); }

void CloudAdapter::describe(Exports& exports) {
  // A member pointer does not carry the default arguments declared in the header, so what becomes
  // of an argument left out by name is settled by the export layer.
  exports.function("run_cloud_game", &CloudAdapter::run_cloud_game);
  exports.function("stop_cloud_game", &CloudAdapter::stop_cloud_game);
  exports.function("run_local_game", &CloudAdapter::run_local_game);
  exports.function("start_installed_local_game", &CloudAdapter::start_installed_local_game);
  exports.function("open_change_to_local_dialog", &CloudAdapter::open_change_to_local_dialog);
  exports.function("exit_app", &CloudAdapter::exit_app);
  exports.function("exit_cloud_game_app", &CloudAdapter::exit_cloud_game_app);
  exports.function("close_cloud_game_view", &CloudAdapter::close_cloud_game_view);
  exports.function("resume_game", &CloudAdapter::resume_game);
  exports.function("set_download_progress", &CloudAdapter::set_download_progress);
  exports.function("notify_download_progress", &CloudAdapter::notify_download_progress);
  exports.function("set_retry_connected_tip", &CloudAdapter::set_retry_connected_tip);
  exports.function("set_cloud_visibility", &CloudAdapter::set_cloud_visibility);
  exports.function("set_floater_visibility", &CloudAdapter::set_floater_visibility);
  exports.function("set_cloud_coutdown", &CloudAdapter::set_cloud_coutdown);
  exports.function("refresh_app_download_state", &CloudAdapter::refresh_app_download_state);
  exports.function("show_tips", &CloudAdapter::show_tips);
  exports.function("hide_tips", &CloudAdapter::hide_tips);
  exports.function("show_loading", &CloudAdapter::show_loading);
  exports.function("hide_loading", &CloudAdapter::hide_loading);
  exports.function("is_network_available", &CloudAdapter::is_network_available);
  exports.function("is_mobile_network", &CloudAdapter::is_mobile_network);
  exports.function("get_disk_capacity", &CloudAdapter::get_disk_capacity);
  // The method returns a view, so a lambda hands over a string that owns its text.
  exports.function("get_cloud_mode", [this] { return std::string(get_cloud_mode()); });
  exports.function("cloud_stat_action", &CloudAdapter::cloud_stat_action);
  exports.function("cloud_stat_action_upload", &CloudAdapter::cloud_stat_action_upload);
  exports.function("cloud_stat_action_fail", &CloudAdapter::cloud_stat_action_fail);
  exports.function("cloud_stat_action_fail_upload", &CloudAdapter::cloud_stat_action_fail_upload);
  exports.function("send_data", &CloudAdapter::send_data);
  exports.function("get_play_config", &CloudAdapter::get_play_config);
  exports.function("show_input_method", &CloudAdapter::show_input_method);
  exports.function("clip_plain_text", &CloudAdapter::clip_plain_text);
  exports.function("get_server_config_data", &CloudAdapter::get_server_config_data);
  exports.function("request_cloud_server_config", &CloudAdapter::request_cloud_server_config);
  exports.function("request_cloud_static_config", &CloudAdapter::request_cloud_static_config);
  exports.function("observer_cloud_static_config_refresh",
                   &CloudAdapter::observer_cloud_static_config_refresh);
  exports.function("get_cloud_static_config", &CloudAdapter::get_cloud_static_config);
  exports.function("get_cloud_server_config", &CloudAdapter::get_cloud_server_config);
  exports.function("get_cloud_env", &CloudAdapter::get_cloud_env);
  exports.function("check_game_file_valid", &CloudAdapter::check_game_file_valid);
  exports.function("get_config_game_res_info", &CloudAdapter::get_config_game_res_info);
  exports.function("get_min_download_speed", &CloudAdapter::get_min_download_speed);
  exports.function("set_cloud_game_visibility_change_listener",
                   &CloudAdapter::set_cloud_game_visibility_change_listener);
  exports.function("set_get_current_download_speed_listener",
                   &CloudAdapter::set_get_current_download_speed_listener);
  exports.function("set_mobile_run_mode", &CloudAdapter::set_mobile_run_mode);
}

}  // namespace vuvodez
