/*
 * Plays the host's socket functions over in-process connections to the backend's chat service.
 * Handles that belong to UdpSockets are passed on to that service; the others are looked up in
 * `handles_`, where an entry without a connection stands for a refused one. On iOS a resolver is
 * added, whose made-up address carries the host name into `connect`. The public `faults` and
 * `lookup` settings choose the failures to play.
 */
#include "sandbox/host/socket_service.h"

#include "sandbox/host/udp_sockets.h"

#include <stdexcept>

#include "vuvodez/core/error.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

// `remove` takes away the names in these two lists, so a function added to the installers must be
// listed here too.
constexpr std::string_view kFunctions[] = {"socket.connect", "socket.select", "socket.status",
                                           "socket.recv",    "socket.send",   "socket.close"};
constexpr std::string_view kResolverFunctions[] = {"resolve.init", "resolve.request", "resolve.request_wait",
                                                   "resolve.request_cancel"};
constexpr std::string_view kLoopbackAddress = "127.0.0.1";

}  // namespace

void SocketService::install() {
  // Takes the raw arguments because the first is either an address or the word that selects
  // datagrams.
  host_.sync_function("socket.connect", [this](Args args) { return connect(args); });
  host_.sync_function("socket.select", [this](const Value& reads, const Value& writes, const Value&) {
    // The first handle of a list speaks for the whole list, so chat and datagram handles must not
    // be mixed in one call.
    const auto is_udp = [](const Value& set) { return UdpSockets::owns(set.at(0).integer_or(0)); };
    if (is_udp(reads) || is_udp(writes)) return host_.service<UdpSockets>().select(reads, writes);
    return select(reads, writes);
  });
  host_.sync_function("socket.status", [this](int64_t handle) -> Values {
    if (UdpSockets::owns(handle)) return host_.service<UdpSockets>().status(handle);
    const auto found = handles_.find(handle);
    // A failed connect shows up here: its handle exists but has no connection.
    if (faults.status_not_ok || found == handles_.end() || !found->second.connection) {
      return {false, "connection refused"};
    }
    return {true};
  });
  host_.sync_function("socket.recv", [this](int64_t handle, const Value&) {
    return UdpSockets::owns(handle) ? host_.service<UdpSockets>().recv(handle) : recv(handle);
  });
  host_.sync_function("socket.send", [this](int64_t handle, std::string_view bytes) {
    return UdpSockets::owns(handle) ? host_.service<UdpSockets>().send(handle, bytes) : send(handle, bytes);
  });
  host_.sync_function("socket.close", [this](int64_t handle) {
    if (UdpSockets::owns(handle)) return host_.service<UdpSockets>().close(handle);
    const auto found = handles_.find(handle);
    // Closing an unknown handle, or the same one twice, does nothing.
    if (found == handles_.end()) return;
    if (found->second.connection) found->second.connection->close_by_client();
    handles_.erase(found);
  });
  if (host_.os() == Os::kIos) install_resolver();
}

void SocketService::install_resolver() {
  host_.sync_function("resolve.init", [] {});
  host_.sync_function("resolve.request", [this](std::string hostname, const Value&) {
    ++lookups_;
    pending_lookups_[++next_lookup_] = std::move(hostname);
    return next_lookup_;
  });
  host_.sync_function("resolve.request_wait", [this](int64_t handle) -> Values {
    // Not an Error, so `guarded` lets it through and the SDK sees the host raise, with no
    // complaint noted.
    if (!pending_lookups_.count(handle)) throw std::runtime_error("no such lookup");
    switch (lookup) {
      case LookupResult::kPending:
        // The lookup stays pending, so the caller can wait again. The other outcomes erase it, and
        // a second wait then raises.
        throw std::runtime_error("lookup in progress");  // As the host raises while a lookup runs.
      case LookupResult::kFailed:
        pending_lookups_.erase(handle);
        return {Value(), "host not found"};
      case LookupResult::kEmpty:
        pending_lookups_.erase(handle);
        return {true, list()};
      case LookupResult::kNoAddr:
        // The lookup succeeds, but its one record lacks the address field.
        pending_lookups_.erase(handle);
        return {true, list({map({{"family", "inet"}})})};
      case LookupResult::kAddress:
        break;
    }
    // Copied out before the entry is erased, as the answer below still needs the name.
    const std::string hostname = pending_lookups_[handle];
    pending_lookups_.erase(handle);
    // The address stands for the name: the chat server is reached through it.
    return {true, list({map({{"family", "inet"}, {"addr", concat(kLoopbackAddress, "#", hostname)}})})};
  });
  host_.sync_function("resolve.request_cancel", [this](int64_t handle) { pending_lookups_.erase(handle); });
}

