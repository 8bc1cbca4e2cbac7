// A payment from the game's call to its pay listener: the checks, the choice of the vendor, the gateway's
// order, and the vendor's report. Payments may overlap. A payment ends with the account that began it until
// the vendor has it: after a logout the game hears the cut-off once and no vendor is asked to pay. What the
// vendor has in hand still reports to its own order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"
#include "vuvodez/gateway/session_scope.h"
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
  // later report of that order is a repeat and is dropped; a report without an id is never one.
  void on_paid(const Value& order_id, const Value& ext);
  void on_not_paid(const Value& vendor_key, const Value& order_id, const Value& failure);

 private:
  struct OpenOrder {
    std::string id;
    Value product;
  };

  // A payment on its way to the vendor, held by the account scope that it began in.
  struct Attempt {
    Purchase purchase;
    SessionScope::Mark mark;
    int64_t hold = 0;
  };

  void choose_vendor(const Attempt& attempt);
  void place_order(const Attempt& attempt, Vendor& vendor, const Value& vendor_name, const Value& product);
  void refuse_unpayable(int code, std::string_view message);
  void refuse_order(const Value& code, const Value& message);
  // Whether the attempt still has the game as its caller; it is no longer held afterwards.
  bool settle(const Attempt& attempt);
  // Gives the order's product; nil for an order that is not open.
  Value close_order(const std::string& order_id);
  // Whether the report is a repeat, which it logs; an order without an id is never known.
  bool is_repeat(const std::string& order_id) const;

  std::optional<int64_t> last_pay_invoke_time_;
  std::vector<OpenOrder> open_orders_;  // The latest last.
  SettledOrders paid_orders_;
};

}  // namespace vuvodez
