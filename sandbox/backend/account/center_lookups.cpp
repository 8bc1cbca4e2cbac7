#include "sandbox/backend/account/center_lookups.h"

#include "sandbox/backend/account/center_reply.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kCodeExpired = 4001107;

}  // namespace

void CenterLookups::install() {
  const auto serve = [this](std::string_view path, const Value& record) {
    route_center_api(backend_, path, [record](const Value&, const Value&) { return center_success(record); });
  };
  serve("/resource.game.check", version_check);
  serve("/resolve.userIp.info", ip_info);
  serve("/cloud.msg.check", remaining_time);
  serve("/reserve.check", pre_order);
  backend_.route("/apiOfficial/user/scanQrCode", [this](const Request& request) {
    const Value details = scan_codes[request.json()["data"]["code"].text()];
    return details.is_nil() ? center_refusal(kCodeExpired, "qrcode expired") : center_success(details);
  });
  route_center_api(backend_, "/game.display.info", [this](const Value& data, const Value&) {
    const Value found = age_info[data["bizId"].text()];
    return found.is_nil() ? center_refusal(4004001, "unknown bizId")
                          : center_success(map({{"ageInfo", found}}));
  });
}

}  // namespace vuvodez::sandbox
