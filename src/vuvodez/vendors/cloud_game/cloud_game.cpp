/*
 * Ties the cloud-game services to the native host: it starts up in one of two roles, controls the
 * stream and turns host events into calls on those services. On the phone side init brings up the
 * cloud manager, and the client is initialised when start_game passes through check_init_cloud. On
 * the cloud side init pauses the login and initialises the client at once. When the client is up,
 * on_cloud_api_inited registers for host events, which dispatch sends to member handlers found by
 * name. The exits wait for the stop to answer before they end the process.
 */
#include "vuvodez/vendors/cloud_game/cloud_game.h"

#include <map>

#include "vuvodez/cloud_game/cloud_api.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_download_rules.h"
#include "vuvodez/cloud_game/cloud_game_facade.h"
#include "vuvodez/cloud_game/cloud_manager.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/lang/ui_strings.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/runtime/versions.h"
#include "vuvodez/vendors/services/crashsdk.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_cloud_game#";
constexpr Seconds kExitDelay{2};
constexpr std::string_view kGameInitFailedToast = "游戏初始化失败，请尝试手动重启游戏";

}  // namespace

CloudGameVendor::CloudGameVendor(Sdk& sdk)
    : Vendor(sdk, std::string(kChannel), operations_of<CloudGameVendor>()) {}

CloudApi& CloudGameVendor::api() { return use<CloudApis>().get(); }

// --- Start-up ---

void CloudGameVendor::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  use<CloudStat>().cloudgame_init_begin();
  subscribe_relays();
  api();  // The variant is chosen now, for the life of the process.
  mode_ = use<CloudConfig>().get_cloud_mode();
  use<Log>().debug(kTag, "init in mode ", mode_);
  if (is_phone_side()) {
    // The manager answers with one record, which is unpacked here into the arguments that cb
    // takes. The crash headers are filled only after a success, and before cb lets the start-up go
    // on.
    use<CloudManager>().init_mode(opt.record(), [this, cb](const Value& result) {
      if (!result["result"].is_true()) {
        cb(false, result["code"], result["msg"]);
        return;
      }
      init_params_to_crash();
      cb(true);
    });
    return;
  }
  if (is_cloud_side()) {
    // The login is paused before the client is asked to start, so that no login gets through while
    // its answer is pending.
    predisable_methods();
    check_init_cloud(cb);
    return;
  }
  // No cloud mode is configured: nothing runs, and the registry goes on with the next vendor.
  cb(true);
}

void CloudGameVendor::check_init_cloud(Callback cb) {
  // start_game passes here each time, so once the client is up the answer is immediate and the
  // client is not asked again.
  if (host_inited_) {
    cb(true);
    return;
  }
  // Initialisations are not joined: each one asks the client again.
  api().init([this, cb](Args answer) { on_cloud_api_inited(cb, answer); });
}

void CloudGameVendor::on_cloud_api_inited(Callback cb, Args answer) {
  // A failure, also of an initialisation that ran beside a successful one, reaches only its own caller: once
  // initialised, the client stays so.
  if (!answer[0].truthy()) {
    cb.apply(answer);
    return;
  }
  // Set before cb runs, so that a start_game made from within cb takes the short way through
  // check_init_cloud.
  host_inited_ = true;
  if (is_cloud_side()) {
    // The mode is written into a copy, so that the cloud configuration which others read keeps its
    // own value.
    const Value params = deep_copy(use<CloudConfig>().get_cloud_meta_config());
    params.set("cloud_game_mode", "cloud");
    use<CloudManager>().init_mode(
        params, [cb](const Value& result) { cb(result["result"], result["code"], result["msg"]); });
  } else {
    cb(true);
  }
  register_events();
}

void CloudGameVendor::register_events() {
  events_registered_ = true;
  use<Zuvoze>().register_event_cb(kChannel,
                                  [this](const Value& type, const Value& body) { dispatch(type, body); });
}

