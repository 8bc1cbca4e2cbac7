// `vuvodez_chat_server`: the one TCP connection to the chat server that role chat, account chat and badges
// share. It finds the server, replaces the socket for every attempt, takes received bytes apart into
// frames, hands each to the request that waits for it or to the push dispatcher, keeps the heartbeat, and
// sends requests with a time-out each.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class ChatSocket;
struct ChatHostLack;
class LazyKeyStore;
struct ChatParse;

namespace DESTINATION {
inline constexpr std::string_view PLAYER = "chat";
inline constexpr std::string_view ACCOUNT = "acc_chat";
inline constexpr std::string_view BADGE = "badge";
}  // namespace DESTINATION

namespace RPC_ERROR_MSG {
inline constexpr std::string_view SOCKET_NOT_INIT = "socket not init";
inline constexpr std::string_view TOKEN_MISS = "token miss";
inline constexpr std::string_view SOCKET_NOT_CONNECTED = "socket not connected";
inline constexpr std::string_view CALL_RPC_ON_NOT_LOGIN = "call rpc on not login";
inline constexpr std::string_view TIME_OUT = "time out";
}  // namespace RPC_ERROR_MSG

// Gets the reply record once: the server's, or a local failure record.
using RpcCallback = std::function<void(const Value& reply)>;

class ChatServer final : public Module {
 public:
  static constexpr int64_t MAX_ID = 10000000;
  static constexpr Seconds heart_beat_interval{60};
  static constexpr int heart_beat_max_timeout_count = 5;

  explicit ChatServer(Sdk& sdk);
  ~ChatServer() override;
  // A connection and its chat token are their role's: the role's end closes the one and forgets the other.
  void load() override;

  // --- Connection ---

  // Starts a new connection for the role record ({player_id}); failures come as a connect error.
  void init(const Value& role, bool token_changed = false);
  void close();
  void run_socket();
  void tick();
  // {addr, port, socket_type "TCP"}; moves to the next port after a failure.
  Value get_server();
  // The host name, or nil.
  Value get_server_addr();
  int64_t get_server_port() const;
  // "STOP", "DISCONNECT", "CONNECTED", or nil without a socket.
  Value get_conn_status() const;
  // Why no connection can be made on this host, if it lacks a socket function: no retry can mend it.
  std::optional<ChatHostLack> host_lack() const;
  // A copy of the current socket's server record, or an empty record.
  Value get_curr_socket_server() const;
  // A new client message id.
  std::string send_id();
  void test_chat_server_port();
  void test_set_need_add_port_idx(bool flag) { need_add_port_idx_ = flag; }

  // --- Requests ---

  // The callback gets one record, once: the reply, a local failure, or the time-out record.
  void rpc_call(std::string_view destination, const Value& request, RpcCallback cb = {});
  void rpc_chat(const Value& request, RpcCallback cb = {});
  void rpc_account_chat(const Value& request, RpcCallback cb = {});
  // Requests other than "login" to the destination go out only while the guard says yes.
  void register_rpc_call_handlers(std::string_view destination,
                                  std::function<bool()> on_check_rpc_call_start);
  void unregister_rpc_call_handlers(std::string_view destination);
  // Starts the heartbeat on success.
  void login(std::string_view destination, RpcCallback cb = {});

