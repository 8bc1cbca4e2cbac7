/*
 * Runs the chat connection of a role: picks an address and port, keeps one current socket, sends
 * commands as requests and hands replies back to their callers. `init` comes first, since it sets
 * the role, counters and ports that later calls read. Command methods build a record and end in
 * `rpc_call`, which checks the connection, stores the callback under a session number and writes a
 * frame. Incoming bytes go through `on_message` to `deliver`, which finds the callback by that
 * session or passes the message to `ChatPushDispatcher`. After a connection error the socket is
 * dropped and the next attempt moves on in the port list.
 */
#include "vuvodez/chat/chat_server.h"

#include "vuvodez/chat/callback_manager.h"
#include "vuvodez/chat/chat_data_pack.h"
#include "vuvodez/chat/chat_log.h"
#include "vuvodez/chat/chat_protocol.h"
#include "vuvodez/chat/chat_socket.h"
#include "vuvodez/chat/chat_token.h"
#include "vuvodez/chat/log_copy.h"
#include "vuvodez/chat/push_dispatcher.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/once_copies.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#server";
constexpr std::string_view kLastPortKey = "CHAT_SERVER_LAST_PORT_NUM";
// The order matters: attempts start at the first entry and move right after each failure, and the
// first is also what `get_server_port` reports while no list is loaded.
constexpr int64_t DEFAULT_SERVER_PORTS[] = {12345, 443, 80};
constexpr Seconds kLoginTimeout{10};
constexpr Seconds kRequestTimeout{5};
// Each frame starts with its payload length in this many bytes, highest byte first; the length
// does not count these bytes themselves.
constexpr size_t kFrameLengthSize = 4;
// Long message and group lists are logged in sections of these sizes, one log record for each
// section.
constexpr int64_t kMessageSectionSize = 4;
constexpr int64_t kGroupSectionSize = 3;
constexpr std::string_view kRpcAction = "mivo_chat_server_rpc_call";

Value default_ports() {
  return list({DEFAULT_SERVER_PORTS[0], DEFAULT_SERVER_PORTS[1], DEFAULT_SERVER_PORTS[2]});
}

// The answer to a request that was refused before sending. Its text is under `message`, while
// `timeout_record` puts its own under `msg`, so a callback that shows the text has to know both
// keys.
Value failure(std::string_view message, int64_t code = -1) {
  return map({{"code", code}, {"message", message}});
}

Value timeout_record() {
  return map({{"code", RPC_ERROR_CODES::CODE_TIMEOUT}, {"msg", RPC_ERROR_MSG::TIME_OUT}});
}

// One length byte, then the raw bytes: "77" becomes the byte 2 followed by the two characters. A
// longer text throws instead of being cut, because a length above 255 would wrap in the single
// byte and shift every field after it.
void put_length_prefixed(std::string& out, std::string_view text) {
  if (text.size() > 255) throw Error("chat login prefix: a field longer than 255 bytes");
  out.push_back(static_cast<char>(text.size()));
  out += text;
}

// Sets a member only when the caller gave a value.
void set_given(const Value& record, std::string_view key, const Value& value) {
  if (!value.is_nil()) record.set(key, value);
}

// An empty list is left out altogether, so the request looks the same as one for which no list was
// given.
void set_at_list(const Value& record, const Value& at_list) {
  if (at_list.is_table() && !at_list.empty()) record.set("at_list", at_list);
}

// Replaces nil alone; a value of another wrong type passes through unchanged.
Value or_empty(const Value& value) { return value.is_nil() ? map() : value; }

}  // namespace

ChatServer::ChatServer(Sdk& sdk) : Module(sdk) {}
ChatServer::~ChatServer() = default;

// --- Where the server is ---

Value ChatServer::get_server_addr() {
  // A host from the chat config wins outright. Otherwise the name is built from product, region
  // and domain suffix: product "Abc" and region "EU" under the default splice rule give
  // "abc-eu-chat-tcpclient" plus the suffix, and under another rule, or without a region,
  // "abc-chat-tcpclient" plus the suffix.
  CdnConfig& cdn = use<CdnConfig>();
  const Value host_name = cdn.get_current_chat_config()["host"];
  if (!host_name.is_nil()) return host_name;
  Config& config = use<Config>();
  std::string name = to_lower(config.get_config("product").text_or(""));
  const Value region = config.get_config("region");
  if (region.has_text() &&
      config.get_splice_rules()[RULE_KEY::RULE_REGION] == URL_REGION_SPLICE_RULE::RULE_DEFAULT) {
    name += concat("-", to_lower(region.text()));
  }
  return concat(name, "-chat-tcpclient", cdn.server_domain_suffix());
}

// Reads the current port without moving the index or loading the list. An index past the end,
// possible after a shorter list was loaded, reads the first entry; an entry that is no integer
// gives 0.
int64_t ChatServer::get_server_port() const {
  if (!ports_.is_list() || ports_.empty()) return DEFAULT_SERVER_PORTS[0];
  return ports_.at(port_index_ < ports_.size() ? port_index_ : 0).integer_or(0);
}

// Keeps `port_index_` as it is, so a reconnect goes on from the port reached so far. The index may
// therefore lie outside the new list until `get_server` brings it back to 0.
void ChatServer::reload_ports() {
  const Value configured = use<CdnConfig>().get_current_chat_config()["ports"];
  ports_ = configured.is_list() && !configured.empty() ? configured : default_ports();
}

// Not a plain getter: it uses up a pending port change. The first call after a failure moves to
// the next port, and further calls return that same port until another failure is marked.
Value ChatServer::get_server() {
  if (!ports_.is_list() || ports_.empty()) ports_ = default_ports();
  if (need_add_port_idx_) {
    ++port_index_;
    need_add_port_idx_ = false;
  }
  // Wraps after the last port. With three ports and index 2, a marked failure makes the index 3,
  // which becomes 0 here; the same test catches an index left over from a longer list.
  if (port_index_ >= ports_.size()) port_index_ = 0;
  return map({{"addr", get_server_addr()}, {"port", ports_.at(port_index_)}, {"socket_type", "TCP"}});
}

// Without a socket the result is nil rather than a status, so callers must not take it for one of
// the socket's own states.
Value ChatServer::get_conn_status() const {
  if (!socket_) return {};
  return socket_->get_status();
}

std::optional<ChatHostLack> ChatServer::host_lack() const { return ChatSocket::host_lack(sdk().host()); }

Value ChatServer::get_curr_socket_server() const { return socket_ ? socket_->get_server() : map(); }

// Ties the connection to the role: when the role's session ends, the chat token data is reset
// first and then the socket is closed, so the token of one role is not carried into the next.
void ChatServer::load() {
  use<SessionScope>().on_end(SessionScope::Bound::kRole, [this] {
    use<ChatTokenUtil>().reset_token_data();
    close();
  });
}

// --- Connection ---

