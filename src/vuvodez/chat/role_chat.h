// `chat.vuvodez_chat`: the function-style chat of the current role, on destination "chat". It logs in when
// the connection comes up, routes the pushes of its destination to the game's handlers, and forwards the
// game's requests to the chat base.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/chat/chat_functions.h"
#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

struct ServerHandlers;
struct ServerInitHandlers;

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
  // The manual login, when automatic login is off. Without the profile service, neither started nor in the
  // chain, `on_login` hears the failure at the next tick.
  void login();
  void logout();
  void retry_connect();
  void close();
  // Writes its API records.
  bool is_login_succ();
  std::string get_status();
  std::string get_last_error_msg();

  // Every request below answers cb(true, values...) or cb(false, code, message) and writes its API
  // records; the sends answer cb(false, code, message, send id, error detail) and keep their resend record
  // until a send or resend under that send id succeeds.

  // Options: direction, max_msg_count, ts, msg_id.
  void get_msg(const Value& session_id, const Value& options, Callback cb);
  void get_msg_by_id(const Value& session_id, const Value& msg_ids, Callback cb);
  void set_msg_received(const Value& session_id, const Value& msg_id, Callback cb);
  // Marks the conversation's messages up to that time as received.
  void set_msg_received_with_ts(const Value& session_id, const Value& ts, Callback cb);
  void get_latest_session(Callback cb);
  void get_latest_session_v2(Callback cb);
  void send_text_msg(const Value& text, const Value& session_id, Callback cb, const Value& at_list = {});
  void resend_text_msg(const Value& send_id, Callback cb);
  void send_rich_text_msg(const Value& text, const Value& extend_data, const Value& session_id, Callback cb,
                          const Value& at_list = {});
  void resend_rich_text_msg(const Value& send_id, Callback cb);
  void send_resource_msg(const Value& text, const Value& res_type, const Value& res_id,
                         const Value& extend_data, const Value& session_id, const Value& at_list,
                         Callback cb);
  void resend_resource_msg(const Value& send_id, Callback cb);
  void send_custom(const Value& custom, const Value& session_id, Callback cb, const Value& at_list = {});
  void get_agora_channel_token(const Value& group_id, const Value& versions, Callback cb);
  void set_voice_channel_status(const Value& group_id, const Value& status, const Value& mute_local_value,
                                const Value& voice_user_id, const Value& channel_info, Callback cb = {});
  void set_voice_channel_mode(const Value& group_id, const Value& mode, Callback cb);
  void create_group(const Value& members, const Value& invite_msg, const Value& group_name, Callback cb);
  void add_group_member(const Value& adds, const Value& invite_msg, const Value& group_id, Callback cb);
  // Also (reply_msg, is_agree, group_id, cb), which names no inviter.
  void reply_add_group_member(const Value& reply_msg, const Value& is_agree, const Value& group_id,
                              const Value& inviter_or_cb, const Value& ext_or_cb = {}, Callback cb = {});
  void remove_group_member(const Value& removes, const Value& remove_msg, const Value& group_id, Callback cb);
  void update_group(const Value& info, const Value& group_id, Callback cb);
  void delete_group(const Value& group_id, Callback cb);
  void exit_group(const Value& group_id, Callback cb);
  void get_group_be_invited_history(Callback cb);
  void get_user_group_broker_info(const Value& query, Callback cb);
  void switch_group_id(const Value& group_broker_id, const Value& group_id, Callback cb);
  void delete_msg(const Value& session_id, const Value& msg_ids, Callback cb);
  void clean_session_msg(const Value& session_id, const Value& ts, Callback cb);
  void get_chat_config(Callback cb);
  void set_chat_config(const Value& chat_config, Callback cb);
  void report_msg(const Value& report_type_id, const Value& report_desc, const Value& session_id,
                  const Value& msg_id, Callback cb);
  void get_player_latest_at_msgs(Callback cb);
  void ignore(const Value& ignore_data, Callback cb);
  void unignore(const Value& unignore_data, Callback cb);
  void ignore_session(const Value& session_ids, Callback cb);
  void ignore_group_types(const Value& group_types, Callback cb);
  void unignore_session(const Value& session_ids, Callback cb);
  void unignore_group_types(const Value& group_types, Callback cb);
  Value get_ignore_data();
  bool is_ignore_session(const Value& session_id);
  void get_player_infos(const Value& player_ids, Callback cb);
  void get_player_info(const Value& player_id, Callback cb);
  // The forms with a fixed scene, by name ("get_player_info_chat_scene", ...).
  void get_player_infos_at(std::string_view name, const Value& player_ids, Callback cb);
  void get_player_info_at(std::string_view name, const Value& player_id, Callback cb);
  void global_player_search(const Value& search_data, const Value& options, Callback cb);
  void player_search(const Value& search_data, const Value& options, Callback cb);
  void set_global_search_cb(Callback cb);
  void get_friend_with_latest_session_v2(const Value& rtype, const Value& ext, Callback cb);
  void get_friend_with_latest_session(Callback cb);
  Value get_session_type(const Value& session_id);
  std::string personal_session_id(const Value& player_id);
  // cb(true, group type -> groups) once logged in.
  void get_my_groups(Callback cb);
  void get_group(const Value& group_id, Callback cb);

  // Set when the guarded re-export of this module is built: from then on every call of its exported
  // functions runs as a guarded call, also through the bare name.
  void set_guarded() { guarded_ = true; }
  bool guarded() const { return guarded_; }

  // Routes a push of destination "chat" to the game's handlers, as the dispatcher does. A push that the
  // dispatcher has already routed here (the object chat model hands its pushes on) is not routed again.
  void handlers(const Value& header, const Value& body);

  void describe(Exports& exports) override;

 private:
  // The notices of the chat base around a connection start and a chat-token fetch.
  ServerInitHandlers server_init_handlers();
  // The request guard of the chat server: commands but "login" wait for the login.
  bool on_check_rpc_call_start() const { return login_succ_ || login_accepted_; }
  void start_login();
  void refuse_login_without_profile();
  void on_connect_error();
  void on_login(const Value& reply, Generation::Mark connection);
  void re_login_on_fail();
  // The login under way belongs to a connection that the game ended: the next connection logs in anew.
  void cut_off_login();
  // Every change of the login flag ends the window of an accepted login.
  void set_login_succ(bool succ) {
    login_succ_ = succ;
    login_accepted_ = false;
  }
  void route(const Value& header, const Value& body);
  void route_method(std::string_view method, const Value& data);
  void deliver(std::string_view name, Args args = {});
  void deliver_info_msg(const Value& buckets);
  void deliver_message_lists(const Value& buckets);
  // Hands one bucket of a message push to the game: the fan-out that the module offers as INFO_MSG.
  void deliver_bucket(std::string_view bucket, const Value& messages);
  void record_call(std::string_view api, std::string_view weight);
  void record_sync_return(std::string_view api, std::string_view weight);
  // Writes the call record; the callback it gives runs `on_answer`, answers the caller and writes the
  // callback records (one, or as many as `records` counts).
  Callback forward(std::string_view api, std::string_view weight, Callback cb,
                   std::function<void(Args)> on_answer = {}, size_t (*records)(Args) = nullptr);

  std::string state_{"no_player_token"};
  bool guarded_ = false;
  bool login_succ_ = false;
  // A login reply that the server gave with code 0, while its groups are still being checked.
  bool login_accepted_ = false;
  bool logining_ = false;
  bool get_chat_token_process_ = false;
  ChatFunctions functions_;
  std::shared_ptr<const ServerHandlers> server_handlers_;
  // Sends each voice status that the voice facade announces to the chat server.
  Callback voice_status_sync_;
  Callback role_set_;
  // The header of the push that the dispatcher routed here last: each push has a header of its own.
  Value dispatched_header_;
  // Advanced when the game closes or logs out: a login that was cut off then runs no retry.
  Generation closes_;
};

}  // namespace vuvodez
