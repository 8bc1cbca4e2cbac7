// `vendors.qrcode_account`, the vendor QR_LOGIN of the overseas QR login on a PC. The account page shows and
// polls the code itself; when a phone grants, the page reaches the callback address with the account site's
// token, and this vendor turns it into a sign-in. It starts nothing itself.
#pragma once

#include "vuvodez/vendors/login/page_callback.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class QrLogin final : public AccountVendor {
 public:
  explicit QrLogin(Sdk& sdk);

  void init(const VendorOptions& opt, const Callback& cb) override;
  // The account page drives the login; this only waits for its callback address.
  void login(const Value& ext) override;
  void logout(const Value& manual) override;

 private:
  void on_login_done(const Value& message);

  WaitingPageLogin waiting_;

  Callback on_login_done_ = [this](const Value& message) { on_login_done(message); };
};

}  // namespace vuvodez
