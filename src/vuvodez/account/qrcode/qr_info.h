// The kinds of QR login code, and how the content of one is read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "vuvodez/core/value.h"

namespace vuvodez {

// Compared exactly.
namespace SCAN_TYPE {
inline constexpr std::string_view LOGIN = "login";
inline constexpr std::string_view LOGIN_OLD = "LOGIN";  // Made by older clients.
inline constexpr std::string_view LOGIN_V2 = "login_v2";
inline constexpr std::string_view BBS = "bbs";
inline constexpr std::string_view OFFICIAL_SCAN_LOGIN = "official_scan_login";
}  // namespace SCAN_TYPE

struct QrInfo {
  Value to_value() const { return map({{"type", type}, {"uuid", uuid}, {"product", product}}); }

  std::string type;
  Value uuid;  // As the service that made the code wrote it; may be nil.
  std::optional<std::string> product = {};
};

struct QrParseFailure {
  int code;
  std::string_view message;
};

// The content is JSON {uuid, type}, or a URL of any host that ends in one of
//   /user/login?uid=<uuid>    /quarvel/<product>/login?u=<uuid>    /<kind>/<product>?u=<uuid>
std::variant<QrInfo, QrParseFailure> parse_qr_content(std::string_view content);

}  // namespace vuvodez
