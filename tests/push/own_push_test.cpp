/*
 * Drives the push vendor through a simulated device, push SDK and backend, and compares the
 * account, alias and tags left bound there with what should be bound. The binding tests bring the
 * game up with start(), trigger the work with game().enter() or login(), then read the SDK's sets
 * or count the requests at /manage/ky/collect. Notifications run the other way: they are injected
 * as channel events and followed to the game's handlers, the push statistics and the opened pages.
 * Answers can arrive after the call that asked for them, so steps that inject an event settle()
 * before looking.
 */
#include <set>
#include <string>

#include "sandbox/backend/config_center_service.h"
#include "sandbox/backend/push_server.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/web_view_service.h"
#include "tests/push/push_fixture.h"
#include "tests/support/analytics.h"
#include "tests/support/page.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/vendors/push/device_groups.h"
#include "vuvodez/vendors/push/own_push.h"

namespace vuvodez::test {
namespace {

// Keys into the SDK's tag sets. Tags of the device and of the account are kept apart, and a role's
// server tag is expected in both.
constexpr int kDevice = 1, kAccount = 2;

class OwnPushTest : public PushTest {
 protected:
  // The vendor must be in the package and the configuration before the first start(), so it is
  // added at construction.
  OwnPushTest() { add_vendor("PUSH", {"PUSH"}); }

