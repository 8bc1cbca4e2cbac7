// `vendors.mivo`, the vendor MIVO: signs the player in at the maker's own account site by OAuth's implicit
// flow, and hands the site's access token to the gateway as it is, without the account centre.
//
// In a web view (the default) the login page gets a ticket that the SDK fetched over a key exchange; in the
// system browser the result comes back when the redirect address opens the app. Either way the address must
// carry the nonce of the login in progress, which is kept with the app's data until it is used.
#pragma once

#include <optional>
#include <string>

#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class OwnWebLogin final : public AccountVendor {
 public:
  static constexpr int EC_OAUTH_FAILED = -2, EC_USER_CANCEL = -3, EC_OAUTH_ERROR_CALLBACK_URL = -4,
                       EC_NONCE_ERROR = -5;

  explicit OwnWebLogin(Sdk& sdk);

  // An Error unless the options are a record.
  void init(const VendorOptions& opt, const Callback& cb) override;
  void login(const Value& ext) override;
  // Calls a callback that it is given, then the logout listener.
  void logout(const Value& callback) override;
  bool simple_token() override { return true; }

  // Fetches a ticket, then shows the login page at that address.
  void open_webview(const Value& url);
  // The result of a redirect that carried this token and nonce.
  void check_token(const Value& token, const Value& nonce) override;
  // The token of the last success; nil after a failure.
  Value has_token() const { return last_token_; }

  void describe(Exports& exports) override;

 private:
  void on_ticket(const Value& response, const std::string& private_key, const Value& url);
  void examine(const Value& address);
  void on_page_closed(const Value& event);
  void fail(int code, const Value& msg);
  std::string redirect_uri(std::string_view viewer) const;

  std::string type_ = "browser";  // The viewer of the login in progress; "browser" when none is.
  Value last_token_;
  LazyKeyStore nonce_{sdk(), "MIVO_LOGIN_NONCE", {.permanent = false}};

  Callback on_url_open_ = [this](const Value& kind, const Value& data) {
    if (kind == "url") examine(data["url"]);
  };
  Callback on_login_done_ = [this](const Value& message) {
    type_ = "browser";
    examine(message["args"]["uri"]);
  };
  Callback on_page_closed_ = [this](const Value& event) { on_page_closed(event); };
};

}  // namespace vuvodez
