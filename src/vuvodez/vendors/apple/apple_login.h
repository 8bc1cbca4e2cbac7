// `vendors.apple_login`: Sign in with Apple, on iOS only. An authorisation is kept and reused for a day, so
// that Apple's sheet need not show at every start.
#pragma once

#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/channel/bridge_login.h"

namespace vuvodez {

class AppleLogin final : public BridgeLoginVendor {
 public:
  explicit AppleLogin(Sdk& sdk);

  void login(const Value& ext) override;
  void logout(const Value& manual) override;
  // Any failure drops the kept authorisation. If that was a reused one, a fresh one is asked for, once.
  bool login_fail(const Value& status, const Value& last_login_params, const Callback& fail_cb) override;

 private:
  bool is_reusable(const Value& stored) const;
  void on_signed_in(const Value& info, const Value& ext_params) override;

  LazyKeyStore current_user_{sdk(), "APPLE_CURRENT_USER", {.is_json = true, .permanent = false}};
  bool is_reusing_ = false;
};

}  // namespace vuvodez
