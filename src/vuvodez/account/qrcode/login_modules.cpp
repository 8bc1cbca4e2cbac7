#include "vuvodez/account/qrcode/login_modules.h"

#include <exception>
#include <utility>

#include "vuvodez/account/qrcode/gateway_qr_login.h"
#include "vuvodez/account/qrcode/qr_info.h"
#include "vuvodez/account/realname/realname_info.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/uuid_login.h"
#include "vuvodez/libs/md5.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/services/crashsdk.h"

namespace vuvodez {
namespace {

constexpr int kGranted = 1;     // Version 1.
constexpr int kAuthorised = 0;  // Version 2.

void announce_login(Sdk& sdk) {
  sdk.use<Topics>().publish(topic::quarvel::SCAN_LOGIN, sdk.use<Gateway>().user_info());
}

}  // namespace

// --- Version 1 ---

void QrLoginV1::get_qrcode(Callback cb) {
  use<GatewayQrLogin>().get_login_qrcode_http([cb](Args results) {
    if (!results[0].truthy()) return cb.apply(results);
    return cb(true, json::encode(map({{"uuid", results[1]["uuid"]}, {"type", SCAN_TYPE::LOGIN}})));
  });
}

void QrLoginV1::query_status(const Value& uuid, Callback cb) {
  if (uuid.is_nil()) return poll_.start({});
  poll_.start({
      .ask =
          [this, uuid](Callback on_reply) {
            use<GatewayQrLogin>().validate_qrcode_uuid_http(uuid, map({{"return_all", true}}), on_reply);
          },
      .is_granted = [](const Value& reply) { return reply["status"] == kGranted; },
      .on_granted = [this, cb](const Value& reply) { complete(reply, cb); },
      .on_failure = cb,
      .starts_fast = true,
  });
}

void QrLoginV1::complete(const Value& reply, const Callback& cb) {
  const Value login = reply["login_data"];
  if (!login["token"].has_text()) {
    cb(false, VUVODEZ_ERROR_CODES::HTTP_REQUEST_BODY_NIL, "login_data empty", reply);
    return;
  }
  use<Gateway>().set_user_info(scanned_session(use<GatewayRequests>().product(), reply));
  cb(true, login["token"], login);
  announce_login(sdk());
}

void QrLoginV1::scan_handler(const Value& qr_info, Callback cb) {
  if (!use<RealnameInfo>().admits_scan(cb)) return;
  const Value uuid = qr_info["uuid"];
  use<GatewayQrLogin>().validate_qrcode_uuid_http(uuid, {}, answering_scan(uuid, SCAN_TYPE::LOGIN, cb));
}

void QrLoginV1::grant_qrcode(const Value& uuid, Callback cb) {
  use<GatewayQrLogin>().grant_login_uuid_http(uuid, std::move(cb));
}

// --- Version 2 ---

void QrLoginV2::get_qrcode(Callback cb) {
  use<GatewayQrLogin>().get_login_qrcode_http_v2(answering_url(std::move(cb)));
}

void QrLoginV2::query_status(const Value& uuid, Callback cb) {
  if (uuid.is_nil()) return poll_.start({});
  poll_.start({
      .ask =
          [this, uuid](Callback on_reply) {
            use<GatewayQrLogin>().validate_qrcode_uuid_http_v2(uuid, {}, on_reply);
          },
      .is_granted = [](const Value& reply) { return reply["data"]["status"] == kAuthorised; },
      .on_granted = [this, cb](const Value& reply) { complete(reply, cb); },
      .on_failure = cb,
      .starts_fast = true,
  });
}

void QrLoginV2::complete(const Value& reply, const Callback& cb) {
  const Value login = reply["data"]["authorized_infos"];
  if (!login["ptoken"].has_text()) {
    cb(false, QRCODE_ERROR_CODES::CODE_PTOKEN_INVALID, "ptoken empty", reply);
    return;
  }
  const Value outsource = map();
  for (const std::string_view field : {"platform", "ptoken", "pid", "guest", "with", "ext", "appname"}) {
    outsource.set(field, login[field]);
  }
  const Callback on_acquired = [this, cb](bool ok, const Value& token_or_status, const Value& body) {
    if (ok) {
      cb(true, token_or_status, body);
      announce_login(sdk());
    } else {
      cb(false, token_or_status, "qrcode acquire failed", body);
    }
  };
  const Value region = login["region"].is_text() ? login["region"] : use<GatewayRequests>().product();
  use<Gateway>().request_quarvel_acquire(region, outsource, {}, on_acquired);
}

void QrLoginV2::scan_handler(const Value& qr_info, Callback cb) {
  if (!use<RealnameInfo>().admits_scan(cb)) return;
  const Value uuid = qr_info["uuid"];
  use<GatewayQrLogin>().validate_qrcode_uuid_http_v2(uuid, {}, answering_scan(uuid, SCAN_TYPE::LOGIN_V2, cb));
}

void QrLoginV2::grant_qrcode(const Value& uuid, Callback cb) {
  use<GatewayQrLogin>().grant_login_uuid_http_v2(uuid, std::move(cb));
}

Value QrLoginV2::check_support_scan() {
  const bool is_supported = !on_windows() || can_show_pages();
  if (!is_supported) report_missing_web_view();
  return map({{"is_support", is_supported}, {"fallback_type", SCAN_TYPE::LOGIN}});
}

bool QrLoginV2::can_show_pages() const {
  constexpr std::string_view kProbe = "is_build_in_webview_available";
  HostCalls& calls = use<HostCalls>();
  if (calls.has_function(kProbe) && !calls.sync_call(kProbe).truthy()) return false;
  return use<WebView>().support_webview();
}

void QrLoginV2::report_missing_web_view() const {
  constexpr std::string_view kName = "pc_scan_login_v2_no_buildin_webview";
  try {
    const std::string extra =
        json::encode(map({{"pkg_info", use<PackageInfo>().get_pkg_info()}})).value_or("");
    use<CrashSdk>().create_custom_log("error", kName, concat(kName, '\n', kName, "\n ext:\n", extra),
                                      use<Md5>().sumhexa(kName), extra);
  } catch (const std::exception& error) {
    use<Log>().debug("qrcode#login_v2", "the report was not sent: ", error.what());
  }
}

Value QrLoginV2::operations() {
  Value record = QrModule::operations();
  record.set("check_support_scan", Callback([this] { return check_support_scan(); }));
  return record;
}

}  // namespace vuvodez
