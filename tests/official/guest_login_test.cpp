/*
 * Checks how often a guest login through OFFICIAL is tried when the gateway refuses its token. The
 * guest vendor is added to the package and the game before the first acquire starts the game.
 */
#include "sandbox/host/sample_package.h"
#include "tests/official/official_fixture.h"
#include "vuvodez/vendors/login/guest.h"

namespace vuvodez::test {
namespace {

class GuestLoginTest : public OfficialTestOn<Os::kIos> {
 protected:
  GuestLoginTest() {
    host().service<SamplePackage>().add_sdk("ULTO", {"ACCOUNT"});
    game().vendors.set("ULTO", map());
  }
  size_t acquires() { return backend().requests("/v2/acquire").size(); }
};

TEST_F(GuestLoginTest, ARefusedGuestTokenIsBuiltAfreshTwiceBehindTheUmbrellaToo) {
  acquire("ULTO");
  ASSERT_TRUE(game().acquire_listener.only()[0].is_true()) << show(game().acquire_listener.only());
  EXPECT_EQ(gateway().user_info()["with"], "OFFICIAL");

  refuse_acquire(401);
  for (int login = 0; login < 2; ++login) {
    backend().forget_requests();
    game().acquire_listener.clear();
    acquire("ULTO");
    // One request with the first token and two with fresh ones make three. The second round
    // expects three again, so the allowance is renewed for each login and not used up for good.
    EXPECT_EQ(acquires(), 3u);
    EXPECT_EQ(show(game().acquire_listener.only()).substr(0, 10), "[false,401");
  }
}

}  // namespace
}  // namespace vuvodez::test
