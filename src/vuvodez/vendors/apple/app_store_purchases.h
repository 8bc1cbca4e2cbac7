// The payment half of the vendor APPLE. A transaction is finished only once the gateway has taken its
// receipt; until then the store delivers it again, and its order id, which outlives the process, blocks new
// purchases.
#pragma once

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/pay/product_catalog.h"
#include "vuvodez/vendors/vendor_options.h"

namespace vuvodez {

class AppStorePurchases final : public Module {
 public:
  using Module::Module;
  void load() override;

  // The products load at the next game-server login, unless the official payment vendor sells them.
  void init(const VendorOptions& opt);

  const Value& products() const { return catalog_.products(); }
  bool can_pay();
  // Reports to the pay listener.
  void purchase(const Value& product_id, const Value& order_id);
  // Posts a completed purchase. Until the products and a role are known, the latest one is parked.
  void notify_server(const Value& product_id, const Value& transaction_id, const Value& receipt);

 private:
  void load_products();
  void set_products(const Value& products);
  void on_role();

  void on_purchase_event(int code, Args details);
  void abandon_order(std::string_view text_id, const Value& code, const Value& msg);
  void send_parked_purchase();
  void on_verdict(const Value& order_id, const Value& reply);
  void finish_transaction();
  void report_failure(const Value& order_id, const Value& code, const Value& msg) const;

  VendorOptions opt_;
  ProductCatalog catalog_{sdk(), "APPLE"};
  bool is_role_known_ = false;
  Values pending_order_;  // The arguments of a parked `notify_server`.
  LazyKeyStore order_id_{sdk(), "IAP_ORDER_ID"};
  Callback on_login_ = [this] { load_products(); };
  Callback on_role_ = [this] { on_role(); };
};

}  // namespace vuvodez
