// `vendors.qk_pc`, the vendor QK_PC of Windows builds: the label's account page signs the player in, and the
// platform login that the router hands it turns that account's token into a platform token.
#pragma once

#include "vuvodez/vendors/home/platform_login_vendor.h"

namespace vuvodez {

class QkPc final : public PlatformLoginVendor {
 public:
  explicit QkPc(Sdk& sdk);

  // Whether the package is the label's official PC channel.
  bool is_official_channel_id();

  // Takes only the logout listener: the router sets the auth listener.
  void init(const VendorOptions& opt, const Callback& cb) override;
  // Ends in the auth listener, except for a scan login that the page finishes on its own road.
  void login(const Value& ext) override;
  // Signs the label's account out, then reports.
  void logout(const Value& manual) override;
  bool login_fail(const Value& status, const Value& last_login_params, const Callback& fail_cb) override {
    return false;
  }
  void open_user_center() override;

  void describe(Exports& exports) override;

 private:
  // "" where the package names none.
  std::string channel_id();
  void on_account(const Value& token, const Value& brand, const Value& account_os);
};

}  // namespace vuvodez
