// `vuvodez_gpb`: buys Google Play products through an Android host's own billing client, beside the vendor
// framework. A product is consumed only once the gateway has taken its receipt; until then the host reports
// it again at every `init`, and the game hears of it once. Progress goes to the topics of
// purchase_progress.h.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/gateway/settled_orders.h"

namespace vuvodez {

namespace topic::purchase {
inline constexpr std::string_view GPB_INITED = "gpb_inited";
inline constexpr std::string_view ORDER = "purchase_order";  // (whether the gateway made the order)
}  // namespace topic::purchase

class LegacyBilling final : public Module {
 public:
  using Module::Module;
  void load() override;

  // cb(true, the gateway's reply) for a completed purchase; cb(false, "cancel" or "code_N") for one that the
  // host failed.
  void init(const Value& pubkey, const Value& cb);
  // False until the billing client is ready, then whatever the host says.
  Value can_make_purchase();
  // Has the gateway make the order, for the vendor login result `outsource`, and starts the purchase. An
  // order that a logout overtakes fails, once, and starts none.
  void purchase_product(const Value& product_id, const Value& outsource);
  // For an order that exists.
  void purchase_product_base(const Value& product_id, const Value& order_id);

  void describe(Exports& exports) override;

 private:
  void on_event(int code, std::string_view text);
  void on_order(const Value& product_id, bool ok, const Value& order_id);
  void on_purchase_failed(const Value& failure);
  void send_receipt(const Value& purchase);
  void tell_game(bool success, const Value& detail);

  bool is_ready_ = false;
  Callback cb_;
  SettledOrders told_;  // By the purchase's receipt.
};

}  // namespace vuvodez
