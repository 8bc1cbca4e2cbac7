// `vendors.agora`: the voice engine, reached as a host vendor on the channel "AGORA". Requests become named
// host operations; the engine's named events become voice events for the facade's listener. The module also
// maps between player ids and the engine's numeric voice user ids, and holds back user events whose player
// id is not known yet. It loads without the vendor being configured; then no engine is started.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/chat/voice/voice_engine.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class Agora final : public Vendor, public VoiceEngine {
 public:
  static constexpr int CONNECTION_CHANGED_TOKEN_EXPIRED = 9;
  static constexpr int kDefaultAudioProfile = 5, kDefaultAudioScenario = 0;

  explicit Agora(Sdk& sdk);
  ~Agora() override;
  void load() override;

  void init(const VendorOptions& opt, const Callback& cb) override;

  // --- The engine object ---

  void set_listener(VoiceListener* listener) override;
  void join_channel(const Value& channel_id, const Value& player_id, const Value& opt) override;
  void leave_channel() override;
  bool is_support_token_join() override;
  bool is_support_token_refresh() override;
  void renew_token_with_params(const Value& params) override;
  void mute_local(bool mute) override;
  void mute_remote(const Value& player_id, bool mute, const Value& channel_id) override;
  void mute_remote_all(bool mute) override;
  void execute_delay_uid_callbacks() override;
  Values call(std::string_view operation, Args args) override;

  bool is_compat_agora_api(std::string_view api_name);
  void set_profile_scenario(const Value& profile, const Value& scenario);
  // The configuration centre forbids role names in voice statistics.
  bool is_forbid_upload_role_name_from_cc();

  // --- Player ids and voice user ids ---

  void update_id_maps(const Value& channel_id, const Value& player_id, const Value& voice_user_id);
  Value get_cache_voice_user_id_with(const Value& channel_id, const Value& player_id);
  Value get_cache_player_id(const Value& voice_user_id);
  void set_last_join_suc_channel(const Value& channel_id) { last_join_channel_ = channel_id; }
  // Fills in the body's empty uid from its voice user id; false when that id is not known.
  bool replace_voice_user_id_to_player_id(const Value& body);
  void add_delay_uid_callback(std::string_view event, const Value& body);

  // Runs one engine event, as the host reports it.
  void handle_event(const Value& type, const Value& body);

  void describe(Exports& exports) override;

 private:
  using Operation = std::function<Values(Args)>;
  // A listener record from the bridge: each event goes to its member of that name.
  struct RecordListener final : VoiceListener {
    Value record;
    void on_voice_event(std::string_view event, Args args) override;
  };
  struct Held {
    std::string event;
    Value body;
  };

  bool on_pc(std::string_view name);
  void cast(std::string_view code, const Value& params = {});
  Value sync(std::string_view code, const Value& params = {});
  void raise(std::string_view event, Args args = {});
  void route_error(const Value& body);
  void commit_error_stat(const Value& code, const Value& message);
  Value voice_users_of(const Value& channel_id) const;
  void build_operations();
  void add_cast(std::string_view name, std::string_view code, std::vector<std::string_view> fields,
                bool windows_only = false);
  void add_sync(std::string_view name, std::string_view code, std::vector<std::string_view> fields,
                Value fallback);

  VoiceListener* listener_ = nullptr;
  RecordListener record_listener_;
  bool joining_ = false;
  bool leaving_ = false;
  Value last_join_uid_;
  Value last_join_channel_;
  // The channel that the engine itself last reported being in.
  Value engine_channel_;
  Value audio_profile_ = kDefaultAudioProfile;
  Value audio_scenario_ = kDefaultAudioScenario;
  std::map<std::string, bool, std::less<>> compat_;
  std::optional<bool> token_refresh_;
  Value voice_user_id_maps_ = map();
  Value player_id_maps_ = map();
  std::vector<Held> delayed_;
  std::map<std::string, Operation, std::less<>> operations_;
};

}  // namespace vuvodez