  // A reference to the SDK's live set, so a later comparison sees what was bound or unbound in
  // between.
  std::set<std::string>& tags(int target) { return sdks().tags[target]; }
  // The device's tags of one kind.
  std::set<std::string> tags_of(std::string_view kind) {
    // The kind is matched as a plain prefix and the tags come back whole. Pass it with its colon:
    // "user:" finds "user:logined" and leaves out a kind whose name merely begins with the same
    // letters.
    std::set<std::string> found;
    for (const std::string& tag : tags(kDevice)) {
      if (tag.starts_with(kind)) found.insert(tag);
    }
    return found;
  }
  // Read from the gateway at the moment of the call, so compare it only while the user is still
  // logged in.
  std::string uid() { return use<Gateway>().user_info()["uid"].text(); }
  // Counts since the test began. A restart of the app does not reset it, which is why the cache
  // test goes from 2 to 4.
  size_t collects() { return backend().requests("/manage/ky/collect").size(); }
  // With 0 published here, a second enter() within the day sends no collect. Both users of this
  // call it before start().
  void use_bind_cache() {
    backend().service<ConfigCenterService>().publish("vuvodez_biz",
                                                     parse(R"({"push":{"is_bind_use_cache":0}})"));
  }
  // Returns the arguments of the callback's single call: true and the joined tag after a bind, or
  // false, a code and a message. It also holds every custom tag call to answering later, not from
  // inside the call.
  Values custom_tag(std::string_view operation, const Value& type, const Value& tag) {
    const Spy done;
    call("vendors.push", operation, {type, tag, done.callback()});
    EXPECT_EQ(done.count(), 0u) << "never inside the call";
    settle();
    return done.only();
  }
};
VUVODEZ_ON_MOBILE(OwnPushTest);

TEST_P(OwnPushTest, TheDeviceIsBoundToTheAccountTheRoleAndItsServerUntilLogout) {
  // The key goes into the manifest before start(), because the role's collect later sends it as
  // appKey. On iOS another value is expected there, so the manifest entry matters only to the
  // other runs.
  host().service<DeviceService>().profile().manifest.set("com.vestara.app.appkey", "13579");
  start();
  EXPECT_EQ(channel("PUSH").calls("CAST_LAYER_INIT_FINISH").size(), 1u);
  // Before a role enters, the device already carries its general tags, and it counts as not logged
  // in.
  EXPECT_TRUE(tags(kDevice).contains("user:not_logined"));
  EXPECT_TRUE(tags(kDevice).contains(os() == Os::kIos ? "os:ios" : "os:android"));
  EXPECT_TRUE(tags(kDevice).contains("sdk_version:2.12.0"));
  game().enter();

  EXPECT_EQ(sdks().account, uid());
  EXPECT_EQ(sdks().aliases, std::set<std::string>{"7001"});
  // Comparing the whole set shows that the account carries the server tag alone; the user, os and
  // version tags belong to the device.
  EXPECT_EQ(tags(kAccount), std::set<std::string>{"server:s1"});
  EXPECT_EQ(tags_of("server:"), std::set<std::string>{"server:s1"});
  EXPECT_EQ(tags_of("user:"), std::set<std::string>{"user:logined"});
  EXPECT_EQ(tags_of("frequently_events:"), std::set<std::string>{"frequently_events:player_create"});

  // One enter() makes two collects and their order matters: the account's comes first and must go
  // without the role's token, the role's follows with both tokens.
  const std::vector<Request> requests = backend().requests("/manage/ky/collect");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(includes(requests[0].json(), R"({"type":"account"})"));
  EXPECT_EQ(requests[0].header("tiklo-token"), "") << "the service would go by the role's token";
  EXPECT_NE(requests[1].header("tiklo-token"), "");
  EXPECT_NE(requests[1].header("mivo-token"), "");
  EXPECT_EQ(requests[1].json()["appKey"], os() == Os::kIos ? "24681357" : "13579");

  // Logout has to clear the account, the alias and the server tag on both targets. The user tag is
  // the exception, since it records a past entry and not the current session.
  use<Gateway>().logout();
  settle();
  EXPECT_EQ(sdks().account, "");
  EXPECT_TRUE(sdks().aliases.empty());
  EXPECT_TRUE(tags(kAccount).empty());
  EXPECT_TRUE(tags_of("server:").empty());
  EXPECT_EQ(tags_of("user:"), std::set<std::string>{"user:logined"}) << "the device has entered a game";
}

// Binding depends on the vendor and the login, not on the push front. Skipping start() leaves out
// the handlers, and with them the init-finish call and the counting of messages, yet alias 7001 is
// bound.
TEST_P(OwnPushTest, WithoutThePushFrontTheDeviceIsStillBoundButHearsNothing) {
  game().init();  // No push front.
  game().enter();
  EXPECT_TRUE(channel("PUSH").calls("CAST_LAYER_INIT_FINISH").empty());
  EXPECT_EQ(sdks().aliases, std::set<std::string>{"7001"});
  channel("PUSH").report_event("EVT_ON_SERVER_MESSAGE", map({{"title", "t"}, {"content", "c"}}));
  settle();
  // An empty list passes as well: the point is only that no message was counted as received.
  for (const Value& action : Analytics(*this).actions("push")) EXPECT_NE(action["type"], "receive_message");
}

TEST_P(OwnPushTest, ARoleOnAnotherServerMovesTheServerTag) {
  start();
  game().enter();
  host().service<ChannelService>().channel("PUSH").forget_calls();
  game().login("s2");
  game().enter("7002");
  // Equality with a one-element set shows that server:s1 was removed, not just that server:s2 was
  // added.
  EXPECT_EQ(tags(kAccount), std::set<std::string>{"server:s2"});
  EXPECT_EQ(tags_of("server:"), std::set<std::string>{"server:s2"});
  EXPECT_EQ(sdks().aliases, std::set<std::string>{"7002"});

  // The old tag is unbound before the new one is bound. When the unbind fails, the move to s3
  // stops there and the account keeps server:s2, so it does not end up with two servers.
  sdks().fail("ASYNC_UNBIND_TAG", 2);
  game().login("s3");
  game().enter("7003");
  EXPECT_EQ(tags(kAccount), std::set<std::string>{"server:s2"}) << "nothing is bound while the old tag stays";
}

// A role's alias is the role's work: another role set before the service answers for the first binds only
// its own.
TEST_P(OwnPushTest, ARoleSetBeforeTheServiceAnswersForTheOneBeforeBindsOnlyItsOwnAlias) {
  start();
  game().enter();
  // Role 7001 is bound by now. The delay keeps the collect for 7002 unanswered while 7003 is set,
  // which makes the answer for 7002 arrive for a role that is no longer current.
  backend().delay("/manage/ky/collect", 10s);
  game().enter("7002");
  game().enter("7003");
  // One minute outlasts the 10 second delay even if the two collects ran one after the other, so a
  // late answer for 7002 has had its chance to bind.
  wait(1min);
  EXPECT_EQ(sdks().aliases, std::set<std::string>{"7003"});
}

// The service may name the value to bind, and then that value wins, as test_7001 does in the cache
// test. Without one, the uid and the role id that the game gave are used.
TEST_P(OwnPushTest, AnOlderServiceNamesNoValueAndTheGivenOneIsBound) {
  backend().service<PushServer>().names_bind_value = false;
  start();
  game().enter();
  EXPECT_EQ(sdks().account, uid());
  EXPECT_EQ(sdks().aliases, std::set<std::string>{"7001"});
}

TEST_P(OwnPushTest, TheBindCacheSparesTheCollectForADay) {
  use_bind_cache();
  // The prefix makes the bound value differ from the role id. If the cache compared 7001 with the
  // stored test_7001, it would miss at each start and the count below would rise.
  backend().service<PushServer>().bind_prefix = "test_";
  start();
  game().enter();
  EXPECT_EQ(sdks().aliases, std::set<std::string>{"test_7001"}) << "the service's value is bound";
  ASSERT_EQ(collects(), 2u);

  restart_app();
  // One hour short of the day, so both the account's and the role's binding still count as fresh.
  wait(23h);
  start();
  game().enter();
  EXPECT_EQ(collects(), 2u) << "the game's own ids were stored";

  restart_app();
  // Now 24 hours have passed since the collects. The start at 23 hours must not have renewed the
  // stored time, or only one hour would have gone by and the count would stay at 2.
  wait(1h);
  start();
  game().enter();
  EXPECT_EQ(collects(), 4u);
}

// The cache is switched on to show that failures are not stored in it: the restart follows at
// once, well within the day, and still everything missing gets bound.
TEST_P(OwnPushTest, AFailedCollectOrAliasIsTriedAgainAtTheNextTrigger) {
  use_bind_cache();
  start();
  // The scripted failure is used up by the first collect, which is the account's. The role's
  // collect succeeds, and its alias then fails in the SDK instead, so the two kinds of failure are
  // covered by one enter().
  backend().script("/manage/ky/collect", Response::failure(502));  // The account's.
  sdks().fail("ASYNC_ADD_ALIAS");
  game().enter();
  EXPECT_EQ(sdks().account, "") << "a failed collect unbinds the account";
  EXPECT_TRUE(sdks().aliases.empty());
  EXPECT_TRUE(tags(kAccount).empty()) << "the account was not bound";
  // The device's server tag does not depend on the account being bound, while the account's own
  // server tag does.
  EXPECT_EQ(tags_of("server:"), std::set<std::string>{"server:s1"});

  restart_app();
  start();
  game().enter();
  EXPECT_EQ(sdks().account, uid());
  EXPECT_EQ(sdks().aliases, std::set<std::string>{"7001"}) << "within the day, as the alias was not bound";
  EXPECT_EQ(tags(kAccount), std::set<std::string>{"server:s1"});
}

TEST_P(OwnPushTest, TheEnteredMarkWaitsForItsTag) {
  start();
  game().acquire();
  // Set after acquire() and before login(), so that the failure meets the tag that the login
  // binds.
  sdks().fail("ASYNC_BIND_TAG");
  game().login();
  // The old user:not_logined is already gone and user:logined failed to bind, which leaves the
  // device without a tag of this kind.
  EXPECT_TRUE(tags_of("user:").empty());

  restart_app();
  start();
  // The mark was not stored with the failed bind, so the new launch starts again from not_logined.
  // Storing it earlier would make the app believe in a tag that the SDK does not have.
  EXPECT_EQ(tags_of("user:"), std::set<std::string>{"user:not_logined"});
  game().login();
  EXPECT_EQ(tags_of("user:"), std::set<std::string>{"user:logined"});
  restart_app();
  start();
  game().login();
  EXPECT_EQ(tags_of("user:"), std::set<std::string>{"user:logined"});
}

TEST_P(OwnPushTest, AnSdkUpdateSwapsItsTagWhateverTheOrderOfTheAnswers) {
  DeviceProfile& profile = host().service<DeviceService>().profile();
  start();
  profile.sdk_versions["VUVODEZ"] = "2.13.0";
  restart_app();
  // Holding the answer to the unbind lets the tag for 2.13.0 be bound first. The late answer about
  // the old tag must then leave the new one alone.
  sdks().hold("ASYNC_UNBIND_TAG");
  start();
  sdks().release("ASYNC_UNBIND_TAG");  // After the new tag was bound.
  settle();
  EXPECT_EQ(tags_of("sdk_version:"), std::set<std::string>{"sdk_version:2.13.0"});

  // The second update tests what the first one left in storage. If the late answer had erased the
  // record of 2.13.0, that tag would now stay beside 2.14.0.
  profile.sdk_versions["VUVODEZ"] = "2.14.0";
  restart_app();
  start();
  EXPECT_EQ(tags_of("sdk_version:"), std::set<std::string>{"sdk_version:2.14.0"});
}

TEST_P(OwnPushTest, ACustomTagIsBoundOnlyOnceTheServiceKnowsIt) {
  start();
  game().enter();
  // The backend knows guild:dragons but not guild:wolves. For the second, the refusal's code and
  // message reach the callback and the SDK's tags stay as they were.
  EXPECT_EQ(show(custom_tag("bind_custom_tag", "guild", "dragons")), R"([true,"guild:dragons"])");
  EXPECT_TRUE(tags(kDevice).contains("guild:dragons"));
  EXPECT_EQ(show(custom_tag("bind_custom_tag", "guild", "wolves")), R"([false,40404,"tag not configured"])");
  EXPECT_FALSE(tags(kDevice).contains("guild:wolves"));

  // The longest lengths allowed are 40 for the type and 80 for the tag. One character more, 41 or
  // 81, gives the parameter error, while exactly 40 and 80 pass, even though that pair was not
  // bound before.
  const std::string type40(40, 't'), tag80(80, 'g');
  EXPECT_EQ(custom_tag("bind_custom_tag", type40 + "t", "x")[1], PUSH_ERROR_CORE::PUSH_ERROR_PARAMS);
  EXPECT_EQ(custom_tag("unbind_custom_tag", "x", tag80 + "g")[1], PUSH_ERROR_CORE::PUSH_ERROR_PARAMS);
  EXPECT_EQ(custom_tag("unbind_custom_tag", {}, "x")[2], "type or tag should not be nil");
  EXPECT_EQ(custom_tag("unbind_custom_tag", type40, tag80)[0], true);
  // A failure in the SDK is reported with the push error code and the joined tag, so the caller
  // can tell which tag is still bound.
  sdks().fail("ASYNC_UNBIND_TAG");
  EXPECT_EQ(show(custom_tag("unbind_custom_tag", "guild", "dragons")),
            R"([false,74003003,"unbind custom_tag fail, tag = guild:dragons"])");
}

TEST_P(OwnPushTest, AnOpenedNotificationReachesTheGameAndTheStatistics) {
  Analytics analytics(*this);
  const Spy opened = listen("urlopen_v2");
  start();
  const Value body = map({{"title", "Raid"}, {"content", "starts"}, {"ext", map({{"raid", 4}})}});
  channel("PUSH").report_event("EVT_ON_SERVER_NOTIFICATION_OPEN", body);
  channel("PUSH").report_event("EVT_ON_SERVER_MESSAGE", map({{"title", "t"}, {"content", "c"}}));
  channel("PUSH").report_event("EVT_ON_UNKNOWN", body);
  settle();
  // The handlers get title, content and ext as separate arguments. A message without ext yields an
  // empty table, so a handler can index it without a nil test. The unknown event reaches neither
  // handler.
  EXPECT_EQ(show(on_server_notification_open.only()), R"(["Raid","starts",{"raid":4}])");
  EXPECT_EQ(show(on_server_message.only()), R"(["t","c",{}])");
  EXPECT_EQ(opened.only()[0], "notification");
  std::set<std::string> types;
  for (const Value& action : analytics.actions("push")) types.insert(action["type"].text());
  EXPECT_EQ(types, (std::set<std::string>{"read_config_center", "open_notification", "receive_message"}));
  // The open stands at index 1 because the config center read is recorded before it.
  EXPECT_TRUE(includes(analytics.actions("push").at(1), R"({"type":"open_notification","title":"Raid"})"));
}

// The host's launch time goes into the open's statistics; one that is no finite number counts as none.
TEST_P(OwnPushTest, ALaunchTimeThatIsNoNumberStillCountsTheOpen) {
  Analytics analytics(*this);
  // Text shaped like a number but far beyond the largest double, about 1.8e308, so converting it
  // gives infinity.
  const Value answer("1e999");
  // Android is asked for the launch time through a command and the other system through a
  // function, so the same answer is planted in both ways.
  if (os() == Os::kAndroid) {
    host().sync_command("SYSINFO_LAUNCH_TIME", [answer](const Command&) { return answer; });
  } else {
    host().sync_function("sysinfo_launch_time", [answer] { return answer; });
  }
  start();
  channel("PUSH").report_event("EVT_ON_SERVER_NOTIFICATION_OPEN", map({{"title", "Raid"}}));
  settle();
  std::vector<Value> opens;
  for (const Value& action : analytics.actions("push")) {
    if (action["type"] == "open_notification") opens.push_back(action);
  }
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0]["result"], 0) << show(opens[0]);
}

