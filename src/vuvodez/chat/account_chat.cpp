/*
 * Keeps the account logged in to chat on one destination and passes what the connection pushes on
 * to the game's handlers. The init method wires the module to the push dispatcher, the server
 * connection and the OPEN topic; opening then sets should_open_, which makes later connections log
 * in again. Login attempts go through guarded_login, whose reply ends in on_login, and login_succ_
 * is the flag that both the refusals there and the RPC check read. Pushes enter at route, are
 * sorted by method or cmd, and leave through ChatBase. Chat requests are handed to functions_.
 */
#include "vuvodez/chat/account_chat.h"

#include "vuvodez/chat/callback_manager.h"
#include "vuvodez/chat/chat_base.h"
#include "vuvodez/chat/chat_log.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/chat/chat_states.h"
#include "vuvodez/chat/push_dispatcher.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/player/player_info.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#chat_account";
constexpr std::string_view kHere = DESTINATION::ACCOUNT;
constexpr int64_t kLoginSpacing = 3;

// The buckets of a message push that account chat delivers, in order.
constexpr std::string_view kBuckets[] = {"chat_group", "friend",       "system",
                                         "chat_msg",   "personal_msg", "group_msg"};

constexpr std::string_view kLow = LOG_LEVEL::LOW;
constexpr std::string_view kHigh = LOG_LEVEL::HIGH;

}  // namespace

AccountChat::AccountChat(Sdk& sdk)
    : Module(sdk), functions_(sdk, kHere, kTag, ChatFunctions::PageRecords::kOnce) {}

// The class never assigns state_ after its initial value, so what get_status returns rests on this
// hand-over.
void AccountChat::load() { functions_.follow_state(state_); }

// May be called again, for example with a new handler table: the registrations are repeated, while
// the server table and the topic subscription are made once.
void AccountChat::init(const Value& handlers) {
  use<ApiLog>().call_api(use<ChatLogUtil>().header(), kTag, "init", "high");
  use<ChatCallbackManager>().register_callback(kHere, handlers);
  use<ChatPushDispatcher>().register_chat_handlers(
      kHere, [this](const Value& header, const Value& body) { route(header, body); });
  // The pointer doubles as the mark of a first init. Without the check, a second init would
  // subscribe to OPEN twice and log each opening twice.
  if (!server_handlers_) {
    auto table = std::make_shared<ServerHandlers>();
    table->on_connected = [this] { on_connected(); };
    // Losing the connection or failing to connect clears the login flag; otherwise the login on
    // the next connection would be refused as a repeat.
    table->on_connect_error = [this](const std::string&) { login_succ_ = false; };
    table->on_disconnect = [this] { login_succ_ = false; };
    table->on_error = [this](const std::string&, int64_t) { login_succ_ = false; };
    // Stored after the handlers are filled in, because the member points to a const table.
    server_handlers_ = table;
    // The log entry comes before open_once, so it shows whether account chat was already open when
    // the topic fired.
    use<Topics>().subscribe(topic::account_chat::OPEN, Callback([this] {
                              use<ApiLog>().info(use<ChatLogUtil>().header(), kTag,
                                                 "listen_account_chat_open", "account_chat_login",
                                                 map({{"should_open", should_open_}}));
                              open_once();
                            }));
  }
  use<ChatPushDispatcher>().register_server_handlers(server_handlers_);
  use<ChatBase>().register_server_init_handlers(kHere, server_init_handlers());
  use<ChatServer>().register_rpc_call_handlers(kHere, [this] { return on_check_rpc_call_start(); });
}

ServerInitHandlers AccountChat::server_init_handlers() {
  return functions_.server_init_handlers(login_succ_, get_chat_token_process_);
}

// The answer is the login flag itself, so it turns false as soon as a disconnect, an error, an
// offline push or the account's end clears that flag.
bool AccountChat::on_check_rpc_call_start() {
  if (login_succ_) use<Log>().debug(kTag, "exec on_check_rpc_call_start succ");
  return login_succ_;
}

