/*
 * Drives the native voice engine behind the channel "AGORA": commands go out as casts without a
 * result or as synchronous calls, and engine events come back to a single listener. The
 * constructor fills a table of named operations, many of them for Windows alone, which `call` and
 * the exports both use. Joining has its own path, which picks between a token join and an account
 * join according to what the native side supports. init starts the engine and registers this
 * object as the voice vendor.
 */
#include "vuvodez/vendors/agora/agora.h"

#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/voice/voice.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_agora#";
constexpr std::string_view kChannel = "AGORA";
constexpr std::string_view kTokenJoin = "CAST_JOIN_CHANNEL_WITH_TOKEN";

// Builds the JSON text that CAST_SET_PARAMETERS takes as `params`, for example
// {"rtc.sync_user_account_callback":true}.
Value json_text(std::string_view key) { return *json::encode(map({{key, true}})); }

}  // namespace

// The table is built here so that it is complete before `call` or describe looks anything up in
// it.
Agora::Agora(Sdk& sdk) : Vendor(sdk, std::string(kChannel), operations_of<Agora>()) { build_operations(); }

Agora::~Agora() = default;

// Connects engine events to handle_event. Windows delivers one JSON text holding type and body,
// while other systems deliver the two already separated through the bridge.
void Agora::load() {
  Vendor::load();
  if (on_windows()) {
    sdk().register_cb(kChannel, [this](const Value&, const Value& text) {
      // Anything that is not text becomes nil and is dropped by the next check, as is a decoded
      // event without a `type`.
      const Value event = text.is_text() ? json::decode(text.text()) : Value();
      if (!listener_ || !event.is_map() || event["type"].is_nil()) return;
      handle_event(event["type"], event["body"]);
    });
    return;
  }
  use<Zuvoze>().register_event_cb(kChannel, [this](const Value& type, const Value& body) {
    // Copied so that `token` can be erased for the log while handle_event still receives the full
    // body. The copy is one level deep, which is enough for removing a top-level key.
    const Value shown = body.is_map() ? shallow_copy(body) : body;
    if (shown.is_map()) shown.erase("token");
    use<ApiLog>().debug({}, kTag, "receive_agora_event", "chat_receive_agora_event",
                        map({{"type", type}, {"body", shown}}));
    // The event is logged even when nobody listens, but it is handled only with a listener set.
    if (listener_) handle_event(type, body);
  });
}

// Answers true straight away: CAST_INIT_ENGINE is a cast, so no result of the engine's start is
// waited for.
void Agora::init(const VendorOptions&, const Callback& cb) {
  use<Log>().debug(kTag, "agora initialize engine");
  cast("CAST_INIT_ENGINE");
  use<Voice>().set_voice_vendor(this);
  cb(true);
}

// Parameters that are not a map, nil included, are sent as an empty map.
void Agora::cast(std::string_view code, const Value& params) {
  use<Zuvoze>().cast(kChannel, code, params.is_map() ? params : map(), {});
}

// Like cast, but waits for the reply and returns it whole. Callers pick `value` out of it
// themselves.
Value Agora::sync(std::string_view code, const Value& params) {
  return use<Zuvoze>().sync_call(kChannel, code, params.is_map() ? params : map());
}

void Agora::raise(std::string_view event, Args args) {
  if (listener_) listener_->on_voice_event(event, args);
}

// The listener is not owned: it must stay alive until another one or null replaces it. With null,
// incoming events are no longer handled.
void Agora::set_listener(VoiceListener* listener) {
  use<ApiLog>().call_api({}, kTag, "set_listener", LOG_LEVEL::LOW);
  listener_ = listener;
}

// Lets a plain record act as a listener: the event's name selects a function in it. An event
// without a matching function is ignored.
void Agora::RecordListener::on_voice_event(std::string_view event, Args args) {
  const Callback member = record[event].callback();
  if (member) member.apply(args);
}

