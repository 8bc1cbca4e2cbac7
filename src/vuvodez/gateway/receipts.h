// Posts the receipts of store purchases to the gateway, which verifies them and credits their orders. No
// receipt, signature or token is logged.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace receipt_code {
inline constexpr int kPlayCompleted = 0;
inline constexpr int kAppleCompleted = 200;
inline constexpr int kAwaitingApple = 10004;
inline constexpr int kUnconfirmed = 10005;  // Paid, but the game server has not confirmed it yet.
inline constexpr int kVoid = 10006;         // Invalid or refunded.
}  // namespace receipt_code

// Both notifications publish "purchasing" first. Without HTTP status 200 they publish "purchased" (false) and
// call nobody: the store delivers the purchase again.
class Receipts final : public Module {
 public:
  using OnReply = std::function<void(const Value& body)>;
  using Module::Module;

  // Ties a Google Play purchase to the order and to the game server of the login.
  std::string play_payload(const Value& order_id) const;
  // For a purchase {productId, signatureData, signature}. `on_consumable` runs only for the codes that allow
  // the product to be consumed.
  void notify_google(const Value& purchase, OnReply on_consumable);
  // Publishes what such a code means to the player, if anything.
  void announce_play_outcome(const Value& code);

  // The order id may be nil.
  void notify_apple(const Value& receipt, const Value& order_id, OnReply on_reply);

 private:
  void post(std::string_view path, std::string_view content_type, const Value& body, OnReply on_reply);
};

}  // namespace vuvodez
