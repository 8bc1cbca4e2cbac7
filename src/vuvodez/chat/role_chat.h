// `chat.vuvodez_chat`: the function-style chat of the current role, on destination "chat". It logs in when
// the connection comes up, routes the pushes of its destination to the game's handlers, and forwards the
// game's requests to the chat base.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

struct ServerHandlers;

namespace topic::chat {
// Role chat has logged in.
inline constexpr std::string_view ON_LOGIN = "chat_on_login";
// (list of the messages that the gateway issued)
inline constexpr std::string_view INFO_QUARVEL_MSG = "chat_info_quarvel_msg";
}  // namespace topic::chat

class RoleChat final : public Module {
 public:
  explicit RoleChat(Sdk& sdk);
  ~RoleChat() override;
  void load() override;

  // (game handler table, auto_login, retry_times)
  void init(const Value& handlers = {}, const Value& auto_login = {}, const Value& retry_times = {});
  void real_init(const Value& auto_login, const Value& retry_times);
  void tick();
  void login();
  void logout();
  void retry_connect();
  void close();
  bool is_login_succ() const { return login_succ_; }
  const std::string& get_status() const { return state_; }
  std::string get_last_error_msg() const;

  // Options: direction, max_msg_count, ts, msg_id. cb(true, list of messages) or cb(false, code, message).
  void get_msg(const Value& session_id, const Value& options, Callback cb);
  void set_msg_received(const Value& session_id, const Value& msg_id, Callback cb);
  // Marks the conversation's messages up to that time as received.
  void set_msg_received_with_ts(const Value& session_id, const Value& ts, Callback cb);
  void get_latest_session(Callback cb);
  // cb(true, session id, message id) or cb(false, code, message, send id, error detail).
  void send_text_msg(const Value& text, const Value& session_id, Callback cb, const Value& at_list = {});
  void resend_text_msg(const Value& send_id, Callback cb);
  void get_agora_channel_token(const Value& group_id, const Value& versions, Callback cb);
  void set_voice_channel_status(const Value& group_id, const Value& status, const Value& mute_local_value,
                                const Value& voice_user_id, const Value& channel_info, Callback cb = {});
  // The rest of the commands: cb(true, the reply's field named in role_chat.cpp) or cb(false, code, message).
  void create_group(const Value& members, const Value& invite_msg, const Value& group_name, Callback cb);
  void add_group_member(const Value& adds, const Value& invite_msg, const Value& group_id, Callback cb);
  void reply_add_group_member(const Value& reply_msg, const Value& is_agree, const Value& group_id,
                              const Value& inviter_or_cb, Callback cb = {});
  void remove_group_member(const Value& removes, const Value& remove_msg, const Value& group_id, Callback cb);
  void update_group(const Value& info, const Value& group_id, Callback cb);
  void delete_group(const Value& group_id, Callback cb);
  void exit_group(const Value& group_id, Callback cb);
  void delete_msg(const Value& session_id, const Value& msg_ids, Callback cb);
  void clean_session_msg(const Value& session_id, const Value& ts, Callback cb);
  void get_chat_config(Callback cb);
  void set_chat_config(const Value& chat_config, Callback cb);
  void report_msg(const Value& report_type_id, const Value& report_desc, const Value& session_id,
                  const Value& msg_id, Callback cb);
  void get_player_latest_at_msgs(Callback cb);
  void send_custom(const Value& custom, const Value& session_id, Callback cb, const Value& at_list = {});
  Value get_session_type(const Value& session_id);
  std::string personal_session_id(const Value& player_id);
  Value get_my_groups();
  Value get_group(const Value& group_id);

  void describe(Exports& exports) override;

 private:
  void start_login();
  void on_login(const Value& reply, Generation::Mark connection);
  void re_login_on_fail();
  void route(const Value& header, const Value& body);
  void route_method(std::string_view method, const Value& data);
  void deliver(std::string_view name, Args args = {});
  void deliver_info_msg(const Value& buckets);
  // A reply callback that answers cb(true, reply[field]), cb(true) without a field, or the failure.
  std::function<void(const Value&)> answer(Callback cb, std::string_view stat_name,
                                           std::string_view field = {});

  std::string state_{"no_player_token"};
  bool login_succ_ = false;
  bool logining_ = false;
  bool get_chat_token_process_ = false;
  std::map<std::string, Value, std::less<>> re_send_id_;
  std::shared_ptr<const ServerHandlers> server_handlers_;
  // Advanced when the game closes or logs out: a login that was cut off then runs no retry.
  Generation closes_;
};

}  // namespace vuvodez
