#include "vuvodez/cloud_game/cloud_message/pack_utils.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/libs/gzip.h"

namespace vuvodez {
namespace {

constexpr int kLastId = 255;
constexpr int kLevel = 5;
constexpr int kGzipWindow = MAXIMUM_WINDOWBITS + GZIP_WINDOWBITS;
constexpr size_t kMaxLength = 0xFFFF;
constexpr size_t kInflateChunk = 1024;

void put16(std::string& out, int value) {
  out += static_cast<char>((value >> 8) & 0xFF);
  out += static_cast<char>(value & 0xFF);
}

// Reads from the front of a byte view; every read fails once the view is too short.
struct Reader {
  std::string_view bytes;
  bool ok = true;

  int u16() {
    if (bytes.size() < 2) return ok = false, 0;
    const int value = static_cast<uint8_t>(bytes[0]) << 8 | static_cast<uint8_t>(bytes[1]);
    bytes.remove_prefix(2);
    return value;
  }
  int s16() {
    const int value = u16();
    return value >= 0x8000 ? value - 0x10000 : value;
  }
  std::string take(size_t size) {
    if (bytes.size() < size) return ok = false, std::string();
    std::string part(bytes.substr(0, size));
    bytes.remove_prefix(size);
    return part;
  }
};

int next_id(int& counter) {
  counter = counter + 1 >= kLastId ? 1 : counter + 1;
  return counter;
}

// Stops at the largest inner message, so that a small datagram cannot unpack into a large one.
std::optional<std::string> bounded_inflate(std::string_view compressed) {
  ZlibStream stream = ZlibStream::inflate(kGzipWindow);
  std::string out;
  for (size_t at = 0; at < compressed.size(); at += kInflateChunk) {
    const auto part = stream.feed(compressed.substr(at, kInflateChunk));
    if (!part) return std::nullopt;
    out += *part;
    if (out.size() > PACK_CONFIG::MAX_INNER_SIZE) return std::nullopt;
  }
  if (!stream.has_ended()) return std::nullopt;
  return out;
}

}  // namespace

int PackUtils::generate_msg_id() { return next_id(msg_id_); }
int PackUtils::generate_udp_id() { return next_id(udp_id_); }

void PackUtils::init_pkg_name(std::string_view name) { pkg_name_ = std::string(name); }

std::optional<std::string> PackUtils::pack_msg_data(int type, int msg_id, std::string_view data) {
  if (data.size() > kMaxLength) return std::nullopt;
  std::string inner;
  put16(inner, PACK_CONFIG::VERSION);
  put16(inner, msg_id);
  put16(inner, type);
  put16(inner, static_cast<int>(data.size()));
  inner += data;
  ZlibStream stream = ZlibStream::deflate(kLevel, kGzipWindow);
  const auto compressed = stream.feed(inner, ZlibStream::Flush::kFinish);
  if (!compressed) return std::nullopt;
  return use<Crypt>().base64encode(*compressed);
}

std::optional<std::string> PackUtils::pack_udp_data(int type, int udp_id, std::string_view pkg_name,
                                                    std::string_view data) {
  const std::string encoded = use<Crypt>().base64encode(data);
  if (encoded.size() > kMaxLength) return std::nullopt;
  std::string datagram;
  put16(datagram, PACK_CONFIG::VERSION);
  put16(datagram, udp_id);
  put16(datagram, type);
  std::string name(pkg_name.substr(0, PACK_CONFIG::PKG_NAME_SIZE));
  name.resize(PACK_CONFIG::PKG_NAME_SIZE, '\0');
  datagram += name;
  put16(datagram, static_cast<int>(encoded.size()));
  datagram += encoded;
  return datagram;
}

std::optional<std::string> PackUtils::pack(int type, int msg_id, std::string_view data) {
  const auto inner = pack_msg_data(type, msg_id, data);
  if (!inner) return std::nullopt;
  return pack_udp_data(type, generate_udp_id(), pkg_name_, *inner);
}

std::optional<std::string> PackUtils::create_heatbeat_pack() {
  return pack(PACK_TYPE::HEART_BEAT, generate_msg_id(), "hi");
}

std::optional<std::pair<std::string, int>> PackUtils::create_userdata_pack(std::string_view data,
                                                                           std::optional<int64_t> msg_id) {
  // Only an id that the counter can give is reused: 0 and 255 are never sent, and the field has 16 bits.
  const int id = msg_id && *msg_id > 0 && *msg_id < kLastId ? static_cast<int>(*msg_id) : generate_msg_id();
  const auto datagram = pack(PACK_TYPE::USER_DATA, id, data);
  if (!datagram) return std::nullopt;
  return std::pair(*datagram, id);
}

std::optional<std::string> PackUtils::create_ack_pack(int msg_id) { return pack(PACK_TYPE::ACK, msg_id, ""); }

std::optional<std::pair<InnerMessage, ChannelDatagram>> PackUtils::parse_pack(std::string_view bytes) {
  Reader outer{bytes};
  ChannelDatagram datagram;
  datagram.version = outer.s16();
  datagram.id = outer.u16();
  datagram.type = outer.s16();
  datagram.pkg_name = outer.take(PACK_CONFIG::PKG_NAME_SIZE);
  datagram.data = outer.take(outer.u16());
  if (!outer.ok) return std::nullopt;
  const Crypt& crypt = use<Crypt>();
  const auto once = crypt.base64decode(datagram.data);
  if (!once) return std::nullopt;
  const auto compressed = crypt.base64decode(*once);
  if (!compressed) return std::nullopt;
  const auto inner_bytes = bounded_inflate(*compressed);
  if (!inner_bytes) return std::nullopt;
  Reader inner{*inner_bytes};
  InnerMessage message;
  message.version = inner.s16();
  message.id = inner.u16();
  message.type = inner.s16();
  message.data = inner.take(inner.u16());
  if (!inner.ok) return std::nullopt;
  return std::pair(std::move(message), std::move(datagram));
}

void PackUtils::describe_config(Sdk& sdk, Exports& exports) {
  using namespace PACK_CONFIG;
  exports.constant("VERSION", VERSION);
  exports.variable("PKG_NAME", Callback([&sdk] { return Value(sdk.use<PackUtils>().pkg_name()); }));
  exports.constant("MSG_TIME_OUT", MSG_TIME_OUT);
  exports.constant("HEART_BEAT_INTERVAL", HEART_BEAT_INTERVAL);
  exports.constant("UDP_IO_TICK", UDP_IO_TICK);
  exports.constant("TYPE", map({{"HEART_BEAT", PACK_TYPE::HEART_BEAT},
                                {"USER_DATA", PACK_TYPE::USER_DATA},
                                {"ACK", PACK_TYPE::ACK}}));
  exports.constant("MAX_BODY_SIZE", MAX_BODY_SIZE);
  exports.constant("IS_USE_ZIP", IS_USE_ZIP);
  exports.constant("IS_USE_BASE64", IS_USE_BASE64);
  exports.constant("SEND_HEART_BEAT", SEND_HEART_BEAT);
}

void PackUtils::describe(Exports& exports) {
  exports.function("generate_msg_id", &PackUtils::generate_msg_id);
  exports.function("generate_udp_id", &PackUtils::generate_udp_id);
  exports.function("init_pkg_name", &PackUtils::init_pkg_name);
  exports.function("create_heatbeat_pack", &PackUtils::create_heatbeat_pack);
  exports.function("create_userdata_pack", [this](std::string_view data, const Value& msg_id) -> Values {
    const auto packed = create_userdata_pack(data, msg_id.integer());
    if (!packed) return {};
    return {packed->first, packed->second};
  });
  exports.function("create_ack_pack", &PackUtils::create_ack_pack);
  exports.function("parse_pack", [this](std::string_view bytes) -> Values {
    const auto parsed = parse_pack(bytes);
    if (!parsed) return {};
    const auto& [message, datagram] = *parsed;
    return {map({{"version", message.version},
                 {"id", message.id},
                 {"type", message.type},
                 {"data", message.data}}),
            map({{"version", datagram.version},
                 {"id", datagram.id},
                 {"type", datagram.type},
                 {"pkg_name", datagram.pkg_name},
                 {"data", datagram.data}})};
  });
}

}  // namespace vuvodez