void ChatServer::init(const Value& role, bool token_changed) {
  // The steps build on each other. `send_id` needs the counter and the hash of the player id,
  // `rpc_header` needs `role_`, and `run_socket` asks `get_server` for a port, so all of these are
  // set before the socket starts.
  try {
    // Both counters start at a random point, so the ids of a new run do not begin at the same
    // number each time.
    trace_id_ = sdk().random(1, MAX_ID);
    send_id_counter_ = sdk().random(1, MAX_ID);
    role_ = role;
    const Crypt& crypt = use<Crypt>();
    player_id_hash_ = crypt.hexencode(crypt.hashkey(to_text(role["player_id"])));
    use<ChatDataPack>().init();
    reload_ports();
    run_socket();
    // Runs after `run_socket` so that the count is reset on the new socket. The test is needed
    // because a connect error raised while the socket starts has already emptied `socket_`.
    if (socket_ && token_changed) socket_->reset_400_count();
  } catch (const std::exception& error) {  // A handler's own exceptions too: init never raises.
    use<Log>().debug(kTag, "chat_connect: init server error: ", error.what());
    // Takes the same path as a failed connection: the socket is dropped, the next port is marked
    // and the dispatcher is told. The empty code is reported as -1.
    on_connect_error("init_server_error", "");
    use<ApiLog>().warn(use<ChatLogUtil>().header(), kTag, "init_server_fail",
                       map({{"err_code", CHAT_ERROR_CODES::CODE_INIT_SERVER_FAIL},
                            {"err_msg", "init_server_error"},
                            {"error", error.what()}}));
  }
}

void ChatServer::close() {
  // The local copy keeps the socket alive until `close()` returns, even if one of its handlers
  // empties `socket_` meanwhile. `socket_` itself is not cleared here; that is left to the
  // handlers.
  if (const auto socket = socket_) socket->close();
}

// Replaces the connection. The old socket is marked as superseded before it is closed, while
// `socket_` still names it; after the reset below, its guarded handlers no longer pass the check
// in `start_socket`.
void ChatServer::run_socket() {
  if (const auto old = socket_) {
    old->set_superseded();
    old->close();
  }
  socket_.reset();
  start_socket();
}

void ChatServer::start_socket() {
  // Each handler acts only while its socket is the current one; the slot is filled once the socket exists.
  const auto slot = std::make_shared<std::weak_ptr<ChatSocket>>();
  // The slot holds a weak pointer because the socket is given these handlers: a strong one would
  // make the socket own itself and never be freed. The test of `socket_` comes first, since an
  // unfilled slot and an empty `socket_` would otherwise compare equal.
  const auto current = [this, slot] { return socket_ && slot->lock() == socket_; };
  ChatSocketHandlers handlers;
  // These two progress notices go to the dispatcher without the check for the current socket; they
  // touch no state here.
  handlers.on_connect_start = [this] { use<ChatPushDispatcher>().on_connect_start(); };
  handlers.on_connecting = [this] { use<ChatPushDispatcher>().on_connecting(); };
  handlers.on_connected = [this, current] {
    if (current()) on_connected();
  };
  handlers.on_connect_error = [this, current](const std::string& message, const std::string& code) {
    if (current()) on_connect_error(message, code);
  };
  handlers.on_disconnect = [this, current] {
    if (current()) on_disconnect();
  };
  handlers.on_error = [this, current](const std::string& message, int64_t code) {
    if (current()) on_error(message, code);
  };
  // The check differs from the other handlers: bytes are refused only when another socket has
  // taken over. If `socket_` is merely empty, what the old connection still delivers is processed.
  handlers.on_message = [this, slot](std::string_view buffer) {
    const auto socket = slot->lock();
    if (!socket) return ChatParse{};
    // Bytes of an old connection must not reach the ciphers of a new one.
    const auto superseded = [&] { return socket_ && socket_ != socket; };
    if (superseded()) {
      socket->set_superseded();
      return ChatParse{};
    }
    const ChatParse parsed = on_message(socket, buffer);
    // Asked a second time because `on_message` runs callbacks, and one of them may have started a
    // new connection. The socket then learns that it must not go on with the bytes it still holds.
    if (superseded()) socket->set_superseded();
    return parsed;
  };
  // `socket_` and the slot are both filled before `run()`, as a handler that fires during `run()`
  // would otherwise fail the check and be ignored. `get_server` also applies a pending port change
  // here.
  socket_ = ChatSocket::make(sdk(), get_server(), std::move(handlers));
  *slot = socket_;
  // Held for the length of `run()`: a connect error inside it empties `socket_`, which could
  // otherwise destroy the object whose method is still running.
  const auto socket = socket_;
  socket->run();
}

void ChatServer::tick() {
  // The copy matters here too, since a tick can end in a handler that drops the socket.
  if (const auto socket = socket_) socket->tick();
}

// Gives up this object's reference and closes nothing. A caller that wants the connection ended
// closes the socket first.
void ChatServer::drop_socket() { socket_.reset(); }

// The store is made on the first use and kept from then on. An empty text records that the last
// port did not work.
void ChatServer::remember_port(std::string_view port) {
  if (!last_port_)
    last_port_ = std::make_unique<LazyKeyStore>(sdk(), std::string(kLastPortKey),
                                                LazyKeyStoreOptions{.permanent = false});
  last_port_->set(port);
}

// Sets a flag instead of moving the index, so several failures before the next `get_server` skip
// one port and not several. Until then `get_server_port` still names the port that failed.
void ChatServer::mark_port_failure() {
  need_add_port_idx_ = true;
  remember_port("");
}

void ChatServer::on_connected() {
  // The frame state is reset before the dispatcher is told, because a handler of that event can
  // send its first request, such as the login, right away.
  use<ChatDataPack>().reset();
  // Still the port of this connection, as the index changes in `get_server`, which runs before the
  // socket is made.
  remember_port(to_text(get_server_port()));
  use<ChatPushDispatcher>().on_connected();
}

// An empty message is reported as "nil", and an empty or non-numeric code as -1: "110" is sent as
// 110, while "refused" becomes -1.
void ChatServer::on_connect_error(const std::string& message, const std::string& code) {
  use<ChatJf>().connect_fail(
      map({{"err_msg", message.empty() ? "nil" : message},
           {"err_code", code.empty() ? Value(-1) : to_number(Value(code)).or_else(-1)}}));
  // Dropping the socket and marking the port come before the dispatcher. A handler there may
  // reconnect at once; dropping afterwards would throw away the new socket, and marking afterwards
  // would let it try the same port again.
  drop_socket();
  mark_port_failure();
  use<ChatPushDispatcher>().on_connect_error(message);
}

// A plain disconnect does not count against the port, so the next attempt uses the same one. The
// socket goes first for the same reason as in `on_connect_error`.
void ChatServer::on_disconnect() {
  drop_socket();
  use<ChatPushDispatcher>().on_disconnect();
}

// For a connection that failed after it was set up. The code may be absent, as it is for a frame
// that cannot be unpacked; the port change is marked as for a failed connect.
void ChatServer::on_error(const std::string& message, std::optional<int64_t> code) {
  use<ApiLog>().info(use<ChatLogUtil>().header(), kTag, "on_error", "socket_connect",
                     map({{"error_msg", message}, {"error_code", code}}));
  drop_socket();
  mark_port_failure();
  use<ChatPushDispatcher>().on_error(message, code);
}

// Plays one failure followed by a success without opening a socket. From index 0 with the default
// ports, `get_server` moves on to 443, and `on_connected` stores "443" and tells the dispatcher of
// a connection.
void ChatServer::test_chat_server_port() {
  reload_ports();
  mark_port_failure();
  get_server();
  on_connected();
}

// --- Frames ---