void CloudGameVendor::init_params_to_crash() {
  const Value infos = use<Zuvoze>().get_sdk_infos();
  // Both stay empty when the package does not list the SDK, and the headers are then added with
  // empty text. If a name is listed twice, the later entry wins.
  std::string cloud_version, streaming_version;
  for (const Value& entry : infos.items()) {
    // A version of another kind from the host is none: its text would be an address.
    const Value given = entry["version"];
    const std::string version = given.is_text() || given.is_number() ? to_text(given) : "";
    if (entry["name"] == "rarudadivuzu") cloud_version = version;
    if (entry["name"] == "cloudgamesdk") streaming_version = version;
  }
  CrashSdk& crash = use<CrashSdk>();
  crash.add_header_info("wk_cloud_game_version", cloud_version);
  crash.add_header_info("wk_cloud_game_sdk_version", streaming_version);
  // Uses the mode that init stored, so this must run after mode_ is set.
  crash.add_header_info("wk_cloud_mode", to_text(mode_));
  crash.add_header_info("wk_lua_version", std::string(CODE_VERSION));
}

void CloudGameVendor::predisable_methods() {
  const Value meta = use<CloudConfig>().get_cloud_meta_config();
  // Read as the cloud configuration reads it: any true value sets it.
  if (meta["debuggable"].truthy()) {
    for (const Value& option : meta["debug_options"].items()) {
      // Returns before the hook is installed, so acquire_token keeps working in a debuggable
      // configuration with this option. Without `debuggable` the options are not looked at.
      if (option == DEBUG_OPTIONS_VALUE::RUN_CLOUD_SINGLE) return;
    }
  }
  // Inside the instance the login belongs to the phone; until the remote-call logic forwards it, a login
  // is dropped without an answer.
  sdk().catalog().find("vuvodez_quarvel")->hook("acquire_token", [this](Args) {
    use<Log>().info(kTag, "login is paused inside the cloud instance");
  });
}

// --- The stream ---

void CloudGameVendor::start_game(const Value& remote_config, Callback cb, const Value& ex_params) {
  check_init_cloud([this, remote_config, cb, ex_params](Args inited) {
    // The first of two stages. If the initialisation fails, cb gets its answer as it came and the
    // stream is never asked for; otherwise cb gets the answer of the start itself. The download
    // rules hear of a failure in either stage through the same call.
    if (!inited[0].truthy()) {
      cb.apply(inited);
      use<CloudDownloadRules>().handle_failed_in_start_cloud();
      return;
    }
    api().start_game(
        remote_config,
        [this, cb](Args started) {
          if (started[0].truthy()) {
            use<CloudDownloadRules>().handle_sdk_cloud_game_started();
          } else {
            use<CloudDownloadRules>().handle_failed_in_start_cloud();
          }
          cb.apply(started);
        },
        ex_params);
  });
}

Value CloudGameVendor::get_remote_config(const Value& start_mode, const Value& ip, const Value& port) {
  // Only builds the record; nothing is sent and the values are not checked.
  return map({{"remote_start_mode", start_mode}, {"remote_ip", ip}, {"remote_port", port}});
}

void CloudGameVendor::stop_game(Callback cb) {
  api().stop_game([cb](Args answer) { cb.apply(answer); });
}

void CloudGameVendor::exit_game() {
  use<CloudStat>().stat_action("mini_client_exit_game_begin");
  use<Toast>().show(use<UiStrings>().getString("exit_game"), map());
  // The callback takes no arguments, so the exit goes on whether the stop succeeded or failed.
  stop_game([this] {
    // The toast stays for two more seconds after the stop has answered. It is hidden explicitly
    // because end_process returns on a PC, where the toast would otherwise be left over a running
    // game.
    use<Timer>().once(kExitDelay, [this] {
      use<Toast>().hide();
      end_process();
    });
  });
}

void CloudGameVendor::silent_exit_game() {
  // The same stop and end as in exit_game, but without toast, delay or statistics. It serves the
  // host's report that the cloud game has been destroyed, where no player has asked to leave.
  stop_game([this] { end_process(); });
}

