// Channel SDKs that bring their own login screen, account switching and exit flow. A switch made inside one
// goes to the switch listener; a failed switch goes to nobody.
#pragma once

#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/channel/bridge_login.h"

namespace vuvodez {

class ChannelSdkVendor : public BridgeLoginVendor {
 public:
  using BridgeLoginVendor::BridgeLoginVendor;

  void init(const VendorOptions& opt, const Callback& cb) override;
  void exit() override;
  bool can_pay() override { return false; }

  void describe(Exports& exports) override;

 protected:
  void on_signed_in(const Value& info, const Value& ext_params) override;
  void on_sign_in_failed(const Value& failure, const Value& ext_params) override;
};

// `vendors.hw_login`: the Huawei account.
class HuaweiLogin final : public ChannelSdkVendor {
 public:
  explicit HuaweiLogin(Sdk& sdk);

  bool use_user_center() override { return true; }
};

// `vendors.vuv_login`: moves an account of the VUV channel into the account centre. The channel is signed out
// quietly whenever the gateway logs out.
class VuvLogin final : public ChannelSdkVendor {
 public:
  explicit VuvLogin(Sdk& sdk);

  void init(const VendorOptions& opt, const Callback& cb) override;
  // A manual logout is not reported. A proxy's record {vendor} does not count as manual.
  void logout(const Value& manual) override;
  bool use_user_center() override { return true; }

 private:
  void on_signed_in(const Value& info, const Value& ext_params) override;
  void on_signed_out(const Value& ext_params) override;

  LazyKeyStore signed_in_mark_{sdk(), "VUV_HAS_LOGINED", {.permanent = false}};
  bool reports_logout_ = false;
  Callback on_gateway_logout_ = [this] { logout(true); };
};

}  // namespace vuvodez
