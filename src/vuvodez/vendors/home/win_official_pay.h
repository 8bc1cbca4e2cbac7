// `vendors.win_official_pay`, the vendor WIN_OFFICIAL_PAY: the platform's payment centre on PCs whose player
// logged in through the label's official channel. An order is made at the payment centre, whose page then
// takes the money; the last result that the page reports before it closes decides.
//
// It sells from a product list of its own, and it is also the payment engine of the channel adapter there.
#pragma once

#include <string>

#include "vuvodez/vendors/home/channel_products.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class WinOfficialPay final : public Vendor {
 public:
  // The page's `orderStatus`; only SUCCESS is paid.
  enum class H5_PAY_STATE { DEFAULT = 0, SUCCESS = 1, EXPIRED = 2, FAILED = 3 };

  explicit WinOfficialPay(Sdk& sdk);

  // Chooses the payment centre of that environment in place of the SDK's.
  void set_env(const Value& env);
  void init(const VendorOptions& opt, const Callback& cb) override;
  // Prepares the payment centre for the channel adapter; true.
  bool uni_init();
  // One attempt at the product list; a failure while logged in tries again after 5 s.
  void check_products() { products_.check(); }

  void pay(const Value& product_id, const Value& count, const Value& order_id, const Value& body,
           const Value& override_options) override;
  bool can_pay() override { return products_.is_ready(); }
  Value product_list() override { return products_.products(); }
  Value vendor_channel() override { return "KESGAMES"; }

  // Whether this is a PC whose login is of the label's official platform.
  bool handled() const;
  // Only while `handled`.
  bool supports(Ability ability) const override;

  // cb(true, order_id, {}) or cb(false, order_id, {code, msg}). `pay_params.cpOrderId` becomes the payment
  // centre's order id once the order is made. An order made after a logout opens no page: cb hears the
  // cut-off, once.
  void uni_pay(const Value& order_id, const Value& pay_params, Callback cb);

  void describe(Exports& exports) override;

 private:
  void select_base_url();
  void open_page(const Value& url, const Value& pay_params, const Value& refusal, const Callback& finish);

  bool is_initialised_ = false;
  bool follows_login_ = false;
  ChannelProducts products_{sdk(), "KESGAMES"};
  Value env_;
  std::string base_url_;
  Callback on_login_ = [this] { products_.start(); };
};

}  // namespace vuvodez
