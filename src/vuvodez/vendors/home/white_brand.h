// `vendors.kesgames_white_brand`, the vendor KESGAMES_WHITE_BRAND of the label's white-brand builds: the
// player is a guest of the account centre, bound to the device token, and no page is shown. The channel SDK
// asks for the login through the host bridge.
#pragma once

#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class KesgamesWhiteBrand final : public AccountVendor {
 public:
  explicit KesgamesWhiteBrand(Sdk& sdk);

  // Makes sure that the device has the account centre's si: cb(true) or cb(false, code, msg).
  void init(const VendorOptions& opt, const Callback& cb) override;
  // cb(true, account token, the guest login's record) or cb(false, code, msg[, data]).
  void exec_login(Callback cb);
  void exec_logout(Callback cb) { cb(true, map()); }
  // The channel SDK drives the login, so these do nothing.
  void login(const Value& ext) override {}
  void logout(const Value& manual) override {}

  void describe(Exports& exports) override;

 private:
  void hand_on(const Value& si);
  void guest_login(const Value& token, const Callback& cb);

  LazyKeyStore si_{sdk(), "WHITE_BRAND_GUEST_ID_SP"};
  LazyKeyStore risk_notice_shown_{sdk(), "KESGAMES_TOKEN_RISK_DIALOG_SHOWED"};
};

}  // namespace vuvodez