// A PC's binding cannot end the process (its kill_app fails to its caller), and a later answer has no caller
// to hear that failure: there the exit ends with the stop.
void CloudGameVendor::end_process() {
  // Returns after the warning, so callers must not count on the process being gone.
  if (on_windows()) return use<Log>().warn(kTag, "exit_game: a PC cannot end the game's process from here");
  use<FacadeServices>().kill_game_process();
}

void CloudGameVendor::exit_cloud_game_app() { cloud_sync_call("SYNC_EXIT_CLOUD_GAME"); }

void CloudGameVendor::close_cloud_game_view(const Value& params, Callback cb) {
  cloud_sync_call("SYNC_CLOSE_CLOUD_GAME", params);
  // cb hears true whatever the host did, because the answer of the synchronous call is not read.
  cb(true);
}

void CloudGameVendor::start_game_activity(const Value& direct_start_game_activity) {
  // A record that the host refuses would read as a host not yet ready, and restart every SDK for nothing.
  require(direct_start_game_activity.is_nil() || direct_start_game_activity.is_bool(),
          "direct_start_game_activity must be a boolean");
  const Value record = map({{"direct_start_game_activity", direct_start_game_activity}});
  const Value done = use<Zuvoze>().sync_call(kChannel, "SYNC_START_GAME_ACTIVITY", record);
  // The host may answer with a bare true or with a record whose `value` is true, and both count as
  // done. Any other answer, such as nil or {value = false}, leads to the retry.
  if (done.is_true() || done["value"].is_true()) return;
  retry_game_activity(record);
}

void CloudGameVendor::retry_game_activity(const Value& record) {
  // The native side starts beside the SDK. The host ends this instance at the switch, so the listener that
  // this replaces on the channel ALL, the gateway's, is not needed again.
  Zuvoze& bridge = use<Zuvoze>();
  // One listener serves both outcomes: after a failed start the player is asked to restart the
  // game by hand, and after a good one the request is sent again.
  bridge.register_init_listener(Zuvoze::kAll, [this, record](bool succ) {
    if (!succ) {
      use<Toast>().show(std::string(kGameInitFailedToast), map());
      return;
    }
    // The listener keeps its own record and sends a copy. This answer is not read, so a second
    // refusal does not restart the SDKs again.
    use<Zuvoze>().sync_call(kChannel, "SYNC_START_GAME_ACTIVITY", deep_copy(record));
  });
  // Comes after the registration, so that a result reported during the call already finds the new
  // listener.
  bridge.init(Zuvoze::kAll, map());
}

void CloudGameVendor::show_start_game_activity_entrace(Callback cb) {
  use<Zuvoze>().answered_async_call(kChannel, "ASYNC_SHOW_START_GAME_ACTIVITY", map(), {},
                                    [cb](Args answer) { cb.apply(answer); });
  // Set as soon as the request has been made; it does not depend on what the host answers.
  download_finished_ = true;
}

void CloudGameVendor::resume_game() { cloud_sync_call("SYNC_RESUME_GAME"); }

void CloudGameVendor::send_msg(const Value& message, Callback cb, const Value& msg_id) {
  api().send_msg(message, std::move(cb), msg_id);
}

// The host's answer is dropped here. start_game_activity calls the bridge itself because it needs
// that answer.
void CloudGameVendor::cloud_sync_call(std::string_view type, const Value& params) {
  // The host reads a record; anything else goes as an empty one.
  use<Zuvoze>().sync_call(kChannel, type, params.is_map() ? params : map());
}

void CloudGameVendor::set_cloud_info(const Value& key, const Value& value) {
  cloud_sync_call("SYNC_SET_INFO", map({{"key", key}, {"value", value}}));
}

void CloudGameVendor::set_mobile_run_mode(const Value& mode) {
  // A nil mode leaves the header as it was and does not blank it.
  if (mode.is_nil()) return;
  use<CrashSdk>().add_header_info("wk_cloud_run_mode", id_text(mode, "the run mode"));
}

// Asks the configuration each time, whereas mode_ keeps what init saw.
Value CloudGameVendor::get_cloud_mode() { return use<CloudConfig>().get_cloud_mode(); }

