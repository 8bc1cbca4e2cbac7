// What the voice facade drives: one voice engine object, whose results come back later as voice events
// through the listener that the facade gives it.
#pragma once

#include <string_view>

#include "vuvodez/core/callback.h"

namespace vuvodez {

// Hears the engine's voice events by name ("on_join_channel_succ", ...), inside the tick pump.
class VoiceListener {
 public:
  virtual ~VoiceListener() = default;
  virtual void on_voice_event(std::string_view event, Args args) = 0;
};

class VoiceEngine {
 public:
  virtual ~VoiceEngine() = default;

  virtual void set_listener(VoiceListener* listener) = 0;
  // opt: {token, voice_user_id, channel_info} for a token join, or the stored channel parameters with
  // use_account_join for an account join.
  virtual void join_channel(const Value& channel_id, const Value& player_id, const Value& opt) = 0;
  virtual void leave_channel() = 0;
  virtual bool is_support_token_join() = 0;
  virtual bool is_support_token_refresh() = 0;
  virtual void renew_token_with_params(const Value& params) = 0;
  virtual void mute_local(bool mute) = 0;
  virtual void mute_remote(const Value& player_id, bool mute, const Value& channel_id) = 0;
  virtual void mute_remote_all(bool mute) = 0;
  // Raises the user events that waited for a player id.
  virtual void execute_delay_uid_callbacks() {}
  // The settings, devices and tests that pass through unchanged, by operation name.
  virtual Values call(std::string_view operation, Args args) = 0;
};

}  // namespace vuvodez
