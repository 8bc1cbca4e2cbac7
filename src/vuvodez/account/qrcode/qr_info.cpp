#include "vuvodez/account/qrcode/qr_info.h"

#include <vector>

#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/string_utils.h"

namespace vuvodez {
namespace {

constexpr QrParseFailure kWrongUrl{QRCODE_ERROR_CODES::CODE_WRONG_URL, "wrong url"};
constexpr QrParseFailure kWrongParams{QRCODE_ERROR_CODES::CODE_WRONG_URL_PARAMS, "wrong url params"};

}  // namespace

std::variant<QrInfo, QrParseFailure> parse_qr_content(std::string_view content) {
  if (const Value record = json::decode(content); record["uuid"].truthy() && record["type"].truthy()) {
    return QrInfo{to_text(record["type"]), record["uuid"]};
  }
  const ParsedUrl address = url::parse(content);
  if (!address.host) return kWrongUrl;
  const std::vector<std::string> segments = split_string(address.path, "/");
  if (segments.size() < 2) return kWrongParams;

  if (segments[0] == "user" && segments[1] == "login") {
    const Value uid = address.query["uid"];
    if (!uid.has_text()) return kWrongParams;
    return QrInfo{std::string(SCAN_TYPE::OFFICIAL_SCAN_LOGIN), uid};
  }
  const Value uuid = address.query["u"].is_text() ? address.query["u"] : Value();
  if (segments.size() > 2 && segments[0] == "quarvel" && segments[2] == "login") {
    return QrInfo{std::string(SCAN_TYPE::LOGIN_V2), uuid, segments[1]};
  }
  if (uuid.is_nil()) return kWrongParams;
  return QrInfo{segments[0], uuid, segments[1]};
}

}  // namespace vuvodez
