// `vendors.one_ios`, the vendor ONE of iOS builds: the player authorises in the messaging app, and the
// platform login that the router hands it turns the code into a platform token and a long-lived access
// token. While that access token lasts, later logins use it instead of the app.
#pragma once

#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/home/platform_login_vendor.h"

namespace vuvodez {

class OneIos final : public PlatformLoginVendor {
 public:
  // The ONE channel of the platform, sent as a number.
  static constexpr int kChannelId = 998244;

  explicit OneIos(Sdk& sdk);

  int channel_id() const { return kChannelId; }

  void init(const VendorOptions& opt, const Callback& cb) override;
  void login(const Value& ext) override;
  // Forgets the stored access token and reports; the app is not told.
  void logout(const Value& manual) override;
  // After a 406 the stored access token is forgotten, and a login that used it starts again through the
  // app. The gateway reports the failure in every case.
  bool login_fail(const Value& status, const Value& last_login_params, const Callback& fail_cb) override;
  void open_user_center() override;

  void describe(Exports& exports) override;

 private:
  static constexpr int kAccessTokenInvalid = 4001002;
  static constexpr int kNotAcceptable = 406;

  void on_app_login(bool succ, const Value& info);
  void login_with_stored_token(const Value& access_token, const Value& pid);
  void forget_token();
  Value failure(const Value& code, const Value& msg) const;

  bool is_quick_login_ = false;
  LazyKeyStore access_token_{sdk(), "ONE_ACCESS_TOKEN", {.permanent = false}};
  LazyKeyStore pid_{sdk(), "ONE_PID", {.permanent = false}};
  LazyKeyStore expire_time_{sdk(), "ONE_EXPIRE_TIME", {.permanent = false}};
};

}  // namespace vuvodez
