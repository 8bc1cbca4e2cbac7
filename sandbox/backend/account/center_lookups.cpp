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
  // Two calls share the route: the remaining time, and the play-time poll of cloud play.
  route_center_api(backend_, "/cloud.msg.check", [this](const Value& data, const Value&) {
    if (!data.has("msgToken")) return center_success(remaining_time);
    play_time_polls.push(data);
    if (play_time_replies.empty()) {
      return center_success(
          map({{"timeCtl", map({{"playTimeSec", data["playSeconds"]}})}, {"nextInterval", 120}}));
    }
    const Value reply = play_time_replies.at(0);
    const Value rest = list();
    for (size_t i = 1; i < play_time_replies.size(); ++i) rest.push(play_time_replies.at(i));
    play_time_replies = rest;
    return center_success(reply);
  });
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
