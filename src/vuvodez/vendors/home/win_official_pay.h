// `vendors.win_official_pay`: the PC payment centre of the label's official channel.
#pragma once

#include <vector>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/module.h"
#include "vuvodez/vendors/ability.h"

namespace vuvodez {

class WinOfficialPay final : public Module {
 public:
  using Module::Module;

  // Prepares the payment centre for the channel adapter. Always true.
  bool uni_init();
  // Whether it can serve every one of the abilities now.
  bool is_support_ability(const std::vector<Ability>& abilities);
  // One payment: cb(true, order_id, {}) or cb(false, order_id, {code, msg}).
  void uni_pay(const Value& order_id, const Value& pay_params, Callback cb);
};

}  // namespace vuvodez
