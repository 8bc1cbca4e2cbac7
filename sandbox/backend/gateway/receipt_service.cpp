#include "sandbox/backend/gateway/receipt_service.h"

#include <string>

#include "sandbox/backend/accounts.h"
#include "sandbox/backend/gateway/order_service.h"
#include "sandbox/backend/gateway/replies.h"
#include "sandbox/store_receipt.h"
#include "vuvodez/core/json.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kGoogleCompleted = 0, kAppleCompleted = 200, kBadSignature = 10001, kVoid = 10006;

}  // namespace

void ReceiptService::install() {
  backend_.route(kGoogle, [this](const Request& request) { return notify_google(request.form()); });
  backend_.route(kApple, [this](const Request& request) { return notify_apple(request.json()); });
}

Response ReceiptService::notify_google(const Value& form) {
  const std::string data = form["receipt"].text();
  if (form["signature"] != store_signature(data)) return gateway_reply(kBadSignature, "bad signature");
  const Value receipt = json::decode(data);
  const std::string payload = receipt["developerPayload"].text();
  return credit(form, payload.substr(payload.rfind(':') + 1), receipt["productId"], kGoogleCompleted);
}

Response ReceiptService::notify_apple(const Value& body) {
  const Value receipt = json::decode(body["receipt"].text());
  return credit(body, body["order_id"].text_or(receipt["order_id"].text()), receipt["product_id"],
                kAppleCompleted);
}

Response ReceiptService::credit(const Value& request, std::string_view order_id, const Value& product_id,
                                int success_code) {
  if (!backend_.service<Accounts>().owner_of(request["token"].text())) return token_refusal();
  const Value order = backend_.service<OrderService>().find(order_id);
  if (order.is_nil() || order["type"] != product_id) return gateway_reply(kVoid, "invalid order");
  order.set("paid", true);
  return gateway_reply(success_code, "ok", map({{"order", map({{"_id", order_id}, {"type", product_id}})}}));
}

}  // namespace vuvodez::sandbox
