// `vendors.zuduzi`, the vendor VUV: the channel SDK of the publisher ZUDuzi, with its login, payment,
// customer service and user centre. Its logins go to the gateway directly, and its SDK carries Firebase.
#pragma once

#include "vuvodez/vendors/channel/channel_sdk.h"
#include "vuvodez/vendors/pay/product_catalog.h"

namespace vuvodez {

class Zuduzi final : public ChannelSdkVendor {
 public:
  explicit Zuduzi(Sdk& sdk);

  // Once the products are known, only takes the new listeners.
  void init(const VendorOptions& opt, const Callback& cb) override;

  bool can_pay() override { return catalog_.is_known(); }
  Value product_list() override { return catalog_.products(); }
  void pay(const Value& product_id, const Value& count, const Value& order_id, const Value& body,
           const Value& override_options) override;

  void open_customer_service();
  void open_user_center() override;

  void describe(Exports& exports) override;

 private:
  ProductCatalog catalog_{sdk(), type_name()};
  Callback on_login_ = [this] {
    catalog_.fetch([this](const Value& products) { catalog_.adopt(products); });
  };
  Callback on_role_;
};

}  // namespace vuvodez