void CloudGameVendor::set_relink() { api().set_relink(); }

// --- Events ---

std::optional<CloudGameVendor::Handler> CloudGameVendor::handler_of(std::string_view type) const {
  // Built once, on first use, and then shared. The keys are views of string literals, so they stay
  // valid, and they must match the host's names exactly, including case. To handle a new event,
  // add its name here with a member that takes the body.
  static const std::map<std::string_view, Handler> kHandlers = {
      {"EVT_ON_REMOTE_MSG_CALLBACK", &CloudGameVendor::on_remote_msg},
      {"EVT_ON_CGError", &CloudGameVendor::on_cg_error},
      {"EVT_CONNECT_SETUP_SUCC", &CloudGameVendor::on_connect_setup},
      {"EVT_UPDATE_CURRENT_DOWNLOAD_SPEED", &CloudGameVendor::on_speed_limit},
      {"EVT_GET_CURRENT_DOWNLOAD_SPEED", &CloudGameVendor::on_speed_request},
      {"EVT_CLOUD_GAME_VISIBILITY_CHANGE", &CloudGameVendor::on_visibility},
      {"EVT_ON_CG_INFO_CHANGE", &CloudGameVendor::on_cg_info},
      {"EVT_CLOUD_GAME_NETWORK_QUALITY", &CloudGameVendor::on_network_quality},
      {"EVT_CLOUD_GAME_NATIVE_STAT", &CloudGameVendor::on_native_stat},
      {"EVT_ACTIVITY_STATE_CHANGED", &CloudGameVendor::on_activity_state},
      {"EVT_ON_LUA_CLOSE_EVENT", &CloudGameVendor::on_script_closed},
      {"EVT_SHOW_RATIONALE_CLOSE_VIEW_EVENT", &CloudGameVendor::on_back_key},
      {"EVT_ON_CLOUD_DESTROYED", &CloudGameVendor::on_destroyed},
      {"EVT_ON_NETWORK_CHANGE", &CloudGameVendor::on_logged_only},
      {"EVT_ON_YUNYOU_EXIT_EVENT", &CloudGameVendor::on_logged_only},
  };
  const auto found = kHandlers.find(type);
  // A name missing from the table is no error: dispatch drops it without a log line, while the
  // names mapped to on_logged_only leave a debug entry.
  if (found == kHandlers.end()) return std::nullopt;
  return found->second;
}

// Handlers get a table in every case, an empty one if the host sent something else, so they can
// read fields without testing the body first. They still have to cope with missing fields.
void CloudGameVendor::dispatch(const Value& type, const Value& body) {
  if (!type.has_text()) return use<Log>().warn(kTag, "event without a type dropped");
  const std::optional<Handler> handler = handler_of(type.text());
  if (!handler) return;
  (this->*(*handler))(table_or_empty(body));
}

void CloudGameVendor::on_remote_msg(const Value& body) {
  // Tests for text and not for content, so an empty message still reaches the manager, while a
  // missing or non-text `data` is dropped.
  if (!body["data"].is_text()) return use<Log>().warn(kTag, "remote message without data dropped");
  use<CloudManager>().receive_data(body["data"].text());
}

void CloudGameVendor::on_cg_error(const Value& body) {
  // The native quality display is switched off for any error, before the manager decides what the
  // error means.
  change_native_network_quality_visible(false);
  use<CloudManager>().on_cg_error(body["event"]);
}

void CloudGameVendor::on_connect_setup(const Value& body) {
  // Connection types matter to the download rules of the phone side; in any other mode the event
  // is ignored.
  if (!is_phone_side()) return;
  // A missing type is counted as "unknown", and the statistics and the download rules get the same
  // value.
  const Value type = body["connect_type"].or_else("unknown");
  use<CloudStat>().stat_action("mini_client_conn_setup", {}, true, map({{"connect_type", type}}));
  use<CloudDownloadRules>().handle_sdk_connect_type_changed(type);
}

