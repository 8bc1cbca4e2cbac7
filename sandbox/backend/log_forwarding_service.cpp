#include "sandbox/backend/log_forwarding_service.h"

#include "sandbox/base64.h"
#include "sandbox/crypto.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {

void LogForwardingService::install() {
  backend_.route("/v1/log", [this](const Request& request) { return take(request, false); });
  backend_.route("/v1/logs", [this](const Request& request) { return take(request, true); });
}

Response LogForwardingService::take(const Request& request, bool is_batch) {
  const Value record = request.json();
  if (record["logs"].is_list() != is_batch) return Response::failure(400);

  std::string text;
  for (const auto& [name, value] : record.sorted_entries()) {
    const bool is_signed =
        name != "appid" && name != "sign" && name != "tags" && name != "ext" && name != "logs";
    if (is_signed) text += concat(name, value);
  }
  const std::string sign = base64_encode(hmac_sha1_digest(kSecret, concat(text, '\n', kSecret)));
  if (record["appid"] != kAppId || record["sign"] != sign) return Response::failure(403);

  records_.push_back(record);
  return Response::json(map({{"code", 0}}));
}

}  // namespace vuvodez::sandbox
