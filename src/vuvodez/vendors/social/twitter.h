// `vendors.twitter`, the vendor TWITTER_LOGIN. The account page runs the authorisation and hands over its
// result in a callback address, which is kept for the region. Shares go to the Twitter app through the system
// share.
#pragma once

#include "vuvodez/vendors/login/page_callback.h"
#include "vuvodez/vendors/login/region_store.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class Twitter final : public AccountVendor {
 public:
  explicit Twitter(Sdk& sdk);

  void init(const VendorOptions& opt, const Callback& cb) override;

  // Answers at once from the kept result. Without one, and in a bind, it waits for the callback address.
  void login(const Value& ext) override;
  void logout(const Value& manual) override;
  bool can_auto_login() override { return query_.get().truthy(); }
  // The channel manager binds by a logout and a login.
  void bind(const Callback& listener) override {}
  // Forgets a refused token, and never takes the failure over.
  bool login_fail(const Value& status, const Value& last_login_params, const Callback& fail_cb) override;

  // Images reach the app only as paths or URLs: the chunk is dropped.
  void share(const Value& params, const Value& chunk, const Callback& cb) override;
  bool is_share_support() override;

  void describe(Exports& exports) override;

 private:
  void on_login_done(const Value& message);
  void report(const Value& query) const;

  RegionStore query_;
  WaitingPageLogin waiting_;
  Callback on_login_done_ = [this](const Value& message) { on_login_done(message); };
};

}  // namespace vuvodez
