/*
 * Turns a store's purchase record into a notification to the gateway and passes the verdict back.
 * Both stores share `post`, which publishes the purchase as under way, sends the request and hands
 * on the decoded body when the HTTP status is 200. For Google the code in that body then decides
 * whether the caller may consume the product; for Apple the caller gets the body whatever its
 * code.
 */
#include "vuvodez/gateway/receipts.h"

#include <utility>

#include "vuvodez/core/json.h"
#include "vuvodez/gateway/purchase_progress.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

bool is_consumable(const Value& code) {
  return code == receipt_code::kPlayCompleted || code == receipt_code::kUnconfirmed ||
         code == receipt_code::kVoid;
}

}  // namespace

std::string Receipts::play_payload(const Value& order_id) const {
  // A login on server "s1" and the order 77 give "{1}s1:77"; without a server the text is
  // "{1}:77", so the colon stays.
  return concat("{1}", use<Session>().USER_INFO.get("server", ""), ':', order_id);
}

void Receipts::notify_google(const Value& purchase, OnReply on_consumable) {
  // Checked ahead of `post`, so an unsigned record leaves the purchase progress untouched and
  // `on_consumable` uncalled.
  if (!purchase["signatureData"].is_text() || !purchase["signature"].is_text()) {
    return use<Log>().warn(kGatewayTag, "purchase record dropped, it has no signed receipt");
  }
  const Value form = map({{"game", use<GatewayRequests>().product()},
                          {"token", use<Session>().USER_INFO.get("token")},
                          {"receipt", purchase["signatureData"]},
                          {"signature", purchase["signature"]}});
  post("/notify/google", CT_URLENCODED, form,
       [this, on_consumable = std::move(on_consumable)](const Value& body) {
         // Codes 0, 10005 and 10006 get through, while 10004, say, is just logged. Publishing the
         // outcome is left to `announce_play_outcome`.
         if (is_consumable(body["code"])) return on_consumable(body);
         use<Log>().warn(kGatewayTag, "purchase left unconsumed, code: ", body["code"]);
       });
}

// A void purchase (10006) may be consumed too, yet it publishes nothing here.
void Receipts::announce_play_outcome(const Value& code) {
  if (code == receipt_code::kPlayCompleted) use<PurchaseProgress>().purchased(true, "OK");
  if (code == receipt_code::kUnconfirmed) use<PurchaseProgress>().purchased(false, "TRING");
}

void Receipts::notify_apple(const Value& receipt, const Value& order_id, OnReply on_reply) {
  const Session& session = use<Session>();
  // The role's server goes before the login's, which serves as long as no role with a `server_id`
  // is set.
  const Value body = map({{"server", session.PLAYER_INFO.get("server_id", session.USER_INFO.get("server"))},
                          {"game", use<GatewayRequests>().product()},
                          {"receipt", receipt},
                          {"token", session.USER_INFO.get("token")},
                          {"env", use<Config>().get_config(config_key::ENV)},
                          {"player_info", session.PLAYER_INFO.clone()},
                          {"order_id", order_id}});
  post("/notify/apple/v2", CT_JSON, body, std::move(on_reply));
}

// Outlives a logout on purpose: the store's purchase names its own order, which the gateway credits to the
// account that made it.
void Receipts::post(std::string_view path, std::string_view content_type, const Value& body,
                    OnReply on_reply) {
  use<PurchaseProgress>().purchasing("PURCHASING");
  const Callback on_response = [this, on_reply = std::move(on_reply)](const Value& response) {
    // The body can arrive as text, so it is decoded before a caller looks up its code.
    if (response["status"] == gateway_status::kOk) return on_reply(json::decode_if_text(response["body"]));
    use<Log>().warn(kGatewayTag, "receipt notification failed, status: ", response["status"]);
    use<PurchaseProgress>().purchased(false, "UNKNOWN");
  };
  use<HttpClient>().post(use<GatewayRequests>().quarvel_url(path), map(), content_type, body, on_response);
}

}  // namespace vuvodez
