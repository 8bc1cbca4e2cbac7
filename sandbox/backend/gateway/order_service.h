// The gateway's products and orders.
#pragma once

#include <string_view>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class OrderService final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override;

  // The records that every channel sells, live. At first they are "gems_60" and "gems_300".
  const Value& products() const { return products_; }
  // The request that made the order, with `order_id` and `uid` added, live; nil for an unknown order. Orders
  // are named "order-1", "order-2", ...
  Value find(std::string_view order_id) const { return orders_[order_id]; }

 private:
  Response create_order(const Value& request);

  Value products_ = list();
  Value orders_ = map();
};

}  // namespace vuvodez::sandbox