TEST_P(OwnPushTest, ACommunityNotificationOpensItsPageOnlyForARoleInPlay) {
  backend().service<ConfigCenterService>().publish(
      "vuvodez_biz",
      parse(R"({"shortcut":{"items":[{"type":"community","url":"https://bbs.fans.test/home"}]}})"));
  start();
  // The payload is JSON text inside the JSON body and has to be parsed a second time. Its
  // platform, "community", picks the shortcut item of that type, whose url is the page to open.
  const Value body = parse(R"({"title":"Reply","content":"new",
      "ext":{"platform_payload":"{\"biz_data\":{\"platform\":\"community\",\"post\":3}}"}})");
  channel("PUSH").report_event("EVT_ON_SERVER_NOTIFICATION_OPEN", body);
  settle();
  EXPECT_TRUE(host().service<WebViewService>().pages().empty()) << "no role in play";

  game().enter();
  channel("PUSH").report_event("EVT_ON_SERVER_NOTIFICATION_OPEN", body);
  settle();
  // One page after two opens: the open that came before the role entered is dropped, not kept for
  // later. The game's own handler hears both, as the count at the end shows.
  ASSERT_EQ(host().service<WebViewService>().pages().size(), 1u);
  // Only the beginning is compared, which leaves room for anything appended to the configured url.
  EXPECT_TRUE(Page(*this)->url().starts_with("https://bbs.fans.test/home"));
  EXPECT_TRUE(includes(Page(*this).startup_data(), R"({"from_source_data":{"biz_data":{"post":3}}})"));
  EXPECT_EQ(on_server_notification_open.count(), 2u);
}

}  // namespace
}  // namespace vuvodez::test
