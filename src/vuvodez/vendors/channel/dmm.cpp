/*
 * Signs a player in through the native SDK or from a uid and token handed over at launch, and
 * reports both in the same form. init keeps the appid from the SDK's meta and passes that meta on
 * to the native side. login picks the route by `autologin`, and both routes end in on_signed_in.
 * is_own_logout_ is set by logout, read by on_signed_out and cleared by the next login.
 */
#include "vuvodez/vendors/channel/dmm.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/platform/json_text.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {

DmmLogin::DmmLogin(Sdk& sdk)
    : BridgeLoginVendor(sdk, "DMM_LOGIN", operations_of<DmmLogin>(), {Ability::kAccount}) {}

void DmmLogin::init(const VendorOptions& opt, const Callback& cb) {
  // Does not use the base init, because that one calls cb itself and here the native SDK is to be
  // started first.
  opt_ = opt;
  const Value meta = bridge().get_sdk_info(type_name())["meta"];
  appid_ = meta["appid"].text();
  // Registered before CAST_INIT goes out, so that a report made during the start finds its
  // listener.
  follow_login_reports();
  use<Topics>().subscribe(topic::quarvel::ACQUIRE_FAILED, on_acquire_failed_);
  if (meta.is_table()) start_native_sdk(meta);
  cb(true);
}

void DmmLogin::start_native_sdk(const Value& meta) {
  if (!meta["gameserver_url"].has_text()) {
    // A configured address is kept. Otherwise it is built from the account centre's base, and is
    // nil when that has no text.
    const Value center = use<CdnConfig>().get_current_cdn_config()["account_center"];
    meta.set("gameserver_url", center.has_text() ? Value(center.text() + "/dmm/login") : Value());
  }
  cast("CAST_INIT", meta);
}

void DmmLogin::login(const Value& ext) {
  is_own_logout_ = false;
  const Value launch = ext["pass_ext"];
  if (!launch["autologin"].truthy()) return sign_in();
  if (!launch["uid"].has_text() || !launch["token"].has_text()) return opt_.auth_listener(false);
  on_signed_in(map({{"pid", launch["uid"]}, {"token", launch["token"]}}), {});
}

void DmmLogin::logout(const Value& params) {
  // Set before sign_out, which on Windows calls on_signed_out before it returns.
  is_own_logout_ = params["manual"].truthy();
  sign_out();
}

Value DmmLogin::check_args(const Value& launch_args) {
  const Value uid = launch_args["viewer_id"], token = launch_args["onetime_token"];
  return uid.has_text() && token.has_text() ? map({{"uid", uid}, {"token", token}}) : Value();
}

bool DmmLogin::is_support() { return bridge().get_sdk_info(type_name()).truthy(); }

void DmmLogin::on_signed_in(const Value& info, const Value& /*ext_params*/) {
  const Value token = on_windows() ? map({{"type", "token"},
                                          {"appid", appid_},
                                          {"onetimeToken", info["token"]},
                                          {"viewerId", info["pid"]}})
                                   : map({{"type", "callback"}, {"token", info["token"]}});
  report_login({{"ptoken", json_text(token)}, {"uid", info["pid"]}});
}

void DmmLogin::on_signed_out(const Value& ext_params) {
  if (!is_own_logout_) opt_.logout_listener(ext_params);
}

void DmmLogin::describe(Exports& exports) {
  BridgeLoginVendor::describe(exports);
  exports.function("is_support", &DmmLogin::is_support);
}

}  // namespace vuvodez
