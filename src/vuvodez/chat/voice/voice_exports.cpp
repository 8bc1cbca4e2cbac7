// What the bridges reach of the voice facade, with the pass-throughs to the engine.
#include "vuvodez/chat/voice/voice.h"

#include <algorithm>
#include <iterator>

#include "vuvodez/core/exports.h"

namespace vuvodez {
namespace {

// The engine's settings, devices and tests, with what each answers while there is no engine.
struct PassThrough {
  // The text is both the exported name and the name handed to engine_->call, so the two cannot
  // differ.
  std::string_view name;
  // The answer given without an engine. kNothing gives no value at all, while the other kinds give
  // exactly one.
  enum class Neutral { kNothing, kZero, kEmptyRecord, kEmptyList, kEmptyText, kFalse } neutral;
};

using N = PassThrough::Neutral;

// A row is all a pass-through needs: describe_pass_throughs exports it and pass_through accepts
// it. Choose the kind by what a caller would read with an engine present: get_playback_device
// answers an empty text, get_playback_device_info an empty record.
constexpr PassThrough kPassThroughs[] = {
    {"set_enable_speaker", N::kNothing},
    {"enable_volume_indication", N::kNothing},
    {"set_parameters", N::kNothing},
    {"adjust_record_volume", N::kNothing},
    {"adjust_playing_volume", N::kNothing},
    {"enable_local_audio", N::kNothing},
    {"set_profile_scenario", N::kNothing},
    {"start_echo_test", N::kNothing},
    {"stop_echo_test", N::kNothing},
    {"is_start_echo_test_process", N::kNothing},
    {"start_lastmile_probe_test", N::kNothing},
    {"stop_lastmile_probe_test", N::kNothing},
    {"is_start_lastmile_probe_test_process", N::kNothing},
    {"get_count", N::kZero},
    {"get_device", N::kEmptyRecord},
    {"get_default_device", N::kEmptyRecord},
    {"set_device", N::kNothing},
    {"enumerate_playback_devices", N::kEmptyList},
    {"enumerate_recording_devices", N::kEmptyList},
    {"set_playback_device", N::kNothing},
    {"get_playback_device", N::kEmptyText},
    {"get_playback_device_info", N::kEmptyRecord},
    {"set_recording_device", N::kNothing},
    {"get_recording_device", N::kEmptyText},
    {"get_recording_device_info", N::kEmptyRecord},
    {"set_recording_device_volume", N::kNothing},
    {"follow_system_playback_device", N::kNothing},
    {"follow_system_recording_device", N::kNothing},
    {"get_application_volume", N::kZero},
    {"set_application_volume", N::kNothing},
    {"is_application_mute", N::kFalse},
    {"set_application_mute", N::kNothing},
    {"enable_loopback_recording", N::kNothing},
    {"start_playback_device_test", N::kNothing},
    {"stop_playback_device_test", N::kNothing},
    {"is_start_playback_device_test_process", N::kNothing},
    {"start_recording_device_test", N::kNothing},
    {"stop_recording_device_test", N::kNothing},
    {"is_start_recording_device_test_process", N::kNothing},
    {"start_audio_device_loopback_test", N::kNothing},
    {"stop_audio_device_loopback_test", N::kNothing},
    {"is_start_audio_device_loopback_test_process", N::kNothing},
    {"renew_token", N::kNothing},
};

// Maps and lists are made anew for each answer, so a caller that writes into one does not change a
// later answer.
Values neutral(N kind) {
  switch (kind) {
    case N::kZero:
      return {Value(0)};
    case N::kEmptyRecord:
      return {map()};
    case N::kEmptyList:
      return {list()};
    case N::kEmptyText:
      return {Value("")};
    case N::kFalse:
      return {Value(false)};
    case N::kNothing:
      // Leaves the switch for the empty return below, so the caller gets zero values and not one
      // nil or false value.
      break;
  }
  return {};
}

}  // namespace

// The name is looked up first, then the engine is checked, and then the call is made. The table
// search is linear, which is enough for a few dozen rows.
Values Voice::pass_through(std::string_view name, Args args) {
  const auto pass = std::find_if(std::begin(kPassThroughs), std::end(kPassThroughs),
                                 [name](const PassThrough& entry) { return entry.name == name; });
  // A name without a row gets an empty answer even when an engine is present, so the table also
  // limits what can be reached through here.
  if (pass == std::end(kPassThroughs)) return {};
  // The engine is checked at the time of the call, so a function exported before there is an
  // engine reaches it once it is set. This check must stay ahead of the engine_ calls below.
  if (!engine_) return neutral(pass->neutral);
  // The volume reports come without smoothing from here.
  if (name == "enable_volume_indication") return engine_->call(name, {args[0]});
  // Arguments and answer go through unchanged, in number and in order.
  return engine_->call(name, args);
}

// Makes one callback per row. Each holds this as a plain pointer, so the Voice has to outlive the
// exported functions.
void Voice::describe_pass_throughs(Exports& exports) {
  for (const PassThrough& pass : kPassThroughs) {
    // The captured name is a view of a literal in the constant table, so it stays valid after the
    // loop ends. A view of a temporary string would not.
    exports.function(pass.name, Callback([this, name = pass.name](Args args) -> Values {
                       return pass_through(name, args);
                     }));
  }
}

// The bridges look functions up by these texts, so changing a text changes what they can reach,
// even when the method keeps its name.
void Voice::describe(Exports& exports) {
  exports.function("init", &Voice::init);
  exports.function("uninit", &Voice::uninit);
  exports.function("get_state", &Voice::get_state);
  exports.function("join_channel", &Voice::join_channel);
  exports.function("leave_channel", &Voice::leave_channel);
  exports.function("add_channel_param", &Voice::add_channel_param);
  exports.function("remove_channel_param", &Voice::remove_channel_param);
  exports.function("get_channel_param", &Voice::get_channel_param);
  exports.function("is_voice_channel", &Voice::is_voice_channel);
  exports.function("get_voice_token", &Voice::get_voice_token);
  exports.function("get_agora_token_version", &Voice::get_agora_token_version);
  exports.function("is_support_token_join", &Voice::is_support_token_join);
  exports.function("voice_channel_info_update", &Voice::voice_channel_info_update);
  exports.function("get_channel_voice_info", &Voice::get_channel_voice_info);
  exports.function("get_history_channel_voice_infos", &Voice::get_history_channel_voice_infos);
  exports.function("report", &Voice::report);
  exports.function("get_report_types", &Voice::get_report_types);
  exports.function("report_to_platform", &Voice::report_to_platform);
  exports.function("get_curr_channel_id", &Voice::get_curr_channel_id);
  exports.function("get_curr_voice_user_id", &Voice::get_curr_voice_user_id);
  exports.function("get_voice_status", &Voice::get_voice_status);
  exports.function("get_voice_group_info", &Voice::get_voice_group_info);
  exports.function("set_listener", &Voice::set_listener);
  exports.function("remove_listener", &Voice::remove_listener);
  exports.function("mute_local", &Voice::mute_local);
  exports.function("mute_local_from_server_sync", &Voice::mute_local_from_server_sync);
  exports.function("mute_remote", &Voice::mute_remote);
  exports.function("_mute_remote_for_server_sync", &Voice::_mute_remote_for_server_sync);
  exports.function("mute_remote_all", &Voice::mute_remote_all);
  exports.function("get_mute_remote_config_by_user", &Voice::get_mute_remote_config_by_user);
  exports.function("update_mute_remote_config", &Voice::update_mute_remote_config);
  exports.function("update_voice_mute", &Voice::update_voice_mute);
  // Bridges pass removes before updates, the method takes them the other way round. All are plain
  // Values, so the compiler would not notice a swap: a removal would then be read as an update.
  // The method's voice_channel argument is not offered here.
  exports.function("voice_channel_user_change",
                   [this](const Value& channel_id, const Value& removes, const Value& updates) {
                     voice_channel_user_change(channel_id, updates, removes);
                   });
  exports.function("get_mute_local_value", &Voice::get_mute_local_value);
  exports.function("set_auto_join_channel", &Voice::set_auto_join_channel);
  exports.function("set_auto_leave_channel", &Voice::set_auto_leave_channel);
  // The callback reads the field when it is called, not while describe runs, so a later change of
  // the field is seen.
  exports.variable("auto_join_channel", Callback([this] { return auto_join_channel_; }));
  exports.variable("auto_leave_channel", Callback([this] { return auto_leave_channel_; }));
  // No row of the table shares a name with an export above, so neither group hides the other. Keep
  // it so when adding to either.
  describe_pass_throughs(exports);

  namespace S = VOICE_STATES;
  // The values are those of the state machine, the same JOINED that mute_remote requires before it
  // touches a stream.
  exports.constant("STATES", map({{"NOT_READY", S::NOT_READY},
                                  {"NOT_JOIN", S::NOT_JOIN},
                                  {"JOINING", S::JOINING},
                                  {"JOINED", S::JOINED},
                                  {"LEAVING", S::LEAVING}}));
  // JOINED and NOT_JOIN appear in STATES too, but these come from another set of constants, so a
  // value of one must not be compared with the other.
  exports.constant("VOICE_STATUS",
                   map({{"JOINED", VOICE_STATUS::JOINED}, {"NOT_JOIN", VOICE_STATUS::NOT_JOIN}}));
  // The cast settles the integer type handed over, whatever type the constant is declared with.
  exports.constant("CHANNEL_INFO_DESC_MAX_LENGTH", static_cast<int64_t>(CHANNEL_INFO_DESC_MAX_LENGTH));
}

}  // namespace vuvodez
