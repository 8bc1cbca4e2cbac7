#include "vuvodez/account/qrcode/gateway_qr_login.h"

#include <utility>

#include "vuvodez/account/qrcode/qr_info.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/user_info_api.h"
#include "vuvodez/gateway/uuid_login.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/package_info.h"

namespace vuvodez {
namespace {

Value marked_as_v2(const Value& reply) {
  Value body = table_or_empty(reply);
  body.set("scan_type", SCAN_TYPE::LOGIN_V2);
  return body;
}

}  // namespace

void GatewayQrLogin::load() { api_.emplace(sdk(), "quarvel"); }

void GatewayQrLogin::get_login_qrcode_http(Callback cb) {
  post("/gen_uuid", new_uuid_request(sdk()), {}, std::move(cb));
}

void GatewayQrLogin::validate_qrcode_uuid_http(const Value& uuid, const Value& extra, Callback cb) {
  post("/validate_uuid", uuid_query(uuid, extra), signed_options(), std::move(cb));
}

void GatewayQrLogin::grant_login_uuid_http(const Value& uuid, Callback cb) {
  post("/grant_uuid_access", uuid_grant(sdk(), uuid), signed_options(), std::move(cb));
}

void GatewayQrLogin::get_login_qrcode_http_v2(Callback cb) {
  post("/qrcode/login/acquire", map({{"pkg_info", use<PackageInfo>().get_pkg_info()}}), {}, std::move(cb));
}

void GatewayQrLogin::validate_qrcode_uuid_http_v2(const Value& uuid, const Value& extra, Callback cb) {
  auto on_reply = [cb = std::move(cb)](bool ok, const Value& body_or_code, const Value& message,
                                       const Value& body) {
    ok ? cb(true, marked_as_v2(body_or_code)) : cb(false, body_or_code, message, marked_as_v2(body));
  };
  post("/qrcode/login/query", uuid_query(uuid, extra), signed_options(), std::move(on_reply));
}

void GatewayQrLogin::grant_login_uuid_http_v2(const Value& uuid, Callback cb) {
  const UserRecord& user = use<Session>().USER_INFO;
  const Value login = map({{"appname", use<Sysinfo>().app_name()}, {"client_params", "ext info"}});
  for (const std::string_view field :
       {"with", "region", "ptoken", "platform", "guest", "game", "pid", "ext"}) {
    login.set(field, user.get()[field]);
  }
  post("/qrcode/login/authorize",
       map({{"uuid", uuid}, {"token", user.get("token")}, {"authorized_infos", login}}), signed_options(),
       std::move(cb));
}

void GatewayQrLogin::post(std::string_view operation, const Value& body, const ServerApiOptions& options,
                          Callback cb) const {
  const std::string product = to_lower(use<GatewayRequests>().product().text());
  api_->post(concat("/qv/", product, "/v2", operation), {}, body, options, std::move(cb));
}

ServerApiOptions GatewayQrLogin::signed_options() const {
  return {.enable_sign_headers_for_request = true,
          .enable_sign_headers_for_response = use<GatewayRequests>().check_if_prevent_replay_status_open()};
}

void GatewayQrLogin::describe(Exports& exports) {
  exports.function("get_login_qrcode_http", &GatewayQrLogin::get_login_qrcode_http);
  exports.function("validate_qrcode_uuid_http", &GatewayQrLogin::validate_qrcode_uuid_http);
  exports.function("grant_login_uuid_http", &GatewayQrLogin::grant_login_uuid_http);
  exports.function("get_login_qrcode_http_v2", &GatewayQrLogin::get_login_qrcode_http_v2);
  exports.function("validate_qrcode_uuid_http_v2", &GatewayQrLogin::validate_qrcode_uuid_http_v2);
  exports.function("grant_login_uuid_http_v2", &GatewayQrLogin::grant_login_uuid_http_v2);
  // For older callers of the gateway.
  exports.of(use<UserInfoApi>()).function("get_players2", &UserInfoApi::get_players2);
}

}  // namespace vuvodez
