// `native.core.pay`: payment and the product list for a native game. The gateway reports payments to the pay
// listener given to `native.core.init`; `pay_listener` turns such a report into a reply to the last `pay`.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class NativePay final : public Module {
 public:
  using Module::Module;

  // {product_id, pay_vendor, count, ext}; cb is kept for `pay_listener`.
  void pay(const Value& params, Callback cb);
  // {pay_vendor}; cb(reply record) with the product map.
  void get_product_list(const Value& params, Callback cb);
  // (true, order id, ext) or (false, order id, code, msg, ext): answers the kept cb, or returns the record
  // when none is kept.
  Value pay_listener(Args report);

  void describe(Exports& exports) override;

 private:
  Callback pay_cb_;
};

}  // namespace vuvodez
