#include "sandbox/backend/ads/ad_services.h"

#include "sandbox/backend/account/center_reply.h"
#include "sandbox/backend/home/platform_accounts.h"
#include "sandbox/backend/user_info_service.h"
#include "sandbox/crypto.h"
#include "sandbox/deployment.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kUnauthorised = 401;
constexpr int kAdExpired = 10001;

Response ad_reply(int code, std::string_view message, const Value& data = {}) {
  return Response::json(map({{"code", code}, {"message", message}, {"data", data}}));
}

}  // namespace

void AdServerService::install() {
  const auto with_token = [this](auto handler) {
    return [this, handler](const Request& request) {
      if (!backend_.service<UserInfoService>().sender_of(request)) return Response::failure(kUnauthorised);
      return handler(request.json());
    };
  };
  backend_.route("/client_api/list_ad", with_token([this](const Value&) { return ad_reply(0, "ok", ads); }));
  backend_.route("/client_api/create_order", with_token([this](const Value& body) {
                   const Value found = ad(body["id"]);
                   if (found.is_nil()) return ad_reply(kAdExpired, "ad expired");
                   const std::string order_id = concat("ad-order-", ++issued_);
                   orders_.set(order_id, found["id"]);
                   return ad_reply(0, "ok",
                                   map({{"type", found["type"]},
                                        {"service", services[to_text(found["id"])].or_else("unity")},
                                        {"order_id", order_id},
                                        {"placement", concat("placement-", found["id"])}}));
                 }));
  backend_.route("/client_api/get_ad_service_by_id", with_token([this](const Value& body) {
                   const Value found = ad(body["id"]);
                   if (found.is_nil()) return ad_reply(kAdExpired, "ad expired");
                   return ad_reply(200, "ok",
                                   map({{"type", found["type"]},
                                        {"service", services[to_text(found["id"])].or_else("unity")}}));
                 }));
  backend_.route("/client_api/finish_order", with_token([this](const Value& body) {
                   const std::string order_id = to_text(body["order_id"]);
                   if (!orders_.has(order_id)) return ad_reply(404, "no such order");
                   orders_.erase(order_id);
                   finished.push_back(order_id);
                   return ad_reply(0, "ok");
                 }));
}

Value AdServerService::ad(const Value& id) const {
  for (const Value& entry : ads.items()) {
    if (to_text(entry["id"]) == to_text(id)) return entry;
  }
  return {};
}

void AppleAttribution::install() {
  backend_.route(kPath, [this](const Request& request) {
    if (request.method != "POST" || request.body.empty()) return Response::failure(400);
    return Response::json(map({{"attribution", attribution},
                               {"orgId", 40669820},
                               {"campaignId", 542370539},
                               {"conversionType", "Download"},
                               {"adGroupId", 542317095}}));
  });
}

void HelpCenter::install() {
  backend_.route(kPath, [this](const Request& request) {
    const std::string expected =
        to_hex(md5_digest(concat(request.body, sandbox_settings().help_center_sign_key)));
    if (request.header("signature") != expected) return center_refusal(4001001, "signature mismatch");
    const Value body = request.json();
    if (body["appCode"] != "sdk" || !body["nonce"].has_text()) return center_refusal(4000001, "bad request");
    return Response::json(map({{"state", map({{"code", 2000000}, {"msg", "success"}})},
                               {"result", map({{"helpCenterDomain", page_url}})}}));
  });
}

void PlatformLogs::install() {
  backend_.route(kLog, [this](const Request& request) {
    const Value body = request.json();
    const Value data = body["data"];
    if (data["contentType"] != 2 || data["logNum"] != 1) return center_refusal(4000001, "bad request");
    uploads.push_back(map({{"use_scene", request.query()["use_scene"]},
                           {"data", data},
                           {"log", json::decode(data["logValue"].text())}}));
    return center_success();
  });
  route_platform_api(backend_, kUserInfo, [this](const Value& data, const Value&) {
    if (!data["uid"].has_text()) return center_refusal(4000001, "bad request");
    return center_success(map({{"activeSituation", active_situation}}));
  });
}

}  // namespace vuvodez::sandbox
