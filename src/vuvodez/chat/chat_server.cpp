#include "vuvodez/chat/chat_server.h"

#include "vuvodez/core/exports.h"

namespace vuvodez {

// TODO(chat): the connection and the requests; until they are built every request fails.
namespace {

void refuse(const RpcCallback& cb) {
  if (cb) cb(map({{"code", -1}, {"message", RPC_ERROR_MSG::SOCKET_NOT_INIT}}));
}

}  // namespace

ChatServer::ChatServer(Sdk& sdk) : Module(sdk) {}
ChatServer::~ChatServer() = default;

void ChatServer::rpc_call(std::string_view destination, const Value& request, RpcCallback cb) { refuse(cb); }

void ChatServer::rpc_chat(const Value& request, RpcCallback cb) { refuse(cb); }

void ChatServer::rpc_account_chat(const Value& request, RpcCallback cb) { refuse(cb); }

void ChatServer::login(std::string_view destination, RpcCallback cb) { refuse(cb); }

void ChatServer::send_msg(std::string_view destination, const Value& msg, const Value& session_id,
                          const Value& msg_send_id, RpcCallback cb, const Value& at_list) {
  refuse(cb);
}

void ChatServer::send_custom(std::string_view destination, const Value& custom, const Value& session_id,
                             RpcCallback cb, const Value& at_list) {
  refuse(cb);
}

void ChatServer::send_rich_text_msg(std::string_view destination, const Value& text, const Value& extend_data,
                                    const Value& session_id, const Value& msg_send_id, RpcCallback cb,
                                    const Value& at_list) {
  refuse(cb);
}

void ChatServer::send_resource_msg(std::string_view destination, const Value& text, const Value& res_type,
                                   const Value& res_id, const Value& extend_data, const Value& session_id,
                                   const Value& at_list, const Value& msg_send_id, RpcCallback cb) {
  refuse(cb);
}

std::string ChatServer::send(std::string_view destination, const Value& session_id, const Value& content,
                             const Value& at_list, RpcCallback cb) {
  refuse(cb);
  return {};
}

void ChatServer::get_player_latest_at_msgs(std::string_view destination, RpcCallback cb) { refuse(cb); }

void ChatServer::get_user_group_broker_info(std::string_view destination, const Value& query,
                                            RpcCallback cb) {
  refuse(cb);
}

void ChatServer::switch_group_id(std::string_view destination, const Value& group_broker_id,
                                 const Value& group_id, RpcCallback cb) {
  refuse(cb);
}

void ChatServer::get_msg(std::string_view destination, const Value& session_id, const Value& direction,
                         const Value& max_msg_count, const Value& ts, RpcCallback cb, const Value& msg_id) {
  refuse(cb);
}

void ChatServer::get_msg_by_id(std::string_view destination, const Value& session_id, const Value& msg_ids,
                               RpcCallback cb) {
  refuse(cb);
}

void ChatServer::set_msg_received(std::string_view destination, const Value& session_id, const Value& msg_id,
                                  RpcCallback cb) {
  refuse(cb);
}

void ChatServer::set_msg_received_with_ts(std::string_view destination, const Value& session_id,
                                          const Value& ts, RpcCallback cb) {
  refuse(cb);
}

void ChatServer::delete_msg(std::string_view destination, const Value& session_id, const Value& msg_ids,
                            RpcCallback cb) {
  refuse(cb);
}

void ChatServer::clean_session_msg(std::string_view destination, const Value& session_id, const Value& ts,
                                   RpcCallback cb) {
  refuse(cb);
}

void ChatServer::get_chat_config(std::string_view destination, RpcCallback cb) { refuse(cb); }

void ChatServer::set_chat_config(std::string_view destination, const Value& chat_config, RpcCallback cb) {
  refuse(cb);
}

void ChatServer::get_latest_session(std::string_view destination, RpcCallback cb) { refuse(cb); }

void ChatServer::create_group(const Value& members, const Value& invite_msg, const Value& group_name,
                              RpcCallback cb) {
  refuse(cb);
}

void ChatServer::add_group_member(const Value& adds, const Value& invite_msg, const Value& group_id,
                                  RpcCallback cb) {
  refuse(cb);
}

void ChatServer::reply_add_group_member(const Value& reply_msg, const Value& is_agree, const Value& group_id,
                                        RpcCallback cb, const Value& inviter_user_id) {
  refuse(cb);
}

void ChatServer::remove_group_member(const Value& removes, const Value& remove_msg, const Value& group_id,
                                     RpcCallback cb) {
  refuse(cb);
}

void ChatServer::update_group(const Value& info, const Value& group_id, RpcCallback cb) { refuse(cb); }

void ChatServer::delete_group(const Value& group_id, RpcCallback cb) { refuse(cb); }

void ChatServer::exit_group(const Value& group_id, RpcCallback cb) { refuse(cb); }

void ChatServer::get_group_be_invited_history(RpcCallback cb) { refuse(cb); }

void ChatServer::set_voice_channel_status(const Value& group_id, const Value& status,
                                          const Value& mute_local_value, const Value& voice_user_id,
                                          const Value& channel_info, RpcCallback cb) {
  refuse(cb);
}

void ChatServer::set_voice_channel_mode(const Value& group_id, const Value& mode, RpcCallback cb) {
  refuse(cb);
}

void ChatServer::manage_voice_channel_status(const Value& group_id, const Value& operations, RpcCallback cb) {
  refuse(cb);
}

void ChatServer::get_agora_channel_token(const Value& group_id, const Value& versions, RpcCallback cb) {
  refuse(cb);
}

void ChatServer::get_player_info(const Value& player_id, RpcCallback cb) { refuse(cb); }

void ChatServer::get_player_infos(const Value& player_ids, RpcCallback cb) { refuse(cb); }

void ChatServer::ignore(const Value& ignore_data, RpcCallback cb) { refuse(cb); }

void ChatServer::unignore(const Value& unignore_data, RpcCallback cb) { refuse(cb); }

void ChatServer::report_msg(const Value& report_type_id, const Value& report_desc, const Value& session_id,
                            const Value& msg_id, RpcCallback cb) {
  refuse(cb);
}

void ChatServer::register_rpc_call_handlers(std::string_view destination, std::function<bool()> check) {
  guards_[std::string(destination)] = std::move(check);
}
void ChatServer::unregister_rpc_call_handlers(std::string_view destination) {
  if (const auto found = guards_.find(destination); found != guards_.end()) guards_.erase(found);
}

void ChatServer::init(const Value& role, bool token_changed) {}
void ChatServer::close() {}
void ChatServer::run_socket() {}
void ChatServer::tick() {}
Value ChatServer::get_server() { return map(); }
Value ChatServer::get_server_addr() { return {}; }
int64_t ChatServer::get_server_port() const { return 0; }
Value ChatServer::get_conn_status() const { return {}; }
Value ChatServer::get_curr_socket_server() const { return map(); }
std::string ChatServer::send_id() { return {}; }
void ChatServer::test_chat_server_port() {}
void ChatServer::describe(Exports& exports) {}

}  // namespace vuvodez