ChatParse ChatServer::on_message(const std::shared_ptr<ChatSocket>& socket, std::string_view buffer) {
  // Handles at most one frame for each call and reports how many bytes it used; bytes beyond that
  // frame are left for a further call. An empty buffer uses nothing and is no error.
  if (buffer.empty()) return {};
  size_t length = 0;
  if (buffer.size() >= kFrameLengthSize) {
    // Joins the bytes with the highest first: 00 00 01 02 gives 258, so a whole frame takes 262
    // bytes. The cast to unsigned keeps a byte of 0x80 or more from being sign-extended into the
    // length.
    for (size_t i = 0; i < kFrameLengthSize; ++i) length = (length << 8) | static_cast<uint8_t>(buffer[i]);
  }
  // Short input is read as a plaintext line from the server and not as the start of a frame, so
  // the socket has to pass whole frames. The size test stands first because the subtraction would
  // wrap for fewer than four bytes.
  if (buffer.size() < kFrameLengthSize || buffer.size() - kFrameLengthSize < length) {
    ApiLog& log = use<ApiLog>();
    log.warn(use<ChatLogUtil>().header(), kTag, "string_unpack_error", map({{"error", "frame incomplete"}}));
    const int64_t code = chat_protocol::plaintext_code(buffer);
    log.warn(use<ChatLogUtil>().header(), kTag, "parse_plaintext_recv_error",
             map({{"err_code", CHAT_ERROR_CODES::CODE_PARSE_PLAINTEXT_RECV},
                  {"detail_err_code", code},
                  {"err_msg", "parse_plaintext_recv_error"}}));
    // No bytes are reported as used; the code taken from the line is all the caller gets.
    return {.code = code};
  }
  const auto frame = use<ChatDataPack>().unpack_data(buffer.substr(kFrameLengthSize, length));
  log_received(frame ? frame->header : Value(), frame ? frame->message : Value());
  if (!frame) {
    // Closed here because `on_error` merely drops the reference. The caller's shared pointer keeps
    // the socket alive through both calls.
    socket->close();
    on_error("pack decrypt fail", std::nullopt);
    return {.code = -1};
  }
  // Runs the callbacks before the used length is returned, which is why the handler in
  // `start_socket` checks again afterwards whether the socket was replaced.
  deliver(frame->header, frame->message);
  return {.consumed = kFrameLengthSize + length};
}

// Matches a message to its request by the session in the header. A message without a known session
// goes to the dispatcher, and so does a reply that comes after its request has timed out, because
// its entry is gone by then.
void ChatServer::deliver(const Value& header, const Value& message) {
  const Value session = header["session"];
  use<OnceCopies>().reset_deepcopy_only_once_record();
  const auto found = session.is_text() ? rpc_cbs_.find(session.text()) : rpc_cbs_.end();
  if (found == rpc_cbs_.end()) return use<ChatPushDispatcher>().handle_message(header, message);
  // The callback is taken out and erased before it runs. It may send requests that change
  // `rpc_cbs_`, and with the entry gone neither a repeated reply nor the timeout can call it a
  // second time.
  const RpcCallback cb = std::move(found->second);
  rpc_cbs_.erase(found);
  // A reply without a message still answers its request.
  const Value reply = message.is_table() ? message : map({{"code", -1}, {"message", "invalid reply"}});
  try {
    cb(reply);
  } catch (const std::exception& error) {  // The game's own exceptions too.
    use<ApiLog>().warn(
        use<ChatLogUtil>().header(), kTag, "rpc_callback_exe_error",
        map({{"err_code", RPC_ERROR_CODES::CODE_CALLBACK_EXE_ERROR}, {"error", error.what()}}));
    // The exception ends here, so a failing callback does not stop the socket from reading; the
    // registered handlers are told of it instead.
    use<ChatCallbackManager>().notify_handlers_error(kTag, error.what());
  }
}

// --- Counters ---

int64_t ChatServer::next_trace() {
  // Wraps to stay within 0 to `MAX_ID` - 1: after `MAX_ID` - 1 comes 0.
  trace_id_ = (trace_id_ + 1) % MAX_ID;
  return trace_id_;
}

std::string ChatServer::send_id() {
  // The id joins the wall time, the hash of the player id and a counter filled up to eight digits,
  // so 42 ends the id as "00000042". A longer counter is not cut. The counter separates messages
  // sent at the same time, the hash separates players; the hash is empty before `init`.
  send_id_counter_ = (send_id_counter_ + 1) % MAX_ID;
  std::string counter = to_text(send_id_counter_);
  if (counter.size() < 8) counter.insert(0, 8 - counter.size(), '0');
  return concat(sdk().wall_time(), player_id_hash_, counter);
}

// --- Heartbeat ---

void ChatServer::schedule_heart_beat() {
  // The flag allows one chain of timers. Without it, each login would add another chain and the
  // heartbeats would multiply.
  if (heart_beat_running_) return;
  heart_beat_running_ = true;
  use<Timer>().once(heart_beat_interval, Callback([this] { heart_beat(); }));
}

void ChatServer::heart_beat() {
  // The chain ends itself when the connection is gone, and clears the flag so that the next login
  // can start it again. If a new connection is up before the timer fires, the same chain simply
  // goes on with it.
  if (!socket_ || socket_->get_status() != ChatSocket::CHAT_CONNECTED) {
    heart_beat_running_ = false;
    return;
  }
  rpc_chat(map({{"cmd", "heartbeat"}}), [this](const Value& reply) { on_heart_beat_reply(reply); });
  // The next beat is planned without waiting for this reply, so a lost reply does not stop the
  // chain.
  use<Timer>().once(heart_beat_interval, Callback([this] { heart_beat(); }));
}

// A success clears the count, a timeout adds to it, and other errors are logged and leave it
// alone. With a limit of 3, the run timeout, success, timeout, timeout stands at 2 and keeps the
// connection, while timeout, other error, timeout, timeout reaches 3 and ends it.
void ChatServer::on_heart_beat_reply(const Value& reply) {
  const Value code = reply["code"];
  if (code == 0) {
    heart_beat_timeout_count_ = 0;
    return;
  }
  ApiLog& log = use<ApiLog>();
  if (code != RPC_ERROR_CODES::CODE_TIMEOUT) {
    log.warn(use<ChatLogUtil>().header(), kTag, "heart_beat_error",
             map({{"code", code}, {"msg", reply["msg"]}}));
    return;
  }
  ++heart_beat_timeout_count_;
  log.warn(use<ChatLogUtil>().header(), kTag, "heart_beat_timeout",
           map({{"code", code}, {"msg", reply["msg"]}, {"timeout_count", heart_beat_timeout_count_}}));
  if (heart_beat_timeout_count_ < heart_beat_max_timeout_count) return;
  // Cleared before the connection is ended, so the next one does not inherit the timeouts.
  heart_beat_timeout_count_ = 0;
  // A connection that has ended already, closed by the game for one, is not ended again: its error would
  // start a reconnect.
  const auto socket = socket_;
  if (!socket) return;
  // Closing comes first because `on_error` drops the reference; it also marks the port, so the
  // reconnect tries the next one.
  socket->close();
  on_error("heartbeat_timeout", RPC_ERROR_CODES::CODE_TIMEOUT);
}

// --- Requests ---

void ChatServer::register_rpc_call_handlers(std::string_view destination, std::function<bool()> check) {
  // One check for each destination: a later registration replaces the earlier one. An empty
  // function may be stored, and `rpc_call` then lets requests through as if there were no entry.
  guards_[std::string(destination)] = std::move(check);
}

