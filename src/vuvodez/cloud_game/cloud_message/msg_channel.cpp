/*
 * Carries messages over a UDP socket that is reached through host calls and polled, never waited
 * on. A repeating timer drives UdpSocket::tick, which reads what has arrived and reconnects after
 * an error; received datagrams go through receive to the message handler or to the callback of a
 * waiting send. Any socket failure ends in socket_error, which closes the socket and sets the time
 * of the next attempt. A send stays in send_msg_ids_ until its acknowledgement or its timer takes
 * it out, whatever the socket does meanwhile.
 */
#include "vuvodez/cloud_game/cloud_message/msg_channel.h"

#include "vuvodez/cloud_game/cloud_message/pack_utils.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game#msg_channel";

std::string error_text(const Value& value) { return value.is_nil() ? std::string() : to_text(value); }

}  // namespace

// --- The socket ---

UdpSocket::UdpSocket(Sdk& sdk, std::string addr, int port, UdpSocketHandlers handlers)
    : sdk_(sdk), addr_(std::move(addr)), port_(port), handlers_(std::move(handlers)) {}

UdpSocket::~UdpSocket() {
  if (!fd_.is_nil()) host_call("socket.close", {fd_});
}

// A raised error becomes nil plus its text, so callers check for one form of failure only.
Values UdpSocket::host_call(std::string_view name, Args args) const {
  try {
    return sdk_.host().function(name).apply(args);
  } catch (const std::exception& error) {  // A host that raises reports a failure.
    return {Value(), error.what()};
  }
}

void UdpSocket::connect() {
  status_ = UDP_SOCKET_STATE::Connecting;
  const Values opened = host_call("socket.connect", {"udp", addr_, port_});
  if (opened[0].is_nil() || opened[0].is_false()) {
    socket_error(concat("fd is nil, err: ", error_text(opened[1])));
    return;
  }
  fd_ = opened[0];
  fd_list_ = list({fd_});
  connect_time_ = 0;
  // Success is never reported from inside connect(); the first check waits for the next tick. A
  // failed open, however, calls on_connect_error before connect() returns.
  sdk_.use<HostCalls>().at_next_tick(connects_.guard([this] { check_connect(); }));
}

void UdpSocket::check_connect() {
  if (status_ != UDP_SOCKET_STATE::Connecting) return;
  const Values selected = host_call("socket.select", {Value(), fd_list_, 0});
  const Value writable = selected[1];
  if (!writable.is_list() || writable.empty()) {
    // The count goes up with each fruitless check. The first nine arm another one a second later
    // and the tenth gives up, about nine seconds after the first.
    if (++connect_time_ < CONNECT_TIMEOUT) {
      sdk_.use<Timer>().once(Seconds(1), connects_.guard([this] { check_connect(); }));
      return;
    }
    std::string text = "_check_connect_status_unblock: connect reach max times";
    if (selected[0].is_false()) text += ", select return 0";
    if (selected[0].is_nil()) text += concat(", select error: ", error_text(selected[1]));
    socket_error(text);
    return;
  }
  // Being writable does not prove the connection, so the host's status decides.
  const Values status = host_call("socket.status", {fd_});
  if (!status[0].truthy()) {
    socket_error(concat("check connect status not ok: ", error_text(status[1])));
    return;
  }
  // The state must change before the handler runs: the handler sends a heartbeat, and send() drops
  // everything unless the socket is connected.
  status_ = UDP_SOCKET_STATE::Connected;
  handlers_.on_connected();
}

void UdpSocket::tick() {
  if (status_ == UDP_SOCKET_STATE::DisConnect) {
    // Only DisConnect is retried; a socket stopped by close() stays stopped. A failure at 100 sets
    // the mark to 103, and the retry waits until the clock has passed it.
    if (sdk_.wall_time() > next_try_connect_time_) connect();
    return;
  }
  if (status_ != UDP_SOCKET_STATE::Connected) return;
  // Reads until nothing is left. The state is tested again each time because a handler may close
  // the socket or run into an error while sending.
  while (status_ == UDP_SOCKET_STATE::Connected) {
    const Values readable = host_call("socket.select", {fd_list_, Value(), 0});
    if (!readable[0].is_list() || readable[0].empty()) return;
    const Values received = host_call("socket.recv", {fd_, PACK_CONFIG::MAX_BODY_SIZE});
    if (!received[0].is_text()) {
      socket_error(concat("_read error: ", error_text(received[1])));
      return;
    }
    // receive() throws on a datagram it cannot parse. Catching it here costs that one datagram and
    // lets the loop go on to the next.
    try {
      handlers_.on_message(received[0]);
    } catch (const std::exception& error) {
      sdk_.use<Log>().warn(kTag, "socket read msg, handle error! msg >> ", error.what());
    }
  }
}

