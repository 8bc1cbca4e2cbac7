/*
 * Adds exit reports and account switching to the bridged sign-in. A successful report goes to the
 * switch listener or to the auth listener, depending on is_switch in its extra parameters.
 * VuvLogin also stores a mark while the channel is signed in, and asks the bridge for a sign-out
 * only when the mark is there. Its reports_logout_ carries the decision made in logout over to
 * on_signed_out.
 */
#include "vuvodez/vendors/channel/channel_sdk.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {

void ChannelSdkVendor::init(const VendorOptions& opt, const Callback& cb) {
  // opt_ is read when the exit report arrives, so it does not matter that the base init fills it
  // only afterwards.
  bridge().register_exit_cb(type_name(), [this](const Value& succ) { opt_.exit_listener(succ); });
  BridgeLoginVendor::init(opt, cb);
}

void ChannelSdkVendor::exit() { bridge().exit(type_name()); }

void ChannelSdkVendor::on_signed_in(const Value& info, const Value& ext_params) {
  const Value result =
      outsource({{"ptoken", info["token"]}, {"ext", map({{"opcode", ext_params["opcode"]}})}});
  if (ext_params["is_switch"].truthy()) return opt_.switch_listener(result, map());
  opt_.auth_listener(true, result, map());
}

void ChannelSdkVendor::on_sign_in_failed(const Value& failure, const Value& ext_params) {
  if (!ext_params["is_switch"].truthy()) opt_.auth_listener(false, failure);
}

void ChannelSdkVendor::describe(Exports& exports) {
  BridgeLoginVendor::describe(exports);
  for (const std::string_view event :
       {"EVT_SWITCH_USER_SUCC", "EVT_SWITCH_USER_CANCEL", "EVT_SWITCH_USER_FAIL"}) {
    exports.constant(event, event);
  }
}

HuaweiLogin::HuaweiLogin(Sdk& sdk)
    : ChannelSdkVendor(sdk, "HW_LOGIN", operations_of<HuaweiLogin>(), {Ability::kAccount}) {}

VuvLogin::VuvLogin(Sdk& sdk)
    : ChannelSdkVendor(sdk, "VUV_LOGIN", operations_of<VuvLogin>(), {Ability::kAccount}) {}

void VuvLogin::init(const VendorOptions& opt, const Callback& cb) {
  use<Topics>().subscribe(topic::quarvel::LOGOUT, on_gateway_logout_);
  ChannelSdkVendor::init(opt, cb);
}

void VuvLogin::logout(const Value& manual) {
  // Nil gives true and a record with `vendor` gives true. The plain `true` from on_gateway_logout_
  // gives false, so that sign-out stays quiet.
  reports_logout_ = !manual.truthy() || manual.has("vendor");
  // Without the mark the bridge is not asked, so the listener is told directly below.
  if (signed_in_mark_.get().truthy()) return sign_out();
  if (reports_logout_) opt_.logout_listener(map());
}

void VuvLogin::on_signed_in(const Value& info, const Value& ext_params) {
  ChannelSdkVendor::on_signed_in(info, ext_params);
  signed_in_mark_.set("{}");
}

void VuvLogin::on_signed_out(const Value& ext_params) {
  signed_in_mark_.remove();
  if (reports_logout_) opt_.logout_listener(ext_params);
}

}  // namespace vuvodez