// Sends the engine's settings ahead of the join itself, so the order of the casts matters. `opt`
// must be indexable, which is why the exported wrapper passes it through table_or_empty.
void Agora::join_channel(const Value& channel_id, const Value& player_id, const Value& opt) {
  use<ApiLog>().call_api({}, kTag, "join_channel", LOG_LEVEL::LOW);
  joining_ = true;
  cast("CAST_SET_PARAMETERS", map({{"params", json_text("che.audio.keep.audiosession")}}));
  cast("CAST_SET_PARAMETERS", map({{"params", json_text("rtc.sync_user_account_callback")}}));
  cast("CAST_SET_DEFAULT_AUDIO_ROUTE_TO_SPEAKER", map({{"default_to_speaker", true}}));
  // Uses whatever set_profile_scenario stored last. A change made after this point reaches the
  // engine with the next join.
  cast("CAST_SET_AUDIO_PROFILE", map({{"profile", audio_profile_}, {"scenario", audio_scenario_}}));
  const bool supports_token = is_support_token_join();
  const bool by_account = opt["use_account_join"].truthy();
  // The token join needs native support and a caller that did not ask for the account join. With
  // support and `use_account_join` true, the old call is still used; without support, the option
  // makes no difference.
  if (!supports_token || by_account) {
    use<Log>().debug(kTag, "join_channel with old api: joinChannelByUserAccount, is_support_token_join:",
                     supports_token ? "true" : "false", ", use_account_join:", by_account ? "true" : "false");
    cast("CAST_JOIN_CHANNEL",
         map({{"token", opt["token"]}, {"voice_channel", channel_id}, {"uid", player_id}}));
  } else {
    // Only the token join carries `voice_user_id`, so only this branch updates the id maps, and it
    // does so before the join goes out.
    update_id_maps(channel_id, player_id, opt["voice_user_id"]);
    cast(kTokenJoin, map({{"token", opt["token"]},
                          {"voice_channel", channel_id},
                          {"uid", player_id},
                          {"voice_user_id", opt["voice_user_id"]}}));
  }
  last_join_uid_ = player_id;
  last_join_channel_ = channel_id;
}

void Agora::leave_channel() {
  use<ApiLog>().call_api({}, kTag, "leave_channel", LOG_LEVEL::LOW);
  // Set before the cast, as joining_ is in join_channel, so the flag already stands if an event
  // comes back during the call.
  leaving_ = true;
  cast("CAST_LEAVE_CHANNEL");
}

// Asks the native side once per name and remembers the answer. A no is remembered too, including
// one that comes from a reply without `value`, so later calls with that name do not ask again.
bool Agora::is_compat_agora_api(std::string_view api_name) {
  const auto cached = compat_.find(api_name);
  if (cached != compat_.end()) return cached->second;
  const Value reply = sync("SYNC_IS_COMPAT_NEW_API", map({{"name", api_name}}));
  const bool compatible = reply["value"].is_true();
  compat_[std::string(api_name)] = compatible;
  return compatible;
}

bool Agora::is_support_token_join() { return is_compat_agora_api(kTokenJoin); }

// Worked out on first use and then kept. It is true on Windows only, matching the `renew_token`
// operation, which is registered for Windows alone.
bool Agora::is_support_token_refresh() {
  if (!token_refresh_) token_refresh_ = on_windows();
  return *token_refresh_;
}

// Goes through the operation table, so outside Windows this only writes a log line and sends
// nothing.
void Agora::renew_token_with_params(const Value& params) { call("renew_token", {params["token"]}); }

void Agora::mute_local(bool mute) {
  use<ApiLog>().call_api({}, kTag, "mute_local", LOG_LEVEL::LOW);
  cast("CAST_MUTE_LOCAL", map({{"mute", mute}}));
}

void Agora::mute_remote(const Value& player_id, bool mute, const Value& channel_id) {
  use<ApiLog>().call_api({}, kTag, "mute_remote", LOG_LEVEL::LOW);
  // The lookup needs both ids. When either is nil the cast still goes out, with `uid` and a nil
  // `voice_user_id`.
  const Value voice_user_id = channel_id.is_nil() || player_id.is_nil()
                                  ? Value()
                                  : get_cache_voice_user_id_with(channel_id, player_id);
  cast("CAST_MUTE_REMOTE", map({{"mute", mute}, {"uid", player_id}, {"voice_user_id", voice_user_id}}));
}

void Agora::mute_remote_all(bool mute) {
  use<ApiLog>().call_api({}, kTag, "mute_remote_all", LOG_LEVEL::LOW);
  cast("CAST_MUTE_REMOTE_ALL", map({{"mute", mute}}));
}

// Only stores the two values and sends nothing to the engine: join_channel passes them on.
void Agora::set_profile_scenario(const Value& profile, const Value& scenario) {
  use<ApiLog>().call_api({}, kTag, "set_profile_scenario", LOG_LEVEL::LOW);
  audio_profile_ = profile;
  audio_scenario_ = scenario;
  use<Log>().debug(kTag, "set_profile_scenario, profile=", profile, ", scenario=", scenario);
}