void UdpSocket::send(std::string datagram) {
  if (status_ != UDP_SOCKET_STATE::Connected) {
    sdk_.use<Log>().error(kTag, "send while not connected: the datagram is dropped");
    return;
  }
  send_list_.push_back(std::move(datagram));
  while (!send_list_.empty() && status_ == UDP_SOCKET_STATE::Connected) {
    const Values writable = host_call("socket.select", {Value(), fd_list_, 0});
    // When the socket is not writable, the queue is kept and goes out, in order, with a later
    // send().
    if (!writable[1].is_list() || writable[1].empty()) return;
    const Values sent = host_call("socket.send", {fd_, send_list_.front()});
    const std::optional<int64_t> count = read_size(sent[0]);
    if (!count) {
      socket_error(concat("_send_remain error:", error_text(sent[1])));
      return;
    }
    // A datagram cannot be continued in a second one, so a short write is logged and the entry is
    // removed like any other.
    if (static_cast<size_t>(*count) < send_list_.front().size()) sdk_.use<Log>().error(kTag, "a short write");
    send_list_.pop_front();
  }
}

void UdpSocket::close() {
  status_ = UDP_SOCKET_STATE::Stop;
  send_list_.clear();
  // Retires pending connection checks. The state test in check_connect would not stop an old one
  // once a new attempt is Connecting again.
  connects_.advance();
  if (!fd_.is_nil()) host_call("socket.close", {fd_});
  // Cleared so that the destructor does not close the same descriptor again.
  fd_ = {};
  fd_list_ = {};
}

void UdpSocket::socket_error(const std::string& text) {
  Log& log = sdk_.use<Log>();
  // Read before close() overwrites the state, since it selects both the wording and the handler.
  const bool was_connected = status_ == UDP_SOCKET_STATE::Connected;
  const std::string line =
      concat(was_connected ? "[cloud game] socket io err: " : "[cloud game] socket connect err: ", text);
  log.warn(kTag, line);
  close();
  // Replaces the Stop that close() has just set; without this, tick() would never reconnect. The
  // handler comes last and so finds the state complete.
  status_ = UDP_SOCKET_STATE::DisConnect;
  next_try_connect_time_ = sdk_.wall_time() + CONNECT_INTERVAL;
  (was_connected ? handlers_.on_error : handlers_.on_connect_error)(line);
}

// --- The channel ---

MsgChannel::MsgChannel(Sdk& sdk, std::string addr, int port, Callback on_connected, Callback on_connect_error,
                       Callback on_error)
    : sdk_(sdk) {
  UdpSocketHandlers handlers{
      .on_message = [this](const Value& datagram) { receive(datagram.text()); },
      .on_connected =
          [this, on_connected] {
            on_connected();
            if (!PACK_CONFIG::SEND_HEART_BEAT) return;
            send_heart_beat();
            sdk_.use<CloudStat>().stat_event("channel create on_connected, after send udp");
          },
      .on_connect_error = on_connect_error,
      .on_error = on_error,
  };
  socket_ = std::make_unique<UdpSocket>(sdk, std::move(addr), port, std::move(handlers));
  // Must be set before the first io_tick(), which hands it to the timer. That first call finds the
  // socket stopped and only arms the timer.
  io_tick_ = alive_.guard([this] { io_tick(); });
  io_tick();
  if (PACK_CONFIG::SEND_HEART_BEAT) {
    sdk_.use<Timer>().once(Seconds(PACK_CONFIG::HEART_BEAT_INTERVAL),
                           alive_.guard([this] { heart_beat_tick(); }));
  }
  // Comes last because it can fail at once; the tick that retries is then already running.
  socket_->connect();
}

MsgChannel::~MsgChannel() = default;

void MsgChannel::io_tick() {
  socket_->tick();
  sdk_.use<Timer>().once(Seconds(PACK_CONFIG::UDP_IO_TICK), io_tick_);
}

