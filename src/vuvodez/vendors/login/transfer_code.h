// `vendors.qeta_account`, the vendor QETA_LOGIN: takes an account over by its transfer code. The account page
// and site handle the code; the page ends at the callback address with the site's token, which is kept for
// the region so that the next login needs no page.
#pragma once

#include "vuvodez/vendors/login/page_callback.h"
#include "vuvodez/vendors/login/region_store.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class TransferCodeLogin final : public AccountVendor {
 public:
  explicit TransferCodeLogin(Sdk& sdk);

  void init(const VendorOptions& opt, const Callback& cb) override;
  // Answers at once from the kept token when it may; otherwise, and in a bind, waits for the page.
  void login(const Value& ext) override;
  void logout(const Value& manual) override;
  // Whether OFFICIAL has a last sign-in and a token is kept for the region.
  bool can_auto_login() override;
  // The page drives a bind.
  void bind(const Callback& listener) override {}
  // Forgets a token that the site no longer takes, and never takes the failure over.
  bool login_fail(const Value& status, const Value& last_login_params, const Callback& fail_cb) override;

  void describe(Exports& exports) override;

 private:
  void on_login_done(const Value& message);
  void report(const Value& access_token) const;

  RegionStore query_;
  WaitingPageLogin waiting_;
  Callback on_login_done_ = [this](const Value& message) { on_login_done(message); };
};

}  // namespace vuvodez
