/*
 * Checks the mobile analytics adapter by recording what it casts to the "JF" channel. Events
 * committed before init are held and follow the initialisation record; afterwards they go straight
 * to the channel. Later tests publish topics and change the configuration to see which updates the
 * adapter passes on, and the last ones follow startup, pre-order and game flows to the events that
 * reach analytics.
 */
#include "vuvodez/log/jf/jf.h"

#include "sandbox/host/app_event_service.h"
#include "sandbox/host/channel_service.h"
#include "sandbox/host/feature_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

class JfTest : public GameTest {
 protected:
  Channel& channel() { return host().service<ChannelService>().channel("JF"); }
  void init(std::string_view options = "{}") {
    const Spy done;
    call("vendors.jf", "init", {parse(options), done});
    EXPECT_EQ(done.only()[0], true);
  }
  Value last(std::string_view code) {
    // Without a matching call this gives nil, so a comparison fails instead of reading the back of
    // an empty vector.
    const std::vector<ChannelCall> calls = channel().calls(code);
    return calls.empty() ? Value() : calls.back().params;
  }
  // What the SDK was cast, by action, else by event name, else by operation.
  std::vector<std::string> casts() {
    std::vector<std::string> names;
    for (const ChannelCall& cast : channel().calls()) {
      // Other traffic on the channel is skipped, so the counts and orders below cover casts alone.
      if (!cast.code.starts_with("CAST_")) continue;
      names.push_back(cast.params["params"]["action"].or_else(cast.params["event_name"]).text_or(cast.code));
    }
    return names;
  }

  Analytics analytics{*this};
};
VUVODEZ_ON_MOBILE(JfTest);

TEST_P(JfTest, EarlyEventsFollowTheInitialisationRecordAsTheyWereCommitted) {
  use<Init>().config("P1");
  // The spy cannot be written as JSON. The event is missing from the order expected below, and the
  // three after it still arrive.
  use<Stat>().stat_action("unencodable", "t", true, map({{"cb", Spy()}}));
  const Value reused = map({{"is_upload_now", true}});
  for (const char* action : {"one", "two", "three"}) use<Stat>().stat_action(action, "t", true, reused);
  EXPECT_TRUE(casts().empty());

  init();
  EXPECT_EQ(join(casts(), " "), "CAST_INIT_JF one two three sdk.startup");
  // The held events asked for an immediate upload, but their release after init does not trigger
  // one.
  EXPECT_TRUE(channel().calls("CAST_UPLOAD_EVENT").empty());

  // A name that is not text yields no cast: the five so far plus "now" make the six expected
  // below.
  use<Jf>().commit_event(5);
  use<Stat>().stat_action("now", "t", true, map({{"is_upload_now", true}}));
  EXPECT_EQ(casts().size(), 6u);
  // An immediate event has its own cast on iOS, while on Android the flag travels inside the
  // ordinary commit.
  EXPECT_TRUE(includes(last(os() == Os::kIos ? "CAST_UPLOAD_EVENT" : "CAST_COMMIT_EVENT"),
                       R"({"params":{"action":"now"},"opts":{"is_upload_now":true}})"));
}

// After init the adapter leaves out a record that JSON cannot carry; the events around it go.
TEST_P(JfTest, AnUnencodableEventAfterInitIsDroppedAlone) {
  use<Init>().config("P1");
  init();
  use<Stat>().stat_action("before");
  use<Stat>().stat_action("unencodable", "t", true, map({{"cb", Spy()}}));
  use<Stat>().stat_action("after");
  EXPECT_EQ(join(casts(), " "), "CAST_INIT_JF sdk.startup before after");
}

// The adapter itself leaves such a record out, with its own warning: the bridge never sees it.
TEST_P(JfTest, AnUnencodableEventIsLeftOutByTheAdapterItself) {
  use<Init>().config("P1");
  use<Log>().open_log(true);
  init();
  use<Jf>().commit_event("unencodable", map({{"cb", Spy()}}));
  EXPECT_EQ(logged("CAST_COMMIT_EVENT skip, record cannot be encoded: unencodable"), 1);
  EXPECT_EQ(logged("JSON cannot carry"), 0);
}

