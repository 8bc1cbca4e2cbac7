// `vendors.applog`, the vendor "APPLOG": the home market's attribution SDK. Account ids go out hashed. A
// purchase is reported from the SDK's purchase topic or, under server notification, from the gateway's
// purchase messages in chat.
#pragma once

#include "vuvodez/vendors/attribution/purchase_messages.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class AppLog final : public Vendor {
 public:
  // `PURCHASE_STARTEGIES`.
  enum class PurchaseStrategy { UES_PAY_SDK = 1, USE_CHAT_MSG = 2 };

  explicit AppLog(Sdk& sdk);

  // Never fails; a second call does nothing.
  void init(const VendorOptions& opt, const Callback& cb) override;
  void commit_event(const Value& event_name, const Value& params, const Value& options) override;
  // The id goes out unhashed.
  void set_unique_id(const Value& id);
  // Reads the purchases in chat. `init` does it whatever the strategy.
  void subscribe_server_purchase_msg() { purchase_messages_.subscribe(); }

  void describe(Exports& exports) override;

 private:
  void on_acquire(const Value& user);
  void on_chat_purchase(const Value& order_id, const Value& product_info);
  void cast(std::string_view command, const Value& params);

  bool is_initialised_ = false;
  PurchaseStrategy strategy_ = PurchaseStrategy::UES_PAY_SDK;
  PurchaseMessages purchase_messages_{
      sdk(), [this](const Value& order_id, const Value& product) { on_chat_purchase(order_id, product); }};
};

// Where a gateway purchase is told in the package: `purchase_notify_mode` of the options, else of the
// packaged entry `entry`.
Value purchase_notify_mode(Sdk& sdk, const Value& options, std::string_view entry);

}  // namespace vuvodez
