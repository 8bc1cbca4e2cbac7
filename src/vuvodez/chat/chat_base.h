// `vuvodez_chat_base`: what role chat and account chat share: the connection lifecycle with its chat token
// and reconnect policy, session ids and reply checks, the user-information fill of messages, sessions and
// groups, the request wrappers, and the processing of pushes into the group cache.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// The kind of a session id.
struct SessionTypeInfo {
  std::string type;  // "personal", "group" or "system"
  std::string from;
  std::string personal_user_type;  // "player", "account" or "cs"; personal sessions only
  std::string from_chat_user_id;
  std::string my;
  std::string my_chat_user_id;

  Value to_value() const;
};

// What a chat interface hears of the connection's start; any member may be empty.
struct ServerInitHandlers {
  std::function<void()> on_server_init_start;  // A new connection is about to open.
  std::function<void()> get_chat_token_start;
  std::function<void()> get_chat_token_end;
};

class ChatBase final : public Module {
 public:
  static constexpr std::string_view TYPE_PERSONAL = "personal";
  static constexpr std::string_view TYPE_GROUP = "group";
  static constexpr std::string_view TYPE_SYSTEM = "system";
  static constexpr int64_t GET_PLAYER_INFO_FAIL_CODE = -400001;
  static constexpr std::string_view GET_PLAYER_INFO_FAIL_MSG = "get player info fail";
  static constexpr int DEFAULT_RETRY_CONNECT_TIMES = 10;

  explicit ChatBase(Sdk& sdk);
  ~ChatBase() override;

  // --- Connection ---

  // (absent auto_login means true; a number of retry_times ends unlimited reconnects)
  void init(const Value& auto_login = {}, const Value& retry_times = {});
  bool auto_login() const;
  void init_server();
  void init_server_v2();
  void tick();
  void close();
  void retry_connect();
  // Seconds: 1 for index 1, then 2 s more per step with up to 2 s of jitter, at most 30.
  double retry_connect_delay_time(int64_t index);
  void reset_retry_connect_index();
  // Sends the destination's login; cb gets the reply or the time-out record.
  void login(std::string_view destination, std::function<void(const Value& reply)> cb);
  void logout();
  Value common_params_for_connect() const;
  std::string get_last_error_msg() const;
  void register_server_init_handlers(std::string_view destination, ServerInitHandlers handlers);
  void unregister_server_init_handlers(std::string_view destination);
  // The voice channel that the player is in, or nil.
  Value curr_voice_channel() const;

  // After a successful role-chat login: fills the groups, stores them and the ignore data, and starts voice.
  // cb(true), or cb(false, -400001, "get player info fail"); nothing once the connection has ended.
  void check_groups_with_login_result(std::string_view destination, const Value& reply, Callback cb);
  // Fetches the common profile scenes once; a fetch that hangs for 10 s counts as failed.
  void get_common_scene();

  // --- Sessions and replies ---

  SessionTypeInfo get_session_type(std::string_view session_id) const;
  // "" while no role is online.
  std::string personal_session_id(const Value& player_id) const;
  // False for a reply with code 0; otherwise cb(false, code, message) (when both are given) and true.
  bool check_ret_fail(const Callback& cb, const Value& reply, std::string_view stat_name);
  // The same for a send: cb(false, code, message, send id, error detail).
  bool check_send_ret_fail(const Callback& cb, const Value& reply, const Value& send_id);
  bool is_ignore_session(std::string_view session_id) const;

  void callback_global(std::string_view name, Args args = {});
  void callback_destination(std::string_view destination, std::string_view name, Args args = {});
  void callback_channel(std::string_view destination, const Value& channel, const Value& short_name,
                        Args args = {});

  // --- User information. Each fill answers once: cb(the same list) or fail_cb() ---

  void replace_msgs_user_info_before_cb(const Value& messages, Callback cb, Callback fail_cb);
  void replace_latest_sessions_user_info_before_cb(const Value& sessions, Callback cb, Callback fail_cb);
  void replace_array_player_before_cb(const Value& entries, Callback cb, Callback fail_cb);
  void replace_groups_user_info(const Value& groups, Callback cb, Callback fail_cb);
  // Caches the sender profiles that new messages of roles carry.
  void msgs_player_to_cache(const Value& messages);

  // --- Pushes ---

  // Sorts a push's messages into {chat_msg, personal_msg, group_msg, system_chat, chat_group, friend, system,
  // quarvel, group} by session kind, updates pinned messages and fills senders; cb(buckets) once.
  void process_info_msg(const Value& messages, Callback cb);
  // The friend notices of the older form, in four lists.
  static Value process_friend_msgs(const Value& messages);
  // cb(list of invitations with their inviters filled), only when any was found.
  void fill_chat_group_invite_msgs(const Value& messages, Callback cb);
  void process_delete_group(std::string_view destination, const Value& push);

  // --- Requests: cb(true, values...) or cb(false, code, message) ---

  void get_latest_session(std::string_view destination, Callback cb);
  void get_msg(std::string_view destination, const Value& session_id, const Value& options, Callback cb);
  void get_msg_by_id(std::string_view destination, const Value& session_id, const Value& msg_ids,
                     Callback cb);
  void set_msg_received(std::string_view destination, const Value& session_id, const Value& msg_id,
                        Callback cb);
  void set_msg_received_with_ts(std::string_view destination, const Value& session_id, const Value& ts,
                                Callback cb);
  // cb(true, session id, message id) or cb(false, code, message, send id, error detail).
  void send_text_msg(std::string_view destination, const Value& send_id, const Value& text,
                     const Value& session_id, const Value& at_list, Callback cb);
  void get_agora_channel_token(const Value& group_id, const Value& versions, Callback cb);
  void set_voice_channel_status(const Value& group_id, const Value& status, const Value& mute,
                                const Value& voice_user_id, const Value& channel_info, Callback cb);
  void global_player_search(const Value& search_data, const Value& options, Callback cb);
  void set_global_search_cb(Callback cb);
  // One region's answer of a search: the game's search callback gets (region, players, regions left).
  void handle_global_search_resp(const Value& data);

  void describe(Exports& exports) override;

 private:
  struct State;
  struct DelayAction;
  void subscribe_topics();
  void player_token_handler();
  void forget_role();
  void fetch_chat_token(int retries);
  void on_chat_token(int retries, Args results);
  void fail_chat_token(std::string_view text, int64_t code, const Value& message);
  void init_socket_connect(bool token_end);
  void call_server_init(std::function<void()> ServerInitHandlers::*member);
  void schedule(bool next_loop, double delay);
  void on_connection_lost(const std::string& message, std::optional<int64_t> code);
  void reset_caches();
  // Disables the scheduled attempts and makes a running token fetch stale.
  void cut_off_reconnects();

  Value& state_searches();

  std::unique_ptr<State> state_;
  Callback global_search_cb_;
};

}  // namespace vuvodez
