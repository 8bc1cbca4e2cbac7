// The packets of the UDP message channel: an inner message {version, id, type, data}, compressed and base64
// encoded, inside a datagram {version, id, type, package name, data} whose data is base64 encoded once more.
// Integers are big-endian.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace PACK_CONFIG {
inline constexpr int VERSION = 1;
inline constexpr std::string_view PKG_NAME = "com.mivo.vuvodez_demo.go";
inline constexpr double MSG_TIME_OUT = 3;
inline constexpr double HEART_BEAT_INTERVAL = 10;
inline constexpr double UDP_IO_TICK = 0.1;
inline constexpr int MAX_BODY_SIZE = 1'048'576;
inline constexpr bool IS_USE_ZIP = true;
inline constexpr bool IS_USE_BASE64 = true;
inline constexpr bool SEND_HEART_BEAT = true;
inline constexpr size_t PKG_NAME_SIZE = 64;
// The largest inner message: its header and a 16-bit long text.
inline constexpr size_t MAX_INNER_SIZE = 8 + 65'535;
}  // namespace PACK_CONFIG

namespace PACK_TYPE {
inline constexpr int HEART_BEAT = 0;
inline constexpr int USER_DATA = 1;
inline constexpr int ACK = 2;
}  // namespace PACK_TYPE

struct InnerMessage {
  int version = 0;
  int id = 0;
  int type = 0;
  std::string data;
};

struct ChannelDatagram {
  int version = 0;
  int id = 0;
  int type = 0;
  std::string pkg_name;
  std::string data;
};

// The id counters and the package name of the Sdk's channel.
class PackUtils final : public Module {
 public:
  using Module::Module;

  // 1 to 254, then 1 again.
  int generate_msg_id();
  int generate_udp_id();
  void init_pkg_name(std::string_view name);
  // The package name written in every datagram.
  const std::string& pkg_name() const { return pkg_name_; }

  std::optional<std::string> create_heatbeat_pack();
  // The datagram and the message id; nothing when the text does not fit the 16-bit lengths.
  // An id outside 1 to 254 is replaced by a fresh one.
  std::optional<std::pair<std::string, int>> create_userdata_pack(std::string_view data,
                                                                  std::optional<int64_t> msg_id);
  std::optional<std::string> create_ack_pack(int msg_id);

  // The inner message compressed and in base64; nothing when it does not fit.
  std::optional<std::string> pack_msg_data(int type, int msg_id, std::string_view data);
  // The datagram; nothing when the data does not fit. A longer package name is cut to 64 bytes.
  std::optional<std::string> pack_udp_data(int type, int udp_id, std::string_view pkg_name,
                                           std::string_view data);
  // Nothing for a datagram or inner message that is cut short, not base64, or not a sound compressed stream.
  std::optional<std::pair<InnerMessage, ChannelDatagram>> parse_pack(std::string_view bytes);

  void describe(Exports& exports) override;
  // The channel's constants, with the package name as it stands now.
  static void describe_config(Sdk& sdk, Exports& exports);

 private:
  std::optional<std::string> pack(int type, int msg_id, std::string_view data);

  int msg_id_ = 0;
  int udp_id_ = 0;
  std::string pkg_name_ = std::string(PACK_CONFIG::PKG_NAME);
};

}  // namespace vuvodez
