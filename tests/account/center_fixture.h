// An overseas game, whose CDN entry names the account centre.
#pragma once

#include "sandbox/backend/account/account_center.h"
#include "tests/support/game.h"
#include "vuvodez/account/user_center/guest_token.h"
#include "vuvodez/account/user_center/user_center.h"

namespace vuvodez::test {

class CenterTest : public GameTest {
 protected:
  AccountCenter& center() { return backend().service<AccountCenter>(); }

  // Starts the app and initialises the guest token and the account centre; gives what `init` answered.
  Values start() {
    game().restart();
    game().params = map({{"overseas", true}, {"publish_area", "hk"}});
    game().init();
    use<GuestToken>().init();
    return ask("init");
  }

  // Calls the account-centre client with a callback after the arguments, and gives the answer.
  Values ask(std::string_view function, Args arguments = {}) {
    const Spy cb;
    Values all(arguments);
    all.push(cb);
    call("user_center.vuvodez_usercenter", function, all);
    settle();
    return cb.only();
  }

  Value guest_token() {
    const Spy cb;
    use<GuestToken>().get_token(cb);
    settle();
    return cb.only()[0];
  }
};

}  // namespace vuvodez::test
