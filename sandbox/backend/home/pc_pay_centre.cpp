#include "sandbox/backend/home/pc_pay_centre.h"

#include "sandbox/backend/account/center_reply.h"
#include "sandbox/backend/home/platform_accounts.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {

void PcPayCentre::install() {
  route_center_api(backend_, kOrderCreate, [this](const Value& data, const Value&) {
    orders.push_back(data);
    if (backend_.service<PlatformAccounts>().owner_of(data["token"].text()).empty()) {
      return center_refusal(kTokenInvalid, "token invalid");
    }
    const bool is_sound = data["cpOrderId"].truthy() && to_number(data["amount"]).is_number() &&
                          data["productInfo"]["productId"].truthy() && data["payType"] == 1 &&
                          data["orderSrc"] == "pc";
    if (!is_sound) return center_refusal(kBadOrder, "bad order");
    const std::string order_id = concat("qk-order-", orders.size());
    return center_success(map({{"qkOrderId", order_id}, {"callbackUrl", page_url + order_id}}));
  });
}

}  // namespace vuvodez::sandbox
