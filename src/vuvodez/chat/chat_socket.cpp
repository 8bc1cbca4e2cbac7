/*
 * Drives one TCP connection attempt and the traffic on it through the host's socket functions,
 * without blocking: selects use a zero time-out, and work goes on in timer callbacks and in
 * tick(). An attempt runs from run() through an optional name lookup to connect and status
 * polling, after which tick() reads frames and sends what is left. Failures while connecting go to
 * on_connect_error, read and send failures to on_error, and both closing paths pass through
 * stop(). Poll and rejection counts live in ChatSocketCounters, outside the socket, so they carry
 * over when a socket is replaced.
 */
#include "vuvodez/chat/chat_socket.h"

#include "vuvodez/chat/chat_log.h"
#include "vuvodez/chat/resolver.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#socket";
constexpr Seconds kPollInterval{1};
constexpr int64_t kRejected = 400;
// The host functions without which no connection can be opened or used.
constexpr std::string_view kSocketFunctions[] = {"socket.connect", "socket.select", "socket.status",
                                                 "socket.recv", "socket.send"};

std::string error_text(const Value& text) { return text.is_nil() ? "nil" : to_text(text); }

}  // namespace

// Throws before any object exists if the type is not TCP. The socket must be held by a shared_ptr,
// since its methods call shared_from_this().
std::shared_ptr<ChatSocket> ChatSocket::make(Sdk& sdk, Value server, ChatSocketHandlers handlers) {
  if (server["socket_type"] != "TCP") throw Error("chat socket: only TCP is supported");
  return std::make_shared<ChatSocket>(sdk, std::move(server), std::move(handlers));
}

// Gives the first missing function in list order, with the same code as a socket.connect that
// returns no handle.
std::optional<ChatHostLack> ChatSocket::host_lack(const Host& host) {
  for (const std::string_view function : kSocketFunctions) {
    if (host.has(function)) continue;
    return ChatHostLack{function, RPC_ERROR_CODES::CODE_SOCKET_CONNECT_FD_NIL,
                        concat("fd is nil, err: host lacks ", function)};
  }
  return std::nullopt;
}

ChatSocket::ChatSocket(Sdk& sdk, Value server, ChatSocketHandlers handlers)
    : sdk_(sdk), server_(std::move(server)), handlers_(std::move(handlers)) {
  sdk_.use<ApiLog>().call_api(sdk_.use<ChatLogUtil>().header(), kTag, "_init", "high");
}

// Closes a handle that is still open, but calls no handler. After stop() fd_ is nil, so nothing is
// closed twice.
ChatSocket::~ChatSocket() {
  if (!fd_.is_nil()) host_call("socket.close", {fd_});
}

// A raised std::exception becomes {nil, text}, the shape callers already test for: no first value,
// the reason in the second.
Values ChatSocket::host_call(std::string_view name, Args args) const {
  try {
    return sdk_.host().function(name).apply(args);
  } catch (const std::exception& error) {  // A host that raises reports a failure.
    return {Value(), error.what()};
  }
}

void ChatSocket::run() {
  // Must come before connect(): the status poll goes on only while the status is CHAT_DISCONNECT.
  status_ = CHAT_DISCONNECT;
  connect();
}

void ChatSocket::connect() {
  sdk_.use<ChatLogUtil>().resset_header();
  const auto self = shared_from_this();  // A handler may drop this socket.
  handlers_.on_connect_start();
  if (const std::optional<ChatHostLack> lack = host_lack(sdk_.host())) return report_lack(*lack);
  Resolver& resolver = sdk_.use<Resolver>();
  if (sdk_.os() != Os::kIos || !resolver.available()) return connect_to(server_["addr"]);

  sdk_.use<Log>().debug(kTag, "chat_connect: resolve ", server_["addr"]);
  // The resolver never answers for a name that is no text; the attempt fails as a lookup failure instead.
  if (!server_["addr"].has_text()) return on_resolved(false, server_["addr"]);
  // Held weakly, so a pending lookup does not keep a dropped socket alive.
  std::weak_ptr<ChatSocket> weak = self;
  resolver.request(server_["addr"], PRE_RESOLVE_TIMEOUT_SEC, [weak](bool ok, const Value& data) {
    if (const auto socket = weak.lock()) socket->on_resolved(ok, data);
  });
  // If the answer has already come, resolved_ is set and no polling is needed.
  if (!resolved_) poll_resolver(MAX_GET_NATIVE_RESOLVE_TIMES);
}

