#include "sandbox/host/channels/app_store_service.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr std::string_view kPurchaseEvent = "PURCHASE_EVENT";
constexpr int kPurchasing = 3, kCompleted = 5;

}  // namespace

void AppStoreService::install() {
  if (host_.os() != Os::kIos) return;
  host_.sync_function("iap_init", [this] {
    for (const Transaction& transaction : unfinished_) deliver(transaction);
  });
  host_.sync_function("iap_product_infos", [this](const Value& ids) { return product_infos(ids); });
  host_.sync_function("iap_can_buy_product", [this] {
    return is_allowed_ ? Values{true, Value()} : Values{false, "purchases are restricted"};
  });
  host_.sync_function(
      "iap_purchase_product",
      [this](const std::string& product_id, const std::string& order_id) { purchase(product_id, order_id); });
  host_.sync_function("iap_finish_transaction", [this] {
    require(!unfinished_.empty(), "there is no transaction to finish");
    unfinished_.pop_front();
  });
}

Value AppStoreService::product_infos(const Value& ids) {
  require(ids.is_list(), "a list of product ids is expected");
  if (products_.truthy() || ids.empty()) return products_;
  products_ = map();
  for (const Value& id : ids.items()) products_.put(id, map({{"product_id", id}, {"price", "0.99"}}));
  host_.post("LOAD_PRODUCT", {0, true});
  return {};
}

void AppStoreService::purchase(const std::string& product_id, const std::string& order_id) {
  host_.post(kPurchaseEvent, {kPurchasing});
  unfinished_.push_back({product_id, concat("transaction-", ++transactions_made_),
                         *json::encode(map({{"product_id", product_id}, {"order_id", order_id}}))});
  deliver(unfinished_.back());
}

void AppStoreService::deliver(const Transaction& transaction) {
  host_.post(kPurchaseEvent, {kCompleted, transaction.product_id, transaction.id, transaction.receipt});
}

}  // namespace vuvodez::sandbox
