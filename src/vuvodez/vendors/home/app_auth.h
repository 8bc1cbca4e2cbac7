// The vendors that get an access token from an app on the phone, for the label's login page: `vendors.bix`
// from the payment app and `vendors.bazaro` from the shopping app. They declare no ability.
#pragma once

#include <string_view>

#include "vuvodez/core/settings.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class AppAuthVendor : public Vendor {
 public:
  // How one app differs from the other.
  struct App {
    std::string_view channel;        // The vendor name and the bridge channel.
    std::string_view login_type;     // On the login page.
    bool needs_auth_info;            // The page's parameters go to the app, with their `authInfo`.
    std::string_view no_token_text;  // For a reply without a token.
    std::string_view installed_check;
    std::string Settings::*android_package;  // The settings that name the app.
    std::string Settings::*ios_scheme;
  };

  AppAuthVendor(Sdk& sdk, const App& app, VendorOps operations);

  void init(const VendorOptions& opt, const Callback& cb) override;
  // cb(true, token, user id) or cb(false, code, message), exactly once.
  void authorize(const Value& params, Callback cb);
  bool is_installed();

  void describe(Exports& exports) override;

 private:
  const App& app_;
};

class Bix final : public AppAuthVendor {
 public:
  static const App kApp;
  static constexpr std::string_view AUTH_VENDOR_NAME = "BIX_AUTH";
  explicit Bix(Sdk& sdk) : AppAuthVendor(sdk, kApp, operations_of<Bix>()) {}
};

class Bazaro final : public AppAuthVendor {
 public:
  static const App kApp;
  static constexpr std::string_view AUTH_VENDOR_NAME = "BAZARO_AUTH";
  static constexpr std::string_view VENDOR_NAME = "BAZARO";
  explicit Bazaro(Sdk& sdk) : AppAuthVendor(sdk, kApp, operations_of<Bazaro>()) {}
};

}  // namespace vuvodez
