// `vendors.google`, the vendors GOOGLE and GOOGLE_PLAY: the Google sign-in and, in builds without
// multi-region, Google Play billing. A purchase is consumed only once the gateway has taken its receipt;
// until then the SDK reports it again. Any failed acquire signs the account out quietly, so that the next
// login offers a choice.
#pragma once

#include <optional>

#include "vuvodez/vendors/google/named_login.h"
#include "vuvodez/vendors/pay/product_catalog.h"

namespace vuvodez {

class Google final : public NamedLoginVendor {
 public:
  explicit Google(Sdk& sdk);

  void init(const VendorOptions& opt, const Callback& cb) override;
  // {vendor = "GOOGLE_PLAY"} asks for the games sign-in.
  void login(const Value& params) override;
  // After {manual = true} no logout is reported until the next `login`.
  void logout(const Value& params) override;
  // Takes over only to say that an Android clock is so far off that no token can be valid.
  bool login_fail(const Value& status, const Value& last_login_params, const Callback& fail_cb) override;

  bool can_pay() override { return catalog_.is_known(); }
  Value product_list() override { return catalog_.products(); }
  void pay(const Value& product_id, const Value& count, const Value& order_id, const Value& body,
           const Value& override_options) override;

  void describe(Exports& exports) override;

 private:
  struct OpenPayment {
    Value product_id;
    Value order_id;
  };

  void on_signed_in(const Value& info, const Value& ext_params) override;
  void on_signed_out(const Value& ext_params) override;
  void record_failed_login(const Value& status, const Value& last_login_params, bool is_clock_off);

  void follow_purchases();
  void load_products();
  void on_pay_report(bool succ, const Value& order_id, const Value& ext);
  void consume(const Value& product_id, const Value& code);

  bool is_own_logout_ = false;
  VendorOptions pay_options_;  // Of the latest `init`, whatever its key.
  ProductCatalog catalog_{sdk(), type_name()};
  std::optional<OpenPayment> open_payment_;  // The last `pay`, until the pay listener has heard of it.
  Callback on_acquire_failed_ = [this] { logout(map({{"manual", true}})); };
  Callback on_login_ = [this] { load_products(); };
};

}  // namespace vuvodez
