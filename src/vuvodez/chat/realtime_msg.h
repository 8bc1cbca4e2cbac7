// `vuvodez_realtime_msg`: the platform's announcements, which arrive as system messages of the role's
// realtime session, handed to the game's listeners by announcement type; withdrawals follow them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

class RealtimeMsg final : public Module {
 public:
  static constexpr int64_t MSG_TYPE_NORMAL = 0;
  static constexpr int64_t MSG_TYPE_WITHDRAW = 5;

  using Module::Module;

  void init();
  void uninit();
  void add_callback(const Value& msg_type, Callback cb);
  void remove_callback(const Value& msg_type, const Callback& cb);
  // Marks a delivered announcement received when its timeliness asks for it. cb(true) or cb(false, code,
  // message).
  void set_received(const Value& msg_id, Callback cb);
  // cb(true, announcements of the realtime session) or cb(false, code, message).
  void get_realtime_msgs(const Value& options, Callback cb);

  void describe(Exports& exports) override;

 private:
  void on_system_msgs(const Value& messages);
  // Records the call, and the outcome once the answer has gone to `cb`.
  Callback logged_callback(std::string_view api, Callback cb);
  // The announcement record, or nil for a message that is none.
  Value convert(const Value& message);
  Value session_id() const;

  Callback handler_;
  std::map<std::string, std::vector<Callback>> msg_callbacks_;
  Value msg_id_to_cache_ = map();
};

}  // namespace vuvodez
