/*
 * Tests a login channel on Android that the host lists as a package and the game as a vendor
 * before the test body runs. A guest is bound to it, then logs in through it and logs out, with
 * calls counted at the channel and at the game's listeners.
 */
#include "sandbox/host/channel_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/official/official_fixture.h"
#include "vuvodez/vendors/channel_manager.h"

namespace vuvodez::test {
namespace {

class VuvLoginTest : public OfficialTestOn<Os::kAndroid> {
 protected:
  VuvLoginTest() {
    host().service<SamplePackage>().add_sdk("VUV_LOGIN", {"ACCOUNT"});
    game().vendors.set("VUV_LOGIN", map());
  }
  Channel& vuv() { return host().service<ChannelService>().channel("VUV_LOGIN"); }
};

TEST_F(VuvLoginTest, ABindGoesOnAfterTheChannelsLogoutAndALaterLogoutEndsTheSession) {
  acquire("guest");
  const Spy bound;
  use<ChannelManager>().bind("VUV_LOGIN", bound);
  settle();
  EXPECT_TRUE(bound.only()[0].is_true()) << show(bound.only());
  EXPECT_EQ(vuv().calls("login").size(), 1u);
  // The bind must not reach the game as a logout; the single logout counted below is the gateway's
  // own.
  EXPECT_EQ(game().logout_listener.count(), 0u);

  acquire("VUV_LOGIN");
  EXPECT_TRUE(game().acquire_listener.last()[0].is_true()) << show(game().acquire_listener.last());
  EXPECT_EQ(gateway().user_info()["platform"], "VUV_LOGIN");
  gateway().logout();
  settle();
  EXPECT_EQ(game().logout_listener.count(), 1u);
  EXPECT_TRUE(gateway().user_info().empty()) << show(gateway().user_info());
}

}  // namespace
}  // namespace vuvodez::test