TEST_P(JfTest, WithoutInitTheNewestEventsAreHeldWithinSixtyFourKibibytes) {
  use<Init>().config("P1");
  use<Log>().open_log(true);
  constexpr int kEvents = 1200;
  for (int i = 0; i < kEvents; ++i) use<Jf>().commit_event(concat("e", i));
  // Hundreds of events are dropped, yet the warning is logged a single time.
  EXPECT_EQ(logged("commit_event drops the oldest events"), 1);
  init();
  const std::vector<std::string> sent = casts();
  // Also keeps the subtraction below from wrapping around, since the size is unsigned.
  ASSERT_GT(sent.size(), 100u);
  ASSERT_LT(sent.size(), 500u);
  // The first cast is the initialisation record and the last is sdk.startup. With 300 casts, 298
  // events were held, and the first of them must be e902 (1200 - 298).
  const size_t held = sent.size() - 2;
  for (size_t i = 0; i < held; ++i) EXPECT_EQ(sent[1 + i], concat("e", kEvents - held + i));
  EXPECT_EQ(sent.back(), "sdk.startup");
}

TEST_P(JfTest, TheInitialisationRecordFollowsBuildAndOptions) {
  use<Init>().config("P1");
  init();
  init();
  const Value home = last("CAST_INIT_JF");
  EXPECT_TRUE(includes(home, R"({"game_id":"100001","debug":false,"instantMode":"normal",
      "white_privacy_fields":["brand","model","mac","country","lang","ramSize","availRamSize","hwf","fr","cpu",
      "imei"]})"));
  // The address is derived from the configured collector, so a new collector must change it too;
  // the update test below covers that.
  EXPECT_EQ(home["api_server"], use<Config>().get_config("log-collector").text() + "/log/gbi_log");
  EXPECT_FALSE(home.has("black_event_arr"));

  use<Init>().config("P1", map({{"overseas", true}}));
  init();
  // The overseas build sends one field fewer than the eleven listed above.
  EXPECT_EQ(last("CAST_INIT_JF")["white_privacy_fields"].size(), 10u);

  use<PackageInfo>().set_cloud_game_info(map({{"cloud_game_mode", "cloud"}}));
  // A list in the options replaces the default one instead of extending it.
  init(R"({"debug":true,"white_privacy_fields":["fr"]})");
  EXPECT_TRUE(includes(last("CAST_INIT_JF"), R"({"debuggable":true,"white_privacy_fields":["fr"],
      "cloud_game_run_mode":"run_in_cloud_side","black_event_arr":{"type":"event_arr"}})"));
}

