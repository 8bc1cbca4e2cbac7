// The object chat model of one user type: a role ("player", destination "chat") or an account ("account",
// "acc_chat"). Driven by the game's `tick`, it logs itself in over the shared chat connection, keeps the
// user's sessions, the 50 newest messages of each and the user's groups, answers every request with a task
// id, and reports each change to the game's handler with copies. It serves the role (or the account) of the
// moment: when that one leaves, its requests are cut off and the next one starts from an empty store under
// its own id. A destroyed model is final.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/chat/object/session_msgs.h"
#include "vuvodez/core/module.h"
#include "vuvodez/gateway/session_scope.h"

namespace vuvodez {

class ChatBaseHandler;
struct ServerHandlers;

namespace CHAT_MODEL_STATUS {
inline constexpr std::string_view offline = "offline";
inline constexpr std::string_view online0 = "online0";  // logged in, sessions not yet fetched
inline constexpr std::string_view online1 = "online1";
}  // namespace CHAT_MODEL_STATUS

// The phases of the login road; at most one is pending at a time.
namespace RPC_PROCESS_TYPE {
inline constexpr std::string_view get_chat_token = "get_chat_token";
inline constexpr std::string_view do_login = "do_login";
inline constexpr std::string_view get_latest_session = "get_latest_session";
inline constexpr std::string_view init_connect = "init_connect";
}  // namespace RPC_PROCESS_TYPE

class ChatModelImpl : public std::enable_shared_from_this<ChatModelImpl> {
 public:
  static constexpr int64_t MAX_ID = 10000000;
  static constexpr size_t kKeptMessages = 50;

  // init_param: {user_type "player" (default) or "account", old_chat_handler}. Another user type is an
  // Error. Registers with the connection and makes a first login attempt.
  static std::shared_ptr<ChatModelImpl> create(Sdk& sdk, std::shared_ptr<ChatBaseHandler> handler,
                                               const Value& init_param = {});
  ~ChatModelImpl();
  ChatModelImpl(const ChatModelImpl&) = delete;
  ChatModelImpl& operator=(const ChatModelImpl&) = delete;

  // --- Status, connection and login ---

  void tick();
  void get_latest_session();
  // Closes the shared connection; the first call also forgets everything and unregisters.
  void destroy();
  void clear_rpc_process_time() { rpc_process_time_.clear(); }
  std::string_view status() const { return status_; }
  std::string_view get_destination() const;
  const std::string& user_id() const { return user_id_; }
  bool is_destroyed() const { return destroy_flag_; }

  // --- Sessions and messages; each request gives its task id ---

  std::string get_session_msg(const Value& iter_data, const Value& search_direction,
                              const Value& max_msg_count);
  std::string get_to_user_session_id(const Value& user_id) const;
  // data: {text, extend_data, plain_text}.
  std::string send_rich_text(const Value& session_id, const Value& data, const Value& at_list = {});
  std::string send(const Value& task_name, const Value& session_id, const Value& content,
                   const Value& at_list = {});
  std::string resend(const Value& send_id);
  std::string create_to_user_session(const Value& to_id);
  std::string set_msg_received(const Value& session_id, const Value& received_ts = {});
  // func(task id, task name, result) for the request issued last; false for any other id.
  bool add_callback(const Value& task_id, Callback func);
  void update_session_msgs(const Value& session_id, const Value& msgs);
  std::string get_task_id();
  // A push of the model's destination.
  void HANDLERS(const Value& header, const Value& body);

  // The live records, for tests and debugging.
  const Value& sessions() const { return sessions_; }
  const Value& groups() const { return groups_; }
  const SessionMsgModel* session_msgs(std::string_view session_id) const;

  // --- Groups and the other requests ---

  std::string create_group(const Value& members, const Value& invite_msg, const Value& info);
  std::string add_group_member(const Value& adds, const Value& invite_msg, const Value& group_id);
  std::string reply_add_group_member(const Value& reply_msg, const Value& is_agree, const Value& group_id);
  std::string remove_group_member(const Value& removes, const Value& remove_msg, const Value& group_id);
  std::string update_group(const Value& info, const Value& group_id);
  std::string delete_group(const Value& group_id);
  std::string exit_group(const Value& group_id);
  std::string get_group_be_invited_history();
  std::string report_msg(const Value& report_type_id, const Value& report_desc, const Value& session_id,
                         const Value& msg_id);
  std::string get_chat_config();
  std::string set_chat_config(const Value& chat_config);