// The account's end (a logout, an account switch, another account's session) and the role going offline
// close account chat, but only once a connection has been seen.
void AccountChat::on_connected() {
  // A dropped connection leaves should_open_ set, which is why a reconnect logs in without the
  // game asking again.
  if (should_open_) guarded_login();
  // follows_logout_ is never reset, so the hooks below are set up once for the life of the module
  // and do not pile up with reconnects.
  if (follows_logout_) return;
  follows_logout_ = true;
  const auto on_account_logout = [this] {
    // With should_open_ cleared, a new connection stays logged out until something opens account
    // chat again. Zeroing the start time lets that login go out without waiting for the spacing.
    should_open_ = false;
    login_succ_ = false;
    login_process_start_time_ = 0;
  };
  use<SessionScope>().on_end(SessionScope::Bound::kAccount, on_account_logout);
  use<Topics>().subscribe(topic::quarvel::PLAYER_OFFLINE, Callback(on_account_logout));
}

std::string AccountChat::get_status() {
  functions_.record_call("get_status", kLow);
  functions_.record_sync_return("get_status", kLow);
  return state_;
}

// Adds the call record to open_once. The OPEN topic enters at open_once directly and leaves no
// such record.
void AccountChat::open(const Value& flag) {
  functions_.record_call("open", kHigh);
  open_once();
}

void AccountChat::open_once() {
  if (should_open_) return;
  // Set before the attempt, so account chat counts as open even if the login is refused or fails,
  // and the next connection tries again.
  should_open_ = true;
  guarded_login();
}

// Logs in without setting should_open_: a login made this way on a chat that is not open is not
// repeated after a reconnect.
void AccountChat::login() {
  functions_.record_call("login", kHigh);
  guarded_login();
}

Value AccountChat::get_session_type(const Value& session_id) {
  functions_.record_call("get_session_type", kLow);
  require(!session_id.is_nil(), "session_id is nil!");
  Value kind = use<ChatBase>().get_session_type(id_text(session_id, "session_id")).to_value();
  functions_.record_sync_return("get_session_type", kLow);
  return kind;
}

std::string AccountChat::personal_session_id(const Value& with_user_id) {
  functions_.record_call("personal_session_id", kLow);
  require(!with_user_id.is_nil(), "with_user_id is nil!");
  // Converted before the account is looked up, so an id that id_text rejects is reported even when
  // nobody is signed in.
  const std::string other = id_text(with_user_id, "with_user_id");
  const Value uid = use<Gateway>().user_info()["uid"];
  std::string id;
  // A nil uid, or one whose text is empty, leaves the result as "" instead of building a session
  // id from the bare prefix.
  if (!uid.is_nil() && !to_text(uid).empty()) {
    id = ChatBase::ordered_session_id(concat(USER_ID_PREFIX_ACCOUNT, uid), other);
  }
  functions_.record_sync_return("personal_session_id", kLow);
  return id;
}

// Sends a login unless one of three checks refuses it. A refusal is counted as a limited error and
// answered through the game's ON_LOGIN handler with false, a code and a message; it changes no
// login state.
void AccountChat::guarded_login() {
  Stat& stat = use<Stat>();
  ChatCallbackManager& game = use<ChatCallbackManager>();
  using namespace CHAT_ERROR_CODES;
  if (get_chat_token_process_) {
    stat.stat_error_with_limit("vuvodez_chat_account",
                               "mivo_chat_server_rpc_call_repeat_login_on_get_chat_token",
                               "mivo_chat_server_rpc_call", "repeat_login_on_get_chat_token");
    return game.callback(kHere, HANDLER_NAME::ON_LOGIN,
                         {false, CODE_REPEAT_LOGIN_ON_GET_CHAT_TOKEN, "repeat login when get chat token"});
  }
  if (login_succ_) {
    stat.stat_error_with_limit("vuvodez_chat_account", "mivo_chat_server_rpc_call_repeat_login_on_succ",
                               "mivo_chat_server_rpc_call", "chat_err_repeat_login_on_succ");
    return game.callback(kHere, HANDLER_NAME::ON_LOGIN,
                         {false, CODE_REPEAT_LOGIN_ON_LOGIN_SUCC, "repeat login when login succ"});
  }
  const int64_t now = sdk().wall_time();
  // An attempt stamped 100 blocks another at 102, since 2 < 3, but not one at 103. A start time of
  // 0 means that no attempt is pending, so the difference is then far above the spacing. An
  // attempt that never gets a reply blocks others just for this long.
  if (now - login_process_start_time_ < kLoginSpacing) {
    stat.stat_error_with_limit("vuvodez_chat_account", "mivo_chat_server_rpc_call_repeat_login_on_process",
                               "mivo_chat_server_rpc_call", "chat_err_repeat_login_on_process");
    return game.callback(kHere, HANDLER_NAME::ON_LOGIN,
                         {false, CODE_REPEAT_LOGIN_ON_LOGIN_PROCESS, "repeat login when login process"});
  }
  // Stamped before the call, so that the reset in on_login comes after it even if the reply
  // arrives during the call.
  login_process_start_time_ = now;
  use<ChatBase>().login(kHere, [this](const Value& reply) { on_login(reply); });
}

