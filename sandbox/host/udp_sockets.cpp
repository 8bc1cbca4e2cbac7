/*
 * Plays both ends of a cloud game's UDP link on loopback: StreamingStandIn owns the far socket,
 * and UdpSockets hands out numbered handles for the game's own. Nothing runs in the background:
 * datagrams wait in the kernel until pump drains them, and select pumps first, so a game that
 * polls drives the other side too. pump unpacks a message, acknowledges it, records it and calls
 * on_message; deliver goes the other way through the same send_packet. The peer's address is
 * learned from what it sends, so the game must speak first.
 */
#include "sandbox/host/udp_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include "sandbox/base64.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kUserData = 1, kAck = 2;
constexpr size_t kNameSize = 64;

// High byte first; 300 becomes 01 2C. Bits above the low 16 are dropped.
void put16(std::string& out, int value) {
  out += static_cast<char>((value >> 8) & 0xFF);
  out += static_cast<char>(value & 0xFF);
}

// The casts stop a byte of 0x80 or more from being sign-extended. The caller must make sure that
// at + 1 lies within the bytes.
int get16(std::string_view bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) << 8 | static_cast<uint8_t>(bytes[at + 1]);
}

std::optional<std::string> gzip(std::string_view data) {
  z_stream stream{};
  // Window bits of 31 are 15 for the largest window plus 16 for a gzip wrapper in place of zlib's;
  // gunzip must ask for the same.
  if (deflateInit2(&stream, 5, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  std::string out(deflateBound(&stream, data.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END ? std::optional(out) : std::nullopt;
}

std::optional<std::string> gunzip(std::string_view data) {
  z_stream stream{};
  if (inflateInit2(&stream, 31) != Z_OK) return std::nullopt;
  // The output is a fixed 128 KiB and inflate runs once, so data that unpacks to more counts as a
  // failure. A packet's 16-bit length allows 8 + 65535 bytes, which fits.
  std::string out(1 << 17, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return result == Z_STREAM_END ? std::optional(out) : std::nullopt;
}

bool readable(int fd) {
  // A zero timeout makes this a check of the present moment; it does not wait.
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN);
}

}  // namespace

StreamingStandIn::StreamingStandIn() {
  fd_ = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still zero here, so the system picks a free one, and getsockname reads back which.
  bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
}

StreamingStandIn::~StreamingStandIn() {
  if (fd_ >= 0) ::close(fd_);
}

void StreamingStandIn::send_packet(int type, int msg_id, std::string_view data) {
  // A message for a game that has not been heard yet is dropped, not queued.
  if (!knows_peer_) return;
  std::string inner;
  put16(inner, 1);
  put16(inner, msg_id);
  put16(inner, type);
  put16(inner, static_cast<int>(data.size()));
  inner += data;
  // The packing order is gzip, then base64 twice; pump undoes it in reverse.
  const std::string payload = base64_encode(base64_encode(gzip(inner).value_or("")));
  std::string datagram;
  put16(datagram, 1);
  put16(datagram, ++next_id_ % 255);
  put16(datagram, type);
  datagram += std::string(kNameSize, '\0');
  put16(datagram, static_cast<int>(payload.size()));
  datagram += payload;
  sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(peer_.data()),
         static_cast<socklen_t>(peer_.size()));
}

void StreamingStandIn::pump() {
  char buffer[1 << 16];
  while (readable(fd_)) {
    sockaddr_storage from{};
    socklen_t size = sizeof from;
    const ssize_t got = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (got <= 0) return;
    const std::string datagram(buffer, static_cast<size_t>(got));
    datagrams.push_back(datagram);
    // A silent process still drains and records datagrams, but it learns no peer from them.
    if (silent) continue;
    // Taken anew from each datagram, so answers follow a game that reconnects from another port.
    peer_.assign(reinterpret_cast<uint8_t*>(&from), reinterpret_cast<uint8_t*>(&from) + size);
    knows_peer_ = true;
    // The game sends every datagram twice.
    if (last_datagram_ == datagram) continue;
    // Stored before parsing, so the second copy of a malformed datagram is skipped too. Just the
    // latest one is kept: A, A, B, B relays A and B once each.
    last_datagram_ = datagram;
    // The header is three 16-bit fields, the 64-byte name and the 16-bit payload length at 70, so
    // the payload starts at 72.
    if (datagram.size() < 72) continue;
    const size_t length = static_cast<size_t>(get16(datagram, 70));
    const auto once = base64_decode(datagram.substr(72, length));
    const auto compressed = once ? base64_decode(*once) : std::nullopt;
    const auto inner = compressed ? gunzip(*compressed) : std::nullopt;
    if (!inner || inner->size() < 8) continue;
    const int msg_id = get16(*inner, 2), type = get16(*inner, 4);
    if (type != kUserData) continue;
    const std::string text = inner->substr(8, static_cast<size_t>(get16(*inner, 6)));
    // The acknowledgement goes out before the callback, which may itself call deliver.
    send_packet(kAck, msg_id, "");
    relayed.push_back(text);
    if (on_message) on_message(text);
  }
}

// Message ids run from 1 to 254 and are never 0: a counter of 254 gives 1. send_packet advances
// the same counter again for the datagram's id.
void StreamingStandIn::deliver(std::string_view text) { send_packet(kUserData, ++next_id_ % 254 + 1, text); }

UdpSockets::~UdpSockets() { on_restart(); }

void UdpSockets::install() {
  if (host_.os() != Os::kWindows) return;
  // Evaluated at each call, so a test can set command_line after the install.
  host_.sync_function("get_command_line", [this] {
    return command_line.value_or(
        concat("\"C:\\game\\game.exe\" -cgip 127.0.0.1 -cgport ", streaming_.port()));
  });
}

// The handle counter is not reset, so a handle from before the restart matches no later socket.
void UdpSockets::on_restart() {
  for (const auto& [handle, fd] : fds_) ::close(fd);
  fds_.clear();
}

Values UdpSockets::connect(const Value& address, const Value& port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return {Value(), "no socket"};
  // Without this, a recv with nothing waiting would block the whole process; now it reports a
  // failure.
  fcntl(fd, F_SETFL, O_NONBLOCK);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<uint16_t>(port.integer_or(0)));
  // The address must be a numeric IPv4 one, since inet_pton resolves no names. Connecting a UDP
  // socket sends nothing, so this succeeds even where nobody listens.
  if (inet_pton(AF_INET, address.text().c_str(), &target.sin_addr) != 1 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    ::close(fd);
    return {Value(), "connect failed"};
  }
  fds_[next_handle_] = fd;
  return {next_handle_++};
}

Values UdpSockets::select(const Value& reads, const Value& writes) {
  // Answers to what the game has already sent can then be reported as readable by this same call.
  streaming_.pump();
  Value readable_handles, writable;
  for (const Value& id : reads.items()) {
    const auto found = fds_.find(id.integer_or(0));
    if (found != fds_.end() && readable(found->second)) add_ready(readable_handles, id);
  }
  for (const Value& id : writes.items()) {
    if (fds_.contains(id.integer_or(0))) add_ready(writable, id);
  }
  // Nothing ready gives a single false; otherwise both lists are given, the idle one empty. An
  // open handle always counts as writable.
  if (readable_handles.is_nil() && writable.is_nil()) return {false};
  return {readable_handles.or_else(list()), writable.or_else(list())};
}

Values UdpSockets::status(int64_t handle) {
  if (!fds_.contains(handle)) return {false, "not connected"};
  return {true};
}

Values UdpSockets::recv(int64_t handle) {
  const auto found = fds_.find(handle);
  if (found == fds_.end()) return {Value(), "not connected"};
  char buffer[1 << 16];
  const ssize_t got = ::recv(found->second, buffer, sizeof buffer, 0);
  // An empty datagram is a success with an empty string, not an error.
  if (got < 0) return {Value(), "recv failed"};
  return {std::string(buffer, static_cast<size_t>(got))};
}

Values UdpSockets::send(int64_t handle, std::string_view bytes) {
  const auto found = fds_.find(handle);
  if (found == fds_.end()) return {Value(), "not connected"};
  const ssize_t sent = ::send(found->second, bytes.data(), bytes.size(), 0);
  if (sent < 0) return {Value(), "send failed"};
  return {static_cast<int64_t>(sent)};
}

void UdpSockets::close(int64_t handle) {
  const auto found = fds_.find(handle);
  if (found == fds_.end()) return;
  ::close(found->second);
  fds_.erase(found);
}

}  // namespace vuvodez::sandbox
