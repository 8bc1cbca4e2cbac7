// The proxies that OFFICIAL puts in place of the adapters it serves.
//
// A login proxy marks every sign-in as coming through OFFICIAL, so that it passes the account centre; logs
// the account centre out before the sign-in; lets a bind start with a logout of the outside account; and lets
// the adapter take at most two failures in a row over, for each login that the proxy starts.
//
// The pay proxy creates the payment centre's order before the payment vendor takes the money.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/vendors/vendor_proxy.h"

namespace vuvodez {

class Official;

// The payment centre's channel id of a payment vendor; "" for one that has none.
std::string_view payment_channel_id(std::string_view vendor_key);

class LoginProxy final : public VendorProxy {
 public:
  LoginProxy(Official& official, std::string key, Vendor& adapter);
  ~LoginProxy() override;

  // Wraps the auth and logout listeners of `opt` in place, and names itself the proxy of the options.
  void init(const VendorOptions& opt, const Callback& cb) override;
  void login(const Value& ext) override;
  // Its presence makes the key bindable. The adapter signs in for the bind.
  void bind(const Callback& listener) override;
  // Signs the outside account out; the next logout report goes to cb instead of the logout listener.
  void bind_logout(const Callback& cb) override;
  void logout(const Value& manual) override;
  bool login_fail(const Value& status, const Value& last_login_params, const Callback& fail_cb) override;
  bool use_user_center() override { return true; }

  void describe(Exports& exports) override;

 private:
  static constexpr int kMaxTakeOvers = 2;

  void on_auth(Args report);
  void on_logout(const Value& ext);

  Official& official_;
  int login_fail_intercept_times_ = 0;
  Callback proxy_old_auth_listener_;
  Callback proxy_old_logout_listener_;
  Callback proxy_bind_listener_;
  Callback bind_logout_listener_;
  Callback on_acquire_ = [this] { login_fail_intercept_times_ = 0; };
};

class PayProxy final : public VendorProxy {
 public:
  PayProxy(Official& official, std::string key, Vendor& adapter);

  void init(const VendorOptions& opt, const Callback& cb) override;
  // Creates the payment centre's order for the gateway's, then hands the centre's order to the adapter.
  // After a logout the adapter is not asked to pay, and the gateway's order hears the cut-off.
  void pay(const Value& product_id, const Value& count, const Value& order_id, const Value& body,
           const Value& override_options) override;
  // OFFICIAL's list.
  Value product_list() override;
  // The gateway orders and lists products for OFFICIAL.
  Value vendor_channel() override;

 private:
  struct Order;

  bool lasts(const Order& order);
  void create_order(const std::shared_ptr<const Order>& order);
  // The payment centre's order: the game's `cb` record, completed with the account and the region.
  Value order_request(const Order& order, const Value& entry);
  void on_order_reply(const std::shared_ptr<const Order>& order, const Value& response);
  void on_refusal(const std::shared_ptr<const Order>& order, const Value& code, const Value& msg,
                  const Value& data);
  void update_age(const Value& age_cb, const Value& rules, const Callback& result);
  void fail(const std::shared_ptr<const Order>& order, const Value& code, const Value& msg);

  Official& official_;
  Callback proxy_pay_listener_;
};

}  // namespace vuvodez