void AccountChat::on_login(const Value& reply) {
  // Reset on success and failure alike: after a failed login the game can retry at once.
  login_process_start_time_ = 0;
  const Value result = map({{"destination", kHere}});
  if (reply["code"] == 0) {
    // Set before the state is published and the game is told, so a listener that asks
    // is_login_succ or sends a request from its handler already sees the login.
    login_succ_ = true;
    use<ChatStates>().publish(chat_state::LOGIN_SUCC, result);
    deliver(HANDLER_NAME::ON_LOGIN, {true, map()});
    use<ApiLog>().info(use<ChatLogUtil>().header(), kTag, "chat_login_succ_account", "on_login_callback");
    return;
  }
  login_succ_ = false;
  use<ChatStates>().publish(chat_state::LOGIN_FAIL, result);
  // A failure carries false, the code and the message, with "" for an absent message; a success
  // carries true and an empty map.
  deliver(HANDLER_NAME::ON_LOGIN, {false, reply["code"], reply["message"].or_else("")});
  use<ApiLog>().warn(use<ChatLogUtil>().header(), kTag, "chat_login_fail_account");
}

void AccountChat::deliver(std::string_view name, Args args) {
  use<ChatBase>().callback_destination(kHere, name, args);
}

void AccountChat::route(const Value& header, const Value& body) {
  // A method in the header takes precedence: such a push is handled as a friend push and its
  // body's cmd is not looked at.
  if (header["method"].has_text()) return route_friend(header["method"].text(), body);
  const Value cmd = body["cmd"];
  if (cmd == "info_msg") {
    use<ApiLog>().debug(use<ChatLogUtil>().header(), kTag, "receive_info_msg", "receive_info_msg",
                        map({{"ret", body}}));
    // A push whose msgs is not a list is processed as one with no messages.
    use<ChatBase>().process_info_msg(body["msgs"].is_list() ? body["msgs"] : list(),
                                     Callback([this](const Value& buckets) {
                                       // Walking kBuckets rather than the table fixes the delivery
                                       // order and ignores buckets that are not named there.
                                       for (const std::string_view bucket : kBuckets) {
                                         const Value messages = buckets[bucket];
                                         // Absent, malformed and empty buckets are skipped, so the
                                         // game's handler is not called without messages.
                                         if (messages.is_table() && !messages.empty())
                                           deliver_bucket(bucket, messages);
                                       }
                                     }));
  } else if (cmd == "info_offline") {
    // Both fields are cleared before the game hears of it, so a handler that calls login right
    // away is refused neither as already logged in nor as too early. should_open_ stays set, so
    // the next connection logs in again.
    login_succ_ = false;
    login_process_start_time_ = 0;
    deliver(HANDLER_NAME::INFO_OFFLINE, {body["type"], body["msg"].or_else("")});
  } else if (cmd == "info_update_session") {
    deliver(HANDLER_NAME::INFO_UPDATE_SESSION, {body});
  }
}

void AccountChat::deliver_bucket(std::string_view bucket, const Value& messages) {
  use<ChatBase>().deliver_info_bucket(kHere, bucket, messages);
}

void AccountChat::route_friend(const std::string& method, const Value& data) {
  // Only the channel-friend pushes concern the account.
  const std::vector<std::string> pieces = ChatBase::method_pieces(method);
  // The size check must come before the call below, which reads pieces 1 and 3.
  if (!method.starts_with("friend") || pieces.size() != 4) return;
  use<ChatBase>().route_channel_friend(kHere, pieces[3], pieces[1], data);
}