bool Agora::is_forbid_upload_role_name_from_cc() {
  const Value flag =
      use<ConfigCenter>().get_config("vuvodez_biz")["config"]["agora"]["is_forbid_upload_role_name"];
  // A missing flag does not forbid the upload. Any value other than nil or false does, so a text
  // value counts as yes.
  return !flag.is_nil() && !flag.is_false();
}

// A PC operation runs on Windows alone; elsewhere it is logged and answers its default.
bool Agora::on_pc(std::string_view name) {
  if (!on_windows()) {
    use<Log>().debug(kTag, name, "不支持移动端");
    return false;
  }
  use<ApiLog>().call_api({}, kTag, name, LOG_LEVEL::LOW);
  return true;
}

// An unknown name gives an empty result without a log line, so a mistyped operation fails quietly.
Values Agora::call(std::string_view operation, Args args) {
  const auto found = operations_.find(operation);
  return found == operations_.end() ? Values{} : found->second(args);
}

// Registers an operation that maps its arguments by position onto `fields`: set_device(2, "x")
// casts {type: 2, device_id: "x"}. The stored function keeps the names, codes and fields as views,
// so they must outlive it; string literals do. Registering a name again replaces the earlier
// operation.
void Agora::add_cast(std::string_view name, std::string_view code, std::vector<std::string_view> fields,
                     bool windows_only) {
  operations_[std::string(name)] = [this, name, code, fields, windows_only](Args args) -> Values {
    if (windows_only && !on_pc(name)) return {};
    // The Windows-only case is already logged inside on_pc, so this keeps each call to one API log
    // entry.
    if (!windows_only) use<ApiLog>().call_api({}, kTag, name, LOG_LEVEL::LOW);
    const Value params = map();
    for (size_t i = 0; i < fields.size(); ++i) params.set(fields[i], args[i]);
    cast(code, params);
    return {};
  };
}

void Agora::add_sync(std::string_view name, std::string_view code, std::vector<std::string_view> fields,
                     Value fallback) {
  // Each answer gets its own default: an empty record or list that one caller fills stays empty for the next.
  operations_[std::string(name)] = [this, name, code, fields, fallback](Args args) -> Values {
    // Outside Windows the native side is not asked at all. get_count then answers 0 and get_device
    // an empty map.
    if (!on_pc(name)) return {deep_copy(fallback)};
    const Value params = map();
    for (size_t i = 0; i < fields.size(); ++i) params.set(fields[i], args[i]);
    const Value value = sync(code, params)["value"];
    // Only nil is replaced by the default. A reply of false or 0 is a real answer and passes
    // through unchanged.
    return {value.is_nil() ? deep_copy(fallback) : value};
  };
}

