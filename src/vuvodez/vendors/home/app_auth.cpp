#include "vuvodez/vendors/home/app_auth.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {

const AppAuthVendor::App Bix::kApp{"BIX",
                                   Bix::AUTH_VENDOR_NAME,
                                   true,
                                   "Invalid kespay-token",
                                   "isBixInstalled",
                                   &Settings::payment_app_package,
                                   &Settings::payment_app_scheme};
const AppAuthVendor::App Bazaro::kApp{"BAZARO",
                                      Bazaro::AUTH_VENDOR_NAME,
                                      false,
                                      "Invalid bazaro-token",
                                      "isBazaroInstalled",
                                      &Settings::shopping_app_package,
                                      &Settings::shopping_app_scheme};

AppAuthVendor::AppAuthVendor(Sdk& sdk, const App& app, VendorOps operations)
    : Vendor(sdk, std::string(app.channel), operations), app_(app) {}

void AppAuthVendor::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  cb(true);
}

bool AppAuthVendor::is_installed() {
  if (!use<Zuvoze>().get_sdk_infos().has(app_.channel)) return false;
  if (on_android()) return use<Sysinfo>().is_app_install(settings().*app_.android_package);
  if (on_ios()) return use<Sysinfo>().is_app_install(settings().*app_.ios_scheme);
  return false;
}

void AppAuthVendor::authorize(const Value& params, Callback cb) {
  using namespace SKYREL_V2_ERROR_CODES;
  const Value given = table_or_empty(params);
  // The app answers later, and so does a refusal.
  const auto refuse = [this, &cb](int64_t code, std::string_view message) {
    use<HostCalls>().answer_later(std::move(cb), {false, code, message});
  };
  if (on_windows()) {
    refuse(CODE_LOGIN_NOT_SUPPORT, "Not Support");
  } else if (app_.needs_auth_info && !given.has("authInfo")) {
    refuse(CODE_AUTH_FAIL, "Params Error");
  } else if (!is_installed()) {
    refuse(CODE_LOGIN_BAZARO_NOT_INSTALL, "Not Install");
  } else {
    const Value request = app_.needs_auth_info ? given : map();
    use<Zuvoze>().async_call(app_.channel, "ASYNC_GET_ACCESS_TOKEN", request, {},
                             [this, cb](bool ok, const Value& body_or_code, const Value& body) {
                               if (!ok) {
                                 cb(false, body_or_code, body["error_msg"]);
                               } else if (!body_or_code["token"].has_text()) {
                                 cb(false, CODE_AUTH_FAIL, app_.no_token_text);
                               } else {
                                 cb(true, body_or_code["token"], body_or_code["user_id"]);
                               }
                             });
  }
}

void AppAuthVendor::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.function("login", &AppAuthVendor::authorize);
  exports.function(app_.installed_check, &AppAuthVendor::is_installed);
  if (&app_ == &Bix::kApp) exports.constant("AUTH_VENDOR_NAME", Bix::AUTH_VENDOR_NAME);
  if (&app_ == &Bazaro::kApp) exports.constant("VENDOR_NAME", Bazaro::VENDOR_NAME);
}

}  // namespace vuvodez