void AccountChat::describe(Exports& exports) {
  exports.function("init", [this](const Value& handlers) { init(handlers); });
  exports.function("open", [this](const Value& flag) { open(flag); });
  exports.function("login", &AccountChat::login);
  exports.function("logout", &AccountChat::logout);
  exports.function("get_status", &AccountChat::get_status);
  // The exported form records the call and its return; the C++ accessor of the same name does
  // neither.
  exports.function("is_login_succ", [this] {
    functions_.record_call("is_login_succ", kLow);
    functions_.record_sync_return("is_login_succ", kLow);
    return login_succ_;
  });
  exports.function("get_last_error_msg", &AccountChat::get_last_error_msg);
  exports.function("get_session_type", &AccountChat::get_session_type);
  exports.function("personal_session_id", &AccountChat::personal_session_id);
  using V = const Value&;
  // functions_ is a member, so the reference that the lambdas below capture stays valid as long as
  // the module does.
  ChatFunctions& f = functions_;
  exports.function("send_text_msg",
                   [&f](V text, V session_id, Callback cb) { f.send_text_msg(text, session_id, cb, {}); });
  exports.function("resend_text_msg", [&f](V send_id, Callback cb) { f.resend_text_msg(send_id, cb); });
  exports.function("send_custom",
                   [&f](V custom, V session_id, Callback cb) { f.send_custom(custom, session_id, cb, {}); });
  exports.function("send_rich_text_msg", [&f](V text, V extend_data, V session_id, Callback cb) {
    f.send_rich_text_msg(text, extend_data, session_id, cb, {});
  });
  exports.function("resend_rich_text_msg",
                   [&f](V send_id, Callback cb) { f.resend_rich_text_msg(send_id, cb); });
  exports.function("send_resource_msg",
                   [&f](V text, V res_type, V res_id, V extend_data, V session_id, V at_list, Callback cb) {
                     f.send_resource_msg(text, res_type, res_id, extend_data, session_id, at_list, cb);
                   });
  exports.function("resend_resource_msg",
                   [&f](V send_id, Callback cb) { f.resend_resource_msg(send_id, cb); });
  exports.function("set_msg_received",
                   [&f](V session_id, V msg_id, Callback cb) { f.set_msg_received(session_id, msg_id, cb); });
  exports.function("set_msg_received_with_ts",
                   [&f](V session_id, V ts, Callback cb) { f.set_msg_received_with_ts(session_id, ts, cb); });
  exports.function("get_latest_session", [&f](Callback cb) { f.get_latest_session(cb); });
  exports.function("get_latest_session_v2", [&f](Callback cb) { f.get_latest_session_v2(cb); });
  exports.function("get_msg",
                   [&f](V session_id, V options, Callback cb) { f.get_msg(session_id, options, cb); });
  exports.function("get_msg_by_id",
                   [&f](V session_id, V msg_ids, Callback cb) { f.get_msg_by_id(session_id, msg_ids, cb); });
  exports.function("get_chat_config", [&f](Callback cb) { f.get_chat_config(cb); });
  exports.function("set_chat_config",
                   [&f](V chat_config, Callback cb) { f.set_chat_config(chat_config, cb); });
  // Feeds a push through the same routing as the dispatcher's, with all its effects, including the
  // loss of login on info_offline.
  exports.function("HANDLERS", [this](V header, V body) { route(header, body); });
  Exports info_msg = exports.group("INFO_MSG");
  for (const std::string_view bucket : kBuckets) {
    // The bucket is captured by value; the view refers to a string literal and so outlives the
    // loop.
    info_msg.function(bucket, [this, bucket](V messages) { deliver_bucket(bucket, messages); });
  }
  // Passed as a getter because server_handlers_ is null until init, which is itself one of the
  // functions exported here.
  describe_server_handlers(exports.group("SERVER_HANDLERS"), [this] { return server_handlers_.get(); });
  ChatBase::describe_server_init_handlers(exports.group("SERVER_INIT_HANDLERS"), server_init_handlers());
  exports.group("RPC_CALL_HANDLERS").function("on_check_rpc_call_start", [this] {
    return on_check_rpc_call_start();
  });
  ChatBase::describe_session_kinds(exports);
}

}  // namespace vuvodez
