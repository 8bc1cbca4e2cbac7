// The object chat model's status, connection, login road, task ids and results.
#include "vuvodez/chat/chat_model_impl.h"

#include "vuvodez/chat/callback_manager.h"
#include "vuvodez/chat/chat_base.h"
#include "vuvodez/chat/chat_log.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/chat/chat_states.h"
#include "vuvodez/chat/chat_token.h"
#include "vuvodez/chat/export/chat_handler.h"
#include "vuvodez/chat/push_dispatcher.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/player/player_info.h"
#include "vuvodez/player/player_info_scene.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/once_copies.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#chat_model_impl";
constexpr std::string_view kPlayer = "player";
constexpr std::string_view kAccount = "account";
constexpr std::string_view kStop = "STOP";
constexpr std::string_view kConnected = "CONNECTED";

bool is_empty_text(const Value& value) { return value.is_nil() || (value.is_text() && value.text().empty()); }

// What the debug lines name of each message: local messages have only their send id.
Value msg_keys(const Value& msgs) {
  const Value keys = list();
  for (const Value& message : msgs.items()) {
    keys.push(map({{"msg_id", message["msg_id"]},
                   {"send_id", message["send_id"]},
                   {"session_id", message["session_id"]}}));
  }
  return keys;
}

Value ids_of(const Value& changes) {
  const Value ids = list();
  for (const Value::Entry& entry : changes.entries()) ids.push(entry.key);
  return ids;
}

}  // namespace

ChatModelImpl::ChatModelImpl(Sdk& sdk, std::shared_ptr<ChatBaseHandler> handler)
    : sdk_(sdk), handler_(std::move(handler)) {}

// A model that the game drops without destroying it leaves nothing registered behind; the connection stays.
ChatModelImpl::~ChatModelImpl() {
  if (!destroy_flag_) unregister();
}

std::shared_ptr<ChatModelImpl> ChatModelImpl::create(Sdk& sdk, std::shared_ptr<ChatBaseHandler> handler,
                                                     const Value& init_param) {
  require(static_cast<bool>(handler), "handler is nil");
  const Value user_type = init_param["user_type"].or_else(kPlayer);
  require(user_type == kPlayer || user_type == kAccount, "user_type_error");
  std::shared_ptr<ChatModelImpl> model(new ChatModelImpl(sdk, std::move(handler)));
  model->user_type_ = user_type.text();
  model->scope_ = sdk.use<SessionScope>().mark();
  if (init_param["old_chat_handler"].is_table()) model->old_chat_handler_ = init_param["old_chat_handler"];
  model->init_user_info();
  model->register_handler();
  model->try_to_login();
  sdk.use<PlayerInfoScene>().get_scene_infos(list({"chat", "default"}), Callback([](Args) {}));
  return model;
}

std::string_view ChatModelImpl::get_destination() const {
  return user_type_ == kAccount ? DESTINATION::ACCOUNT : DESTINATION::PLAYER;
}

void ChatModelImpl::init_user_info() {
  Session& session = use<Session>();
  if (user_type_ == kPlayer) {
    const Value player_id = session.PLAYER_INFO.get()["player_id"];
    if (is_empty_text(player_id)) return use<Log>().error(kTag, "player_id not exist");
    user_id_ = to_text(player_id);
  } else {
    const Value uid = session.USER_INFO.get()["uid"];
    if (is_empty_text(uid)) return use<Log>().error(kTag, "uid not exist");
    user_id_ = concat("acc_", to_text(uid));
  }
  const Crypt& crypt = use<Crypt>();
  user_id_hash_ = crypt.hexencode(crypt.hashkey(user_id_));
  PlayerInfo& players = use<PlayerInfo>();
  const Value ids = map();
  players.classify_ids(ids, user_id_);
  players.batch_get_infos(
      ids, map({{"scene", "chat"}}), Callback(guarded<Args>([](ChatModelImpl& self, Args results) {
        if (results[0].truthy()) return;
        self.use<ApiLog>().warn(self.use<ChatLogUtil>().header(), kTag, "get_my_user_info_fail");
      })));
}

