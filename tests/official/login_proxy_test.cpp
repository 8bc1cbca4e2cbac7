/*
 * Follows a Facebook login that OFFICIAL stands in front of: how the session is labelled, how a
 * refused token is retried, and who hears of a logout. The Facebook channel records the calls made
 * to the outside SDK, while the game's listeners record what the game is told, and the tests
 * compare the two.
 */
#include "sandbox/host/channel_service.h"
#include "tests/official/official_fixture.h"
#include "tests/support/analytics.h"
#include "vuvodez/vendors/channel_manager.h"
#include "vuvodez/vendors/registry.h"
#include "vuvodez/vendors/vendor_proxy.h"

namespace vuvodez::test {
namespace {

class LoginProxyTest : public OfficialTestOn<Os::kIos> {
 protected:
  Channel& facebook() { return host().service<ChannelService>().channel("FB"); }
};

TEST_F(LoginProxyTest, AFacebookSignInPassesTheCentreAsOfficial) {
  acquire("FB");
  const Values heard = game().acquire_listener.only();
  EXPECT_TRUE(heard[0].is_true()) << show(heard);
  EXPECT_EQ(gateway().user_info()["platform"], "FB");
  EXPECT_EQ(gateway().user_info()["with"], "OFFICIAL");
  // The registry gives the proxy under Facebook's own name. The cast yields null for an adapter
  // that is not wrapped, and the assertion then stops before the pointer is used.
  auto* proxy = dynamic_cast<VendorProxy*>(use<VendorRegistry>().get("FB"));
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->type_name(), "FB_PROXY");
  EXPECT_EQ(proxy->proxy_login_type, "login");
}

TEST_F(LoginProxyTest, ARefusedTokenIsSignedInAfreshTwiceAndThenReported) {
  game().init();
  refuse_acquire(406);
  acquire("FB");
  // The first sign-in and two fresh ones; the game hears a single failure after the third.
  EXPECT_EQ(facebook().calls("login").size(), 3u);
  EXPECT_EQ(show(game().acquire_listener.only()).substr(0, 10), "[false,406");
  // The next login of the game has the same two fresh sign-ins.
  backend().forget_requests();
  game().acquire_listener.clear();
  acquire("FB");
  EXPECT_EQ(backend().requests("/v2/acquire").size(), 3u);
  EXPECT_EQ(show(game().acquire_listener.only()).substr(0, 10), "[false,406");

  const std::vector<Value> results = Analytics(*this).actions("login_result");
  // Without this check an empty list would let the loop pass without having looked at anything.
  EXPECT_FALSE(results.empty());
  for (const Value& action : results) {
    EXPECT_EQ(show(action).find("token-"), std::string::npos) << show(action);
  }

  // The refusals were scripted to last, so they have to be cleared before a login can succeed
  // again.
  backend().clear_scripts();
  acquire("FB");
  EXPECT_TRUE(game().acquire_listener.last()[0].is_true()) << show(game().acquire_listener.last());
}

TEST_F(LoginProxyTest, ABindSignsTheOutsideAccountOutFirstWithoutTellingTheGame) {
  acquire("guest");
  const Spy bound;
  use<ChannelManager>().bind("FB", bound);
  settle();
  EXPECT_TRUE(bound.only()[0].is_true()) << show(bound.only());
  // The bind makes the Facebook account sign out once, and the game's listener stays silent about
  // it.
  EXPECT_EQ(facebook().calls("logout").size(), 1u);
  EXPECT_EQ(game().logout_listener.count(), 0u);

  gateway().logout(true);
  settle();
  // The second sign-out belongs to the real logout, and this one the game does hear.
  EXPECT_EQ(facebook().calls("logout").size(), 2u);
  EXPECT_EQ(game().logout_listener.count(), 1u);
}

}  // namespace
}  // namespace vuvodez::test
