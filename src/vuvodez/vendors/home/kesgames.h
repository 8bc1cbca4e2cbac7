// `vendors.kesgames`, the vendor KESGAMES: logins and payments through the home-market platform. Android logs
// in and pays in the platform's channel SDK; iOS does too, unless the package takes the messaging app's login
// or the label's account-centre pages; a PC logs in through the account centre or with a QR code, and pays in
// the payment centre. Whatever the road, a login ends in the auth listener with an `outsource` whose `with`
// is "KESGAMES".
//
// The module also exports the pages (kesgames_pages.h) and the plain channel commands (kesgames_commands.h);
// the PC QR road (kesgames_qr.h) shares its state (kesgames_state.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/generation.h"
#include "vuvodez/gateway/settled_orders.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/home/channel_products.h"
#include "vuvodez/vendors/home/kesgames_state.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

inline constexpr std::string_view kKesgamesChannel = "KESGAMES";

class Kesgames final : public AccountVendor {
 public:
  explicit Kesgames(Sdk& sdk);

  // Takes the listeners and follows the channel SDK. May run again; it always answers cb(true).
  void init(const VendorOptions& opt, const Callback& cb) override;

  // --- Account ---

  // Takes the login road of the OS and the package.
  void login(const Value& ext) override;
  // The logout listener hears of it, at once or when the channel SDK reports it.
  void logout(const Value& manual) override;
  // Only Android has an exit flow; elsewhere the exit listener hears true at once.
  void exit() override;
  Value vendor_channel() override { return kKesgamesChannel; }
  // The login record itself, into which the gateway writes.
  Value get_auth_info() override;
  // What the channel SDK last reported of the account, or {}.
  Value get_current_login_user_data() const;

  bool need_go_new_qk_login_protocol_ios();
  bool need_go_new_qk_login_protocol_windows();
  bool need_go_orvani_login_v2_ios();

  // Calls the logout listener and forgets the login.
  void logout_callback(const Value& params);

  // --- Payment ---

  // Reports to the pay listener: (true, order_id, ext) or (false, order_id, failure record).
  void pay(const Value& product_id, const Value& count, const Value& order_id, const Value& body,
           const Value& override_options) override;
  bool can_pay() override { return products_.is_ready(); }
  // The product map itself.
  Value product_list() override { return products_.products(); }
  // One request of the product list, retried while a session lasts.
  void check_products() { products_.check(); }
  // The channel's result of a payment, and the payment centre's.
  void handle_pay_result(bool succ, const Value& order_id, const Value& ext_params);

  // --- Pages ---

  void open_user_center() override;
  void show_custom_service(const Value& params, const Callback& cb) override;

  // The listeners of the last `init`.
  const VendorOptions& options() const { return opt_; }

  void describe(Exports& exports) override;

 private:
  void follow_channel();
  void on_signed_in(const Value& info, const Value& ext_params);
  void on_sign_in_failed(const Value& info);
  void on_native_event(const Value& type, const Value& body);
  void login_with_account_centre();
  void logout_from_channel();

  void send_client_data();
  void check_product_code();
  void set_role(const Value& player_info, const Value& type);

  void describe_payment(Exports& exports);
  Value build_pay_params(const Value& product_id, const Value& order_id);
  void await_android_result(const Value& order_id);
  std::optional<std::string> settle_android_result(const Value& order_id);
  bool report_coded_failure(const Value& order_id, const Value& ext_params);

  KesgamesState& state() const;

  Value login_data_;
  Value ext_params_ = map();
  ChannelProducts products_{sdk(), std::string(kKesgamesChannel)};
  // Android's gateway orders that await their result, the oldest first, and those already reported.
  std::vector<std::string> pending_orders_;
  SettledOrders settled_orders_;
  LazyKeyStore product_code_{sdk(), "MIVO_CUR_PRODUCTCODE_SP", {.permanent = false}};

  Callback on_inited_ = [this] { send_client_data(); };
  Callback on_login_ = [this] { products_.start(); };
  Callback on_role_ = [this](const Value& player_info, const Value& type) { set_role(player_info, type); };
  Callback on_config_changed_ = [this] { check_product_code(); };
};

}  // namespace vuvodez
