// `vendors.dmm_account`: the DMM GAMES sign-in. Phones use the native SDK; a PC is signed in by the arguments
// with which the DMM GAMES player launched it. Any failed acquire signs the SDK out quietly, so that the next
// sign-in offers the choice of accounts again.
#pragma once

#include <string>

#include "vuvodez/vendors/channel/bridge_login.h"

namespace vuvodez {

class DmmLogin final : public BridgeLoginVendor {
 public:
  explicit DmmLogin(Sdk& sdk);

  void init(const VendorOptions& opt, const Callback& cb) override;
  // `ext.pass_ext` = {autologin, uid, token} takes the PC's route.
  void login(const Value& ext) override;
  // After {manual = true} no logout is reported until the next `login`.
  void logout(const Value& params) override;

  // {uid, token}, or nil unless the arguments have both `viewer_id` and `onetime_token`.
  Value check_args(const Value& launch_args) override;
  bool can_auto_login() override { return !on_windows(); }
  // Whether the package lists the SDK.
  bool is_support();

  void describe(Exports& exports) override;

 private:
  void start_native_sdk(const Value& meta);
  void on_signed_in(const Value& info, const Value& ext_params) override;
  void on_signed_out(const Value& ext_params) override;

  std::string appid_;
  bool is_own_logout_ = false;
  Callback on_acquire_failed_ = [this] { logout(map({{"manual", true}})); };
};

}  // namespace vuvodez
