#include "vuvodez/vendors/home/win_official_pay.h"

#include "vuvodez/runtime/constants.h"

namespace vuvodez {

// TODO(home): the payment centre; until then it has nothing to prepare and takes no payment.
bool WinOfficialPay::uni_init() { return true; }
bool WinOfficialPay::is_support_ability(const std::vector<Ability>&) { return false; }
void WinOfficialPay::uni_pay(const Value& order_id, const Value&, Callback cb) {
  cb(false, order_id,
     map({{"code", QUARVEL_ERROR_CODE::QUARVEL_ERROR_PAY_NOT_SUPPORT}, {"msg", "暂不支持支付"}}));
}

}  // namespace vuvodez
