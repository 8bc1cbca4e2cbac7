// The host's TCP sockets, with `select`, and on iOS the asynchronous name resolver. Connections to a chat
// host name go to the backend's chat server, in process; every other host refuses. A test scripts faults
// through `faults`, and plays an older host with `remove`.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "sandbox/backend/chat_server.h"
#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

struct SocketFaults {
  bool no_handle = false;            // connect gives nothing and an error text
  bool never_writable = false;       // select never reports a handle writable
  bool status_not_ok = false;        // the handle's status reports a failure
  std::optional<size_t> send_limit;  // send takes at most so many bytes
  bool byte_by_byte = false;         // recv gives one byte at a time
  std::optional<size_t> recv_limit;  // recv gives at most so many bytes
  bool select_fails = false;         // select gives nothing and an error text
};

// What the resolver does with each lookup.
enum class LookupResult { kAddress, kPending, kEmpty, kFailed, kNoAddr };

class SocketService final : public HostService {
 public:
  using HostService::HostService;
  void install() override;
  void on_restart() override;

  SocketFaults faults;
  LookupResult lookup = LookupResult::kAddress;

  // Plays an older host: the socket functions, and the resolver, are missing.
  void remove();
  // Open handles; bytes still buffered for the SDK count as traffic.
  size_t open_handles() const { return handles_.size(); }
  bool quiet() const;
  int lookups() const { return lookups_; }

 private:
  struct Handle {
    ChatStandIn::ConnectionPtr connection;
    bool closed_by_sdk = false;
  };
  Values connect(Args args);
  Values select(const Value& reads, const Value& writes);
  Values recv(int64_t handle);
  Values send(int64_t handle, std::string_view bytes);
  void install_resolver();

  std::map<int64_t, Handle> handles_;
  int64_t next_handle_ = 0;
  std::map<int64_t, std::string> pending_lookups_;
  int64_t next_lookup_ = 0;
  int lookups_ = 0;
};

}  // namespace vuvodez::sandbox
