#include "tests/home/kesgames_fixture.h"

#include "vuvodez/gateway/gateway.h"

namespace vuvodez::test {

KesgamesFixture::KesgamesFixture(Os os) : Fixture(os) {
  package().add_sdk(kKesgamesChannel, {"ACCOUNT", "PAY", "CUSTOM_SERVICE"});
  game().vendors = map({{kKesgamesChannel, map({{"qrcode_listener", qrcode_listener.callback()}})}});
}

void KesgamesFixture::log_in() {
  game().acquire(kKesgamesChannel);
  game().login();
}

std::string KesgamesFixture::pay(std::string_view product_id) {
  channel().forget_calls();
  use<Gateway>().pay(kKesgamesChannel, product_id, 1, {});
  settle();
  return last_payment()["cpOrderId"].text();
}

Value KesgamesFixture::last_payment() {
  const std::vector<ChannelCall> payments = channel().calls("pay");
  return payments.empty() ? Value() : payments.back().params;
}

}  // namespace vuvodez::test