// No handle is opened that could not be used; the host's line for the missing function is written once.
void ChatSocket::report_lack(const ChatHostLack& lack) {
  // Kept in the shared counters because a retry uses a new socket, which would otherwise log the
  // line again.
  bool& logged = sdk_.use<ChatSocketCounters>().lack_logged;
  if (!logged) sdk_.use<HostCalls>().log_missing(lack.function);
  logged = true;
  handlers_.on_connect_error(lack.message, to_text(lack.code));
}

// Each round sleeps on a timer, then lets the resolver wait for its answer, until on_resolved()
// has run or the rounds are used up. Running out reports nothing here.
void ChatSocket::poll_resolver(int remaining) {
  if (remaining <= 0) return;
  std::weak_ptr<ChatSocket> weak = shared_from_this();
  sdk_.use<Timer>().once(Seconds(PRE_GET_NATIVE_SEC), attempts_.guard(Callback([weak, remaining] {
    const auto socket = weak.lock();
    if (!socket || socket->resolved_) return;
    socket->sdk_.use<Resolver>().wait(PRE_GET_NATIVE_SEC);
    if (!socket->resolved_) socket->poll_resolver(remaining - 1);
  })));
}

void ChatSocket::on_resolved(bool ok, const Value& data) {
  // Set even for a stopped socket, so that poll_resolver() ends as well.
  resolved_ = true;
  if (status_ == CHAT_STOP) return;  // Closed meanwhile: nothing more to report.
  using namespace RPC_ERROR_CODES;
  if (!ok || !data.is_table() || (data.is_map() && !data.empty())) {  // {} is an empty list.
    return handlers_.on_connect_error(concat("lresolve err: ", error_text(data)),
                                      to_text(CODE_SOCKET_CONNECT_RESOLVE_ERR));
  }
  if (data.empty()) {
    return handlers_.on_connect_error("lresolve: dns resolve count 0",
                                      to_text(CODE_SOCKET_CONNECT_DNS_RESOLVE_EMPTY));
  }
  // Only the first address of the list is tried.
  const Value address = data.at(0)["addr"];
  if (address.is_nil()) {
    return handlers_.on_connect_error("lresolve: dns resolve target_addr is nil",
                                      to_text(CODE_SOCKET_CONNECT_TARGET_ADDR_NIL));
  }
  connect_to(address);
}

void ChatSocket::connect_to(const Value& address) {
  sdk_.use<Log>().debug(kTag, "chat_connect: connect ", address, ":", server_["port"]);
  const Values result = host_call("socket.connect", {address, server_["port"]});
  if (result.first().is_nil()) {
    return handlers_.on_connect_error(concat("fd is nil, err: ", error_text(result[1])),
                                      to_text(RPC_ERROR_CODES::CODE_SOCKET_CONNECT_FD_NIL));
  }
  fd_ = result.first();
  // Built once for the select calls. stop() clears fd_ but not this list, so fd_ has to be checked
  // before each select.
  fd_list_ = list({fd_});
  // The count is shared between sockets; without the reset this attempt would start with the polls
  // of an earlier one.
  sdk_.use<ChatSocketCounters>().connect_time = 0;
  const auto self = shared_from_this();
  handlers_.on_connecting();
  check_connect_status_unblock();
}

