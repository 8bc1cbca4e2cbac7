#include "sandbox/backend/free_data_service.h"

#include "sandbox/backend/account/center_reply.h"
#include "sandbox/backend/home/platform_accounts.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kBadRequest = 4000001;

}  // namespace

void FreeDataService::install() {
  route_platform_api(backend_, kCheck, [this](const Value& data, const Value&) { return check(data); });
  route_platform_api(backend_, kReceive, [this](const Value& data, const Value&) { return receive(data); });
  route_platform_api(backend_, kResult, [this](const Value& data, const Value&) { return result(data); });
}

Response FreeDataService::check(const Value& data) {
  ++check_requests;
  last_check = data;
  const std::string number = to_text(data["phoneNumberMask"]);
  if (!data["phoneNumberMask"].has_text() || !data["operator"].has_text()) {
    return center_refusal(kBadRequest, "bad request");
  }
  const Value reply = map({{"status", free_numbers[number] ? 1 : 0}});
  if (eligible) reply.set("eligible", *eligible);
  if (ordering_number == number) {
    const std::string id = concat("order-", ++issued_);
    orders_[id] = Order{number};
    reply.set("orderInfo",
              map({{"orderId", id}, {"status", 0}, {"receipt", "receipt-1"}, {"xgipToken", "xgip-1"}}));
  } else if (free_numbers[number]) {
    reply.set(
        "orderInfo",
        map({{"orderId", "order-done"}, {"status", 1}, {"receipt", "receipt-1"}, {"xgipToken", "xgip-1"}}));
  }
  return center_success(reply);
}

Response FreeDataService::receive(const Value& data) {
  ++receive_requests;
  last_receive = data;
  if (refuse_with) return center_refusal(*refuse_with, "refused");
  const std::string number = to_text(data["phoneNumberMask"]);
  if (data["verifyToken"].text() != concat("token-for-", number))
    return center_refusal(kMaskTokenNotMatch, "mismatch");
  if (!data["qkToken"].has_text()) return center_refusal(kBadRequest, "no platform token");
  const std::string id = concat("order-", ++issued_);
  orders_[id] = Order{number};
  return center_success(map({{"orderId", id}, {"status", 0}}));
}

Response FreeDataService::result(const Value& data) {
  const auto found = orders_.find(to_text(data["orderId"]));
  if (found == orders_.end()) return center_refusal(kBadRequest, "no such order");
  Order& order = found->second;
  if (++order.checks < checks_to_success) return center_success(map({{"status", 2}}));
  if (final_status == 1) free_numbers[order.number] = true;
  return center_success(map({{"status", final_status}}));
}

}  // namespace vuvodez::sandbox
