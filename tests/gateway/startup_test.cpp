#include <limits>

#include "sandbox/backend/gateway/login_service.h"
#include "sandbox/host/channel_service.h"
#include "sandbox/host/key_store_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/gateway/gateway_fixture.h"
#include "tests/support/analytics.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/legacy_login.h"
#include "vuvodez/platform/key_store.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez::test {
namespace {

class MainRoad : public GatewayTest {};
VUVODEZ_ON_EVERY_OS(MainRoad);

TEST_P(MainRoad, LeadsFromInitToARoleWithItsToken) {
  game().params.set("open_log", true);
  follow({"quarvel_initstart", "quarvel_inited", "login_invoke", "analytics_register", "acquire", "login",
          "analytics_login", "get_player_token", "player_online"});
  game().enter();

  EXPECT_EQ(order(), (Names{"quarvel_initstart", "quarvel_inited", "login_invoke", "analytics_register",
                            "acquire", "login", "analytics_login", "get_player_token", "player_online"}));
  const Values admitted = game().auth_listener.only();
  const std::string secret = backend().service<LoginService>().secret_of(admitted[1].text());
  EXPECT_FALSE(secret.empty());
  EXPECT_EQ(admitted[2], secret);
  EXPECT_EQ(admitted[3], "guest-10001");
  EXPECT_TRUE(
      includes(gateway().user_info(), R"({"game":"demo","region":"demo","server":"s1","uid":"10001"})"));
  EXPECT_TRUE(use<ServerTime>().did_sync_sever_time());

  const std::string everything_recorded = show(Value(Analytics(*this).all()));
  for (const Value& token :
       {gateway().get_mivo_token(), admitted[1], gateway().player_info()["player_token"]}) {
    ASSERT_TRUE(token.has_text());
    EXPECT_EQ(logged(token.text()), 0) << token.text();
    EXPECT_EQ(everything_recorded.find(token.text()), std::string::npos) << token.text();
  }
  EXPECT_GT(logged("/qv/demo/v2/acquire"), 0);
}

TEST_P(MainRoad, TheGuestAccountSurvivesARestartUntilItsTokenIsRefused) {
  const std::string token = game().acquire();
  EXPECT_FALSE(sent("acquire").has("token"));

  game().restart();
  game().acquire();
  EXPECT_EQ(sent("acquire")["token"], token);
  EXPECT_EQ(gateway().user_info()["uid"], "10001");

  answer("acquire", R"({"code":401,"message":"expired"})");
  gateway().acquire_token("guest");
  settle();
  EXPECT_EQ(show(game().acquire_listener.last()),
            R"([false,401,"expired",{"code":401,"message":"expired"}])");
  EXPECT_TRUE(stored("MIVO_TOKEN").is_nil());
  EXPECT_EQ(show(gateway().user_info()), "{}");
}

// A guest start while the token cannot be read (a locked device) makes no new guest to write over the stored
// one: on iOS, which can tell, the acquire and the legacy login fail at a later tick; the stored guest is the
// account of the next start on every system.
TEST_P(MainRoad, AGuestLoginWhileTheTokenCannotBeReadKeepsTheGuestAccount) {
  const std::string token = game().acquire();
  KeyStoreService& stores = host().service<KeyStoreService>();
  for (const bool is_legacy : {false, true}) {
    SCOPED_TRACE(is_legacy ? "legacy login" : "acquire");
    game().restart();
    game().init();
    backend().forget_requests();
    stores.fail_reads([] { return true; });
    const Spy& heard = is_legacy ? game().auth_listener : game().acquire_listener;
    is_legacy ? use<LegacyLogin>().login("guest", "s1") : gateway().acquire_token("guest");
    EXPECT_EQ(heard.count(), 0u);
    settle();
    stores.fail_reads({});
    if (os() == Os::kIos) {
      EXPECT_EQ(requests(is_legacy ? "login" : "acquire"), 0u);
      EXPECT_EQ(show(heard.only()),
                concat("[false,7000002,\"the guest token cannot be read\",",
                       R"({"code":7000002,"message":"the guest token cannot be read"}])"));
    }
    // A read that succeeds again writes what the stores held meanwhile.
    EXPECT_EQ(use<KeyStore>().get("MIVO_TOKEN"), token);
    EXPECT_EQ(stored("MIVO_TOKEN"), token);
  }
  game().restart();
  game().acquire();
  EXPECT_EQ(sent("acquire")["token"], token);
}

// A phone's native side reports its init once; a report it repeats, success or failure, tells the game
// nothing.
TEST_P(MainRoad, ANativeInitReportedAgainIsHeardOnce) {
  Channel& all = host().service<ChannelService>().channel("ALL");
  all.on_init = [&all](const Value&) {
    all.report_init(true);
    all.report_init(true);
  };
  game().init();
  all.report_init(false, "late");
  settle();
  EXPECT_EQ(show(game().inited.only()), "[true]");
  EXPECT_TRUE(gateway().is_inited());
}

class Startup : public AndroidGatewayTest {};

TEST_F(Startup, RefusesAnAcquireUntilItHasEndedAndThenOnlyRepeatsItsSuccess) {
  Channel& all = host().service<ChannelService>().channel("ALL");
  all.on_init = nullptr;
  game().try_init();
  gateway().acquire_token("guest");
  EXPECT_EQ(show(game().acquire_listener.only()), R"([false,7000022,"not init"])");
  EXPECT_EQ(game().inited.count(), 0u);

  all.report_init(true);
  settle();
  follow({"quarvel_initstart", "quarvel_inited"});
  game().init();
  EXPECT_EQ(order(), Names{"quarvel_inited"});
  EXPECT_EQ(show(all.calls("init").at(0).params), R"({"cutout_info":{}})");
  EXPECT_EQ(requests("acquire"), 0u);
}

TEST_F(Startup, CanBeRepeatedAfterAVendorOrTheNativeSideHasFailed) {
  vendor();
  game().vendors = parse(R"({"TESTER":{"broken":true}})");
  game().try_init();
  EXPECT_EQ(show(game().inited.last()), R"([false,77,"broken"])");
  EXPECT_FALSE(vendor().inits.only()[0].has("app_id")) << "the game's options replace the package's";

  Channel& all = host().service<ChannelService>().channel("ALL");
  all.on_init = [&all](const Value&) { all.report_init(all.calls("init").size() > 1, "no room"); };
  game().vendors.erase("TESTER");
  game().try_init();
  EXPECT_EQ(show(game().inited.last()),
            show({false, CHANNEL_ERROR_CODE::CHANNEL_NATIVE_INIT_FAILED, "no room"}));
  EXPECT_EQ(vendor().inits.last()[0]["app_id"], "from-package");
  EXPECT_FALSE(gateway().is_inited());

  game().init();
  EXPECT_EQ(vendor().inits.count(), 2u);
  backend().forget_requests();
  backend().clock().pass(12h);
  settle();
  EXPECT_EQ(requests("get_server_time"), 1u) << "three attempts share one loop";
}

TEST_F(Startup, ADisabledVendorStaysOutOfASecondAttempt) {
  vendor();
  Channel& all = host().service<ChannelService>().channel("ALL");
  all.on_init = [&all](const Value&) { all.report_init(all.calls("init").size() > 1); };
  game().vendors = parse(R"({"TESTER":{"_disable":true}})");
  game().try_init();
  game().init();
  EXPECT_EQ(vendor().inits.count(), 0u);
}

TEST_F(Startup, AutomaticOptionsHoldEveryPackagedVendorAndTheUmbrellasTicketLogin) {
  SamplePackage& package = host().service<SamplePackage>();
  package.meta().set("overseas", true);
  package.add_sdk("OFFICIAL", {"ACCOUNT"});
  package.add_sdk("OFFICIALPAY", {"PAY"});
  game().params = parse(R"({"overseas":true,"publish_area":"sg"})");
  game().vendors = "auto";
  vendor();
  game().init();
  VendorRegistry& registry = use<VendorRegistry>();
  for (const char* key : {"OFFICIAL", "ST_LOGIN", "OFFICIALPAY"})
    EXPECT_TRUE(registry.has_vendor(key)) << key;
  EXPECT_EQ(vendor().inits.count(), 1u);
}

TEST_F(Startup, AnOutdatedNativeSdkEndsItBeforeAnythingStarts) {
  host().sync_command("GET_SDK_VERSION_NAME", [](const Command&) { return map({{"value", "0.1"}}); });
  game().try_init();
  const Values outcome = game().inited.only();
  EXPECT_EQ(outcome[1], 7000007);
  EXPECT_TRUE(outcome[2].text().starts_with(
      "[error]version check failed! sdk_name:VUVODEZ, current version is 0.1, min sdk required is:"))
      << show(outcome);
  EXPECT_TRUE(gateway().get_listener().is_nil());
  EXPECT_EQ(requests("get_server_time"), 0u);
}

TEST_F(Startup, AnOverseasBuildFailsWithItsAddressDocument) {
  game().params.set("overseas", true);
  backend().script("/quarvel-config", Response::failure(500));
  game().try_init();
  EXPECT_EQ(show(game().inited.only()), R"([false,500,""])");
  EXPECT_EQ(requests("get_server_time"), 0u);
  game().init();
  EXPECT_TRUE(gateway().get_global_cdn_config().has("quarvel-config"));
}

TEST_F(Startup, AsksAFailingTimeServiceAgainWithADoublingWait) {
  host().shift_wall_clock(-1h);
  answer_status("get_server_time", 500, 2);
  answer("get_server_time", R"({"code":0})");
  game().init();
  size_t asked = 1;
  for (const Seconds pause : {1s, 2s, 4s}) {
    wait(pause - 100ms);
    EXPECT_EQ(requests("get_server_time"), asked);
    EXPECT_FALSE(use<ServerTime>().did_sync_sever_time());
    wait(100ms);
    EXPECT_EQ(requests("get_server_time"), ++asked);
  }
  const double true_time = backend().clock().wall_time().count();
  EXPECT_NEAR(static_cast<double>(use<ServerTime>().time()), true_time, 1.5);
  EXPECT_NEAR(static_cast<double>(use<ServerTime>().time_ms()), true_time * 1000, 10);
}

TEST_F(Startup, ATimeRequestWithoutRetriesFailsAtOnceAndANonPositiveWaitIsTenMinutes) {
  game().configure();
  answer_status("get_server_time", 500, 4);
  const Spy once, retried;
  gateway().sync_server_time(once);
  settle();
  EXPECT_EQ(show(once.only()), "[false,500,{}]");

  gateway().sync_server_time(retried, 2, -1s);
  for (const Seconds pause : {10min, 20min}) {
    wait(pause - 1s);
    EXPECT_EQ(retried.count(), 0u);
    wait(1s);
  }
  EXPECT_EQ(requests("get_server_time"), 4u);
  EXPECT_EQ(retried.only()[1], 500);
}

class TimeSyncWaits : public GatewayTest {};
VUVODEZ_ON_EVERY_OS(TimeSyncWaits);

TEST_P(TimeSyncWaits, AnEndlessWaitOrManyRetriesStillAnswer) {
  game().configure();
  answer_status("get_server_time", 500, 10000);
  const Spy endless, doubled;
  gateway().sync_server_time(endless, 1, Seconds(std::numeric_limits<double>::infinity()));
  settle();
  wait(30 * 24h);
  EXPECT_EQ(endless.only()[1], 500) << "the wait is held to 30 days";

  gateway().sync_server_time(doubled, 1100, 1s);
  for (int month = 0; month < 1200 && doubled.count() == 0; ++month) wait(30 * 24h);
  EXPECT_EQ(doubled.only()[1], 500) << "a doubled wait stops at 30 days";
}

TEST_F(Startup, AReplyWithoutARoundTripIsATimeOut) {
  host().define("system_clock", [](Args) -> Values { return {5000}; });
  game().configure();
  const Spy synced;
  gateway().sync_server_time(synced);
  settle();
  EXPECT_EQ(show(synced.only()), R"([false,0,{"code":0,"message":"sync_server_time time out"}])");
  EXPECT_FALSE(use<ServerTime>().did_sync_sever_time());
  EXPECT_EQ(use<ServerTime>().time_ms(), 0);
}

TEST_F(Startup, ATimeReplyAfterALongSuspensionCorrectsOnlyTheSeconds) {
  game().configure();
  host().shift_wall_clock(-1h);
  const Spy synced;
  gateway().sync_server_time(synced, 3);
  backend().clock().pass(4min);
  wait(10s);
  EXPECT_EQ(show(synced.only()), R"([false,0,{"code":0,"message":"sync_server_time time out"}])");
  EXPECT_FALSE(use<ServerTime>().did_sync_sever_time());
  EXPECT_NEAR(static_cast<double>(use<ServerTime>().time() - sdk().wall_time()), 3600 - 120, 1.5);
}

}  // namespace
}  // namespace vuvodez::test
