// What an adapter reports when a test starts it as the registry would: Heard heard(use<Facebook>());
#pragma once

#include "tests/support/fixture.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez::test {

struct Heard {
  Spy auth, logout, switched, pay, exit;

  explicit Heard(Vendor& vendor, const Value& parameters = map()) {
    const Value record = map({{"auth_listener", auth.callback()},
                              {"logout_listener", logout.callback()},
                              {"switch_listener", switched.callback()},
                              {"pay_listener", pay.callback()},
                              {"exit_listener", exit.callback()}});
    record.update(parameters);
    const Spy done;
    vendor.init(VendorOptions(record), done);
    EXPECT_TRUE(done.only()[0].is_true());
  }
};

}  // namespace vuvodez::test
