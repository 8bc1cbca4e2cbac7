// `vendors.official_pay`, the vendor OFFICIALPAY: drives the maker's own payment SDK, or hands every payment
// to the platform payment vendor that its package entry names as `publish_platform`.
//
// In a multi-region build it stands behind the umbrella's pay proxy and sells from the umbrella's list. In
// any other it is the gateway's payment vendor and loads a list of its own.
#pragma once

#include <string>

#include "vuvodez/vendors/pay/product_catalog.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class PlatformPayVendor;

class OfficialPay final : public Vendor {
 public:
  explicit OfficialPay(Sdk& sdk);

  void init(const VendorOptions& opt, const Callback& cb) override;

  // `ext_info` is signed, and reaches the SDK unchanged. `local_params` is for the platform payment vendor.
  void pay(const Value& product_id, const Value& count, const Value& order_id, const Value& ext_info,
           const Value& local_params) override;
  // A PC pays only through a platform payment vendor: its bridge offers no channel payment, and would never
  // answer one.
  bool can_pay() override;
  // Stays empty in a multi-region build.
  Value product_list() override { return catalog_.products(); }
  // As the platform payment vendor says; false without one.
  bool skip_official_order() override;
  bool skip_qv_order() override;

 private:
  PlatformPayVendor* find_platform_vendor();
  void load_products();
  void on_products_published(const Value& vendor_key, const Value& products);
  void request_products(const Value& products);
  void on_role(const Value& role, const Value& type);
  void start_role(const Value& role, const Value& cdn_entry);
  std::string notify_url();
  void end_role();

  ProductCatalog catalog_{sdk(), type_name()};
  PlatformPayVendor* platform_vendor_ = nullptr;
  bool is_multi_region_ = false;
  std::string last_role_id_;

  Callback on_login_ = [this] { load_products(); };
  Callback on_products_ = [this](const Value& key, const Value& products) {
    on_products_published(key, products);
  };
  Callback on_role_ = [this](const Value& role, const Value& type) { on_role(role, type); };
  Callback on_role_end_ = [this] { end_role(); };
};

}  // namespace vuvodez
