// `vendors.official`, the vendor OFFICIAL: the umbrella of overseas builds. It signs nobody in itself: its
// `login` logs the player in again with the sign-in of last time, or opens the account page, where the player
// picks one. Every sign-in that the page offers, and OFFICIALPAY, runs behind a proxy of its making.
//
// Around that it keeps the account pages' addresses, the sign-in that succeeded last, the account history,
// the official product list, and the mark that a guest account was upgraded by binding.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class VendorProxy;

class Official final : public AccountVendor {
 public:
  explicit Official(Sdk& sdk);
  ~Official() override;

  void init(const VendorOptions& opt, const Callback& cb) override;
  // Reports nothing itself: the sign-in that follows reports under its own key.
  void login(const Value& ext) override;
  // Closes the account page.
  void logout(const Value& manual) override;
  bool use_user_center() override { return true; }
  void open_user_center() override;
  // cb(whether the player completed the profile).
  void open_userinfo_completion(const Callback& cb) override;
  VendorList get_umbrella_vendors(const Value& vendors) override;

  // The account page or page api of the key, below the account pages' base.
  std::string get_api_url(std::string_view key);
  // {area, language, publish_area, pkg_info}: what every account page starts with. Callers add their own.
  Value page_startup_data();
  // Opens an account page with the start-up data of the account pages. The callbacks get the `args` of each
  // page message and of the close event.
  void open_webview(std::string_view key, Callback on_message, Callback on_close);

  // The sign-in that logged in through OFFICIAL last, or "".
  std::string get_last_login();
  void reset_last_official_login();
  // Whether the guest account has become a regular one by binding.
  void mark_ulto_official();
  void clear_ulto_official_sign();
  bool has_marked_ulto_official();
  // Whether Play Games gave an auth code silently after the gateway started.
  bool can_pga_autologin() const { return can_pga_autologin_; }

  // The payment centre's notification address for a payment vendor.
  std::string get_pay_notify_url(std::string_view key);
  // By product id; empty until the first game login has loaded it.
  const Value& product_list_of_official() const { return products_; }

  // The sub-vendor whose login is under way; the proxies set it.
  void set_logining_vendor_name(std::string key) { logining_vendor_name_ = std::move(key); }

  void describe(Exports& exports) override;

 private:
  struct PageConfig {
    std::string base;
    std::string host;
    Value brand;  // {brand, node}
  };

  void refresh_page_config();
  void on_cdn_config();
  void ask_pga_auth_code();
  void on_signed_in(const Value& user);
  void on_session(const Value& user);
  void record_login(const std::string& key, const Value& user);
  void bind_play_games(const Value& user, const std::string& key);
  std::string pga_tips();
  void load_products();
  void log_in_again(const std::string& last_vendor);
  void open_login_page();
  Vendor& proxy_for(const std::string& key, Vendor& adapter, bool is_pay);

  PageConfig page_;
  std::string logining_vendor_name_;
  bool can_pga_autologin_ = false;
  Value products_ = map();
  bool has_products_ = false;
  std::vector<std::pair<std::string, std::unique_ptr<Vendor>>> proxies_;

  LazyKeyStore ulto_official_sign_{sdk(), "ULTO_OFFICIAL_SIGN"};
  LazyKeyStore last_official_login_{sdk(), "LAST_OFFICIAL_LOGIN_VENDOR", {.permanent = false}};
  SPKeyStore last_login_succ_{sdk(), "com.mivo.sdk.lua", "LAST_LOGIN_SUCC_VENDOR"};

  Callback on_inited_ = [this] { ask_pga_auth_code(); };
  Callback on_auth_succ_ = [this](const Value& user) { on_signed_in(user); };
  Callback on_session_ = [this](const Value& user) { on_session(user); };
  Callback on_login_ = [this] { load_products(); };
  Callback on_register_;
  Callback on_cdn_config_ = [this] { on_cdn_config(); };
};

}  // namespace vuvodez
