// The host's UDP sockets on real loopback, and the streaming process that runs beside a cloud PC's game: it
// acknowledges every message, drops the second copy of each datagram before relaying the message to the
// device, and sends the device's messages to the game once. Its packets are built and read by code of its
// own. The host's `get_command_line` names its port.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class StreamingStandIn {
 public:
  StreamingStandIn();
  ~StreamingStandIn();
  StreamingStandIn(const StreamingStandIn&) = delete;
  StreamingStandIn& operator=(const StreamingStandIn&) = delete;

  int port() const { return port_; }
  // Reads every datagram that arrived and answers it.
  void pump();
  // Sends a message text to the game once.
  void deliver(std::string_view text);

  // A silent process reads and answers nothing.
  bool silent = false;
  // Each message that it relays, as the device would hear it.
  std::function<void(const std::string& text)> on_message;
  // Every datagram that reached it, raw, and the message texts it relayed.
  std::vector<std::string> datagrams;
  std::vector<std::string> relayed;

 private:
  void send_packet(int type, int msg_id, std::string_view data);

  int fd_ = -1;
  int port_ = 0;
  std::optional<std::string> last_datagram_;
  int next_id_ = 0;
  bool knows_peer_ = false;
  std::vector<uint8_t> peer_;
};

// Adds a handle to a select result that is made only once something is ready.
inline void add_ready(Value& handles, const Value& id) {
  if (handles.is_nil()) handles = list();
  handles.push(id);
}

class UdpSockets final : public HostService {
 public:
  // Handles of this service start here, so that they never meet those of the TCP sockets.
  static constexpr int64_t kFirstHandle = int64_t{1} << 40;

  using HostService::HostService;
  ~UdpSockets() override;
  void install() override;
  void on_restart() override;

  static bool owns(int64_t handle) { return handle >= kFirstHandle; }
  Values connect(const Value& address, const Value& port);
  Values select(const Value& reads, const Value& writes);
  Values status(int64_t handle);
  Values recv(int64_t handle);
  Values send(int64_t handle, std::string_view bytes);
  void close(int64_t handle);

  StreamingStandIn& streaming() { return streaming_; }
  // The command line of the process; it names the streaming process's port unless a test sets another.
  std::optional<std::string> command_line;

 private:
  StreamingStandIn streaming_;
  std::map<int64_t, int> fds_;
  int64_t next_handle_ = kFirstHandle;
};

}  // namespace vuvodez::sandbox
