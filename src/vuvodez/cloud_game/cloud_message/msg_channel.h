// The UDP message channel: messages with ids, acknowledgements with a 3 s time-out, heartbeats, and the 0.1 s
// input/output tick, over one non-blocking host socket that reconnects for the life of the process.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

namespace UDP_SOCKET_STATE {
inline constexpr std::string_view Stop = "STOP";
inline constexpr std::string_view DisConnect = "DISCONNECT";
inline constexpr std::string_view Connected = "CONNECTED";
inline constexpr std::string_view Connecting = "CONNECTING";
}  // namespace UDP_SOCKET_STATE

struct UdpSocketHandlers {
  Callback on_message;        // (datagram)
  Callback on_connected;      // ()
  Callback on_connect_error;  // (text)
  Callback on_error;          // (text)
};

class UdpSocket {
 public:
  static constexpr int64_t CONNECT_INTERVAL = 3;
  static constexpr int CONNECT_TIMEOUT = 10;

  UdpSocket(Sdk& sdk, std::string addr, int port, UdpSocketHandlers handlers);
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  ~UdpSocket();

  void connect();
  void close();
  std::string_view get_status() const { return status_; }
  void tick();
  void send(std::string datagram);

 private:
  Values host_call(std::string_view name, Args args) const;
  void check_connect();
  void socket_error(const std::string& text);

  Sdk& sdk_;
  std::string addr_;
  int port_;
  UdpSocketHandlers handlers_;
  std::string_view status_ = UDP_SOCKET_STATE::Stop;
  Value fd_;
  Value fd_list_;  // {fd_}, which every poll passes
  std::deque<std::string> send_list_;
  int64_t next_try_connect_time_ = 0;
  int connect_time_ = 0;
  Generation connects_;
};

class MsgChannel {
 public:
  MsgChannel(Sdk& sdk, std::string addr, int port, Callback on_connected, Callback on_connect_error,
             Callback on_error);
  MsgChannel(const MsgChannel&) = delete;
  MsgChannel& operator=(const MsgChannel&) = delete;
  ~MsgChannel();

  void set_message_handler(Callback on_message) { on_message_ = std::move(on_message); }
  // callback(true) at the acknowledgement, or callback(false, MSG_TIMEOUT, body, msg_id) after 3 s.
  void send_msg(std::string_view data, Callback callback, std::optional<int64_t> id);
  size_t waiting() const { return send_msg_ids_.size(); }

 private:
  struct Waiting {
    Callback callback;
    uint64_t serial;
  };
  void send_twice(const std::string& datagram);
  void send_heart_beat();
  void receive(const std::string& datagram);
  void io_tick();
  void heart_beat_tick();

  Sdk& sdk_;
  std::unique_ptr<UdpSocket> socket_;
  Callback on_message_;
  std::map<int, Waiting> send_msg_ids_;
  // Sends whose id a later send took over, until their own time-out, by serial.
  std::map<uint64_t, Callback> replaced_;
  uint64_t next_serial_ = 0;
  Generation alive_;
  Callback io_tick_;  // Set once: the tick rearms itself without building anything.
};

}  // namespace vuvodez
