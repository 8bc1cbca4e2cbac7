// `vuvodez_chat_base`: what role chat and account chat share: the connection lifecycle with its chat token
// and reconnect policy, session ids and reply checks, the user-information fill of messages, sessions and
// groups, the request wrappers, and the processing of pushes into the group cache.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/chat/chat_server.h"
#include "vuvodez/chat/push_dispatcher.h"
#include "vuvodez/core/generation.h"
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
  // A login whose connection ended while its groups were filled.
  static constexpr std::string_view LOGIN_CUT_OFF_MSG = "login cut off: its connection ended";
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
  // cb(true), or cb(false, -400001, "get player info fail"); once the connection has ended, nothing is stored
  // and cb(false, CODE_LOGIN_FAIL_ON_CHECK_GROUPS, LOGIN_CUT_OFF_MSG).
  void check_groups_with_login_result(std::string_view destination, const Value& reply, Callback cb);
  // Fetches the common profile scenes once; a fetch that hangs for 10 s counts as failed.
  void get_common_scene();

  // --- Sessions and replies ---

  SessionTypeInfo get_session_type(std::string_view session_id) const;
  // "" while no role is online.
  std::string personal_session_id(const Value& player_id) const;
  // The non-empty pieces of a push method between its "/".
  static std::vector<std::string> method_pieces(std::string_view method);
  // The two ids in ascending byte order joined by ":", the own first when they are equal.
  static std::string ordered_session_id(std::string_view own, std::string_view other);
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
  Value process_friend_msgs(const Value& messages);
  // A friend_info_change list: in the form with player_info, merged into the player cache, cached players
  // only.
  Value changed_players(const Value& infos);
  // cb(list of invitations with their inviters filled), only when any was found; `then` runs afterwards in
  // every case, also when there was nothing to fill.
  void fill_chat_group_invite_msgs(const Value& messages, Callback cb, std::function<void()> then = {});
  // The group pushes run in arrival order per group, each after the member fill of the one before; a fill
  // that ends after the cache was emptied stores nothing. Each callback gets the filled group or the push.
  void process_create_group_msg(std::string_view destination, const Value& push, Callback cb);
  void process_update_group(const Value& push, Callback cb);
  void process_delete_group(std::string_view destination, const Value& push, Callback cb = {});
  void process_voice_channel_user_change(const Value& push, Callback cb);
  void process_remove_group_member(const Value& push, Callback cb);

  // Friend, follow and channel-friend pushes: the caches first, then cb(true, entries) with the profiles
  // filled, or cb(false, code, message).
  void process_player_friend_add(const Value& data, Callback cb);
  void process_player_friend_del(const Value& data, Callback cb);
  void process_friend_player_apply(const Value& data, Callback cb);
  // Merges each entry into the player cache: cb(true, [{player_info_list}]) or cb(true, []).
  void process_friend_player_info_change(const Value& data, Callback cb);
  void process_channel_friend_add(const Value& channel, const Value& data, Callback cb);
  void process_channel_friend_del(const Value& channel, const Value& data, Callback cb);
  void process_friend_channel_info_change(const Value& channel, const Value& data, Callback cb);
  // A channel-friend push (api friend_add, friend_del of kind "channel", or friend_channel_info_change),
  // delivered to the destination under its channel's handler name; false for any other push.
  bool route_channel_friend(std::string_view destination, std::string_view api, std::string_view kind,
                            const Value& data);
  // The older friend notices of a message push, in their four lists, to the destination.
  void deliver_friend_msgs(std::string_view destination, const Value& messages);
  // One bucket of a message push (a list of `process_info_msg`) to the destination's game handler.
  void deliver_info_bucket(std::string_view destination, std::string_view bucket, const Value& messages);

  // --- Requests: cb(true, values...) or cb(false, code, message) ---

  void get_latest_session(std::string_view destination, Callback cb);
  void get_msg(std::string_view destination, const Value& session_id, const Value& options, Callback cb);
  void get_msg_by_id(std::string_view destination, const Value& session_id, const Value& msg_ids,
                     Callback cb);
  void set_msg_received(std::string_view destination, const Value& session_id, const Value& msg_id,
                        Callback cb);
  void set_msg_received_with_ts(std::string_view destination, const Value& session_id, const Value& ts,
                                Callback cb);
  // {personal, group, system, other}: the sessions by kind, each with its `_session_type_info`.
  void get_latest_session_v2(std::string_view destination, Callback cb);
  void get_player_latest_at_msgs(std::string_view destination, Callback cb);
  void get_user_group_broker_info(std::string_view destination, const Value& query, Callback cb);
  void switch_group_id(std::string_view destination, const Value& group_broker_id, const Value& group_id,
                       Callback cb);
  void delete_msg(std::string_view destination, const Value& session_id, const Value& msg_ids, Callback cb);
  void clean_session_msg(std::string_view destination, const Value& session_id, const Value& ts, Callback cb);
  void get_chat_config(std::string_view destination, Callback cb);
  void set_chat_config(std::string_view destination, const Value& chat_config, Callback cb);
  void report_msg(const Value& report_type_id, const Value& report_desc, const Value& session_id,
                  const Value& msg_id, Callback cb);

  // --- Sends: cb(true, session id, message id) or cb(false, code, message, send id, error detail). A
  // resend without resend data answers (false, -1, text) and sends nothing. ---

  void send_text_msg(std::string_view destination, const Value& send_id, const Value& text,
                     const Value& session_id, const Value& at_list, Callback cb);
  void resend_text_msg(std::string_view destination, const Value& resend_data, const Value& send_id,
                       Callback cb);
  void send_rich_text_msg(std::string_view destination, const Value& send_id, const Value& text,
                          const Value& extend_data, const Value& session_id, Callback cb,
                          const Value& at_list);
  void resend_rich_text_msg(std::string_view destination, const Value& resend_data, const Value& send_id,
                            Callback cb);
  void send_resource_msg(std::string_view destination, const Value& text, const Value& res_type,
                         const Value& res_id, const Value& extend_data, const Value& session_id,
                         const Value& at_list, const Value& send_id, Callback cb);
  void resend_resource_msg(std::string_view destination, const Value& resend_data, const Value& send_id,
                           Callback cb);
  // cb(true, session id, message id) or cb(false, code, message).
  void send_custom(std::string_view destination, const Value& custom, const Value& session_id, Callback cb,
                   const Value& at_list);
  // The new send id, at once; cb(true, session id, message id, send id) later.
  std::string send(std::string_view destination, const Value& session_id, const Value& content,
                   const Value& at_list, Callback cb);

  // --- Groups: the reads answer from the group cache, for "chat" only ---

  void get_my_groups(std::string_view destination, Callback cb);
  void get_group(std::string_view destination, const Value& group_id, Callback cb);
  // Each answers cb(true, group id).
  void create_group(const Value& members, const Value& invite_msg, const Value& group_name, Callback cb);
  void add_group_member(const Value& adds, const Value& invite_msg, const Value& group_id, Callback cb);
  void reply_add_group_member(const Value& reply_msg, const Value& is_agree, const Value& group_id,
                              Callback cb, const Value& inviter_user_id = {});
  void remove_group_member(const Value& removes, const Value& remove_msg, const Value& group_id, Callback cb);
  void update_group(const Value& info, const Value& group_id, Callback cb);
  void delete_group(const Value& group_id, Callback cb);
  void exit_group(const Value& group_id, Callback cb);
  // cb(true, history) with each inviter replaced by its chat-scene profile.
  void get_group_be_invited_history(Callback cb);

  // --- Voice channels ---

  void get_agora_channel_token(const Value& group_id, const Value& versions, Callback cb);
  void set_voice_channel_status(const Value& group_id, const Value& status, const Value& mute,
                                const Value& voice_user_id, const Value& channel_info, Callback cb);
  void set_voice_channel_mode(const Value& group_id, const Value& mode, Callback cb);
  // Writes its own call and callback records; failures are counted also without a callback.
  void manage_voice_channel_status(const Value& group_id, const Value& operations, Callback cb = {});
  // Each stores the reply's ignore data: cb(true, the cache's ignore settings).
  void ignore(const Value& ignore_data, Callback cb);
  void unignore(const Value& unignore_data, Callback cb);
  // A text or a list of them; anything else gives empty settings.
  void ignore_session(const Value& session_ids, Callback cb);
  void ignore_group_types(const Value& group_types, Callback cb);
  void unignore_session(const Value& session_ids, Callback cb);
  void unignore_group_types(const Value& group_types, Callback cb);
  Value get_ignore_data() const;

  // --- Player information, passed through to the player directory ---

  void get_player_infos(const Value& player_ids, Callback cb);
  void get_player_info(const Value& player_id, Callback cb);
  // `name` is one of the eight fixed-scene forms, "get_player_infos_chat_scene" for example.
  void get_player_infos_at(std::string_view name, const Value& player_ids, Callback cb);
  void get_player_info_at(std::string_view name, const Value& player_id, Callback cb);
  void player_search(const Value& search_data, const Value& options, Callback cb);
  // cb(true, map from friend id to the friend's profile with `latest_session`).
  void get_friend_with_latest_session_v2(std::string_view destination, const Value& rtype, const Value& ext,
                                         Callback cb);
  void get_friend_with_latest_session(Callback cb, std::string_view destination);
  void global_player_search(const Value& search_data, const Value& options, Callback cb);
  void set_global_search_cb(Callback cb);
  // One region's answer of a search: the game's search callback gets (region, players, regions left).
  void handle_global_search_resp(const Value& data);

  void describe(Exports& exports) override;
  // The session kinds and the system senders that every chat interface offers.
  static void describe_session_kinds(Exports& exports);
  // Offers a chat interface's server-init handlers by name in `group`.
  static void describe_server_init_handlers(Exports group, const ServerInitHandlers& handlers);

 private:
  // Counts a failed reply, at most 30 times per command and code for the process.
  void stat_ret_fail(std::string_view stat_name, const Value& reply, const Value& send_id);
  // The messages of a read's reply, marked and filled, to cb.
  void answer_messages(const Value& reply, const Callback& cb);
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
  // Tells every chat user that the attempts have ended, with the code of why.
  void connect_lost(int64_t code);
  void on_connection_lost(const std::string& message, std::optional<int64_t> code);
  void reset_caches();
  // Disables the scheduled attempts and makes a running token fetch stale.
  void cut_off_reconnects();

  Value& state_searches();
  // The player id of the role that chat holds (`player_info`), or nil.
  Value state_player_id() const;
  Generation::Mark state_cache_clears() const;
  // Runs the step for the group once the steps before it have called their `done`.
  void in_group_order(const Value& group_id, std::function<void(std::function<void()> done)> step);
  void run_group_front(const std::string& key, Generation::Mark clears);
  // Runs the end of a group step that waited for a fill, then the next step, also when the end throws.
  void finish_group_step(const std::function<void()>& done, const std::function<void()>& body);
  void fill_group(const Value& group, std::function<void(bool ok)> done);
  void join_voice_group(std::string_view destination, const Value& group);
  // Sets each entry's `player` to its chat-scene profile; the failure carries `fail_text`.
  void fill_players(const Value& entries, const Value& ids, std::string_view fail_text, Callback cb);
  void fill_channel_friends(const Value& entries, std::string_view fail_text, Callback cb);
  // A reply callback that answers cb(true, reply[field]), cb(true) without a field, cb(true, reply) for
  // "*", or the failure.
  RpcCallback answer(Callback cb, std::string_view stat_name, std::string_view field = {});
  void resend(std::string_view kind, const Value& resend_data, const Value& send_id, Callback cb,
              const std::function<void(const Value& data)>& send_again);
  void describe_requests(Exports& exports);
  void describe_pushes(Exports& exports);
  // The table registered with the dispatcher, or null before `init`.
  const ServerHandlers* server_handlers() const;

  std::unique_ptr<State> state_;
  Callback global_search_cb_;
};

}  // namespace vuvodez
