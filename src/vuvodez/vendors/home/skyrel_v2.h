// `vendors.skyrel_v2`, the vendor SKYREL_V2: the label's own account login for home-market builds. The login
// is a page of the account centre; this module adds the login with the stored service ticket, the choice
// between the start page and the quick page with the history, the app authorisations, the login items of
// this device, the refresh of the account token and the user centre.
//
// Its result is the account token with the brand; the caller turns it into a platform login.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/generation.h"
#include "vuvodez/vendors/vendor.h"
#include "vuvodez/webview/page_calls.h"

namespace vuvodez {

class SkyrelV2 final : public AccountVendor {
 public:
  explicit SkyrelV2(Sdk& sdk);
  void load() override;

  void init(const VendorOptions& opt, const Callback& cb) override;

  // cb(true, account token, brand[, accountOs]) once, or cb(false) when the page closes without a login.
  // A second call replaces the callback of the first.
  void exec_login(Callback cb);
  // Forgets the stored login, keeps the history, and ends the token refresh: cb(true, {}).
  void exec_logout(Callback cb = {});
  // The native channel login, whose result goes to the channel adapter.
  void login(const Value& ext) override;
  // As `exec_logout`; `manual` may be that callback.
  void logout(const Value& manual) override;

  // The user centre, except for a login made by scanning on a PC.
  void show_user_center();
  void open_user_center() override { show_user_center(); }
  // Whether the stored login has a service ticket; a PC's scan login never has one that counts.
  bool can_auto_login() override;
  void refresh_token();

  // --- What the login page calls; each answers with the page's record {succ, body, ver} ---

  void h5_callback_login_finish(const Value& login_result, Callback cb);
  // An app authorisation by login type: cb gets {token}. An unknown type is not answered.
  void login_with(const Value& login_type, const Value& pass_ext, Callback cb);
  // Both also return the list.
  Value get_login_items(Callback cb);
  Value get_login_history(Callback cb);
  void delete_history(const Value& key);
  void get_config_from_center(Callback cb);

  // --- Debugging ---

  void open_test_url(const Value& url);
  void debug_set_web_url(const Value& new_url) { debug_url_ = new_url.text(); }
  void debug_add_web_host(const Value& new_host);
  void debug_clear_new_host_table() { debug_hosts_ = list(); }
  void debug_show_h5();

  void describe(Exports& exports) override;

 private:
  enum class Page { kLogin, kQuickLogin, kPhoneAuth, kAccount };

  void auto_login();
  void st_login(const Value& auth_info, Callback cb, bool loading_visable);
  void show_login_page();
  void open_page(Page page);
  void open_login_page(const Value& url);
  // Opens one of this module's own pages. Any page on a listed host may call what the login page calls, so
  // those calls are refused, with the page road's refusal to `cb`, unless one of these pages is open.
  void show(const Value& url, bool debug, Callback on_closed = {}, Callback on_dropped = {});
  bool refuses_stranger(const Callback& cb);
  static Value page_options();
  Value startup_data();
  Value injection(bool debug);
  bool is_phone_auth_supported();
  void finish(Values results);
  void schedule_refresh(const Value& record);
  void refresh(const Generation::Mark& chain);
  void native_login();
  std::string brand();
  std::string api_url(std::string_view api) const;

  std::string h5_url_base_;
  std::string api_url_base_;
  std::string url_query_;
  Callback pending_;
  Value reported_;
  Value auto_login_record_;
  bool is_login_page_open_ = false;
  OwnPages own_pages_{sdk()};
  std::string debug_url_;
  Value debug_hosts_ = list();
  Generation refreshes_;
  Callback on_acquire_failed_ = [this] { exec_logout({}); };
  Callback on_config_ = [this](const Value& record) { on_config_changed(record); };
  void on_config_changed(const Value& record);
};

}  // namespace vuvodez
