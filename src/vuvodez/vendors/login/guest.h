// `vendors.ulto_account`: signs the player in with the device's guest token. It never reports a failure.
#pragma once

#include <string_view>

#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class GuestVendor final : public AccountVendor {
 public:
  static constexpr std::string_view VENDOR_NAME = "ULTO";

  explicit GuestVendor(Sdk& sdk);

  void init(const VendorOptions& opt, const Callback& cb) override;
  void login(const Value& ext) override;
  void logout(const Value& manual) override;
  // On iOS a refused token is built afresh and tried again, at most twice for one `login`.
  bool login_fail(const Value& status, const Value& last_login_params, const Callback& fail_cb) override;

  void describe(Exports& exports) override;

 private:
  void report_token();

  int retries_ = 0;
};

}  // namespace vuvodez
