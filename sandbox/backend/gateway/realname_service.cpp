#include "sandbox/backend/gateway/realname_service.h"

#include "sandbox/backend/gateway/replies.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr std::string_view kAcquire = "/v2/acquire";
constexpr std::string_view kGuestIdPrefix = "gw-si-";
constexpr int kReportSuccess = 1, kUnknownAccount = 1003;
constexpr int kVerified = 1;

}  // namespace

void RealnameService::install() {
  backend_.add_filter([this](const Request& request, const Backend::Handler& next) {
    return request.path.ends_with(kAcquire) ? filter_acquire(request, next) : next(request);
  });
  backend_.route(kReport, [this](const Request& request) { return report(request); });
}

void RealnameService::verify(const std::string& uid, int adult) {
  infos_.set(uid, map({{"realNameStatus", kVerified},
                       {"adult", adult},
                       {"ex", map({{"biz_id", "b7"}})},
                       {"personId", concat("p", uid)}}));
}

std::string RealnameService::guest_id_of(std::string_view uid) { return concat(kGuestIdPrefix, uid); }

Response RealnameService::filter_acquire(const Request& request, const Backend::Handler& next) {
  Response response = next(request);
  const Value session = json::decode(response.body);
  if (session["code"] != 0) return response;
  const std::string uid = session["uid"].text();
  const Value info = infos_[uid];
  if (popup_.is_nil() && info.is_nil()) return response;

  const Value attach_info = map({{"guestId", guest_id_of(uid)},
                                 {"realNameInfo", info.or_else(map({{"realNameStatus", 0}, {"adult", 0}}))},
                                 {"enterGameTipsSwitch", shows_tips}});
  session["pinfo"].set("attach_info", attach_info);
  if (popup_.is_nil() || info["realNameStatus"] == kVerified) return Response::json(session);
  attach_info.set("popupConfigList", list({popup_}));
  return gateway_reply(kHeldBack, "realname first",
                       map({{"token", session["token"]}, {"uid", uid}, {"pinfo", session["pinfo"]}}));
}

// The label's own form: the envelope of the account centre with a `game` block, and 1 for success.
Response RealnameService::report(const Request& request) {
  const Value body = request.json();
  const auto reply = [](int code, const Value& data = {}) {
    return Response::json(map({{"state", map({{"code", code}, {"msg", "ok"}})}, {"data", data}}));
  };
  if (request.query()["ver"] != "1.0" || !body["game"]["gameId"].has_text()) return Response::failure(400);
  const std::string si = body["client"]["si"].text();
  if (!si.starts_with(kGuestIdPrefix)) return reply(kUnknownAccount);
  const Value info = infos_[si.substr(kGuestIdPrefix.size())];
  return reply(kReportSuccess,
               map({{"realNameInfo", info.or_else(map({{"realNameStatus", 0}, {"adult", 0}}))}}));
}

}  // namespace vuvodez::sandbox
