/*
 * Builds the world the channel's tests start from and gives them short steps to sign in and pay.
 * The constructor puts the channel in the package and in the game's vendor table before a test
 * starts the game, and the payment helpers read what the channel recorded.
 */
#include "tests/home/kesgames_fixture.h"

#include "sandbox/backend/home/skyrel_accounts.h"
#include "tests/support/page.h"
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

void KesgamesFixture::sign_in_on_account_page(const std::string& account_os) {
  // The account is created in the backend first, so the record handed to the page's callback is
  // one that the backend knows.
  const Value record = backend().service<SkyrelAccounts>().sign_up("u1", "phone", account_os);
  Page(*this).call("vendors.skyrel_v2", "h5_callback_login_finish",
                   {map({{"type", "TYPE_START"}, {"data", record}})});
  settle();
}

std::string KesgamesFixture::pay(std::string_view product_id) {
  // Older calls are dropped first, so the id returned can't belong to an earlier payment.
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