void MsgChannel::heart_beat_tick() {
  send_heart_beat();
  sdk_.use<Timer>().once(Seconds(PACK_CONFIG::HEART_BEAT_INTERVAL),
                         alive_.guard([this] { heart_beat_tick(); }));
}

void MsgChannel::send_heart_beat() {
  if (const auto datagram = sdk_.use<PackUtils>().create_heatbeat_pack()) send_twice(*datagram);
}

// Two copies let a datagram survive the loss of one. Nothing here sends it again later.
void MsgChannel::send_twice(const std::string& datagram) {
  socket_->send(datagram);
  socket_->send(datagram);
}

void MsgChannel::send_msg(std::string_view data, Callback callback, std::optional<int64_t> id) {
  // Builds the result list of a failed send: false, code, body, message id. ChannelAdapter reads
  // the code and the body by these positions.
  const auto failure = [](const Value& msg_id, std::string_view error_msg, int code) {
    return Values{false, code, map({{"error_msg", error_msg}, {"fail_data", map({{"msg_id", msg_id}})}}),
                  msg_id};
  };
  const auto pack = sdk_.use<PackUtils>().create_userdata_pack(data, id);
  if (!pack) {
    // Failed at the next tick, as a send that went out and failed would be.
    sdk_.use<HostCalls>().answer_later(
        std::move(callback),
        failure(Value(id), "the message does not fit a datagram", CLOUD_GAME_ERROR_CODES::PARAMETER_INVALID));
    return;
  }
  const std::string& datagram = pack->first;
  const int msg_id = pack->second;
  // A replaced entry is failed by its own timer: each timer fails only the send that set it.
  const uint64_t serial = ++next_serial_;
  // Say serials 1 and 2 both use id 7. The callback of 1 moves to replaced_, an acknowledgement of
  // 7 answers 2, and the timer of 1 later fails 1 from replaced_.
  if (const auto earlier = send_msg_ids_.find(msg_id); earlier != send_msg_ids_.end()) {
    replaced_[earlier->second.serial] = std::move(earlier->second.callback);
  }
  send_msg_ids_[msg_id] = Waiting{std::move(callback), serial};
  // Without a connection both copies are dropped, and the callback learns of it only through the
  // time-out below.
  send_twice(datagram);
  sdk_.use<Timer>().once(Seconds(PACK_CONFIG::MSG_TIME_OUT), alive_.guard([this, msg_id, serial, failure] {
    const auto waiting = send_msg_ids_.find(msg_id);
    Callback callback;
    // The serial tells whether the entry still belongs to this timer. If neither map holds it, the
    // send was acknowledged and nothing is left to do.
    if (waiting != send_msg_ids_.end() && waiting->second.serial == serial) {
      callback = std::move(waiting->second.callback);
      send_msg_ids_.erase(waiting);
    } else if (const auto replaced = replaced_.find(serial); replaced != replaced_.end()) {
      callback = std::move(replaced->second);
      replaced_.erase(replaced);
    } else {
      return;
    }
    callback.apply(failure(msg_id, "pc_send_msg_time_out", CLOUD_GAME_ERROR_CODES::MSG_TIMEOUT));
  }));
}

void MsgChannel::receive(const std::string& bytes) {
  const auto parsed = sdk_.use<PackUtils>().parse_pack(bytes);
  if (!parsed) throw Error("a datagram that cannot be parsed");
  const InnerMessage& message = parsed->first;
  if (message.type == PACK_TYPE::USER_DATA) {
    // Acknowledged before the handler runs, so a handler that throws does not make the sender time
    // out.
    if (const auto ack = sdk_.use<PackUtils>().create_ack_pack(message.id)) send_twice(*ack);
    on_message_(message.data);
  } else if (message.type == PACK_TYPE::HEART_BEAT) {
    sdk_.use<Log>().debug(kTag, "heartbeat ", message.id);
  } else if (message.type == PACK_TYPE::ACK) {
    const auto waiting = send_msg_ids_.find(message.id);
    // A second copy of an acknowledgement also ends here, because the first one erased the entry.
    if (waiting == send_msg_ids_.end()) {
      sdk_.use<Log>().error(kTag, "an acknowledgement of ", message.id, " finds no message");
      return;
    }
    // Taken out of the map before it is called, so the callback can send again under the same id
    // without disturbing this entry.
    const Callback callback = std::move(waiting->second.callback);
    send_msg_ids_.erase(waiting);
    callback(true);
  }
}

}  // namespace vuvodez
