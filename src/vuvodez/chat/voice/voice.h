// `vuvodez_voice`: keeps the player in at most one voice channel (a chat group with voice) at a time. One
// state machine orders joins and leaves against the engine's later results and tells the game of them; the
// player's voice status is synced to the chat server, and the player's own microphone and other players'
// streams are muted here, the latter remembered per role on the device.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/chat/voice/voice_engine.h"
#include "vuvodez/core/module.h"
#include "vuvodez/runtime/state_machine.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

namespace VOICE_STATES {
inline constexpr std::string_view NOT_READY = "not_ready";
inline constexpr std::string_view NOT_JOIN = "not_join";
inline constexpr std::string_view JOINING = "joining";
inline constexpr std::string_view JOINED = "joined";
inline constexpr std::string_view LEAVING = "leaving";
}  // namespace VOICE_STATES

namespace VOICE_STATUS {
inline constexpr std::string_view JOINED = "joined";
inline constexpr std::string_view NOT_JOIN = "not_join";
}  // namespace VOICE_STATUS

// The events that the engine reports, the game's listener hears and some of which go on the topic bus.
namespace VOICE_EVENT {
inline constexpr std::string_view ON_JOIN_CHANNEL_SUCC = "on_join_channel_succ";
inline constexpr std::string_view ON_JOIN_CHANNEL_FAIL = "on_join_channel_fail";
inline constexpr std::string_view ON_REOIN_CHANNEL_SUCC = "on_rejoin_channel_succ";
inline constexpr std::string_view ON_LEAVE_CHANNEL_SUCC = "on_leave_channel_succ";
inline constexpr std::string_view ON_LEAVE_CHANNEL_FAIL = "on_leave_channel_fail";
inline constexpr std::string_view ON_USER_JOINED = "on_user_joined";
inline constexpr std::string_view ON_USER_LEAVE = "on_user_leave";
inline constexpr std::string_view ON_USER_MUTED = "on_user_muted";
inline constexpr std::string_view ON_CONNECTION_INTERRUPT = "on_connection_interrupt";
inline constexpr std::string_view ON_CONNECTION_BANNED = "on_conncetion_banned";
inline constexpr std::string_view ON_CONNECTION_LOST = "on_connection_lost";
inline constexpr std::string_view ON_VOLUME_INDICATION = "on_volume_indication";
inline constexpr std::string_view ON_LASTMILE_QUALITY = "on_lastmile_quality";
inline constexpr std::string_view ON_LASTMILE_PROBE_RESULT = "on_lastmile_probe_result";
inline constexpr std::string_view ON_AUDIO_QUALITY = "on_audio_quality";
inline constexpr std::string_view ON_CONNECTION_STATE_CHANGED = "on_connection_state_changed";
inline constexpr std::string_view ON_REQUEST_TOKEN = "on_request_token";
inline constexpr std::string_view ON_TOKEN_PRIVILEGE_WILL_EXPIRE = "on_token_privilege_will_expire";
inline constexpr std::string_view ON_LOCAL_AUDIO_STATE_CHANGED = "on_local_audio_state_changed";
inline constexpr std::string_view ON_AUDIO_DEVICE_STATE_CHANGED = "on_audio_device_state_changed";
inline constexpr std::string_view ON_RTC_STATS = "on_rtc_stats";
inline constexpr std::string_view ON_ERROR = "on_error";
}  // namespace VOICE_EVENT

namespace topic::voice {
inline constexpr std::string_view VOICE_ON_JOIN_CHANNEL_SUCC = "voice_on_join_channel_succ";
inline constexpr std::string_view VOICE_ON_LEAVE_CHANNEL_SUCC = "voice_on_leave_channel_succ";
inline constexpr std::string_view VOICE_CHANNEL_STATUS_UPDATE = "voice_channel_status_update";
inline constexpr std::string_view ON_STATE_CHANGE = "voice_onstatechange";
}  // namespace topic::voice

class Voice final : public Module, public VoiceListener {
 public:
  static constexpr size_t CHANNEL_INFO_DESC_MAX_LENGTH = 200;

  explicit Voice(Sdk& sdk);
  ~Voice() override;

  // --- Life cycle: the chat client calls these at each role-chat login and connection loss ---

  void init();
  void uninit();
  std::string get_state() const;

  // --- Channels ---

