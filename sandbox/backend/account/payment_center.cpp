#include "sandbox/backend/account/payment_center.h"

#include <string>

namespace vuvodez::sandbox {

void PaymentCenter::install() {
  route_center_api(backend_, kCreateOrder,
                   [this](const Value& data, const Value&) { return create_order(data); });
  // Posted to the account page's api as it stands, with no query.
  backend_.route(kUpdateAge, [this](const Request& request) {
    const Value data = request.json()["data"];
    if (data["opType"] != 3 || !data["birthday"].has_text() || !data["area"].has_text()) {
      return center_refusal(4000000, "bad age update");
    }
    needs_age = false;
    return center_success();
  });
}

Response PaymentCenter::create_order(const Value& data) {
  if (!data["token"].has_text()) return center_refusal(4001101, "token invalid");
  if (needs_age) return center_refusal(kNeedsAge, "age needed", rules);
  if (is_over_limit) return center_refusal(kOverLimit, "over the limit", rules);
  return center_success(
      map({{"accountOrderId", "pc-" + std::to_string(++orders_)}, {"channelEx", channel_ex}}));
}

}  // namespace vuvodez::sandbox
