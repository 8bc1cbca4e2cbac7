#include "vuvodez/account/user_center/envelope.h"

#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::envelope {
namespace {

constexpr int64_t kIdsPerSecond = 1000;
constexpr int kHttpOk = 200;

}  // namespace

int64_t new_id(Sdk& sdk) { return sdk.wall_time() * kIdsPerSecond + sdk.random(1, kIdsPerSecond); }

Value request(Sdk& sdk, const Value& client, const Value& data) {
  return map({{"id", new_id(sdk)}, {"client", client}, {"data", data}});
}

std::string query(const Sdk& sdk, std::string_view client_version, Gt gt) {
  return concat("?ver=1.0&df=json", gt == Gt::kWith ? "&gt=ng" : "", "&cver=", client_version,
                "&os=", name_of(sdk.os()));
}

std::optional<Reply> read_reply(const Value& body) {
  const Value record = json::decode_if_text(body);
  const Value state = record["state"];
  if (state["code"].is_nil()) return std::nullopt;
  return Reply{state["code"], state["msg"], record["data"]};
}

void answer(Sdk& sdk, std::string_view log_tag, std::string_view url, int64_t status, const Value& body,
            const Callback& cb, int success_code, int invalid_code) {
  Log& log = sdk.use<Log>();
  if (status != kHttpOk) {
    log.warn(log_tag, "request failed, url: ", url, ", status: ", status);
    cb(false, status, "请求出错");
  } else if (const std::optional<Reply> reply = read_reply(body); !reply) {
    log.warn(log_tag, "request failed, url: ", url, ", body.state is nil");
    cb(false, invalid_code, "响应无法解析");
  } else if (reply->code != success_code) {
    log.warn(log_tag, "request failed, url: ", url, ", code: ", reply->code, ", msg: ", reply->msg);
    cb(false, reply->code, reply->msg, reply->data);
  } else {
    cb(true, reply->data);
  }
}

}  // namespace vuvodez::envelope
