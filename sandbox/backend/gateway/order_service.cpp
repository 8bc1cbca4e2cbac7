#include "sandbox/backend/gateway/order_service.h"

#include <string>

#include "sandbox/backend/accounts.h"
#include "sandbox/backend/gateway/replies.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kUnknownProduct = 404;

Value gem_pack(int gems, int cents, std::string_view price) {
  return map({{"product_id", "gems_" + std::to_string(gems)},
              {"product_desc", std::to_string(gems) + " gems"},
              {"money", cents},
              {"show_money", price},
              {"money_type", "USD"},
              {"product_type", "consumable"}});
}

}  // namespace

void OrderService::install() {
  products_.push(gem_pack(60, 99, "$0.99"));
  products_.push(gem_pack(300, 499, "$4.99"));
  backend_.route("/v2/get_product_infos", [this](const Request&) {
    return gateway_success({{"product_infos", products_}});
  });
  backend_.route("/v2/create_order", [this](const Request& request) { return create_order(request.json()); });
}

Response OrderService::create_order(const Value& request) {
  const Account* account = backend_.service<Accounts>().owner_of(request["token"].text());
  if (!account) return token_refusal();
  for (const Value& product : products_.items()) {
    if (product["product_id"] != request["type"]) continue;
    const std::string order_id = "order-" + std::to_string(orders_.size() + 1);
    request.update(map({{"order_id", order_id}, {"uid", account->uid}}));
    orders_.set(order_id, request);
    return gateway_success({{"order_id", order_id},
                            {"money", product["money"]},
                            {"money_type", product["money_type"]},
                            {"cb", map({{"qv_order_id", order_id}, {"uid", account->uid}})}});
  }
  return gateway_reply(kUnknownProduct, "unknown product");
}

}  // namespace vuvodez::sandbox
