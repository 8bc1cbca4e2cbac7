#include "vuvodez/vendors/login/scan_login.h"

#include <string>
#include <utility>
#include <vector>

#include "vuvodez/account/qrcode/qrcode.h"
#include "vuvodez/account/qrcode/scan_package_page.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/sdkinfo.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/webview/web_config.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_mivo_scan#";

}  // namespace

ScanLogin::ScanLogin(Sdk& sdk)
    : AccountVendor(sdk, "MIVO_SCAN", operations_of<ScanLogin>(), {Ability::kAccount}) {}

void ScanLogin::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  cb(true);
}

void ScanLogin::login(const Value& /*ext*/) {
  const Value startup_data = map({{"pkg_info", use<PackageInfo>().get_pkg_info()},
                                  {"vuvodez_ver", use<PackageMeta>().get_sdk_version_name(kNativeSdkName)}});
  const Value options = map({{"compactMode", true}, {"use_fragment", true}, {"hide_close_btn", true}});
  Callback on_close = scan_pages_.opening(options, [this] { use<QrCodeDispatcher>().cancel_query_status(); });
  use<WebView>().open(use<ScanPackagePage>().get_url("SCAN"),
                      transparent_injection(settings().scan_login_domains, startup_data), options, Callback(),
                      std::move(on_close));
  use<Stat>().stat_action("start_mvscan_login");
}

void ScanLogin::h5_callback_login_finish(const Value& login_result, const Callback& cb) {
  if (!scan_pages_.admit(cb)) return use<Log>().warn(kTag, "a login report while no scan page is open");
  if (!login_result.truthy()) return fail("h5 callback result is nil");
  if (login_result["type"] != "TYPE_START") return fail("not support login_type");
  if (login_result["data"]["loginType"] != "qrcode") return fail("not support os");

  use<Stat>().stat_action("finish_mvscan_login");
  const Value pinfo = table_or_empty(login_result["data"]["pinfo"]);
  pinfo.set("ptoken", to_text(use<Gateway>().user_info()["ptoken"].or_else("")));
  opt_.auth_listener(true, pinfo, map());
}

void ScanLogin::fail(std::string_view msg) const {
  opt_.auth_listener(false, map({{"code", SKYREL_ACCOUNT_ERROR_CODES::CODE_OAUTH_FAILED}, {"msg", msg}}));
}

void ScanLogin::logout(const Value& /*manual*/) { opt_.logout_listener(map()); }

void ScanLogin::describe(Exports& exports) {
  AccountVendor::describe(exports);
  exports.function("h5_callback_login_finish", &ScanLogin::h5_callback_login_finish);
}

}  // namespace vuvodez
