#include "vuvodez/chat/chat_base.h"

#include "vuvodez/chat/callback_manager.h"
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

// TODO(chat): the connection lifecycle, the fills and the requests; until they are built nothing connects
// and every request fails.
struct ChatBase::State {};

namespace {

void refuse(const Callback& cb) { cb(false, -1, "chat is not connected"); }

}  // namespace

Value SessionTypeInfo::to_value() const {
  const Value record = map({{"type", type}, {"from", from}});
  if (type == ChatBase::TYPE_PERSONAL) {
    record.set("personal_user_type", personal_user_type);
    record.set("from_chat_user_id", from_chat_user_id);
    record.set("my", my);
    record.set("my_chat_user_id", my_chat_user_id);
  }
  return record;
}

ChatBase::ChatBase(Sdk& sdk) : Module(sdk), state_(std::make_unique<State>()) {}
ChatBase::~ChatBase() = default;

void ChatBase::init(const Value& auto_login, const Value& retry_times) {}
bool ChatBase::auto_login() const { return false; }
void ChatBase::init_server() {}
void ChatBase::init_server_v2() {}
void ChatBase::retry_connect() {}
void ChatBase::reset_retry_connect_index() {}
void ChatBase::login(std::string_view destination, std::function<void(const Value& reply)> cb) {
  if (cb) cb(map({{"code", -1}, {"message", "socket not init"}}));
}
void ChatBase::logout() {}
Value ChatBase::common_params_for_connect() const { return map({{"role_id", ""}}); }
std::string ChatBase::get_last_error_msg() const { return {}; }
SessionTypeInfo ChatBase::get_session_type(std::string_view session_id) const { return {}; }
std::string ChatBase::personal_session_id(const Value& player_id) const { return {}; }
bool ChatBase::check_ret_fail(const Callback& cb, const Value& reply, std::string_view stat_name) {
  if (!cb || reply.is_nil()) return true;
  if (reply["code"] == 0) return false;
  cb(false, reply["code"], reply["message"].or_else(""));
  return true;
}
bool ChatBase::is_ignore_session(std::string_view session_id) const {
  return use<ChatCache>().is_ignore_session(session_id);
}
void ChatBase::callback_global(std::string_view name, Args args) {
  use<ChatCallbackManager>().global_callback(name, args);
}
void ChatBase::callback_destination(std::string_view destination, std::string_view name, Args args) {
  use<ChatCallbackManager>().callback(destination, name, args);
}
void ChatBase::replace_msgs_user_info_before_cb(const Value& messages, Callback cb, Callback fail_cb) {
  fail_cb();
}
void ChatBase::replace_latest_sessions_user_info_before_cb(const Value& sessions, Callback cb,
                                                           Callback fail_cb) {
  fail_cb();
}
void ChatBase::replace_array_player_before_cb(const Value& entries, Callback cb, Callback fail_cb) {
  fail_cb();
}
void ChatBase::replace_groups_user_info(const Value& groups, Callback cb, Callback fail_cb) { fail_cb(); }
void ChatBase::get_latest_session(std::string_view destination, Callback cb) { refuse(cb); }
void ChatBase::get_msg(std::string_view destination, const Value& session_id, const Value& options,
                       Callback cb) {
  refuse(cb);
}
void ChatBase::set_msg_received(std::string_view destination, const Value& session_id, const Value& msg_id,
                                Callback cb) {
  refuse(cb);
}
void ChatBase::set_msg_received_with_ts(std::string_view destination, const Value& session_id,
                                        const Value& ts, Callback cb) {
  refuse(cb);
}
void ChatBase::get_agora_channel_token(const Value& group_id, const Value& versions, Callback cb) {
  refuse(cb);
}
void ChatBase::global_player_search(const Value& search_data, const Value& options, Callback cb) {
  refuse(cb);
}
void ChatBase::set_global_search_cb(Callback cb) {}
void ChatBase::describe(Exports& exports) {}

}  // namespace vuvodez