// The first group runs on every system. Those after kWindows run on Windows only: casts because of
// the flag, synchronous ones because add_sync checks it itself.
void Agora::build_operations() {
  add_cast("set_parameters", "CAST_SET_PARAMETERS", {"params"});
  add_cast("enable_volume_indication", "CAST_ENABLE_AUDIO_VOLUME_INDICATION", {"interval", "smooth"});
  add_cast("set_enable_speaker", "CAST_SET_ENABLE_SPEAKER", {"enable"});
  add_cast("enable_local_audio", "CAST_ENABLE_LOCAL_AUDIO", {"enable"});
  add_cast("adjust_record_volume", "CAST_ADJUST_RECORD_VOLUME", {"volume"});
  add_cast("adjust_playing_volume", "CAST_ADJUST_PLAYING_VOLUME", {"volume"});
  add_cast("set_default_to_speaker", "CAST_SET_DEFAULT_AUDIO_ROUTE_TO_SPEAKER", {"default_to_speaker"});
  add_cast("set_client_role", "CAST_SET_CLIENT_ROLE", {"role"});
  // Written by hand because it changes this object's state rather than casting. The method logs
  // the call itself.
  operations_["set_profile_scenario"] = [this](Args args) -> Values {
    set_profile_scenario(args[0], args[1]);
    return {};
  };

  constexpr bool kWindows = true;
  add_cast("start_echo_test", "CAST_START_ECHO_TEST", {"interval_in_seconds"}, kWindows);
  add_cast("stop_echo_test", "CAST_STOP_ECHO_TEST", {}, kWindows);
  operations_["start_lastmile_probe_test"] = [this](Args args) -> Values {
    if (!on_pc("start_lastmile_probe_test")) return {};
    // Passes the caller's record on whole instead of mapping positions to fields, so its keys must
    // already be the ones that the native side expects.
    cast("CAST_START_LASTMILE_PROBE_TEST", args[0].is_map() ? args[0] : map());
    return {};
  };
  add_cast("stop_lastmile_probe_test", "CAST_STOP_LASTMILE_PROBE_TEST", {}, kWindows);
  operations_["enable_loopback_recording"] = [this](Args args) -> Values {
    if (!on_pc("enable_loopback_recording")) return {};
    const Value params = map({{"enable", args[0]}});
    // Left out when there is no text, so the native side sees a missing key rather than an empty
    // or nil name.
    if (args[1].has_text()) params.set("device_name", args[1]);
    cast("CAST_ENABLE_LOOPBACK_RECORDING", params);
    return {};
  };
  add_cast("set_device", "CAST_SET_DEVICE", {"type", "device_id"}, kWindows);
  add_sync("get_default_device", "CAST_GET_DEFAULT_DEVICE", {"type"}, map());
  add_sync("get_device", "SYNC_GET_DEVICE", {"type", "index"}, map());
  add_sync("get_count", "SYNC_GET_COUNT", {"type"}, 0);
  add_cast("set_application_volume", "CAST_SET_APPLICATION_VOLUME", {"type", "volume"}, kWindows);
  add_sync("get_application_volume", "SYNC_GET_APPLICATION_VOLUME", {"type"}, 0);
  add_cast("set_application_mute", "CAST_SET_APPLICATION_MUTE", {"type", "mute"}, kWindows);
  add_sync("is_application_mute", "SYNC_IS_APPLICATION_MUTE", {"type"}, false);
  add_sync("enumerate_playback_devices", "SYNC_ENUMERATE_PLAYBACK_DEVICES", {}, list());
  add_sync("enumerate_recording_devices", "SYNC_ENUMERATE_RECORDING_DEVICES", {}, list());
  add_cast("follow_system_playback_device", "CAST_FOLLOW_SYSTEM_PLAYBACK_DEVICE", {"enable"}, kWindows);
  add_cast("follow_system_recording_device", "CAST_FOLLOW_SYSTEM_RECORDING_DEVICE", {"enable"}, kWindows);
  add_cast("set_playback_device", "CAST_SET_PLAYBACK_DEVICE", {"device_id"}, kWindows);
  add_sync("get_playback_device", "CAST_GET_PLAYBACK_DEVICE", {}, "");
  add_sync("get_playback_device_info", "CAST_GET_PLAYBACK_DEVICE_INFO", {}, map());
  add_cast("set_recording_device", "CAST_SET_RECORDING_DEVICE", {"device_id"}, kWindows);
  add_sync("get_recording_device", "CAST_GET_RECORDING_DEVICE", {}, "");
  add_sync("get_recording_device_info", "CAST_GET_RECORDING_DEVICE_INFO", {}, map());
  add_cast("set_recording_device_volume", "CAST_SET_RECORDING_DEVICE_VOLUME", {"volume"}, kWindows);
  add_cast("start_playback_device_test", "CAST_START_PLAYBACK_DEVICE_TEST", {"test_audio_file_path"},
           kWindows);
  add_cast("stop_playback_device_test", "CAST_STOP_PLAYBACK_DEVICE_TEST", {}, kWindows);
  add_cast("start_recording_device_test", "CAST_START_RECORDING_DEVICE_TEST", {"interval"}, kWindows);
  add_cast("stop_recording_device_test", "CAST_STOP_RECORDING_DEVICE_TEST", {}, kWindows);
  add_cast("start_audio_device_loopback_test", "CAST_START_AUDIO_DEVICE_LOOPBACK_TEST", {"interval"},
           kWindows);
  add_cast("stop_audio_device_loopback_test", "CAST_STOP_AUDIO_DEVICE_LOOPBACK_TEST", {}, kWindows);
  // The codes and names are views of string literals, so the stored operations remain valid after
  // this temporary vector is gone.
  for (const auto& [name, code] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"is_start_echo_test_process", "SYNC_IS_START_ECHO_TEST_PROCESS"},
           {"is_start_lastmile_probe_test_process", "SYNC_IS_START_LASTMILE_PROBE_TEST_PROCESS"},
           {"is_start_playback_device_test_process", "SYNC_IS_START_PLAYBACK_DEVICE_TEST_PROCESS"},
           {"is_start_recording_device_test_process", "SYNC_IS_START_RECORDING_DEVICE_TEST_PROCESS"},
           {"is_start_audio_device_loopback_test_process",
            "SYNC_IS_START_AUDIO_DEVICE_LOOPBACK_TEST_PROCESS"}}) {
    add_sync(name, code, {}, false);
  }
  // renew_token_with_params finds this operation by its name, so the two strings must stay the
  // same.
  add_cast("renew_token", "CAST_RENEW_TOKEN", {"token"}, kWindows);
}