  // The outcome comes as events; refusals are raised at once.
  void join_channel(const Value& channel_id, const Value& channel_info = {});
  void leave_channel(const Value& channel_id);
  void add_channel_param(const Value& channel_id, const Value& param);
  void remove_channel_param(const Value& channel_id);
  Value get_channel_param(const Value& channel_id) const;
  bool is_voice_channel(const Value& channel_id) const;
  void get_voice_token(const Value& channel_id, const Value& versions, Callback cb);
  static Value get_agora_token_version() { return list({"1"}); }
  bool is_support_token_join() const;
  void voice_channel_info_update(const Value& channel_id, const Value& voice_channel);
  Value get_channel_voice_info(const Value& channel_id) const;
  Value get_history_channel_voice_infos() const;
  void report(const Value& channel_id, const Value& report_type_id, const Value& report_desc,
              const Value& player_id, const Value& extend_data, Callback cb);
  void get_report_types(Callback cb);
  void report_to_platform(const Value& report_type_id, const Value& report_desc, const Value& scene,
                          const Value& suspect_info, const Value& contents, Callback cb);
  // Keeps the engine and gives it this facade as its listener.
  void set_voice_vendor(VoiceEngine* engine);

  Value get_curr_channel_id() const { return curr_channel_id_; }
  Value get_curr_voice_user_id() const { return curr_voice_user_id_; }
  std::string get_voice_status() const { return voice_status_; }
  Value get_voice_group_info(const Value& group_id) const;
  // One of the engine's settings, devices and tests by name; without an engine, its neutral answer.
  Values pass_through(std::string_view name, Args args);

  // --- The game's listener ---

  void set_listener(const Value& listener) { listener_ = listener; }
  void remove_listener() { listener_ = {}; }

  // --- Mutes ---

  void mute_local(const Value& mute, Callback cb = {});
  void mute_local_from_server_sync(const Value& mute);
  // Refusals answer cb(code, message).
  void mute_remote(const Value& player_id, const Value& mute, Callback cb = {});
  void _mute_remote_for_server_sync(const Value& player_id, const Value& mute);
  void mute_remote_all(const Value& mute);
  Value get_mute_remote_config_by_user() const;
  void update_mute_remote_config(const Value& channel_id);
  void update_voice_mute(const Value& group_id);
  // A voice-user push of the chat server: updates {player id: voice user record}, removes {player id: true};
  // a push's `voice_channel`, when given, becomes the channel's voice record.
  void voice_channel_user_change(const Value& channel_id, const Value& updates, const Value& removes,
                                 const Value& voice_channel = {});
  bool get_mute_local_value() const { return mute_local_; }

  // --- Switches that the chat client reads ---

  bool is_auto_join_channel() const { return auto_join_channel_; }
  bool is_auto_leave_channel() const { return auto_leave_channel_; }
  void set_auto_join_channel(bool on) { auto_join_channel_ = on; }
  void set_auto_leave_channel(bool on) { auto_leave_channel_ = on; }

  // The record that every voice statistic starts from: roleId, roleName, type, is_upload_now.
  Value stat_record();

  void on_voice_event(std::string_view event, Args args) override;
  void describe(Exports& exports) override;

 private:
  void build_machine();
  void raise(std::string_view event, Args args);
  void announce(const Value& group_id, std::string_view status, bool mute, const Value& voice_user_id,
                const Value& channel_info);
  void renew_token(const Value& channel_id);
  void load_remote_mutes();
  void remember_remote_mute(const std::string& target, bool muted);
  bool effective_remote_mute(const Value& user) const;
  void sync_own_mute(const Value& user);
  void send_stat(std::string_view bizid, const Value& extra = {});
  void end_open_mic();
  void reset_chat_header();
  Value role_id() const;
  void describe_pass_throughs(Exports& exports);

  void on_engine_join_succ(Args args);
  void on_engine_rejoin_succ(Args args);
  void on_engine_leave_succ(Args args);
  void on_engine_state_changed(Args args);

  StateMachine machine_;
  VoiceEngine* engine_ = nullptr;
  Value listener_;
  Value channel_params_ = map();
  Value channel_voice_infos_ = map();
  Value curr_channel_id_;
  Value curr_voice_user_id_;
  std::string voice_status_{VOICE_STATUS::NOT_JOIN};
  bool mute_local_ = false;
  int64_t open_mic_time_ = 0;
  int64_t join_timestamp_ = 0;
  bool auto_join_channel_ = false;
  bool auto_leave_channel_ = true;
  // A join that `uninit` abandoned while it was pending: its success leaves again at once.
  bool join_abandoned_ = false;
  // Raised by each closing of the microphone: the late answer of an earlier opening finds itself stale.
  int64_t mic_closings_ = 0;
  Value remote_mutes_ = map();
  LazyKeyStore stored_remote_mutes_{
      sdk(), "MVVOICE_Mute_Remote_Cache", {.auto_save = false, .is_json = true, .permanent = false}};
};

}  // namespace vuvodez
