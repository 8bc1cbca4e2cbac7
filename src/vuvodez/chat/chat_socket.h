// `vuvodez_chat_socket`: one non-blocking TCP connection to the chat server, for one connection attempt. It
// connects without blocking (through the asynchronous resolver on iOS), polls on timers, hands received
// bytes to its owner's parser and writes through a send buffer. Repeated 400 rejections are counted across
// sockets, and the seventeenth within four minutes is reported as a token error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

// What the owner's parser makes of the front of the receive buffer: the size of one frame, or no frame
// (with the code that the bytes stand for if the connection fails now).
struct ChatParse {
  std::optional<size_t> consumed;
  std::optional<int64_t> code;
};

struct ChatSocketHandlers {
  std::function<void()> on_connect_start;
  std::function<void()> on_connecting;
  std::function<void()> on_connected;
  std::function<void(const std::string& message, const std::string& code)> on_connect_error;
  std::function<void()> on_disconnect;
  std::function<void(const std::string& message, int64_t code)> on_error;
  std::function<ChatParse(std::string_view buffer)> on_message;
};

// A connect error that no retry can mend: the host lacks a function that the connection needs.
struct ChatHostLack {
  std::string_view function;
  int64_t code;
  std::string message;
};

class ChatSocket : public std::enable_shared_from_this<ChatSocket> {
 public:
  static constexpr std::string_view CHAT_STOP = "STOP";
  static constexpr std::string_view CHAT_DISCONNECT = "DISCONNECT";
  static constexpr std::string_view CHAT_CONNECTED = "CONNECTED";
  // Polls of a pending connection before it counts as failed.
  static constexpr int CONNECT_TIMEOUT = 5;
  // Resolver polls on iOS, and the time between two of them.
  static constexpr int MAX_GET_NATIVE_RESOLVE_TIMES = 15;
  static constexpr double PRE_GET_NATIVE_SEC = 0.2;
  static constexpr double PRE_RESOLVE_TIMEOUT_SEC = 3;
  // Within a window of this many seconds, the 400 count at which the next one is the token error.
  static constexpr int appear_400_max_count = 15;
  static constexpr int64_t appear_check_duration = 240;

  // An Error for a server record whose `socket_type` is not "TCP".
  static std::shared_ptr<ChatSocket> make(Sdk& sdk, Value server, ChatSocketHandlers handlers);
  // What every connection attempt on this host fails with, if it lacks a socket function.
  static std::optional<ChatHostLack> host_lack(const Host& host);
  ChatSocket(Sdk& sdk, Value server, ChatSocketHandlers handlers);
  ~ChatSocket();

  void run();
  // Nothing until connected; then one read pass and one flush.
  void tick();
  void read();
  void write(std::string_view bytes);
  void send_remain();
  void close();
  std::string_view get_status() const { return status_; }
  Value get_server() const;
  // Ends a pass early: set by the owner when this socket is no longer its current one.
  void set_superseded() { superseded_ = true; }
  void reset_400_count();

 private:
  void connect();
  void report_lack(const ChatHostLack& lack);
  void connect_to(const Value& address);
  void poll_resolver(int remaining);
  void on_resolved(bool ok, const Value& data);
  void check_connect_status_unblock();
  void socket_error(const std::string& text, std::optional<int64_t> code);
  // Status "STOP"; closes and forgets the handle and the bytes still to send. False when it held none.
  bool stop();
  int64_t count_400(int64_t code);
  Values host_call(std::string_view name, Args args) const;

  Sdk& sdk_;
  Value server_;
  ChatSocketHandlers handlers_;
  std::string status_{CHAT_STOP};
  Value fd_;
  Value fd_list_;  // [fd_], made once for the polls
  std::string recv_buf_;
  std::string send_buf_;
  bool resolved_ = false;
  bool superseded_ = false;
  Generation attempts_;
};

// The values that every socket of an Sdk shares.
class ChatSocketCounters final : public Module {
 public:
  using Module::Module;

  int connect_time = 0;
  bool lack_logged = false;
  int64_t first_appear_400_time = 0;
  int appear_400_count = 0;
};

}  // namespace vuvodez