void ChatServer::unregister_rpc_call_handlers(std::string_view destination) {
  if (const auto found = guards_.find(destination); found != guards_.end()) guards_.erase(found);
}

// Builds the binary prefix that names the player in each request. The first byte tells the two
// layouts apart, and the choice follows the same login version that `login` uses to pick its
// token.
std::string ChatServer::rpc_header() const {
  std::string prefix;
  const std::string player_id = to_text(role_["player_id"]);
  ChatTokenUtil& tokens = use<ChatTokenUtil>();
  // Layout 1: the byte 1, then the player id and the chat token, each behind its length byte. A
  // missing token is written as the length 0.
  if (tokens.curr_login_version == ChatTokenUtil::LOGIN_V2) {
    prefix.push_back(1);
    put_length_prefixed(prefix, player_id);
    put_length_prefixed(prefix, tokens.get_chat_token().text_or(""));
    return prefix;
  }
  // Layout 0: the byte 0, four bytes of expiry time with the highest first, then the player id
  // behind its length byte. An expiry of 258 is written as 00 00 01 02, and a missing one as four
  // zero bytes. For id "77" the whole prefix is eight bytes long.
  prefix.push_back(0);
  const uint32_t expiry =
      static_cast<uint32_t>(use<Profile>().get_player_token_body()["expire_time"].integer_or(0));
  for (int shift = 24; shift >= 0; shift -= 8) prefix.push_back(static_cast<char>((expiry >> shift) & 0xFF));
  put_length_prefixed(prefix, player_id);
  return prefix;
}

// Every command ends up here. A refused request gets its answer through `cb` before this method
// returns, while a sent one is answered later by `deliver` or the timer, so callers must be ready
// for both. The caller's `request` is changed on the way: the pack options are removed and a
// tracing record may be added.
void ChatServer::rpc_call(std::string_view destination, const Value& request, RpcCallback cb) {
  const std::string cmd = request["cmd"].text_or("");
  ApiLog& log = use<ApiLog>();
  Stat& stat = use<Stat>();
  // The warning names the failure in its own words; the caller gets the fixed text.
  const auto refuse = [&](std::string_view warning, std::string_view reason, std::string_view type,
                          std::string_view message) {
    log.warn(use<ChatLogUtil>().header(), kTag, warning, map({{"code", -1}, {"msg", reason}}));
    stat.stat_action_fail(kRpcAction, type, map({{"is_priority_high", true}}));
    // The callback is optional: without it a refusal shows up in the log and the statistics alone.
    if (cb) cb(failure(message));
  };
  // Tested before the status below, which is read through `socket_`. The token test in between
  // gives a missing login token its own error, whatever state the connection is in.
  if (!socket_) {
    return refuse("chat_rpc_call_fail_socket_not_init", "socket_not_init", "chat_err_socket_not_init",
                  RPC_ERROR_MSG::SOCKET_NOT_INIT);
  }
  if (use<Profile>().get_player_token_body().is_nil()) {
    return refuse("chat_rpc_call_fail_token_is_nil", "token_is_nil", "chat_err_token_is_nil",
                  RPC_ERROR_MSG::TOKEN_MISS);
  }
  if (socket_->get_status() != ChatSocket::CHAT_CONNECTED) {
    return refuse("chat_rpc_call_fail_socket_not_connected", "socket_not_connected",
                  "chat_err_socket_not_connected", RPC_ERROR_MSG::SOCKET_NOT_CONNECTED);
  }
  // The login itself skips the check, as a check that waits for a login would otherwise block the
  // very request that satisfies it. A destination with no check, or with an empty one, passes.
  if (cmd != "login") {
    const auto guard = guards_.find(destination);
    if (guard != guards_.end() && guard->second && !guard->second()) {
      log.warn(use<ChatLogUtil>().header(), kTag, "chat_rpc_call_fail_check_rpc_call_start",
               map({{"code", CHAT_ERROR_CODES::CODE_NOT_LOGIN}, {"msg", "check_rpc_call_start"}}));
      stat.stat_error_with_limit("vuvodez_chat_server", concat(destination, "_", cmd), kRpcAction,
                                 "chat_err_rpc_before_login");
      if (cb) cb(failure(RPC_ERROR_MSG::CALL_RPC_ON_NOT_LOGIN, CHAT_ERROR_CODES::CODE_NOT_LOGIN));
      return;
    }
  }
  // The options steer the encoding and are not meant for the server, so they are taken off before
  // the body is logged and packed. The copy held here is read again at `pack_data`.
  const Value options = request["vuvodez_pack_data_options"];
  request.erase("vuvodez_pack_data_options");
  const int64_t trace = next_trace();
  const std::string session = to_text(trace);
  // A tracing record set by the caller is kept; otherwise the span is named after the command.
  if (request["_opentracing"].is_nil()) request.set("_opentracing", map({{"span_buz", cmd}}));
  ChatRpcTracing& tracing = use<ChatRpcTracing>();
  const SpanPtr span = tracing.start_rpc_span("RPC", cmd, request);
  // A request without a callback gets neither an entry nor a timeout. If the server answers it all
  // the same, `deliver` finds no session and treats the answer as a push.
  if (cb) {
    const Value tracing_record = request["_opentracing"];
    // Stored before the frame is written, so that even an immediate reply finds it. The wrapper
    // ends the tracing span first, and since the timeout runs the same wrapper, the span ends in
    // either case.
    rpc_cbs_[session] = [this, span, tracing_record, cb = std::move(cb)](const Value& reply) {
      use<ChatRpcTracing>().stop_rpc_span(tracing_record, span, reply);
      cb(reply);
    };
    const Seconds timeout = cmd == "login" ? kLoginTimeout : kRequestTimeout;
    // The timer keeps the session key and looks the callback up when it fires. It is not cancelled
    // after a reply; it then finds no entry and does nothing. As in `deliver`, the entry is erased
    // before the call, so the callback runs once.
    use<Timer>().once(timeout, Callback([this, session] {
                        const auto found = rpc_cbs_.find(session);
                        if (found == rpc_cbs_.end()) return;
                        use<OnceCopies>().reset_deepcopy_only_once_record();
                        const RpcCallback waiting = std::move(found->second);
                        rpc_cbs_.erase(found);
                        waiting(timeout_record());
                      }));
  }
  // The trace number is also the session. It is a number here but text on the wire: trace 1234
  // comes back as "1234", which is the key used in `rpc_cbs_`.
  Value header = map({{"codec", "json"}, {"destination", destination}, {"trace", trace}, {"session", trace}});
  header = tracing.inject_tracing_header(span, header);
  const std::string prefix = rpc_header();
  // The log comes before packing and sees the header with its tracing fields, but no longer the
  // pack options.
  log_request(header, request);
  const std::string_view frame =
      use<ChatDataPack>().pack_data({.rpc_header = prefix,
                                     .content_header = header,
                                     .content_body = request,
                                     .encode_empty_array = options["encode_empty_array"].truthy()});
  socket_->write(frame);
}

void ChatServer::rpc_chat(const Value& request, RpcCallback cb) {
  rpc_call(DESTINATION::PLAYER, request, std::move(cb));
}

void ChatServer::rpc_account_chat(const Value& request, RpcCallback cb) {
  rpc_call(DESTINATION::ACCOUNT, request, std::move(cb));
}