 private:
  ChatModelImpl(Sdk& sdk, std::shared_ptr<ChatBaseHandler> handler);
  template <class T>
  T& use() const {
    return sdk_.use<T>();
  }
  // A callback that runs `step` with the model while it lives and still serves the user that it served when
  // the callback was made: a reply for a role or account that has left changes nothing. Each such callback
  // is an event of its own: what earlier events copied for the game is copied afresh.
  template <class... A, class F>
  auto guarded(F step) {
    return [weak = weak_from_this(), scope = scope_, step = std::move(step)](A... args) {
      const auto self = weak.lock();
      if (!self || !self->serves(scope)) return;
      self->reset_copies();
      step(*self, args...);
    };
  }
  // The same for what the model registers for its whole life: it first catches up with the user of the
  // moment.
  template <class... A, class F>
  auto alive(F step) {
    return [weak = weak_from_this(), step = std::move(step)](A... args) {
      if (const auto self = weak.lock()) {
        self->follow_scope();
        self->reset_copies();
        step(*self, args...);
      }
    };
  }

  // A player model follows its role's scope, an account model its account's.
  SessionScope::Bound bound() const;
  bool serves(SessionScope::Mark scope) const;
  // When the user that the model served has left: its pending tasks hear their cut-off once, at the next
  // tick, and everything held for it is forgotten; the next login reads the user of the moment.
  void follow_scope();
  // Reads the user of the moment when the model has none; whether it has one then.
  bool knows_user();
  // A new task id, for a request that is pending until its result is delivered.
  std::string begin_task(std::string_view task_name);

  void init_user_info();
  void register_handler();
  void try_to_login();
  void do_connect_when_needed();
  void get_chat_token();
  void do_login();
  void on_latest_session(const Value& reply);
  bool phase_pending() const;
  void mark(std::string_view phase);
  void clear(std::string_view phase);
  void update_status(std::string_view status);
  void on_connection_lost();
  // Removes what construction registered, where it is still this model's.
  void unregister();

  Value copy(const Value& value);
  void reset_copies();
  void info_chat_rpc_result(const std::string& task_id, std::string_view task_name, const Value& result);
  void info_chat_session_change(const Value& adds, const Value& updates, const Value& removes);
  void info_chat_msgs(const Value& session_type, const Value& session_id, const Value& msgs);
  void info_group_changes(const Value& adds, const Value& updates, const Value& removes);
  // The request goes out on the destination; its reply is delivered as the result of the task.
  std::string request(std::string_view task_name, const Value& params);
  void rpc(const Value& params, std::function<void(ChatModelImpl&, const Value& reply)> on_reply);

  void merge_session(const Value& session_list, const Value& adds, const Value& updates);
  int64_t get_session_unread_count(const Value& msgs) const;
  int64_t unread_not_held(std::string_view session_id, const Value& msgs) const;
  void add_session_unread(std::string_view session_id, int64_t delta);
  Value create_mock_msg(const Value& params);
  void create_mock_session_by_msgs(const Value& msgs, std::function<void(ChatModelImpl&, const Value&)> done);
  Value create_mock_session_by_session_id(const Value& session_id);
  void fill_session(const Value& session,
                    std::function<void(ChatModelImpl&, const Value& session, bool filled)> done);
  void send_cb(const std::string& task_id, const Value& task_name, const Value& mock, const Value& reply);
  void info_msg(const Value& body);
  bool is_ignore(const Value& session_id) const;
  Value own_info() const;
  void store_msgs(const Value& session_id, const Value& msgs);
  void update_held_session(const Value& held, const Value& type, const Value& session_id, const Value& msgs);

  void process_group_on_login(const Value& reply);
  void process_groups_on_change(const Value& groups);
  void merge_group(const Value& groups, const Value& adds, const Value& updates);
  void sync_session_for_group(const Value& adds, const Value& updates, const Value& removes);
  Value create_session_by_group(const Value& group_id, const Value& group);
  void info_delete_group(const Value& body);
  void info_add_group_member(const Value& body);
  void info_remove_group_member(const Value& body);

  Sdk& sdk_;
  std::shared_ptr<ChatBaseHandler> handler_;
  std::string user_type_;
  std::string user_id_;
  std::string user_id_hash_;
  Value sessions_ = map();
  std::map<std::string, SessionMsgModel, std::less<>> session_msgs_;
  Value msg_send_cache_ = map();
  std::map<std::string, Callback, std::less<>> callback_;
  std::optional<std::string> last_task_id_;
  // The delivered result of the last task, kept until the next task id is taken.
  std::optional<Value> last_task_result_;
  std::string last_task_name_;
  int64_t task_id_counter_ = 0;
  std::string_view status_ = CHAT_MODEL_STATUS::offline;
  Value groups_ = map();
  std::map<std::string, int64_t, std::less<>> rpc_process_time_;
  bool destroy_flag_ = false;
  Value old_chat_handler_ = map();
  SessionScope::Mark scope_;
  // Task id to task name, of each request whose result has not been delivered.
  std::map<std::string, std::string, std::less<>> pending_;

  // What construction registered, so that destruction removes exactly that.
  std::shared_ptr<ServerHandlers> server_handlers_;
  Callback topic_handler_;
};

}  // namespace vuvodez