void SocketService::on_restart() {
  for (auto& [id, handle] : handles_) {
    if (handle.connection) handle.connection->close_by_client();
  }
  // The handle counters are not reset, so a handle kept from the old run does not match a new
  // connection.
  handles_.clear();
  pending_lookups_.clear();
}

void SocketService::remove() {
  for (const std::string_view name : kFunctions) host_.Host::remove(name);
  for (const std::string_view name : kResolverFunctions) host_.Host::remove(name);
}

// Tells whether all output of the chat connections has been read; with no handles it is true.
bool SocketService::quiet() const {
  for (const auto& [id, handle] : handles_) {
    if (handle.connection && handle.connection->has_output()) return false;
  }
  return true;
}

Values SocketService::connect(Args args) {
  // ("udp", address, port) is the datagram form, on real loopback sockets.
  if (args[0] == "udp") return host_.service<UdpSockets>().connect(args[1], args[2]);
  if (faults.no_handle) return {Value(), "network is unreachable"};
  std::string address = args[0].text_or("");
  // Undoes what the resolver did: of an address with a mark, the part after the `#` is the name
  // the backend knows. An address without a mark is used whole.
  if (const size_t mark = address.find('#'); mark != std::string::npos) address = address.substr(mark + 1);
  const auto connection = host_.backend().service<ChatStandIn>().accept(address, args[1].integer_or(0));
  // A refused connection still gives a handle; its status tells.
  handles_[++next_handle_] = Handle{.connection = connection};
  return {next_handle_};
}

Values SocketService::select(const Value& reads, const Value& writes) {
  if (faults.select_fails) return {Value(), "select failed"};
  // The lists are made only when something is ready, so that an idle poll costs the game nothing.
  Value readable, writable;
  for (const Value& id : reads.items()) {
    const auto found = handles_.find(id.integer_or(0));
    if (found == handles_.end() || !found->second.connection) continue;
    const auto& connection = found->second.connection;
    // A connection that hung up counts as readable, so that the caller goes on to `recv` and
    // learns that it closed.
    if (connection->has_output() || connection->hung_up()) add_ready(readable, id);
  }
  for (const Value& id : writes.items()) {
    const auto found = handles_.find(id.integer_or(0));
    // A refused handle still counts as writable: a caller that waits for its connect wakes up and
    // finds the refusal in the status.
    if (found == handles_.end() || faults.never_writable) continue;
    add_ready(writable, id);
  }
  // Nothing ready is a single false; if just one list has entries, the other goes out empty, not
  // nil.
  if (readable.is_nil() && writable.is_nil()) return {false};
  return {readable.or_else(list()), writable.or_else(list())};
}

Values SocketService::recv(int64_t handle) {
  const auto found = handles_.find(handle);
  if (found == handles_.end() || !found->second.connection) return {false, "not connected"};
  const auto& connection = found->second.connection;
  // Output is tested before the hang-up, so bytes sent before the close are still delivered.
  if (!connection->has_output()) return {false, connection->hung_up() ? "closed" : "timeout"};
  // Reading byte by byte wins over a receive limit; with neither, all waiting output is taken.
  return {connection->take_output(faults.byte_by_byte ? 1 : faults.recv_limit.value_or(SIZE_MAX))};
}

Values SocketService::send(int64_t handle, std::string_view bytes) {
  const auto found = handles_.find(handle);
  if (found == handles_.end() || !found->second.connection) return {Value(), "connection refused"};
  const auto& connection = found->second.connection;
  if (connection->hung_up()) return {Value(), "broken pipe"};
  // With a limit of 4, a send of 10 bytes delivers 4 and returns 4, and the caller must send the
  // other 6 again.
  const size_t count = std::min(bytes.size(), faults.send_limit.value_or(bytes.size()));
  connection->receive(bytes.substr(0, count));
  return {static_cast<int64_t>(count)};
}

}  // namespace vuvodez::sandbox
