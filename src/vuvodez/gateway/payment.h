// A payment from the game's call to its pay listener: the checks, the choice of the vendor, the gateway's
// order, and the vendor's report. Payments may overlap.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"
#include "vuvodez/gateway/settled_orders.h"

namespace vuvodez {

class Vendor;

struct Purchase {
  Value vendor_name;
  Value product_id;
  Value count;
  Value override_fields;  // Its plain fields go into the order; the vendor gets it whole.
};

class Payment final : public Module {
 public:
  using Module::Module;

  // See Gateway::pay.
  void pay(const Purchase& purchase);

  // The vendor's report. A failure is {code, msg, ext}. Once the game has heard that an order was paid, a
  // later report of that order is a repeat and is dropped.
  void on_paid(const Value& order_id, const Value& ext);
  void on_not_paid(const Value& vendor_key, const Value& order_id, const Value& failure);

 private:
  struct OpenOrder {
    std::string id;
    Value product;
  };

  void choose_vendor(const Purchase& purchase);
  void place_order(const Purchase& purchase, Vendor& vendor, const Value& vendor_name, const Value& product);
  void refuse_unpayable(int code, std::string_view message);
  // Gives the order's product; nil for an order that is not open.
  Value close_order(const std::string& order_id);
  // Whether the report is a repeat, which it logs; an order without an id is never known.
  bool is_repeat(const std::string& order_id) const;

  std::optional<int64_t> last_pay_invoke_time_;
  std::vector<OpenOrder> open_orders_;  // The latest last.
  SettledOrders paid_orders_;
};

}  // namespace vuvodez
