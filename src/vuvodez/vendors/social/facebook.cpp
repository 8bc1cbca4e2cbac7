/*
 * Signs the player in with Facebook and passes analytics events to the native side. A login ends
 * in report(), either straight from the stored sign-in or after sign_in(), whose result
 * on_signed_in() stores first. init() has to run before login(), because a refusal on Android is
 * answered through the listener in `opt_`.
 */
#include "vuvodez/vendors/social/facebook.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/attribution/oversea_applog.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_facebook#";
constexpr std::string_view kPackage = "com.facebook.katana";
constexpr int kNoWayToSignIn = -121;

}  // namespace

Facebook::Facebook(Sdk& sdk)
    : BridgeLoginVendor(sdk, "FB", operations_of<Facebook>(), {Ability::kAccount, Ability::kStats}) {}

void Facebook::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  // Comes before the cast, which sends enable_ldu along with the configuration.
  restore_ldu(sdk());
  cast("CAST_INIT_WITH_CONFIG", merge_helper(opt["config"], map({{"enable_ldu", enable_ldu}})));
  follow_login_reports();
  use<OverseaApplog>().register_applog_events(type_name(), *this);
  cb(true);
}

void Facebook::login(const Value& /*ext*/) {
  if (on_android() && !is_support()) {
    return opt_.auth_listener(false, map({{"code", kNoWayToSignIn}, {"msg", "不支持"}}));
  }
  // Off iOS the value is nil and has no token, so login() goes on to sign_in().
  const Value stored = on_ios() ? current_user_.get() : Value();
  stored["token"].truthy() ? report(stored) : sign_in();
}

void Facebook::logout(const Value& /*manual*/) {
  current_user_.remove();
  sign_out();
}

bool Facebook::login_fail(const Value& status, const Value& /*last_login_params*/,
                          const Callback& /*fail_cb*/) {
  if (!on_ios() || !is_access_token_invalid(status)) return false;
  // The stored record must go first, or the next login() on iOS would report the refused token
  // again.
  current_user_.remove();
  sign_in();
  return true;
}

bool Facebook::is_support() {
  // The bridge is asked about browser tabs only when the app is missing.
  return use<Sysinfo>().is_app_install(kPackage) ||
         bridge().sync_call(type_name(), "SYNC_IS_CHROME_TABS_SUPPORT")["support"].truthy();
}

void Facebook::commit_event(const Value& event_name, const Value& params, const Value& /*options*/) {
  // The setting is read at each call. An event that comes while it is on is dropped, not kept for
  // later.
  if (enable_ldu) return use<Log>().debug(kTag, "facebook commit_event disabled with LDU setting");
  cast("CAST_COMMIT_EVENT", merge_helper(params, map({{"event_name", event_name}})));
}

void Facebook::on_signed_in(const Value& info, const Value& /*ext_params*/) {
  current_user_.set(info);
  report(info);
}

void Facebook::report(const Value& info) const {
  report_login({{"ptoken", info["token"]}, {"uid", info["pid"]}});
}

void Facebook::describe(Exports& exports) {
  BridgeLoginVendor::describe(exports);
  exports.function("is_support", &Facebook::is_support);
  exports.function("is_access_token_invalid", &is_access_token_invalid);
  describe_ldu(exports);
}

}  // namespace vuvodez