void Agora::describe(Exports& exports) {
  Vendor::describe(exports);
  for (const auto& [name, operation] : operations_) {
    // Each exported function holds its own copy of the operation, so it does not refer to the
    // table's entry. The operations still capture `this`, so they must not be called after the
    // vendor is gone.
    exports.function(name, Callback([operation = operation](Args args) { return operation(args); }));
  }
  // There is one record_listener_, so a second call replaces the record given by the first. It
  // also displaces a listener that C++ code had set.
  exports.function("set_listener", [this](const Value& listener) {
    record_listener_.record = listener;
    set_listener(&record_listener_);
  });
  exports.function("join_channel", [this](const Value& channel, const Value& uid, const Value& opt) {
    join_channel(channel, uid, table_or_empty(opt));
  });
  exports.function("leave_channel", [this] { leave_channel(); });
  exports.function("mute_local", [this](const Value& mute) { mute_local(mute.truthy()); });
  exports.function("mute_remote", [this](const Value& uid, const Value& mute, const Value& channel) {
    mute_remote(uid, mute.truthy(), channel);
  });
  exports.function("mute_remote_all", [this](const Value& mute) { mute_remote_all(mute.truthy()); });
  exports.function("is_compat_agora_api",
                   [this](const std::string& name) { return is_compat_agora_api(name); });
  exports.function("is_support_token_join", [this] { return is_support_token_join(); });
  exports.function("is_support_token_refresh", [this] { return is_support_token_refresh(); });
  exports.function("renew_token_with_params",
                   [this](const Value& params) { renew_token_with_params(params); });
  exports.function("is_forbid_upload_role_name_from_cc",
                   [this] { return is_forbid_upload_role_name_from_cc(); });
  exports.function("update_id_maps", &Agora::update_id_maps);
  exports.function("get_cache_voice_user_id_with", &Agora::get_cache_voice_user_id_with);
  exports.function("get_cache_player_id", &Agora::get_cache_player_id);
  exports.function("set_last_join_suc_channel", &Agora::set_last_join_suc_channel);
  exports.function("execute_delay_uid_callbacks", [this] { execute_delay_uid_callbacks(); });
  exports.constant("CONNECTION_CHANGED_TOKEN_EXPIRED", CONNECTION_CHANGED_TOKEN_EXPIRED);
  // Profiles and scenarios share the same numbers, so the argument order of set_profile_scenario
  // matters: (1, 3) means standard speech with game streaming, while (3, 1) means stereo standard
  // music with chatroom entertainment.
  const Value constants = map({{"AUDIO_SCENARIO_DEFAULT", 0},
                               {"AUDIO_SCENARIO_CHATROOM_ENTERTAINMENT", 1},
                               {"AUDIO_SCENARIO_EDUCATION", 2},
                               {"AUDIO_SCENARIO_GAME_STREAMING", 3},
                               {"AUDIO_SCENARIO_SHOWROOM", 4},
                               {"AUDIO_SCENARIO_CHATROOM_GAMING", 5},
                               {"AUDIO_PROFILE_DEFAULT", 0},
                               {"AUDIO_PROFILE_SPEECH_STANDARD", 1},
                               {"AUDIO_PROFILE_MUSIC_STANDARD", 2},
                               {"AUDIO_PROFILE_MUSIC_STANDARD_STEREO", 3},
                               {"AUDIO_PROFILE_MUSIC_HIGH_QUALITY", 4},
                               {"AUDIO_PROFILE_MUSIC_HIGH_QUALITY_STEREO", 5}});
  for (const auto& [name, value] : constants.entries()) exports.constant(name.text(), value);
}

}  // namespace vuvodez