void ChatModelImpl::register_handler() {
  auto handlers = std::make_shared<ServerHandlers>();
  handlers->on_connect_start = [] {};
  handlers->on_connecting = [] {};
  handlers->on_connected = alive<>([](ChatModelImpl& self) {
    if (self.destroy_flag_) return;
    self.clear(RPC_PROCESS_TYPE::init_connect);
    self.do_login();
  });
  handlers->on_connect_error =
      alive<const std::string&>([](ChatModelImpl& self, const std::string&) { self.on_connection_lost(); });
  handlers->on_disconnect = alive<>([](ChatModelImpl& self) { self.on_connection_lost(); });
  handlers->on_error = alive<const std::string&, int64_t>(
      [](ChatModelImpl& self, const std::string&, int64_t) { self.on_connection_lost(); });
  server_handlers_ = handlers;
  ChatPushDispatcher& dispatcher = use<ChatPushDispatcher>();
  dispatcher.register_server_handlers(server_handlers_);
  dispatcher.register_chat_v2_handlers(
      get_destination(),
      alive<const Value&, const Value&>([](ChatModelImpl& self, const Value& header, const Value& body) {
        if (!self.destroy_flag_) self.HANDLERS(header, body);
      }),
      this);
  use<ChatCallbackManager>().register_callback(get_destination(), old_chat_handler_);
  topic_handler_ = Callback(alive<Args>([](ChatModelImpl& self, Args) {
    if (self.destroy_flag_) return;
    self.use<ChatTokenUtil>().reset_token_data();
    self.destroy();
  }));
  Topics& topics = use<Topics>();
  for (const std::string_view name :
       {topic::quarvel::LOGOUT, topic::quarvel::EXIT, topic::quarvel::PLAYER_OFFLINE}) {
    topics.subscribe(name, topic_handler_);
  }
}

// --- The login road ---

bool ChatModelImpl::phase_pending() const {
  if (rpc_process_time_.empty()) return false;
  use<Log>().debug(kTag, "rpc process pending: ", rpc_process_time_.begin()->first);
  return true;
}

void ChatModelImpl::mark(std::string_view phase) { rpc_process_time_[std::string(phase)] = sdk_.wall_time(); }

void ChatModelImpl::clear(std::string_view phase) {
  if (const auto found = rpc_process_time_.find(phase); found != rpc_process_time_.end()) {
    rpc_process_time_.erase(found);
  }
}

void ChatModelImpl::try_to_login() {
  if (is_empty_text(use<Session>().USER_INFO.get()["uid"])) {
    return use<Log>().error(kTag, "account not login try login");
  }
  if (is_empty_text(use<Profile>().get_player_token())) {
    return use<Log>().error(kTag, "player_token not exist try login");
  }
  if (!knows_user()) return;
  if (!use<ChatTokenUtil>().is_chat_token_valid()) return get_chat_token();
  do_connect_when_needed();
  do_login();
}

void ChatModelImpl::do_connect_when_needed() {
  if (phase_pending()) return;
  const Value role = use<Session>().PLAYER_INFO.get();
  if (!role.is_map() || is_empty_text(role["player_id"])) return;
  // A socket that stopped before it had a handle reports nothing more: it counts as no connection.
  const Value status = use<ChatServer>().get_conn_status();
  if (!status.is_nil() && status != kStop) return;
  mark(RPC_PROCESS_TYPE::init_connect);
  use<ChatServer>().init(role, false);
}

void ChatModelImpl::get_chat_token() {
  if (phase_pending()) return;
  mark(RPC_PROCESS_TYPE::get_chat_token);
  use<ChatApi>().get_chat_token(Callback(guarded<Args>([](ChatModelImpl& self, Args results) {
    if (self.destroy_flag_) return;
    self.clear(RPC_PROCESS_TYPE::get_chat_token);
    if (results[0].truthy()) self.use<ChatTokenUtil>().update_token_data(results[1]);
  })));
}

void ChatModelImpl::do_login() {
  if (phase_pending() || !knows_user()) return;
  if (!use<ChatTokenUtil>().is_chat_token_valid() || use<ChatServer>().get_conn_status() != kConnected)
    return;
  mark(RPC_PROCESS_TYPE::do_login);
  use<ChatServer>().login(get_destination(),
                          guarded<const Value&>([](ChatModelImpl& self, const Value& reply) {
                            self.clear(RPC_PROCESS_TYPE::do_login);
                            if (reply["code"] != 0) return;
                            self.update_status(CHAT_MODEL_STATUS::online0);
                            self.process_group_on_login(reply);
                            self.use<ChatStates>().publish(chat_state::LOGIN_SUCC,
                                                           map({{"destination", self.get_destination()}}));
                          }));
}

