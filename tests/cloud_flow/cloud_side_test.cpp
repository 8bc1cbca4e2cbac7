// The same build inside the cloud instance.
#include <memory>

#include "tests/cloud_game/cloud_fixture.h"
#include "tests/support/game.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"

namespace vuvodez::test {
namespace {

// Runs the cloud vendor inside a package whose mode is "cloud" and checks login, clipboard copying
// and the start-up answer around the host's ASYNC_INIT_CLOUD_GAME call. The fixture stores that
// call's reply instead of answering, so a test decides when initialisation ends: init the vendor,
// settle until the call has arrived, then run held_init. The second fixture never answers, which
// leaves the package's own debug settings to decide whether a login is paused.
class CloudSideTest : public SdkTestOn<Os::kAndroid> {
 protected:
  CloudSideTest() {
    package_cloud_vendor(*this, map({{"cloud_game_mode", "cloud"}, {"game_product_id", "demo"}}));
    game_.configure();
    cloud_channel(*this).on_async("ASYNC_INIT_CLOUD_GAME", [this](const ChannelCall&, ChannelReply reply) {
      held_init = std::make_shared<ChannelReply>(reply);
    });
  }

  Game game_{world(), device()};
  std::shared_ptr<ChannelReply> held_init;
};

TEST_F(CloudSideTest, ALoginBeforeTheBridgeIsReadyDoesNothing) {
  const Spy inited;
  use<CloudGameVendor>().init(VendorOptions(map()), inited);
  settle();
  // The reply is dereferenced further down, and it exists only once the settled init has reached
  // the channel.
  ASSERT_TRUE(held_init);
  use<Gateway>().acquire_token("guest", {});
  settle();
  EXPECT_EQ(game_.acquire_listener.count(), 0u);
  // The early login must not finish the pending initialisation either; the only answer comes from
  // the held reply.
  EXPECT_EQ(inited.count(), 0u);

  (*held_init)(0, map({{"debuggable", "false"}}));
  settle();
  EXPECT_EQ(show(inited.only()), "[true,200,null]");
}

TEST_F(CloudSideTest, AClipboardCopyGoesToThePhoneAndIsDoneAtOnce) {
  const Spy inited, copied;
  use<CloudGameVendor>().init(VendorOptions(map()), inited);
  settle();
  (*held_init)(0, map());
  settle();
  use<CloudGameVendor>().clip_plain_text("label", "text", copied);
  // Checked before settling, so the callback has to run within the call itself; the message to the
  // phone is looked for only after the settle.
  EXPECT_EQ(show(copied.only()), "[true]");
  settle();
  ASSERT_FALSE(cloud_sdk(*this).sent.empty());
  EXPECT_NE(cloud_sdk(*this).sent.back().find("clip_plain_text"), std::string::npos);
}

// A cloud package set to run on its own logs in by itself: "debuggable" counts as set whatever true value it
// has, as the cloud configuration reads it.
struct SingleRunCase {
  const char* debuggable;  // JSON
  bool login_paused;
};

class SingleRunCloudSideTest : public SdkTestOn<Os::kAndroid>,
                               public ::testing::WithParamInterface<SingleRunCase> {
 protected:
  SingleRunCloudSideTest() {
    Value meta = map({{"cloud_game_mode", "cloud"},
                      {"game_product_id", "demo"},
                      {"debug_options", list({"RUN_CLOUD_SINGLE"})}});
    // Parsed from JSON so that null, false, true and the number 1 reach the package with their own
    // types.
    meta.set("debuggable", parse(GetParam().debuggable));
    package_cloud_vendor(*this, meta);
    game_.configure();
    // The host's initialisation is held, so the remote-call logic does not take the login over.
    cloud_channel(*this).on_async("ASYNC_INIT_CLOUD_GAME", [](const ChannelCall&, ChannelReply) {});
  }
  Game game_{world(), device()};
};

TEST_P(SingleRunCloudSideTest, TheLoginIsPausedUnlessThePackageRunsOnItsOwn) {
  // The outcome is read from a log line, so the log has to be open before the login.
  use<Log>().open_log(true);
  use<CloudGameVendor>().init(VendorOptions(map()), Spy());
  settle();
  use<Gateway>().acquire_token("guest", {});
  settle();
  EXPECT_EQ(logged("login is paused") > 0, GetParam().login_paused);
}

INSTANTIATE_TEST_SUITE_P(Debuggable, SingleRunCloudSideTest,
                         ::testing::Values(SingleRunCase{"null", true}, SingleRunCase{"false", true},
                                           SingleRunCase{"true", false}, SingleRunCase{"1", false}));

}  // namespace
}  // namespace vuvodez::test