void CloudGameVendor::on_speed_limit(const Value& body) {
  // The rules get an eighth of the host's figure: a speed of 8000 is passed on as 1000. A missing
  // or non-numeric speed becomes 0.
  use<CloudDownloadRules>().handle_sdk_download_speed_limit(body["speed"].number_or(0) / 8);
}

void CloudGameVendor::on_speed_request(const Value&) { speed_request_listener_(); }

// The listener gets a plain boolean, and a missing `visible` counts as false.
void CloudGameVendor::on_visibility(const Value& body) { visibility_listener_(body["visible"].truthy()); }

void CloudGameVendor::on_activity_state(const Value& body) {
  if (!body["state"].truthy()) return use<Log>().warn(kTag, "activity state without a state dropped");
  // Packs a new record with the state alone, so other fields of the host's event do not reach the
  // subscribers.
  use<Topics>().publish(CLOUD_TOPIC::TOPIC_ACTIVITY_STATE_CHANGED_INNER, map({{"state", body["state"]}}));
}

void CloudGameVendor::on_script_closed(const Value&) {
  use<Topics>().publish(CLOUD_TOPIC::TOPIC_SCRIPT_CLOSED);
}

void CloudGameVendor::on_back_key(const Value&) {
  // The completion passed here is empty: nothing waits for the exit, and the statistics call
  // follows as soon as this one returns.
  use<CloudGameFacade>().exit_cloud_game(false, map(), [] {});
  use<CloudStat>().stat_cloud_exit("back_key");
}

void CloudGameVendor::on_destroyed(const Value&) { silent_exit_game(); }

void CloudGameVendor::on_logged_only(const Value& body) { use<Log>().debug(kTag, "host event: ", body); }

// --- Exports ---