void ChatModelImpl::get_latest_session() {
  if (phase_pending()) return;
  mark(RPC_PROCESS_TYPE::get_latest_session);
  use<ChatServer>().get_latest_session(
      get_destination(), guarded<const Value&>([](ChatModelImpl& self, const Value& reply) {
        if (reply["code"] != 0 || !reply["sessions"].is_table()) {
          return self.on_latest_session(reply);
        }
        self.use<ChatBase>().replace_latest_sessions_user_info_before_cb(
            reply["sessions"],
            Callback(self.guarded<const Value&>([reply](ChatModelImpl& self, const Value& filled) {
              reply.set("sessions", filled);
              self.on_latest_session(reply);
            })),
            Callback(self.guarded<>([](ChatModelImpl& self) {
              self.on_latest_session(map({{"code", CHAT_ERROR_CODES::CODE_FILL_PLAYER_INFO_FAIL},
                                          {"message", "get_player_info_failed"}}));
            })));
      }));
}

void ChatModelImpl::on_latest_session(const Value& reply) {
  clear(RPC_PROCESS_TYPE::get_latest_session);
  if (reply["code"] != 0 || !reply["sessions"].is_table()) return;
  // The connection was lost while the users were being filled: the next login fetches again.
  if (status_ == CHAT_MODEL_STATUS::offline) return;
  update_status(CHAT_MODEL_STATUS::online1);
  const Value adds = map(), updates = map();
  merge_session(reply["sessions"], adds, updates);
  info_chat_session_change(adds, updates, map());
}

void ChatModelImpl::tick() {
  if (destroy_flag_) return use<Log>().error(kTag, "chat_model has destroy, please new instance");
  follow_scope();
  ChatServer& connection = use<ChatServer>();
  connection.tick();
  // The game may have destroyed the model while it heard an event of this tick: it stays closed.
  if (destroy_flag_) return;
  if (rpc_process_time_.find(RPC_PROCESS_TYPE::init_connect) != rpc_process_time_.end() &&
      connection.get_conn_status() == kStop) {
    clear(RPC_PROCESS_TYPE::init_connect);
  }
  if (phase_pending()) return;
  if (status_ == CHAT_MODEL_STATUS::offline) return try_to_login();
  if (status_ == CHAT_MODEL_STATUS::online0) get_latest_session();
}

void ChatModelImpl::on_connection_lost() {
  if (destroy_flag_) return;
  clear(RPC_PROCESS_TYPE::init_connect);
  update_status(CHAT_MODEL_STATUS::offline);
}

void ChatModelImpl::update_status(std::string_view status) {
  if (status == CHAT_MODEL_STATUS::offline) {
    use<Log>().warn(kTag, "chat model status: ", status);
  } else {
    use<Log>().debug(kTag, "chat model status: ", status);
  }
  const std::string_view before = status_;
  status_ = status;
  if (before == CHAT_MODEL_STATUS::offline && status.starts_with("online")) {
    handler_->info_chat_state("online");
  } else if (status == CHAT_MODEL_STATUS::offline) {
    handler_->info_chat_state("offline");
  }
}

void ChatModelImpl::destroy() {
  use<ChatServer>().close();
  if (destroy_flag_) return;
  destroy_flag_ = true;
  groups_ = map();
  sessions_ = map();
  session_msgs_.clear();
  unregister();
}

void ChatModelImpl::unregister() {
  ChatPushDispatcher& dispatcher = use<ChatPushDispatcher>();
  dispatcher.unregister_server_handlers(server_handlers_);
  // A later model of the same destination keeps what it registered.
  dispatcher.unregister_chat_v2_handlers(get_destination(), this);
  use<ChatCallbackManager>().unregister_callback(get_destination(), old_chat_handler_);
  Topics& topics = use<Topics>();
  for (const std::string_view name :
       {topic::quarvel::LOGOUT, topic::quarvel::EXIT, topic::quarvel::PLAYER_OFFLINE}) {
    topics.unsubscribe(name, topic_handler_);
  }
}

// --- The user served ---

SessionScope::Bound ChatModelImpl::bound() const {
  return user_type_ == kAccount ? SessionScope::Bound::kAccount : SessionScope::Bound::kRole;
}

bool ChatModelImpl::serves(SessionScope::Mark scope) const {
  return scope.account == scope_.account && scope.role == scope_.role &&
         use<SessionScope>().lasts(scope, bound());
}

// A model made before its role, or whose user has left, learns whom it serves now.
bool ChatModelImpl::knows_user() {
  if (user_id_.empty()) init_user_info();
  return !user_id_.empty();
}