// The token follows the login version: the chat token for v2, the player token otherwise. The
// version has to stay the same until the frame is built, because `rpc_header` reads it again.
void ChatServer::login(std::string_view destination, RpcCallback cb) {
  const bool v2 = use<ChatTokenUtil>().curr_login_version == ChatTokenUtil::LOGIN_V2;
  const Value token = v2 ? use<ChatTokenUtil>().get_chat_token() : use<Profile>().get_player_token();
  use<Log>().debug(kTag, v2 ? "chat_connect: login use v2" : "chat_connect: login use v1");
  const Value request = map({{"cmd", "login"}, {"token", token}});
  // Offers deflate only where the pack can undo it, as a compressed reply could not be read
  // otherwise.
  if (use<ChatDataPack>().is_support_deflate()) request.set("accept_encoding", list({"deflate"}));
  const Value game_id = use<PackageMeta>().get_game_id();
  if (!game_id.is_nil()) request.set("log_data", map({{"os", name_of(os())}, {"appId", game_id}}));
  request.set("_opentracing", map({{"span_buz", "login"}}));
  // Heartbeats start once the login has succeeded. Refusals and timeouts reach this wrapper as
  // well, with a code other than 0, so they count as failed logins in the statistics. The caller's
  // callback runs last, when the heartbeat is already planned.
  rpc_call(destination, request, [this, cb = std::move(cb)](const Value& reply) {
    if (reply["code"] == 0) {
      use<Log>().debug(kTag, "chat_connect: rpc login succ");
      schedule_heart_beat();
    } else {
      use<Log>().debug(kTag, "chat_connect: rpc login fail, code=", reply["code"]);
      use<Stat>().stat_action_fail(kRpcAction, "chat_err_login_fail", map({{"is_priority_high", true}}));
    }
    if (cb) cb(reply);
  });
}

// --- Traffic log ---

std::string_view ChatServer::command_weight(std::string_view cmd) const {
  // Sends and logins count as important and are logged at info level; other commands need debug
  // level.
  return cmd == "send" || cmd == "login" ? LOG_LEVEL::HIGH : LOG_LEVEL::LOW;
}

void ChatServer::log_request(const Value& header, const Value& body) {
  ApiLog& log = use<ApiLog>();
  const std::string cmd = body["cmd"].text_or("");
  const std::string_view weight = command_weight(cmd);
  // Asked before the copies below are made, so traffic that will not be logged costs little.
  if (!use<Log>().passes(weight == LOG_LEVEL::HIGH ? LogLevel::kInfo : LogLevel::kDebug, kTag)) return;
  // Relies on `without_tokens` giving a separate record: `body` is packed after this call, and
  // erasing `content` from it would send a message without its text.
  const Value logged_body = without_tokens(body);
  if (cmd == "send") logged_body.erase("content");  // The chat text stays out of logs.
  log.rpc_send(use<ChatLogUtil>().header(), kTag, weight,
               map({{"content_header", without_tokens(header)}, {"content_body", logged_body}}));
}

// Replies that carry long lists are logged in a shortened form with high weight, the rest as they
// are at debug level. Both arguments are nil for a frame that could not be unpacked.
void ChatServer::log_received(const Value& header, const Value& message) {
  ApiLog& log = use<ApiLog>();
  const Value cmd = message["cmd"];
  const Value logged_header = without_tokens(header);
  // The log manager names a received record's command from its `msg`.
  const auto write = [&](std::string_view weight, const Value& content) {
    log.rpc_receive(use<ChatLogUtil>().header(), kTag, weight,
                    map({{"header", logged_header}, {"msg", content}}));
  };
  // The sessions are replaced by their ids, which keeps the record short.
  if (cmd == "get_latest_session" && use<Log>().passes(LogLevel::kInfo, kTag)) {
    const Value content = without_tokens(message);
    content.erase("sessions");
    content.set("log_session_ids", ChatLogUtil::session_ids(message["sessions"]));
    return write(LOG_LEVEL::HIGH, content);
  }
  if ((cmd == "get_session_msg" || cmd == "info_msg") && use<Log>().passes(LogLevel::kInfo, kTag)) {
    const Value content = without_tokens(message);
    content.erase("msgs");
    const Value infos = ChatLogUtil::simple_msg_infos(message["msgs"]);
    // One `content` record serves all sections. Each pass overwrites `log_msg_section`, so it must
    // be written before the next pass; if there are no sections, nothing is logged for the
    // message.
    for (const Value& section : log.list_by_section(infos, kMessageSectionSize).items()) {
      content.set("log_msg_section", section);
      write(LOG_LEVEL::HIGH, content);
    }
    return;
  }
  // The login reply is treated like the message lists: its groups are reduced to short infos and
  // written section by section.
  if (cmd == "login" && use<Log>().passes(LogLevel::kInfo, kTag)) {
    const Value content = without_tokens(message);
    content.erase("groups");
    const Value infos = ChatLogUtil::simple_group_infos(message["groups"]);
    for (const Value& section : log.list_by_section(infos, kGroupSectionSize).items()) {
      content.set("log_group_section", section);
      write(LOG_LEVEL::HIGH, content);
    }
    return;
  }
  if (!use<Log>().passes(LogLevel::kDebug, kTag)) return;
  write(LOG_LEVEL::LOW, without_tokens(message));
}

// --- Commands ---

void ChatServer::send_msg(std::string_view destination, const Value& msg, const Value& session_id,
                          const Value& msg_send_id, RpcCallback cb, const Value& at_list) {
  // The send id comes from the caller, who can reuse one to repeat a message; `send_custom` and
  // `send` make their own.
  const Value request = map({{"cmd", "send"},
                             {"session_id", session_id},
                             {"send_id", msg_send_id},
                             {"content", map({{"type", "text"}, {"data", msg}})}});
  set_at_list(request, at_list);
  rpc_call(destination, request, std::move(cb));
}

void ChatServer::send_custom(std::string_view destination, const Value& custom, const Value& session_id,
                             RpcCallback cb, const Value& at_list) {
  // The new send id is not returned. A caller that needs it uses `send` or makes the id
  // beforehand.
  const Value request = map({{"cmd", "send"},
                             {"session_id", session_id},
                             {"send_id", send_id()},
                             {"content", map({{"type", "client_custom"}, {"data", custom}})}});
  set_at_list(request, at_list);
  rpc_call(destination, request, std::move(cb));
}

void ChatServer::send_rich_text_msg(std::string_view destination, const Value& text, const Value& extend_data,
                                    const Value& session_id, const Value& msg_send_id, RpcCallback cb,
                                    const Value& at_list) {
  // Text and extra data travel together under `data`; missing extra data goes out as an empty
  // record instead of being left out.
  const Value data = map({{"text", text}, {"extend_data", or_empty(extend_data)}});
  const Value request = map({{"cmd", "send"},
                             {"session_id", session_id},
                             {"send_id", msg_send_id},
                             {"content", map({{"type", "rich_text"}, {"data", data}})}});
  set_at_list(request, at_list);
  rpc_call(destination, request, std::move(cb));
}

