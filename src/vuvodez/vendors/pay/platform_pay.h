// The vendors to which OFFICIALPAY hands its payments where a package has no payment SDK. They declare no
// ability and need no `init`.
#pragma once

#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

struct PlatformPayment {
  Value product_id;
  Value order_id;
  Value local_params;  // {qv_order_id, product_info}
};

class PlatformPayVendor : public Vendor {
 public:
  using Vendor::Vendor;

  void init(const VendorOptions& opt, const Callback& cb) override { cb(true); }
  // cb(true, order id) or cb(false, order id, {code, msg}). It is exported as `pay`(product_id, count,
  // order_id, ext_info, cb, local_params).
  virtual void take_payment(const PlatformPayment& payment, const Callback& cb) = 0;

  void describe(Exports& exports) override;
};

// `vendors.h5_overseas_pay`: shows the payment centre's page. The outcome is the last state that the page
// reported before it closed.
class PaymentPage final : public PlatformPayVendor {
 public:
  explicit PaymentPage(Sdk& sdk);

  void take_payment(const PlatformPayment& payment, const Callback& cb) override;
  bool skip_official_order() override { return false; }
  bool skip_qv_order() override { return false; }

 private:
  Value startup_params(const PlatformPayment& payment);
  Value channel_params();
  void report_outcome(const Value& order_id, const Value& last_state, const Callback& cb);
};

// `vendors.dravik_pay`: sends the player to a web shop in the system's browser. No order is made, and success
// only means that the browser was asked to open: the SDK never learns what is bought.
class WebShop final : public PlatformPayVendor {
 public:
  explicit WebShop(Sdk& sdk);

  void take_payment(const PlatformPayment& payment, const Callback& cb) override;
  bool skip_official_order() override { return true; }
  bool skip_qv_order() override { return true; }
};

}  // namespace vuvodez