void ChatModelImpl::follow_scope() {
  SessionScope& scopes = use<SessionScope>();
  if (destroy_flag_ || scopes.lasts(scope_, bound())) return;
  scope_ = scopes.mark();
  if (!pending_.empty()) {
    use<HostCalls>().at_next_tick(Callback([weak = weak_from_this(), tasks = std::exchange(pending_, {})] {
      const auto self = weak.lock();
      if (!self) return;
      self->reset_copies();
      for (const auto& [id, name] : tasks) {
        self->info_chat_rpc_result(id, name, SessionScope::cut_off_body(name));
      }
    }));
  }
  sessions_ = map();
  session_msgs_.clear();
  msg_send_cache_ = map();
  groups_ = map();
  rpc_process_time_.clear();
  user_id_.clear();
  user_id_hash_.clear();
  if (status_ != CHAT_MODEL_STATUS::offline) update_status(CHAT_MODEL_STATUS::offline);
}

// --- Task ids, results and copies ---

std::string ChatModelImpl::get_task_id() {
  task_id_counter_ = (task_id_counter_ + 1) % MAX_ID;
  std::string counter = std::to_string(task_id_counter_);
  counter.insert(0, 8 - counter.size(), '0');
  last_task_id_ = concat(sdk_.wall_time(), user_id_hash_, counter);
  last_task_result_.reset();
  return *last_task_id_;
}

std::string ChatModelImpl::begin_task(std::string_view task_name) {
  std::string task_id = get_task_id();
  pending_[task_id] = std::string(task_name);
  return task_id;
}

bool ChatModelImpl::add_callback(const Value& task_id, Callback func) {
  if (!task_id.is_text() || !last_task_id_ || task_id.text() != *last_task_id_) return false;
  if (last_task_result_) {
    // The task ended inside the call that made it.
    func(task_id, last_task_name_, *last_task_result_);
    return true;
  }
  callback_[*last_task_id_] = std::move(func);
  return true;
}

Value ChatModelImpl::copy(const Value& value) { return use<OnceCopies>().deepcopy_only_once(value); }

void ChatModelImpl::reset_copies() { use<OnceCopies>().reset_deepcopy_only_once_record(); }

void ChatModelImpl::info_chat_rpc_result(const std::string& task_id, std::string_view task_name,
                                         const Value& result) {
  use<Log>().debug(kTag, "info_chat_rpc_result: ", task_id, " ", task_name, " ", result["code"], " ",
                   result["message"].or_else(result["msg"]));
  if (const auto found = pending_.find(task_id); found != pending_.end()) pending_.erase(found);
  const Value copied = copy(result);
  if (const auto found = callback_.find(task_id); found != callback_.end()) {
    const Callback callback = found->second;
    callback_.erase(found);
    callback(task_id, task_name, copied);
  }
  if (last_task_id_ && task_id == *last_task_id_) {
    last_task_result_ = copied;
    last_task_name_ = std::string(task_name);
  }
  handler_->info_chat_rpc_result(task_id, task_name, copied);
}

void ChatModelImpl::info_chat_session_change(const Value& adds, const Value& updates, const Value& removes) {
  if (use<Log>().passes(LogLevel::kDebug, kTag)) {
    use<Log>().debug(kTag, "info_chat_session_change: ", ChatLogUtil::session_ids(adds), " ",
                     ChatLogUtil::session_ids(updates), " ", ChatLogUtil::session_ids(removes));
  }
  handler_->info_chat_session_change(copy(adds), copy(updates), copy(removes));
}

void ChatModelImpl::info_chat_msgs(const Value& session_type, const Value& session_id, const Value& msgs) {
  if (use<Log>().passes(LogLevel::kDebug, kTag)) {
    use<Log>().debug(kTag, "info_chat_msgs: ", session_id, " ", msg_keys(msgs));
  }
  handler_->info_chat_msgs(session_type, session_id, copy(msgs));
}

void ChatModelImpl::info_group_changes(const Value& adds, const Value& updates, const Value& removes) {
  if (use<Log>().passes(LogLevel::kDebug, kTag)) {
    use<Log>().debug(kTag, "info_group_changes: ", ids_of(adds), " ", ids_of(updates), " ", ids_of(removes));
  }
  handler_->info_group_changes(copy(adds), copy(updates), copy(removes));
}

void ChatModelImpl::rpc(const Value& params,
                        std::function<void(ChatModelImpl&, const Value& reply)> on_reply) {
  use<ChatServer>().rpc_call(get_destination(), params, guarded<const Value&>(std::move(on_reply)));
}

std::string ChatModelImpl::request(std::string_view task_name, const Value& params) {
  const std::string task_id = begin_task(task_name);
  rpc(params, [task_id, name = std::string(task_name)](ChatModelImpl& self, const Value& reply) {
    self.info_chat_rpc_result(task_id, name, reply);
  });
  return task_id;
}

}  // namespace vuvodez
