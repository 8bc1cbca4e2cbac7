// `chat.vuvodez_chat`: the function-style chat of the current role, on destination "chat".
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace topic::chat {
// Role chat has logged in.
inline constexpr std::string_view ON_LOGIN = "chat_on_login";
// (list of the messages that the gateway issued)
inline constexpr std::string_view INFO_QUARVEL_MSG = "chat_info_quarvel_msg";
}  // namespace topic::chat

class RoleChat final : public Module {
 public:
  using Module::Module;

  // (game handler table, auto_login, retry_times)
  void init(const Value& handlers = {}, const Value& auto_login = {}, const Value& retry_times = {});
  void real_init(const Value& auto_login, const Value& retry_times);
  void login();
  void retry_connect();
  void close();
  bool is_login_succ() const { return login_succ_; }

  // Options: direction, max_msg_count, ts, msg_id. cb(true, list of messages) or cb(false, code, message).
  void get_msg(const Value& session_id, const Value& options, Callback cb);
  void set_msg_received(const Value& session_id, const Value& msg_id, Callback cb);
  // Marks the conversation's messages up to that time as received.
  void set_msg_received_with_ts(const Value& session_id, const Value& ts, Callback cb);
  // Drives the connection once; a native host calls it every second.
  void tick() {}
  void get_latest_session(Callback cb);
  // cb(true, session id, message id) or cb(false, code, message, send id, error detail).
  void send_text_msg(const Value& text, const Value& session_id, Callback cb, const Value& at_list = {});
  void resend_text_msg(const Value& send_id, Callback cb);
  void get_agora_channel_token(const Value& group_id, const Value& versions, Callback cb);
  void set_voice_channel_status(const Value& group_id, const Value& status, const Value& mute_local_value,
                                const Value& voice_user_id, const Value& channel_info, Callback cb = {});

  void describe(Exports& exports) override;

 private:
  bool login_succ_ = false;
};

}  // namespace vuvodez
