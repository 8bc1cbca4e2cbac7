#include "vuvodez/account/qrcode/account_page_scan.h"

#include <utility>

#include "vuvodez/account/qrcode/qr_toast.h"
#include "vuvodez/account/user_center/envelope.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/log/version_check.h"
#include "vuvodez/platform/sdkinfo.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/vendors/official/official.h"
#include "vuvodez/webview/web_config.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "official_scan_login#";
constexpr int kHttpOk = 200;
constexpr int kCodeExpired = 4001107;

}  // namespace

void AccountPageScan::scan_handler(const Value& qr_info, Callback cb) {
  const Value uid = qr_info["uuid"];
  const Value request = map({{"id", to_text(envelope::new_id(sdk()))}, {"data", map({{"code", uid}})}});
  use<HttpClient>().post(use<Official>().get_api_url("apiOfficial/user/scanQrCode"), map(), CT_JSON, request,
                         [this, uid, cb](const Value& response) { on_verification(response, uid, cb); });
}

void AccountPageScan::on_verification(const Value& response, const Value& uid, const Callback& cb) {
  if (response["status"] != kHttpOk) return refuse(response["status"], "http error", cb);
  const std::optional<envelope::Reply> reply = envelope::read_reply(response["body"]);
  if (!reply) return refuse(CODE_VERIFY_CODE_INVALID_RESP, "response invalid", cb);
  if (reply->code != envelope::kSuccess) return refuse(reply->code, reply->msg, cb);

  // The page reports its grant to the latest scan alone, so the one it replaces ends here.
  if (const Callback replaced = std::exchange(awaiting_grant_, cb)) {
    replaced(false, CODE_GRANT_QRCODE_ERROR, "qrcode grant replaced by a later scan");
  }
  open_grant_page(map({{"qr_server_data", reply->data}, {"uid", uid}}));
}

void AccountPageScan::refuse(const Value& code, const Value& message, const Callback& cb) const {
  if (code == kCodeExpired) {
    show_qr_toast(sdk(), "qrcode_invalid", "Qrcode Invalid");
  } else {
    show_qr_toast(sdk(), "qrcode_server_exception", "Qrcode Service Exception");
  }
  cb(false, code, message);
}

void AccountPageScan::open_grant_page(const Value& scan_data) {
  const std::string address = use<Official>().get_api_url("m#/qrcode/login");
  const Value startup_data = map(
      {{"vuvodez_ver", use<PackageMeta>().get_sdk_version_name(kNativeSdkName)}, {"scan_data", scan_data}});
  const Value options = map({{"compactMode", true}, {"use_fragment", true}, {"hide_close_btn", true}});
  // Closed, or dropped by the queue unshown, the page ends the scan that waits for its grant.
  const Callback ended = [this] {
    std::exchange(awaiting_grant_, {})(false, CODE_GRANT_QRCODE_ERROR,
                                       "qrcode grant not succ and close grant page");
  };
  Callback on_close = grant_pages_.opening(options, ended, ended);
  use<WebView>().open(address, transparent_injection({url::parse(address).host.value_or("")}, startup_data),
                      options, Callback(), std::move(on_close));
}

void AccountPageScan::h5_callback_grant_finish() {
  // Another page on the account centre's host would report a grant that the player never gave.
  if (!grant_pages_.admit({})) return use<Log>().warn(kTag, "a grant report from no grant page; refused");
  std::exchange(awaiting_grant_, {})(true);
}

void AccountPageScan::decline(std::string_view operation) const {
  use<Log>().debug(kTag, "not support ", operation);
}

void AccountPageScan::describe(Exports& exports) {
  QrModule::describe(exports);
  exports.function("h5_callback_grant_finish", &AccountPageScan::h5_callback_grant_finish);
}

}  // namespace vuvodez
