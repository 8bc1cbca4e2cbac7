#include "vuvodez/gateway/listeners.h"

#include "vuvodez/core/error.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {

void GatewayListeners::set_listener(const Value& listeners) {
  require(listeners.is_table(), "listeners should be table");
  table_ = listeners;
  login = [this, game = listeners["auth_listener"].callback()](Args result) {
    if (result[0].truthy())
      use<Log>().hold_secrets("game_login", map({{"game_token", result[1]}, {"secret", result[2]}}));
    game.apply(result);
    report_login(result);
  };
  pay = [this, game = listeners["pay_listener"].callback()](Args result) {
    game.apply(result);
    report_payment(result);
  };
  acquire = listeners["acquire_listener"].callback();
  switch_account = listeners["switch_listener"].callback();
  logout = listeners["logout_listener"].callback();
  bind = listeners["bind_listener"].callback();
  queue = listeners["queue_listener"].callback();
  exit = listeners["exit_listener"].callback();
}

void GatewayListeners::report_login(Args result) {
  if (result[0].truthy()) return use<QualityLog>().log_login();
  use<Topics>().publish_args(topic::quarvel::LOGIN_FAILED, result.from(1));
  use<QualityLog>().log_login_failed(result[1], result[2]);
}

void GatewayListeners::report_payment(Args result) {
  const Value payment = map({{"can_pay", true}, {"order_id", result[1]}});
  if (result[0].truthy()) {
    payment.set("ext", result[2]);
    return use<Topics>().publish(topic::quarvel::PAY, payment);
  }
  payment.update(map({{"code", result[2]}, {"msg", result[3]}, {"ext", result[4]}}));
  use<Topics>().publish(topic::quarvel::PAY_FAILED, payment);
}

}  // namespace vuvodez
