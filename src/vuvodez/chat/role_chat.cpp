#include "vuvodez/chat/role_chat.h"

#include "vuvodez/core/exports.h"

namespace vuvodez {
namespace {

// TODO(chat): role chat over the connection; until it is built every request fails.
void refuse(const Callback& cb) { cb(false, -1, "chat is not connected"); }

}  // namespace

void RoleChat::init(const Value& handlers, const Value& auto_login, const Value& retry_times) {}
void RoleChat::real_init(const Value& auto_login, const Value& retry_times) {}
void RoleChat::login() {}
void RoleChat::retry_connect() {}
void RoleChat::close() {}
void RoleChat::get_msg(const Value& session_id, const Value& options, Callback cb) { refuse(cb); }
void RoleChat::set_msg_received(const Value& session_id, const Value& msg_id, Callback cb) { refuse(cb); }
void RoleChat::set_msg_received_with_ts(const Value& session_id, const Value& ts, Callback cb) { refuse(cb); }
void RoleChat::get_latest_session(Callback cb) { refuse(cb); }
void RoleChat::send_text_msg(const Value& text, const Value& session_id, Callback cb, const Value& at_list) {
  refuse(cb);
}
void RoleChat::resend_text_msg(const Value& send_id, Callback cb) { refuse(cb); }
void RoleChat::get_agora_channel_token(const Value& group_id, const Value& versions, Callback cb) {
  refuse(cb);
}
void RoleChat::set_voice_channel_status(const Value& group_id, const Value& status,
                                        const Value& mute_local_value, const Value& voice_user_id,
                                        const Value& channel_info, Callback cb) {
  refuse(cb);
}

void RoleChat::describe(Exports& exports) {
  exports.function("init", [] {});
}

}  // namespace vuvodez