  void send_msg(std::string_view destination, const Value& msg, const Value& session_id,
                const Value& msg_send_id, RpcCallback cb, const Value& at_list);
  void send_custom(std::string_view destination, const Value& custom, const Value& session_id, RpcCallback cb,
                   const Value& at_list);
  void send_rich_text_msg(std::string_view destination, const Value& text, const Value& extend_data,
                          const Value& session_id, const Value& msg_send_id, RpcCallback cb,
                          const Value& at_list);
  void send_resource_msg(std::string_view destination, const Value& text, const Value& res_type,
                         const Value& res_id, const Value& extend_data, const Value& session_id,
                         const Value& at_list, const Value& msg_send_id, RpcCallback cb);
  // The new send id; the callback's record carries it too.
  std::string send(std::string_view destination, const Value& session_id, const Value& content,
                   const Value& at_list, RpcCallback cb);
  void get_player_latest_at_msgs(std::string_view destination, RpcCallback cb);
  void get_user_group_broker_info(std::string_view destination, const Value& query, RpcCallback cb);
  void switch_group_id(std::string_view destination, const Value& group_broker_id, const Value& group_id,
                       RpcCallback cb);
  void get_msg(std::string_view destination, const Value& session_id, const Value& direction,
               const Value& max_msg_count, const Value& ts, RpcCallback cb, const Value& msg_id = {});
  void get_msg_by_id(std::string_view destination, const Value& session_id, const Value& msg_ids,
                     RpcCallback cb);
  void set_msg_received(std::string_view destination, const Value& session_id, const Value& msg_id,
                        RpcCallback cb);
  void set_msg_received_with_ts(std::string_view destination, const Value& session_id, const Value& ts,
                                RpcCallback cb);
  void delete_msg(std::string_view destination, const Value& session_id, const Value& msg_ids,
                  RpcCallback cb);
  void clean_session_msg(std::string_view destination, const Value& session_id, const Value& ts,
                         RpcCallback cb);
  void get_chat_config(std::string_view destination, RpcCallback cb);
  void set_chat_config(std::string_view destination, const Value& chat_config, RpcCallback cb);
  void get_latest_session(std::string_view destination, RpcCallback cb);
  void create_group(const Value& members, const Value& invite_msg, const Value& group_name, RpcCallback cb);
  void add_group_member(const Value& adds, const Value& invite_msg, const Value& group_id, RpcCallback cb);
  void reply_add_group_member(const Value& reply_msg, const Value& is_agree, const Value& group_id,
                              RpcCallback cb, const Value& inviter_user_id = {});
  void remove_group_member(const Value& removes, const Value& remove_msg, const Value& group_id,
                           RpcCallback cb);
  void update_group(const Value& info, const Value& group_id, RpcCallback cb);
  void delete_group(const Value& group_id, RpcCallback cb);
  void exit_group(const Value& group_id, RpcCallback cb);
  void get_group_be_invited_history(RpcCallback cb);
  void set_voice_channel_status(const Value& group_id, const Value& status, const Value& mute_local_value,
                                const Value& voice_user_id, const Value& channel_info, RpcCallback cb);
  void set_voice_channel_mode(const Value& group_id, const Value& mode, RpcCallback cb);
  void manage_voice_channel_status(const Value& group_id, const Value& operations, RpcCallback cb);
  void get_agora_channel_token(const Value& group_id, const Value& versions, RpcCallback cb);
  void get_player_info(const Value& player_id, RpcCallback cb);
  void get_player_infos(const Value& player_ids, RpcCallback cb);
  void ignore(const Value& ignore_data, RpcCallback cb);
  void unignore(const Value& unignore_data, RpcCallback cb);
  void report_msg(const Value& report_type_id, const Value& report_desc, const Value& session_id,
                  const Value& msg_id, RpcCallback cb);

  void describe(Exports& exports) override;

 private:
  void start_socket();
  // The chat configuration's ports, else the default ones; the position in the list stays.
  void reload_ports();
  ChatParse on_message(const std::shared_ptr<ChatSocket>& socket, std::string_view buffer);
  void on_connected();
  void remember_port(std::string_view port);
  std::string_view command_weight(std::string_view cmd) const;
  void on_connect_error(const std::string& message, const std::string& code);
  void on_disconnect();
  void on_error(const std::string& message, std::optional<int64_t> code);
  void drop_socket();
  void mark_port_failure();
  void deliver(const Value& header, const Value& message);
  int64_t next_trace();
  std::string rpc_header() const;
  void schedule_heart_beat();
  void heart_beat();
  void on_heart_beat_reply(const Value& reply);
  void log_request(const Value& header, const Value& body);
  void log_received(const Value& header, const Value& message);

  std::shared_ptr<ChatSocket> socket_;
  Value ports_;
  size_t port_index_ = 0;
  bool need_add_port_idx_ = false;
  Value role_;
  int64_t trace_id_ = 0;
  int64_t send_id_counter_ = 0;
  std::string player_id_hash_;
  bool heart_beat_running_ = false;
  int heart_beat_timeout_count_ = 0;
  std::map<std::string, RpcCallback, std::less<>> rpc_cbs_;
  std::map<std::string, std::function<bool()>, std::less<>> guards_;
  std::unique_ptr<LazyKeyStore> last_port_;
};

}  // namespace vuvodez
