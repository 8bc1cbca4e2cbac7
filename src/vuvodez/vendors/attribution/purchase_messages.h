// Reads the purchases that the gateway reports in the role's system chat conversation.
#pragma once

#include <string_view>

#include "vuvodez/core/sdk.h"

namespace vuvodez {

// The `purchase_notify_mode` under which purchases are taken from these messages.
inline constexpr std::string_view kNotifyByServer = "NOTIFY_BY_SERVER";

class PurchaseMessages {
 public:
  // on_purchase(order id, product info) runs for each unread purchase, which is then marked as received.
  PurchaseMessages(Sdk& sdk, Callback on_purchase);
  PurchaseMessages(const PurchaseMessages&) = delete;
  PurchaseMessages& operator=(const PurchaseMessages&) = delete;

  // Follows the pushed messages, and looks through the latest ones at each chat login. Repeating it adds
  // nothing.
  void subscribe();
  void unsubscribe();

 private:
  void read_history();
  void examine(const Value& message);

  Sdk& sdk_;
  Callback on_purchase_;
  Callback on_chat_login_;
  Callback on_pushed_;
};

}  // namespace vuvodez