// A writable handle means the connect has ended, not that it succeeded; socket.status then decides
// which.
void ChatSocket::check_connect_status_unblock() {
  if (fd_.is_nil() || status_ != CHAT_DISCONNECT) return;
  const auto self = shared_from_this();
  const Values selected = host_call("socket.select", {Value(), fd_list_, 0});
  const Value writable = selected[1];
  if (!writable.is_list() || writable.empty()) {
    int& polls = sdk_.use<ChatSocketCounters>().connect_time;
    ++polls;
    // With a limit of 3, checks run at about 0, 1 and 2 seconds, and the third reports the
    // failure.
    if (polls < CONNECT_TIMEOUT) {
      std::weak_ptr<ChatSocket> weak = self;
      sdk_.use<Timer>().once(kPollInterval, attempts_.guard(Callback([weak] {
        if (const auto socket = weak.lock()) socket->check_connect_status_unblock();
      })));
      return;
    }
    std::string message = "connect reach max times";
    if (selected.first().is_false()) message += ", select return 0";
    // When select's first value is nil, the second holds the error text instead of the writable
    // list.
    if (selected.first().is_nil() && !selected[1].is_nil())
      message += concat(", select error: ", selected[1]);
    return handlers_.on_connect_error(message,
                                      to_text(RPC_ERROR_CODES::CODE_SOCKET_CONNECT_RETRY_REACH_MAX_TIMES));
  }
  const Values status = host_call("socket.status", {fd_});
  if (!status.first().truthy()) {
    return handlers_.on_connect_error(concat("connect fd status not ok, err: ", error_text(status[1])),
                                      to_text(RPC_ERROR_CODES::CODE_SOCKET_CONNECT_CHECK_FD_STATUS_NOT_OK));
  }
  status_ = CHAT_CONNECTED;
  handlers_.on_connected();
  sdk_.use<ChatLogUtil>().resset_header();
}

void ChatSocket::tick() {
  if (status_ != CHAT_CONNECTED) return;
  const auto self = shared_from_this();
  read();
  send_remain();
}

// Parses what is buffered before receiving more. With two 10-byte frames and 4 bytes of a third,
// two passes move the offset to 20, the next consumes nothing, compact() keeps the 4 bytes and new
// data is appended to them.
void ChatSocket::read() {
  if (status_ != CHAT_CONNECTED) return;
  const auto self = shared_from_this();
  // Frames are taken from an offset; the buffer is compacted once per pass.
  size_t offset = 0;
  const auto compact = [&] {
    recv_buf_.erase(0, offset);
    offset = 0;
  };
  while (true) {
    // The view points into recv_buf_ and is valid only during the call. A consumed count must be
    // above zero, or the loop never ends, and must not exceed the view's length.
    const ChatParse parsed = handlers_.on_message(std::string_view(recv_buf_).substr(offset));
    if (parsed.consumed) {
      offset += *parsed.consumed;
      reset_400_count();
    }
    if (superseded_) return compact();  // The owner moved on to another socket.
    if (parsed.consumed) continue;
    compact();
    // The handler may have closed this socket while it took the message.
    if (fd_.is_nil()) return;
    const Values readable = host_call("socket.select", {fd_list_, Value(), 0});
    if (!readable.first().is_list() || readable.first().empty()) return;
    const Values received = host_call("socket.recv", {fd_});
    // Readable but without bytes means the connection has ended or failed. The parser's last code
    // goes along, as it may tell why.
    if (!received.first().is_text() || received.first().text().empty()) {
      return socket_error(error_text(received[1]), parsed.code);
    }
    recv_buf_ += received.first().text();
  }
}

// Bytes written before a handle exists stay in the buffer; whatever the host does not take now
// goes out on later ticks.
void ChatSocket::write(std::string_view bytes) {
  send_buf_ += bytes;
  send_remain();
}

