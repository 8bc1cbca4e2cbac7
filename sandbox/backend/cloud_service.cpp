#include "sandbox/backend/cloud_service.h"

#include "sandbox/backend/account/center_reply.h"
#include "sandbox/base64.h"
#include "vuvodez/core/json.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kTokenInvalid = 5001001;
constexpr int kBizParamsMissing = 5001002;

}  // namespace

std::optional<UltoToken> decode_ulto(std::string_view text) {
  const auto bytes = base64_decode(text);
  if (!bytes || bytes->size() < 8) return std::nullopt;
  const auto byte = [&](size_t at) { return static_cast<uint8_t>((*bytes)[at]); };
  UltoToken token;
  token.version = byte(0);
  const size_t n = byte(1);
  if (bytes->size() < 8 + n) return std::nullopt;
  token.device = bytes->substr(2, n);
  token.time = byte(2 + n) | byte(3 + n) << 8 | byte(4 + n) << 16 | static_cast<uint32_t>(byte(5 + n)) << 24;
  token.ext_type = byte(6 + n);
  const size_t m = byte(7 + n);
  if (bytes->size() != 8 + n + m) return std::nullopt;
  token.ext = json::decode(bytes->substr(8 + n, m));
  return token;
}

Response CloudService::answer(std::string_view path, const Value& data, const Value& reply) {
  const auto token = decode_ulto(data["ulto"].text());
  if (!token) return center_refusal(kTokenInvalid, "ulto invalid");
  last_ulto.set(path, map({{"version", token->version},
                           {"device", token->device},
                           {"time", static_cast<int64_t>(token->time)},
                           {"ext_type", token->ext_type},
                           {"ext", token->ext}}));
  return center_success(reply);
}

void CloudService::install() {
  route_center_api(backend_, kConfig,
                   [this](const Value& data, const Value&) { return answer(kConfig, data, config_reply); });
  route_center_api(backend_, kLock,
                   [this](const Value& data, const Value&) { return answer(kLock, data, lock_reply); });
  route_center_api(backend_, kKesLock, [this](const Value& data, const Value&) {
    if (needs_biz_params && !data["bizParam"].has_text())
      return center_refusal(kBizParamsMissing, "no biz params");
    return answer(kKesLock, data, kes_lock_reply);
  });
}

}  // namespace vuvodez::sandbox
