// `vendors.skyrel_account`, the vendor SKYREL: the maker's own account centre. The player signs in on the
// centre's page, which the umbrella opens; the page ends at the callback address with the centre's access
// token. The accepted address is kept for the region, so that the next login there needs no page.
#pragma once

#include <string>

#include "vuvodez/vendors/login/page_callback.h"
#include "vuvodez/vendors/login/region_store.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class SkyrelAccount final : public AccountVendor {
 public:
  explicit SkyrelAccount(Sdk& sdk);

  void init(const VendorOptions& opt, const Callback& cb) override;
  // Answers at once from the kept address when it may; otherwise, and in a bind, the page answers.
  void login(const Value& ext) override;
  // Forgets the kept address.
  void logout(const Value& manual) override;
  // Whether OFFICIAL has a last sign-in and an access token is kept for the region.
  bool can_auto_login() override;
  // Forgets a token that the gateway or the centre no longer takes, and never takes the failure over.
  bool login_fail(const Value& status, const Value& last_login_params, const Callback& fail_cb) override;
  // The umbrella's account page binds and upgrades; these only keep the names.
  void bind(const Callback& listener) override {}
  void open_login_webview(const Value& /*ticket*/) {}
  void upgrade(const Callback& /*cb*/) {}

  // The centre's address of an api of its table, or of the api's own path.
  std::string get_api(const Value& api) const;

  void describe(Exports& exports) override;

 private:
  void update_url_base();
  void on_login_done(const Value& message);
  void report(const PageCallback& callback) const;

  std::string url_base_;
  std::string host_;
  RegionStore query_;
  WaitingPageLogin waiting_;
  Callback on_login_done_ = [this](const Value& message) { on_login_done(message); };
  Callback on_url_base_change_ = [this] { update_url_base(); };
};

}  // namespace vuvodez