void ChatServer::send_resource_msg(std::string_view destination, const Value& text, const Value& res_type,
                                   const Value& res_id, const Value& extend_data, const Value& session_id,
                                   const Value& at_list, const Value& msg_send_id, RpcCallback cb) {
  const Value data = map(
      {{"text", text}, {"res_type", res_type}, {"res_id", res_id}, {"extend_data", or_empty(extend_data)}});
  const Value request = map({{"cmd", "send"},
                             {"session_id", session_id},
                             {"send_id", msg_send_id},
                             {"content", map({{"type", "res"}, {"data", data}})}});
  set_at_list(request, at_list);
  rpc_call(destination, request, std::move(cb));
}

std::string ChatServer::send(std::string_view destination, const Value& session_id, const Value& content,
                             const Value& at_list, RpcCallback cb) {
  // The id is fixed up front, since it is needed three times: in the request, on the reply and as
  // the result.
  const std::string id = send_id();
  const Value request =
      map({{"cmd", "send"}, {"session_id", session_id}, {"send_id", id}, {"content", content}});
  set_at_list(request, at_list);
  // Puts the id on the reply, including refusals and timeouts, so that a callback can tell which
  // message it concerns. This matters most for a refusal, where the callback runs before `send`
  // has returned the id.
  rpc_call(destination, request, [id, cb = std::move(cb)](const Value& reply) {
    reply.set("send_id", id);
    if (cb) cb(reply);
  });
  return id;
}

void ChatServer::get_player_latest_at_msgs(std::string_view destination, RpcCallback cb) {
  rpc_call(destination, map({{"cmd", "get_player_latest_at_msgs"}}), std::move(cb));
}

void ChatServer::get_user_group_broker_info(std::string_view destination, const Value& query,
                                            RpcCallback cb) {
  rpc_call(destination, map({{"cmd", "get_user_group_broker_info"}, {"query", or_empty(query)}}),
           std::move(cb));
}

void ChatServer::switch_group_id(std::string_view destination, const Value& group_broker_id,
                                 const Value& group_id, RpcCallback cb) {
  rpc_call(destination,
           map({{"cmd", "switch_group_id"}, {"group_broker_id", group_broker_id}, {"group_id", group_id}}),
           std::move(cb));
}

void ChatServer::get_msg(std::string_view destination, const Value& session_id, const Value& direction,
                         const Value& max_msg_count, const Value& ts, RpcCallback cb, const Value& msg_id) {
  // A missing direction becomes -1 and a missing count 50. `ts` and `msg_id` have no default and
  // are left out when nil, so a request can start from a time, a message, both or neither.
  const Value request = map({{"cmd", "get_session_msg"},
                             {"session_id", session_id},
                             {"search_direction", direction.or_if_nil(-1)},
                             {"max_msg_count", max_msg_count.or_if_nil(50)}});
  set_given(request, "ts", ts);
  set_given(request, "msg_id", msg_id);
  rpc_call(destination, request, std::move(cb));
}

void ChatServer::get_msg_by_id(std::string_view destination, const Value& session_id, const Value& msg_ids,
                               RpcCallback cb) {
  // The same command as `get_msg`, but with the ids listed instead of a search range; its reply is
  // therefore shortened in the log in the same way.
  rpc_call(destination,
           map({{"cmd", "get_session_msg"}, {"session_id", session_id}, {"msg_ids", or_empty(msg_ids)}}),
           std::move(cb));
}

void ChatServer::set_msg_received(std::string_view destination, const Value& session_id, const Value& msg_id,
                                  RpcCallback cb) {
  rpc_call(destination, map({{"cmd", "set_msg_received"}, {"session_id", session_id}, {"msg_id", msg_id}}),
           std::move(cb));
}

void ChatServer::set_msg_received_with_ts(std::string_view destination, const Value& session_id,
                                          const Value& ts, RpcCallback cb) {
  // The same command as `set_msg_received`, marking by time instead of by message id.
  const Value request = map({{"cmd", "set_msg_received"}, {"session_id", session_id}});
  set_given(request, "received_ts", ts);
  rpc_call(destination, request, std::move(cb));
}

void ChatServer::delete_msg(std::string_view destination, const Value& session_id, const Value& msg_ids,
                            RpcCallback cb) {
  rpc_call(destination,
           map({{"cmd", "delete_msg"}, {"session_id", session_id}, {"msg_ids", or_empty(msg_ids)}}),
           std::move(cb));
}

void ChatServer::clean_session_msg(std::string_view destination, const Value& session_id, const Value& ts,
                                   RpcCallback cb) {
  const Value request = map({{"cmd", "clean_session_msg"}, {"session_id", session_id}});
  set_given(request, "ts", ts);
  rpc_call(destination, request, std::move(cb));
}

void ChatServer::get_chat_config(std::string_view destination, RpcCallback cb) {
  rpc_call(destination, map({{"cmd", "get_chat_config"}}), std::move(cb));
}

void ChatServer::set_chat_config(std::string_view destination, const Value& chat_config, RpcCallback cb) {
  const Value request = map({{"cmd", "set_chat_config"}, {"config", chat_config}});
  // An empty table does not say whether it is a list or a record. An empty `push_on_group_types`
  // is therefore set to an explicit list, and the option makes the encoder write it as [].
  // `rpc_call` takes the option off again, so it does not reach the server.
  const Value push = chat_config["push"];
  if (push.is_table() && push["push_on_group_types"].is_table() && push["push_on_group_types"].empty()) {
    push.set("push_on_group_types", list());
    request.set("vuvodez_pack_data_options", map({{"encode_empty_array", true}}));
  }
  rpc_call(destination, request, std::move(cb));
}

void ChatServer::get_latest_session(std::string_view destination, RpcCallback cb) {
  rpc_call(destination, map({{"cmd", "get_latest_session"}}), std::move(cb));
}

void ChatServer::create_group(const Value& members, const Value& invite_msg, const Value& group_name,
                              RpcCallback cb) {
  // A group given with an empty member list gets the current player as its member: for player 77
  // the list becomes [77]. The id is added to the caller's own list. A nil list is passed on
  // without this.
  if (members.is_table() && members.empty()) members.push(role_["player_id"]);
  rpc_chat(map({{"cmd", "create_group"},
                {"members", members},
                {"invite_msg", invite_msg},
                {"info", map({{"name", group_name}})}}),
           std::move(cb));
}

void ChatServer::add_group_member(const Value& adds, const Value& invite_msg, const Value& group_id,
                                  RpcCallback cb) {
  rpc_chat(
      map({{"cmd", "add_group_member"}, {"adds", adds}, {"invite_msg", invite_msg}, {"group_id", group_id}}),
      std::move(cb));
}

void ChatServer::reply_add_group_member(const Value& reply_msg, const Value& is_agree, const Value& group_id,
                                        RpcCallback cb, const Value& inviter_user_id) {
  const Value request = map({{"cmd", "reply_add_group_member"},
                             {"reply_msg", reply_msg},
                             {"is_agree", is_agree},
                             {"group_id", group_id}});
  // Left out when nil, so the server can tell an answer that names no inviter from one that does.
  set_given(request, "inviter_user_id", inviter_user_id);
  rpc_chat(request, std::move(cb));
}

void ChatServer::remove_group_member(const Value& removes, const Value& remove_msg, const Value& group_id,
                                     RpcCallback cb) {
  rpc_chat(map({{"cmd", "remove_group_member"},
                {"removes", removes},
                {"message", remove_msg},
                {"group_id", group_id}}),
           std::move(cb));
}

void ChatServer::update_group(const Value& info, const Value& group_id, RpcCallback cb) {
  rpc_chat(map({{"cmd", "update_group"}, {"info", info}, {"group_id", group_id}}), std::move(cb));
}

