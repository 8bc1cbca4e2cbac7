// `vuvodez_voice`: the voice facade, as far as chat calls it.
#pragma once

#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(chat): the voice state machine and engine; until they are built no channel is ever joined.
class Voice final : public Module {
 public:
  using Module::Module;

  void init() {}
  void uninit() {}
  std::string get_state() const { return "idle"; }
  // Nil while in no channel.
  Value get_curr_channel_id() const { return {}; }
  Value get_curr_voice_user_id() const { return {}; }
  bool get_mute_local_value() const { return false; }
  // "joined" or "not_join".
  std::string get_voice_status() const { return "not_join"; }
  void add_channel_param(const Value& channel_id, const Value& param) {}
  void remove_channel_param(const Value& channel_id) {}
  void join_channel(const Value& channel_id) {}
  void leave_channel(const Value& channel_id) {}
  void update_voice_mute(const Value& group) {}
  void voice_channel_user_change(const Value& group_id, const Value& updates, const Value& removes,
                                 const Value& voice_channel) {}
  bool is_auto_join_channel() const { return false; }
  bool is_auto_leave_channel() const { return false; }
};

}  // namespace vuvodez
