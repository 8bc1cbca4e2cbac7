#include "vuvodez/vendors/apple/app_store_purchases.h"

#include <utility>

#include "vuvodez/gateway/purchase_progress.h"
#include "vuvodez/gateway/receipts.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_apple#";
constexpr std::string_view kProductInfos = "iap_product_infos";
constexpr int kCancelCode = 2;  // What the pay listener hears.

enum PurchaseEvent { kCancelled = 1, kStoreError, kPurchasing, kDeferred, kCompleted };

}  // namespace

void AppStorePurchases::load() {
  sdk().register_cb("PURCHASE_EVENT", [this](int code, Args details) { on_purchase_event(code, details); });
  sdk().register_cb("LOAD_PRODUCT", [this](const Value& /*code*/, bool succ) {
    const Value loaded = succ ? use<HostCalls>().sync_call(kProductInfos, list()) : Value();
    if (loaded.is_table()) set_products(loaded);
  });
}

void AppStorePurchases::init(const VendorOptions& opt) {
  opt_ = opt;
  if (!use<Config>().is_multi_region()) use<Topics>().subscribe(topic::quarvel::LOGIN, on_login_);
  use<Topics>().subscribe(topic::quarvel::SET_PLAYER_INFO, on_role_);
}

void AppStorePurchases::load_products() {
  if (use<VendorRegistry>().has_vendor("OFFICIALPAY") || catalog_.is_known()) return;
  use<HostCalls>().sync_call("iap_init");
  catalog_.fetch([this](const Value& products) {
    const Value ids = list();
    for (const Value::Entry& product : products.entries()) ids.push(product.key);
    // A host that does not have them yet answers with "LOAD_PRODUCT".
    if (use<HostCalls>().sync_call(kProductInfos, ids).is_table()) set_products(products);
  });
}

void AppStorePurchases::set_products(const Value& products) {
  catalog_.adopt(products);
  send_parked_purchase();
}

void AppStorePurchases::on_role() {
  is_role_known_ = true;
  send_parked_purchase();
}

bool AppStorePurchases::can_pay() {
  return catalog_.is_known() && !order_id_.get().truthy() &&
         use<HostCalls>().sync_call("iap_can_buy_product").truthy();
}

void AppStorePurchases::purchase(const Value& product_id, const Value& order_id) {
  if (!can_pay()) {
    use<PurchaseProgress>().purchased(false, "CANT_PURCHASE");
    return report_failure(order_id, QUARVEL_ERROR_CODE::QUARVEL_ERROR_CAN_NOT_PAY, "can not pay");
  }
  order_id_.set(order_id);
  use<HostCalls>().sync_call("iap_purchase_product", product_id, order_id);
}

void AppStorePurchases::on_purchase_event(int code, Args details) {
  switch (code) {
    case kCancelled:
      return abandon_order("CANCEL", kCancelCode, "cancel");
    case kStoreError:
      return abandon_order("APPLE_ERROR", details[0], details[1]);
    case kPurchasing:
      return use<PurchaseProgress>().purchasing("APPLE_PURCHASING");
    case kDeferred:
      return use<Log>().debug(kTag, "purchase deferred");
    case kCompleted:
      return notify_server(details[0], details[1], details[2]);
  }
}

void AppStorePurchases::abandon_order(std::string_view text_id, const Value& code, const Value& msg) {
  const Value order_id = order_id_.get();
  use<PurchaseProgress>().purchased(false, text_id);
  order_id_.remove();
  report_failure(order_id, code, msg);
}

void AppStorePurchases::notify_server(const Value& product_id, const Value& transaction_id,
                                      const Value& receipt) {
  if (!catalog_.is_known() || !is_role_known_) {
    pending_order_ = {product_id, transaction_id, receipt};
    return;
  }
  pending_order_ = {};
  use<Log>().debug(kTag, "posting transaction ", transaction_id, " of ", product_id);
  const Value order_id = order_id_.get();
  use<Receipts>().notify_apple(receipt, order_id,
                               [this, order_id](const Value& reply) { on_verdict(order_id, reply); });
}

void AppStorePurchases::send_parked_purchase() {
  const Values parked = std::exchange(pending_order_, {});
  if (!parked.empty()) notify_server(parked[0], parked[1], parked[2]);
}

void AppStorePurchases::on_verdict(const Value& order_id, const Value& reply) {
  using namespace receipt_code;
  const Value code = reply["code"];
  if (code == kAppleCompleted || code == kUnconfirmed || code == kVoid) finish_transaction();

  PurchaseProgress& progress = use<PurchaseProgress>();
  if (code == kAppleCompleted) {
    progress.purchased(true, "OK");
    return opt_.pay_listener(true, reply["order"]["_id"].or_else(order_id), reply["order"]);
  }
  if (code == kUnconfirmed) progress.purchased(false, "TRING");
  if (code == kAwaitingApple) progress.purchased(false, "APPLE_TRING");
  // Nobody waits for a void purchase that has no order.
  if (code != kVoid || order_id.truthy()) report_failure(order_id, code, reply["message"].or_else(""));
}

void AppStorePurchases::finish_transaction() {
  use<HostCalls>().sync_call("iap_finish_transaction");
  order_id_.remove();
}

void AppStorePurchases::report_failure(const Value& order_id, const Value& code, const Value& msg) const {
  opt_.pay_listener(false, order_id, map({{"code", code}, {"msg", msg}}));
}

}  // namespace vuvodez