TEST_P(JfTest, KeepsTheSdkInformedOncePerChange) {
  use<Init>().config("P1");
  init();
  // The second init must not subscribe again, or each step below would cast two updates instead of
  // one.
  init();
  const struct {
    std::string_view topic, argument, update;
  } steps[] = {
      {"login", R"({"uid":"u","pid":"p","platform":"FB"})",
       R"({"uid":"u","chuid":"p","chUserType":"FB","player_id":""})"},
      {"set_player_info_with_type", R"({"server_id":"s","player_id":"7","player_level":3})",
       R"({"uid":"u","server_id":"s","player_id":"7","player_level":3})"},
      {"player_offline", "{}", R"({"uid":"u","player_id":""})"},
      {"exit", "{}", R"({"uid":"","chuid":"","chUserType":"","server_id":""})"},
  };
  // The steps build on each other: the uid from login is still sent after player_offline, and exit
  // blanks it.
  for (const auto& step : steps) {
    channel().forget_calls();
    use<Topics>().publish(step.topic, parse(step.argument));
    EXPECT_EQ(channel().calls("CAST_UPDATE_DATA").size(), 1u) << step.topic;
    EXPECT_TRUE(includes(last("CAST_UPDATE_DATA"), step.update));
  }

  channel().forget_calls();
  use<Config>().set_config("unrelated", 1);
  use<Config>().set_config("log-collector", "https://new.example.com");
  // Neither the unrelated key nor clearing the collector casts an update, so the single update is
  // the new address.
  use<Config>().set_config("log-collector", {});
  use<PackageInfo>().set_pkg_info(map({{"os", "ios"}}));
  EXPECT_EQ(show(last("CAST_UPDATE_DATA")), R"({"api_server":"https://new.example.com/log/gbi_log"})");
  EXPECT_EQ(channel().calls("CAST_UPDATE_DATA").size(), 1u);
  EXPECT_EQ(last("CAST_UPDATE_DEVICE_INFO")["os"], "ios");
  // The adapter's device update must leave the stored package record without a channel field of
  // its own.
  EXPECT_FALSE(use<PackageInfo>().get_pkg_info().has("channel"));
}

TEST_P(JfTest, APackageRecordSetBeforeInitIsSentOnceAndNotFollowed) {
  use<Init>().config("P1");
  use<PackageInfo>().set_pkg_info(map({{"model", "first"}}));
  init();
  // In the test above, with no record set before init, a later one was passed on. Here one was
  // already there at init, so the second is ignored.
  use<PackageInfo>().set_pkg_info(map({{"model", "second"}}));
  EXPECT_EQ(last("CAST_UPDATE_DEVICE_INFO")["model"], "first");
}

TEST_P(JfTest, EvenAFailedStartReportsItsLaunchLink) {
  use<Init>().config("P1");
  init();
  host().service<AppEventService>().open_link(parse(R"({"data":{"url":"game://x"}})"));
  settle();
  // The start is reported as failed, but the success event is still sent and carries the link
  // opened before it.
  use<Topics>().publish("quarvel_inited", false, 1, "failed");
  EXPECT_TRUE(includes(analytics.event("sdk.startup.success"),
                       R"({"link_data":{"url":"game://x"},"is_upload_now":"true"})"));
}

TEST_P(JfTest, APreOrderIsAskedForUntilAnsweredAndReportedOnce) {
  host().service<FeatureService>().pre_order_items.push("bundle");
  // The scripted failure answers the first request and the route the later ones.
  backend().script("/reserve.check", Response::failure(500));
  backend().route("/reserve.check", [](const Request&) {
    return Response::json(parse(R"({"state":{"code":2000000},"data":{"isReserveUser":true}})"));
  });
  // The first start gets the failure and reports nothing, the second asks again and reports, and
  // the third neither asks nor reports. The answer therefore has to outlive a restart, which the
  // two requests counted below confirm.
  for (const size_t reported : {0, 1, 1}) {
    game().restart();
    game().init();
    init(R"({"open_pre_order":true})");
    use<Topics>().publish("quarvel_inited", true);
    EXPECT_EQ(analytics.events("sdk.startup.pre_order").size(), reported);
  }
  EXPECT_EQ(backend().requests("/reserve.check").size(), 2u);
}

TEST_P(JfTest, AGamesStartLoginAndPaymentAreTraced) {
  host().service<SamplePackage>().add_sdk("JF", {"STATS"});
  // The game's own start initialises the adapter here, so the fixture's init is not called.
  game().vendors = map({{"JF", map()}});
  game().enter();
  use<Gateway>().pay("gem", 1);
  settle();

  EXPECT_EQ(casts().at(0), "CAST_INIT_JF");
  EXPECT_EQ(analytics.events("sdk.startup.success").size(), 1u);
  for (const std::string flow : {"sdk.init", "sdk.acquire", "sdk.login", "sdk.pay"}) {
    const Value end = analytics.events(flow + ".end").at(0)["sub_params"];
    // The end of a flow must carry the trace id of its invoke event, otherwise the two could not
    // be paired.
    EXPECT_EQ(end["trace_id"], analytics.event(flow + ".invoke")["sub_params"]["trace_id"]) << flow;
    EXPECT_TRUE(end["trace_consuming_time"].is_number()) << flow;
  }
}

}  // namespace
}  // namespace vuvodez::test