void CloudGameVendor::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.constant("CLOUD_MODE", map({{"CLOUD", "cloud"}, {"MOBILE", "mobile"}}));
  exports.constant("START_MODE", map({{"MODE_IP_PORT", START_MODE::MODE_IP_PORT},
                                      {"MODE_AUTO_SCHEDULE", START_MODE::MODE_AUTO_SCHEDULE}}));
  // The inner key NETWORK_QUALITY carries NETWORK_QUALITY_KEY, since the plain name is already
  // taken by the enclosing scope in C++.
  exports.constant("NETWORK_QUALITY", map({{"NETWORK_QUALITY", NETWORK_QUALITY::NETWORK_QUALITY_KEY},
                                           {"PACKAGE_RTT", NETWORK_QUALITY::PACKAGE_RTT},
                                           {"PACKAGE_RTT_LEVEL", NETWORK_QUALITY::PACKAGE_RTT_LEVEL},
                                           {"LOSS_RATIO", NETWORK_QUALITY::LOSS_RATIO},
                                           {"LOSS_RATIO_LEVEL", NETWORK_QUALITY::LOSS_RATIO_LEVEL}}));
  exports.constant("INFO_KEY",
                   map({{"INFO_KEY_DOWNLOAD_SPEED_CONTROL", INFO_KEY::INFO_KEY_DOWNLOAD_SPEED_CONTROL}}));
  exports.constant("INNER_ERR_CODE", map({{"INPUT_CANCELLED", INNER_ERR_CODE::INPUT_CANCELLED}}));
  exports.constant("LOGIN_EVENT", map({{"LOGIN_BEGIN", LOGIN_EVENT::LOGIN_BEGIN},
                                       {"LOGIN_END", LOGIN_EVENT::LOGIN_END},
                                       {"ACQUIRE_END", LOGIN_EVENT::ACQUIRE_END}}));
  // Cast so that the script gets a signed 64-bit integer whatever type the constant itself has.
  exports.constant("MAX_CLIP_TEXT_LEN", static_cast<int64_t>(MAX_CLIP_TEXT_LEN));
  exports.function("start_game", &CloudGameVendor::start_game);
  exports.function("get_remote_config", &CloudGameVendor::get_remote_config);
  exports.function("stop_game", &CloudGameVendor::stop_game);
  // silent_exit_game has no entry beside this one; a script that exits the game goes through the
  // toast and the delay.
  exports.function("exit_game", &CloudGameVendor::exit_game);
  exports.function("exit_cloud_game_app", &CloudGameVendor::exit_cloud_game_app);
  exports.function("close_cloud_game_view", &CloudGameVendor::close_cloud_game_view);
  exports.function("start_game_activity", &CloudGameVendor::start_game_activity);
  // Scripts find the function by this exact spelling, so a rename here has to be made in the
  // scripts as well.
  exports.function("show_start_game_activity_entrace", &CloudGameVendor::show_start_game_activity_entrace);
  exports.function("resume_game", &CloudGameVendor::resume_game);
  exports.function("send_msg", &CloudGameVendor::send_msg);
  // Lets a script send any request type on this channel, but without its answer.
  exports.function("cloud_sync_call", &CloudGameVendor::cloud_sync_call);
  exports.function("set_cloud_info", &CloudGameVendor::set_cloud_info);
  exports.function("set_mobile_run_mode", &CloudGameVendor::set_mobile_run_mode);
  exports.function("get_cloud_mode", &CloudGameVendor::get_cloud_mode);
  exports.function("set_relink", &CloudGameVendor::set_relink);
  // The two listeners set through this entry and the next are the ones that on_visibility and
  // on_speed_request call.
  exports.function("set_cloud_game_visibility_change_listener",
                   &CloudGameVendor::set_cloud_game_visibility_change_listener);
  exports.function("set_get_current_download_speed_listener",
                   &CloudGameVendor::set_get_current_download_speed_listener);
  exports.function("request_cloud_server_config", &CloudGameVendor::request_cloud_server_config);
  exports.function("request_cloud_static_config", &CloudGameVendor::request_cloud_static_config);
  exports.function("observer_cloud_static_config_refresh",
                   &CloudGameVendor::observer_cloud_static_config_refresh);
  exports.function("get_cloud_static_config", &CloudGameVendor::get_cloud_static_config);
  exports.function("get_server_config_data", &CloudGameVendor::get_server_config_data);
  exports.function("get_cloud_server_config", &CloudGameVendor::get_cloud_server_config);
  exports.function("get_config_game_res_info", &CloudGameVendor::get_config_game_res_info);
  exports.function("get_current_play_config", &CloudGameVendor::get_current_play_config);
  exports.function("get_cloud_env", &CloudGameVendor::get_cloud_env);
  exports.function("get_min_download_speed", &CloudGameVendor::get_min_download_speed);
  exports.function("get_network_quality", &CloudGameVendor::get_network_quality);
  exports.function("change_quality_level", &CloudGameVendor::change_quality_level);
  // on_cg_error calls the same function with false, so after an error a script that wants the
  // display has to switch it on again.
  exports.function("change_native_network_quality_visible",
                   &CloudGameVendor::change_native_network_quality_visible);
  exports.function("show_input_method", &CloudGameVendor::show_input_method);
  exports.function("clip_plain_text", &CloudGameVendor::clip_plain_text);
  exports.function("check_game_file_valid", &CloudGameVendor::check_game_file_valid);
  exports.function("refresh_app_download_state", &CloudGameVendor::refresh_app_download_state);
  exports.function("pull_appstore_download_page", &CloudGameVendor::pull_appstore_download_page);
  exports.function("set_install_page_state_change_listener",
                   &CloudGameVendor::set_install_page_state_change_listener);
  exports.function("init_floater_config", &CloudGameVendor::init_floater_config);
  exports.function("show_floater", &CloudGameVendor::show_floater);
  exports.function("hide_floater", &CloudGameVendor::hide_floater);
  exports.function("show_floater_tips", &CloudGameVendor::show_floater_tips);
  exports.function("hide_floater_tips", &CloudGameVendor::hide_floater_tips);
  exports.function("show_tips", &CloudGameVendor::show_tips);
  exports.function("hide_tips", &CloudGameVendor::hide_tips);
  exports.function("show_loading", &CloudGameVendor::show_loading);
  exports.function("hide_loading", &CloudGameVendor::hide_loading);
}

}  // namespace vuvodez
