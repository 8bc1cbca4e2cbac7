// `chat.vuvodez_chat`: the chat of the current role.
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

// TODO(chat): the connection; until it is built every request fails.
class RoleChat final : public Module {
 public:
  using Module::Module;

  // Options: direction, max_msg_count, ts, msg_id. cb(true, list of messages) or cb(false, code, message).
  void get_msg(const Value& session_id, const Value& options, Callback cb) { refuse(cb); }
  // Marks the conversation's messages up to that time as received.
  void set_msg_received_with_ts(const Value& session_id, const Value& ts, Callback cb) { refuse(cb); }
  // Drives the connection once; a native host calls it every second.
  void tick() {}

 private:
  static void refuse(const Callback& cb) { cb(false, -1, "chat is not connected"); }
};

}  // namespace vuvodez