void ChatServer::delete_group(const Value& group_id, RpcCallback cb) {
  rpc_chat(map({{"cmd", "delete_group"}, {"group_id", group_id}}), std::move(cb));
}

void ChatServer::exit_group(const Value& group_id, RpcCallback cb) {
  rpc_chat(map({{"cmd", "exit_group"}, {"group_id", group_id}}), std::move(cb));
}

void ChatServer::get_group_be_invited_history(RpcCallback cb) {
  rpc_chat(map({{"cmd", "get_group_be_invited_history"}}), std::move(cb));
}

void ChatServer::set_voice_channel_status(const Value& group_id, const Value& status,
                                          const Value& mute_local_value, const Value& voice_user_id,
                                          const Value& channel_info, RpcCallback cb) {
  // The voice user id is sent as text whatever type it was given in, so 42 goes out as "42"; nil
  // leaves the member out.
  const Value request = map({{"cmd", "set_voice_channel_status"},
                             {"group_id", group_id},
                             {"channel_status", status},
                             {"mute", mute_local_value}});
  set_given(request, "channel_info", channel_info);
  // A table has no id but its address: such a voice user id counts as not given.
  if (!voice_user_id.is_nil() && has_id_text(voice_user_id))
    request.set("voice_user_id", to_text(voice_user_id));
  rpc_chat(request, std::move(cb));
}

void ChatServer::set_voice_channel_mode(const Value& group_id, const Value& mode, RpcCallback cb) {
  rpc_chat(map({{"cmd", "set_voice_channel_mode"}, {"group_id", group_id}, {"mode", mode}}), std::move(cb));
}

void ChatServer::manage_voice_channel_status(const Value& group_id, const Value& operations, RpcCallback cb) {
  rpc_chat(map({{"cmd", "manage_voice_channel_status"},
                {"group_id", group_id},
                {"operations", or_empty(operations)}}),
           std::move(cb));
}

void ChatServer::get_agora_channel_token(const Value& group_id, const Value& versions, RpcCallback cb) {
  const Value request = map({{"cmd", "get_agora_channel_token"}});
  set_given(request, "agora_version", versions);
  request.set("group_id", group_id);
  rpc_chat(request, std::move(cb));
}

void ChatServer::get_player_info(const Value& player_id, RpcCallback cb) {
  rpc_chat(map({{"cmd", "get_player_info"}, {"player_id", player_id}}), std::move(cb));
}

void ChatServer::get_player_infos(const Value& player_ids, RpcCallback cb) {
  rpc_chat(map({{"cmd", "get_player_infos"}, {"player_ids", player_ids}}), std::move(cb));
}

namespace {

// The two lists of an ignore record go out as [] even when empty.
Value ignore_request(std::string_view cmd, const Value& data) {
  // Anything but a table counts as an empty record. A list that is missing, empty or no table is
  // set to an explicit empty list: {"sessions": ["a"]} becomes {"sessions": ["a"], "group_types":
  // []}. Setting the list alone is not enough; the pack option below makes it [] in the encoded
  // body.
  const Value record = data.is_table() ? data : map();
  for (const std::string_view key : {"sessions", "group_types"}) {
    if (!record[key].is_table() || record[key].empty()) record.set(key, list());
  }
  return map(
      {{"cmd", cmd}, {"data", record}, {"vuvodez_pack_data_options", map({{"encode_empty_array", true}})}});
}

}  // namespace

void ChatServer::ignore(const Value& ignore_data, RpcCallback cb) {
  rpc_chat(ignore_request("ignore", ignore_data), std::move(cb));
}

void ChatServer::unignore(const Value& unignore_data, RpcCallback cb) {
  rpc_chat(ignore_request("unignore", unignore_data), std::move(cb));
}

void ChatServer::report_msg(const Value& report_type_id, const Value& report_desc, const Value& session_id,
                            const Value& msg_id, RpcCallback cb) {
  rpc_chat(map({{"cmd", "report_msg"},
                {"report_type_id", report_type_id},
                {"report_desc", report_desc},
                {"session_id", session_id},
                {"msg_id", msg_id}}),
           std::move(cb));
}

// --- Exports ---

namespace {

// An empty callback must give an empty function. A lambda around it would count as set, pass the
// `if (cb)` tests in `rpc_call`, take up an entry and a timer, and at the end call the empty
// callback.
RpcCallback reply_to(const Callback& cb) {
  if (!cb) return {};
  return [cb](const Value& reply) { cb(reply); };
}

}  // namespace