void ChatSocket::send_remain() {
  if (send_buf_.empty() || fd_.is_nil()) return;
  const auto self = shared_from_this();
  const Values writable = host_call("socket.select", {Value(), fd_list_, 0});
  if (!writable[1].is_list() || writable[1].empty()) return;
  const Values sent = host_call("socket.send", {fd_, send_buf_});
  const auto count = sent.first().integer();
  if (!count) return socket_error(error_text(sent[1]), std::nullopt);
  // A send may be partial: of 100 bytes with 60 sent, 40 stay. The count is clamped to between 0
  // and the buffer's size.
  send_buf_.erase(0, std::min<size_t>(static_cast<size_t>(std::max<int64_t>(*count, 0)), send_buf_.size()));
}

// Returns true only if a handle was open. As fd_ is nil afterwards, close() and socket_error()
// together report the end of a connection at most once. Advancing attempts_ retires the pending
// poll timers.
bool ChatSocket::stop() {
  status_ = CHAT_STOP;
  attempts_.advance();
  if (fd_.is_nil()) return false;
  host_call("socket.close", {fd_});
  fd_ = {};
  send_buf_.clear();
  return true;
}

// Closing during the lookup, before there is a handle, calls no handler.
void ChatSocket::close() {
  if (!stop()) return;
  const auto self = shared_from_this();
  handlers_.on_disconnect();
  sdk_.use<ApiLog>().info(sdk_.use<ChatLogUtil>().header(), kTag, "chat_on_disconnect",
                          "chat_socket_connect");
}

Value ChatSocket::get_server() const { return server_.is_table() ? deep_copy(server_) : map(); }

void ChatSocket::reset_400_count() {
  ChatSocketCounters& counters = sdk_.use<ChatSocketCounters>();
  // Zero means that no counting window is open.
  counters.first_appear_400_time = 0;
  counters.appear_400_count = 0;
}

// Turns repeated rejections into a token error. The first opens a window and is not counted; with
// a maximum of 3, the second to fourth raise the count to 3 and the fifth returns
// CODE_SOCKET_TOKEN_ERROR. A rejection later than appear_check_duration after the first opens a
// new window, and any consumed frame ends the streak.
int64_t ChatSocket::count_400(int64_t code) {
  ChatSocketCounters& counters = sdk_.use<ChatSocketCounters>();
  const int64_t now = sdk_.wall_time();
  if (counters.first_appear_400_time == 0 || now - counters.first_appear_400_time > appear_check_duration) {
    counters.first_appear_400_time = now;
    counters.appear_400_count = 0;
    return code;
  }
  if (counters.appear_400_count < appear_400_max_count) {
    ++counters.appear_400_count;
    return code;
  }
  const Value body = sdk_.use<Profile>().get_player_token_body();
  sdk_.use<Stat>().stat_error_with_limit(kTag, "mivo_chat_socket_400_error_reach_max",
                                         "mivo_chat_socket_400_error_reach_max", "chat_err_scoket_error",
                                         map({{"first_appear_400_time", counters.first_appear_400_time},
                                              {"expire_time", body["expire_time"].integer_or(0)},
                                              {"is_priority_high", true}}));
  reset_400_count();
  return CHAT_ERROR_CODES::CODE_SOCKET_TOKEN_ERROR;
}

void ChatSocket::socket_error(const std::string& text, std::optional<int64_t> code) {
  // The handle is closed before the handler runs, and an error on an already stopped socket is
  // dropped.
  if (!stop()) return;
  const auto self = shared_from_this();
  // Failures without a parser code, such as a failed send, are reported as -1.
  int64_t reported = code.value_or(-1);
  if (code == kRejected) reported = count_400(*code);
  handlers_.on_error(concat("socket error, err: ", text), reported);
  sdk_.use<ApiLog>().error(sdk_.use<ChatLogUtil>().header(), kTag, reported, "chat_socket_on_error",
                           map({{"err_code", reported}, {"err_msg", text}}));
}

}  // namespace vuvodez
