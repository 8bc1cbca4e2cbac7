// `vendors.apple`: the Game Center login and App Store purchases of an iOS host.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/vendors/apple/app_store_purchases.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class Apple final : public AccountVendor {
 public:
  // Carries the text of every Game Center failure, during a login or not.
  static constexpr std::string_view LoginTopic = "GameCenterLogin";

  explicit Apple(Sdk& sdk);
  void load() override;

  void init(const VendorOptions& opt, const Callback& cb) override;

  // Waits for the host's next Game Center event; an earlier one does not count.
  void login(const Value& ext) override;
  // Only reports: an app cannot sign a player out of Game Center.
  void logout(const Value& manual) override;
  // The base64 of the identity as JSON, from which the backend can verify Apple's signature.
  std::string make_token(const Value& identity) const;

  bool can_pay() override { return use<AppStorePurchases>().can_pay(); }
  Value product_list() override { return use<AppStorePurchases>().products(); }
  // An Error for any count but 1.
  void pay(const Value& product_id, const Value& count, const Value& order_id, const Value& body,
           const Value& override_options) override;

  void describe(Exports& exports) override;

 private:
  void on_game_center_event(const Value& code, const Value& value);
  void report_identity(const Value& identity);

  bool is_logging_in_ = false;
};

}  // namespace vuvodez