// Publishes the methods by name. Those that take a reply go through a lambda, because callers pass
// a `Callback` where the methods want an `RpcCallback`. Arguments go by position and their order
// differs between functions, for example where `cb` stands, so it must be kept when one is edited.
void ChatServer::describe(Exports& exports) {
  exports.function("init", [this](const Value& role, bool token_changed) { init(role, token_changed); });
  exports.function("close", &ChatServer::close);
  exports.function("run_socket", &ChatServer::run_socket);
  exports.function("tick", &ChatServer::tick);
  exports.function("get_server", &ChatServer::get_server);
  exports.function("get_server_addr", &ChatServer::get_server_addr);
  exports.function("get_server_port", &ChatServer::get_server_port);
  exports.function("get_conn_status", &ChatServer::get_conn_status);
  exports.function("get_curr_socket_server", &ChatServer::get_curr_socket_server);
  exports.function("send_id", &ChatServer::send_id);
  exports.function("test_chat_server_port", &ChatServer::test_chat_server_port);
  exports.function("test_set_need_add_port_idx", &ChatServer::test_set_need_add_port_idx);
  // The table test belongs to the three raw request functions, as `rpc_call` erases and sets
  // members on the request. The other functions build their own record.
  exports.function("rpc_call", [this](std::string destination, const Value& request, Callback cb) {
    if (!request.is_table()) throw Error("rpc_call: the request must be a record");
    rpc_call(destination, request, reply_to(cb));
  });
  exports.function("rpc_chat", [this](const Value& request, Callback cb) {
    if (!request.is_table()) throw Error("rpc_chat: the request must be a record");
    rpc_chat(request, reply_to(cb));
  });
  exports.function("rpc_account_chat", [this](const Value& request, Callback cb) {
    if (!request.is_table()) throw Error("rpc_account_chat: the request must be a record");
    rpc_account_chat(request, reply_to(cb));
  });
  exports.function("register_rpc_call_handlers", [this](std::string destination, const Value& table) {
    const Value check = table["on_check_rpc_call_start"];
    // The check is wrapped so that the first value it returns decides. If the table holds no
    // callback under this key, an empty function is stored, which replaces an earlier check and
    // lets every request to that destination through.
    register_rpc_call_handlers(destination, check.is_callback() ? std::function<bool()>([check] {
                                 return check.callback()().first().truthy();
                               })
                                                                : std::function<bool()>());
  });
  exports.function("unregister_rpc_call_handlers",
                   [this](std::string destination) { unregister_rpc_call_handlers(destination); });
  exports.function("login",
                   [this](std::string destination, Callback cb) { login(destination, reply_to(cb)); });
  exports.function("get_latest_session", [this](std::string destination, Callback cb) {
    get_latest_session(destination, reply_to(cb));
  });
  exports.function("get_msg", [this](std::string destination, const Value& session_id, const Value& direction,
                                     const Value& count, const Value& ts, Callback cb, const Value& msg_id) {
    get_msg(destination, session_id, direction, count, ts, reply_to(cb), msg_id);
  });
  exports.function("set_msg_received",
                   [this](std::string destination, const Value& session_id, const Value& msg_id,
                          Callback cb) { set_msg_received(destination, session_id, msg_id, reply_to(cb)); });
  exports.function("send", [this](std::string destination, const Value& session_id, const Value& content,
                                  const Value& at_list, Callback cb) {
    // Returns the send id to the caller, while the callback still gets it on the reply.
    return send(destination, session_id, content, at_list, reply_to(cb));
  });
  exports.function("get_agora_channel_token",
                   [this](const Value& group_id, const Value& versions, Callback cb) {
                     get_agora_channel_token(group_id, versions, reply_to(cb));
                   });
  exports.function(
      "set_voice_channel_status", [this](const Value& group_id, const Value& status, const Value& mute,
                                         const Value& voice_user_id, const Value& channel_info, Callback cb) {
        set_voice_channel_status(group_id, status, mute, voice_user_id, channel_info, reply_to(cb));
      });
  exports.function("send_msg", [this](std::string destination, const Value& msg, const Value& session_id,
                                      const Value& msg_send_id, Callback cb, const Value& at_list) {
    send_msg(destination, msg, session_id, msg_send_id, reply_to(cb), at_list);
  });
  exports.function("send_custom", [this](std::string destination, const Value& custom,
                                         const Value& session_id, Callback cb, const Value& at_list) {
    send_custom(destination, custom, session_id, reply_to(cb), at_list);
  });
  exports.function("send_rich_text_msg", [this](std::string destination, const Value& text,
                                                const Value& extend_data, const Value& session_id,
                                                const Value& msg_send_id, Callback cb, const Value& at_list) {
    send_rich_text_msg(destination, text, extend_data, session_id, msg_send_id, reply_to(cb), at_list);
  });
  exports.function("send_resource_msg",
                   [this](std::string destination, const Value& text, const Value& res_type,
                          const Value& res_id, const Value& extend_data, const Value& session_id,
                          const Value& at_list, const Value& msg_send_id, Callback cb) {
                     send_resource_msg(destination, text, res_type, res_id, extend_data, session_id, at_list,
                                       msg_send_id, reply_to(cb));
                   });
  exports.function("get_player_latest_at_msgs", [this](std::string destination, Callback cb) {
    get_player_latest_at_msgs(destination, reply_to(cb));
  });
  exports.function("get_user_group_broker_info",
                   [this](std::string destination, const Value& query, Callback cb) {
                     get_user_group_broker_info(destination, query, reply_to(cb));
                   });
  exports.function("switch_group_id", [this](std::string destination, const Value& group_broker_id,
                                             const Value& group_id, Callback cb) {
    switch_group_id(destination, group_broker_id, group_id, reply_to(cb));
  });
  exports.function("get_msg_by_id",
                   [this](std::string destination, const Value& session_id, const Value& msg_ids,
                          Callback cb) { get_msg_by_id(destination, session_id, msg_ids, reply_to(cb)); });
  exports.function("set_msg_received_with_ts",
                   [this](std::string destination, const Value& session_id, const Value& ts, Callback cb) {
                     set_msg_received_with_ts(destination, session_id, ts, reply_to(cb));
                   });
  exports.function("delete_msg",
                   [this](std::string destination, const Value& session_id, const Value& msg_ids,
                          Callback cb) { delete_msg(destination, session_id, msg_ids, reply_to(cb)); });
  exports.function("clean_session_msg",
                   [this](std::string destination, const Value& session_id, const Value& ts, Callback cb) {
                     clean_session_msg(destination, session_id, ts, reply_to(cb));
                   });
  exports.function("get_chat_config", [this](std::string destination, Callback cb) {
    get_chat_config(destination, reply_to(cb));
  });
  exports.function("set_chat_config", [this](std::string destination, const Value& chat_config, Callback cb) {
    set_chat_config(destination, chat_config, reply_to(cb));
  });
  exports.function("create_group",
                   [this](const Value& members, const Value& invite_msg, const Value& group_name,
                          Callback cb) { create_group(members, invite_msg, group_name, reply_to(cb)); });
  exports.function("add_group_member",
                   [this](const Value& adds, const Value& invite_msg, const Value& group_id, Callback cb) {
                     add_group_member(adds, invite_msg, group_id, reply_to(cb));
                   });
  exports.function("reply_add_group_member",
                   [this](const Value& reply_msg, const Value& is_agree, const Value& group_id, Callback cb,
                          const Value& inviter_user_id) {
                     reply_add_group_member(reply_msg, is_agree, group_id, reply_to(cb), inviter_user_id);
                   });
  exports.function("remove_group_member",
                   [this](const Value& removes, const Value& remove_msg, const Value& group_id, Callback cb) {
                     remove_group_member(removes, remove_msg, group_id, reply_to(cb));
                   });
  exports.function("update_group", [this](const Value& info, const Value& group_id, Callback cb) {
    update_group(info, group_id, reply_to(cb));
  });
  exports.function("delete_group",
                   [this](const Value& group_id, Callback cb) { delete_group(group_id, reply_to(cb)); });
  exports.function("exit_group",
                   [this](const Value& group_id, Callback cb) { exit_group(group_id, reply_to(cb)); });
  exports.function("get_group_be_invited_history",
                   [this](Callback cb) { get_group_be_invited_history(reply_to(cb)); });
  exports.function("set_voice_channel_mode", [this](const Value& group_id, const Value& mode, Callback cb) {
    set_voice_channel_mode(group_id, mode, reply_to(cb));
  });
  exports.function("manage_voice_channel_status",
                   [this](const Value& group_id, const Value& operations, Callback cb) {
                     manage_voice_channel_status(group_id, operations, reply_to(cb));
                   });
  exports.function("get_player_info",
                   [this](const Value& player_id, Callback cb) { get_player_info(player_id, reply_to(cb)); });
  exports.function("get_player_infos", [this](const Value& player_ids, Callback cb) {
    get_player_infos(player_ids, reply_to(cb));
  });
  exports.function("ignore",
                   [this](const Value& ignore_data, Callback cb) { ignore(ignore_data, reply_to(cb)); });
  exports.function(
      "unignore", [this](const Value& unignore_data, Callback cb) { unignore(unignore_data, reply_to(cb)); });
  exports.function("report_msg", [this](const Value& report_type_id, const Value& report_desc,
                                        const Value& session_id, const Value& msg_id, Callback cb) {
    report_msg(report_type_id, report_desc, session_id, msg_id, reply_to(cb));
  });
  Exports destinations = exports.group("DESTINATION");
  destinations.constant("PLAYER", DESTINATION::PLAYER);
  destinations.constant("ACCOUNT", DESTINATION::ACCOUNT);
  destinations.constant("BADGE", DESTINATION::BADGE);
  exports.constant("MAX_ID", MAX_ID);
  // A fresh list holding the built-in ports, not the ones loaded from the config.
  exports.constant("DEFAULT_SERVER_PORTS", default_ports());
  // Exported as a bare number, in the unit of the constant's own duration type.
  exports.constant("heart_beat_interval", heart_beat_interval.count());
  exports.constant("heart_beat_max_timeout_count", heart_beat_max_timeout_count);
}

}  // namespace vuvodez
