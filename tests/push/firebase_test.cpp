/*
 * Runs the Firebase vendor through app starts, logins, role changes and restarts, and checks what
 * it sends to its native channel, to the device's topics and to the backend's bind endpoint. The
 * fixtures register the vendor for both PUSH and STATS and set the game's parameters before
 * start(), which brings up the game and the push front. Recorded calls and requests pile up across
 * a restart_app(), so later counts include the earlier run unless forget_calls() came between.
 * Mobile tests share FirebaseTest, while iOS, Android and Windows rules have fixtures of their
 * own.
 */
#include <set>
#include <string>

#include "sandbox/backend/config_center_service.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/permission_service.h"
#include "tests/push/push_fixture.h"
#include "tests/support/analytics.h"
#include "vuvodez/account/user_center/guest_token.h"
#include "vuvodez/core/json.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/platform/key_store.h"
#include "vuvodez/push/push.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/vendors/attribution/oversea_applog.h"
#include "vuvodez/vendors/push/firebase.h"

namespace vuvodez::test {
namespace {

// The region and language come from the game's parameters, while publish_area is set through the
// settings that follow the config. Both sources show up in the topics and bindings below.
class FirebaseTest : public PushTest {
 protected:
  FirebaseTest() {
    add_vendor("FIREBASE", {"PUSH", "STATS"});
    game().params = map({{"region", "SG"}, {"lang", "en"}});
    settings_after_config = map({{"publish_area", "SG"}});
  }

  // The device's topics of one kind.
  std::set<std::string> topics_of(std::string_view kind) {
    // Topics are written as kind%value. Callers pass the % too, so that one kind cannot match
    // another that merely starts with the same letters.
    std::set<std::string> found;
    for (const std::string& topic : sdks().topics) {
      if (topic.starts_with(kind)) found.insert(topic);
    }
    return found;
  }
  // Bodies of the bind requests so far, in the order sent. The list only grows within a test, so
  // tests index into it and compare its size before and after a step.
  std::vector<Value> binds() {
    std::vector<Value> bodies;
    for (const Request& request : backend().requests("/manage/bind")) bodies.push_back(request.json());
    return bodies;
  }
};
VUVODEZ_ON_MOBILE(FirebaseTest);

TEST_P(FirebaseTest, TheVendorAttachesOnceWhicheverStartFinishesFirst) {
  start();
  EXPECT_EQ(channel("FIREBASE").calls("CAST_LAYER_INIT_FINISH").size(), 1u);
  channel("FIREBASE").report_event("EVT_ON_SERVER_NOTIFICATION", map({{"title", "t"}, {"content", "c"}}));
  settle();
  EXPECT_EQ(show(on_server_notification.only()), R"(["t","c",{}])");

  // The push front before the gateway.
  restart_app();
  use<Push>().init(handlers());
  game().init();
  // One call from the first run and one from this run: the reversed order attaches the vendor
  // neither twice nor not at all.
  EXPECT_EQ(channel("FIREBASE").calls("CAST_LAYER_INIT_FINISH").size(), 2u);
  channel("FIREBASE").report_event("EVT_ON_SERVER_NOTIFICATION", map({{"title", "t"}, {"content", "c"}}));
  settle();
  EXPECT_EQ(on_server_notification.count(), 1u);
}

TEST_P(FirebaseTest, ALanguageChangeRebindsBothLevelsAndSwapsItsTopic) {
  // With the log open, finding no token in it means something; the success line checked below
  // shows that binding did write to the log.
  game().params.set("open_log", true);
  start();
  EXPECT_EQ(topics_of("lang%"), std::set<std::string>{"lang%en"});
  EXPECT_EQ(topics_of("publish_area%"), std::set<std::string>{"publish_area%SG"});
  // Entering with a role makes two requests: the account's binding first, then the role's.
  game().enter();
  ASSERT_EQ(binds().size(), 2u);
  EXPECT_TRUE(includes(binds()[0], R"({"type":"account","token":"fcm-token-1","sender_id":"sender-77",
                                       "lang":"en","region":"SG","publish_area":"SG"})"));
  EXPECT_TRUE(includes(binds()[1], R"({"type":"player_id","value":"7001"})"));
  EXPECT_EQ(logged("fcm-token-1"), 0) << "the token is masked in the log";
  EXPECT_GT(logged("push_bind_player_succ"), 0);

  // The upper-case FR comes out as fr in both the topic and the bodies.
  use<Config>().set_config("lang", "FR");
  settle();
  EXPECT_EQ(topics_of("lang%"), std::set<std::string>{"lang%fr"});
  // Two more requests, this time with the role's ahead of the account's.
  ASSERT_EQ(binds().size(), 4u);
  EXPECT_EQ(show(binds()[2]), R"({"lang":"fr","sender_id":"sender-77","token":"fcm-token-1",)"
                              R"("type":"player_id","value":"7001"})");
  EXPECT_EQ(binds()[3]["type"], "account");

  // The role's setting forgot the account's binding.
  for (int times = 0; times < 2; ++times) {
    // The first pass sends the fifth request and records it; the second finds the same binding on
    // record and sends nothing.
    call("vendors.firebase", "bind_account", {use<Gateway>().user_info()["uid"]});
    settle();
  }
  EXPECT_EQ(binds().size(), 5u) << "nothing has changed since the first";
}

// A role's binding is the role's work: its reply after another role was set leaves that role's record alone.
TEST_P(FirebaseTest, ALateBindingOfARoleThatLeftIsNotRecorded) {
  start();
  game().enter();
  // The slow reply lets role 7003 be set while the binding of 7002 is still unanswered.
  backend().delay("/manage/bind", 10s);
  game().enter("7002");
  game().enter("7003");
  // Long enough for the delayed replies to arrive before the count is taken.
  wait(1min);
  const size_t sent = binds().size();
  // Had the reply for 7002 been what the record kept, 7003 would look unbound here and a further
  // request would go out.
  call("vendors.firebase", "bind_player_id", {"7003"});
  settle();
  EXPECT_EQ(binds().size(), sent) << "the record names the role in play";
}

TEST_P(FirebaseTest, ARoleOnAnotherServerLeavesOnlyItsServerTopic) {
  start();
  game().enter();
  EXPECT_EQ(topics_of("server%"), std::set<std::string>{"server%s1"});
  EXPECT_EQ(topics_of("frequently_events%"), std::set<std::string>{"frequently_events%player_create"});
  // Logging in to s2 replaces the server topic, while the language topic, which does not depend on
  // the server, stays.
  game().login("s2");
  game().enter("7002");
  EXPECT_EQ(topics_of("server%"), std::set<std::string>{"server%s2"});
  EXPECT_EQ(binds().back()["value"], "7002");
  EXPECT_EQ(topics_of("lang%"), std::set<std::string>{"lang%en"});
}

TEST_P(FirebaseTest, AnSdkUpdateSwapsTheVersionTopic) {
  DeviceProfile& profile = host().service<DeviceService>().profile();
  start();
  EXPECT_EQ(topics_of("sdk_version%"), std::set<std::string>{"sdk_version%2.12.0"});
  profile.sdk_versions["VUVODEZ"] = "2.13.0";
  restart_app();
  // Leaving the 2.12.0 topic is held back until start() has run, so the old topic's removal
  // overlaps with the new version's start.
  sdks().hold("ASYNC_UNSUBSCRIBE_TOPIC");
  start();
  sdks().release("ASYNC_UNSUBSCRIBE_TOPIC");
  settle();
  profile.sdk_versions["VUVODEZ"] = "2.14.0";
  restart_app();
  start();
  // Comparing the whole set shows that neither 2.12.0 nor 2.13.0 lingers after two updates.
  EXPECT_EQ(topics_of("sdk_version%"), std::set<std::string>{"sdk_version%2.14.0"});
}

TEST_P(FirebaseTest, LimitedDataUseHoldsBackEveryEventAfterARestart) {
  start();
  // The limit is set while the app runs and must outlive the restart, since the second run is the
  // one examined.
  use<OverseaApplog>().set_limit_data_usage(true);
  restart_app();
  // Drops the first run's calls, so that the empty list of committed events below speaks for the
  // second run alone.
  channel("FIREBASE").forget_calls();
  start();
  EXPECT_TRUE(channel("FIREBASE").calls("CAST_INIT").back().params["enable_ldu"].is_true());
  EXPECT_TRUE(variable("vendors.firebase", "enable_ldu").is_true());
  call("vendors.firebase", "commit_event", {"level_up", map({{"level", 3}})});
  EXPECT_TRUE(channel("FIREBASE").calls("CAST_COMMIT_EVENT").empty());
}

TEST_P(FirebaseTest, AnOpenedNotificationReachesTheGameTheLinksAndTheStatistics) {
  Analytics analytics(*this);
  const Spy opened = listen("urlopen_v2");
  start();
  // platform_payload is JSON text inside the JSON body. The statistics must carry it decoded, as
  // {"id":9} and not as a string.
  const Value body = parse(R"({"title":"Sale","content":"today","ext":{"platform_payload":"{\"id\":9}"}})");
  channel("FIREBASE").report_event("EVT_ON_SERVER_NOTIFICATION_OPEN", body);
  settle();
  EXPECT_EQ(on_server_notification_open.only()[0], "Sale");
  EXPECT_EQ(opened.only()[0], "notification");
  EXPECT_TRUE(includes(analytics.event("sdk.notification.receive"), R"({"platform_payload":{"id":9}})"));
  EXPECT_TRUE(includes(analytics.action("firebase_open_notification"), R"({"title":"Sale"})"));
}

TEST_P(FirebaseTest, AnotherChannelMayCarryTheMessagingButNotTheAnalytics) {
  // The channel is chosen before start(), since the vendor attaches and subscribes during it.
  use<Firebase>().set_native_vendor("VUV");
  start();
  game().enter();
  EXPECT_FALSE(channel("VUV").calls("ASYNC_SUBSCRIBE_TOPIC").empty());
  EXPECT_EQ(channel("VUV").calls("CAST_LAYER_INIT_FINISH").size(), 1u);
  EXPECT_TRUE(channel("FIREBASE").calls("ASYNC_GET_TOKEN").empty());
  // The sender id is still asked of FIREBASE, although the token no longer is.
  EXPECT_EQ(channel("FIREBASE").calls("SYNC_GET_SENDER_ID").size(), 1u);
  // Both channels report the same notification, and the game must hear it once.
  channel("FIREBASE").report_event("EVT_ON_SERVER_NOTIFICATION", map({{"title", "t"}, {"content", "c"}}));
  channel("VUV").report_event("EVT_ON_SERVER_NOTIFICATION", map({{"title", "t"}, {"content", "c"}}));
  settle();
  EXPECT_EQ(on_server_notification.count(), 1u);
  // Events keep going to FIREBASE whichever channel carries the messaging.
  use<Firebase>().commit_event("tutorial_begin");
  EXPECT_EQ(channel("FIREBASE").calls("CAST_COMMIT_EVENT").back().params["event_name"], "tutorial_begin");
}

class FirebaseIosTest : public PushTestOn<Os::kIos> {
 protected:
  FirebaseIosTest() {
    add_vendor("FIREBASE", {"PUSH", "STATS"});
    game().params = map({{"overseas", true}, {"publish_area", "hk"}});
  }
  // Signs a guest in at the account centre, as the overseas pages do, and gives its mivoId.
  Value sign_in_at_account_centre() {
    use<GuestToken>().init();
    const Spy inited, signed_in;
    call("user_center.vuvodez_usercenter", "init", {inited.callback()});
    settle();
    // The token is there only after the settle() that follows, and login needs it, so these steps
    // cannot be merged.
    const Spy token;
    use<GuestToken>().get_token(token);
    settle();
    call("user_center.vuvodez_usercenter", "login",
         {"ULTO", token.only()[0], token.only()[0], {}, {}, {}, signed_in.callback()});
    settle();
    // The account's data is the second argument of the login callback.
    return signed_in.only()[1]["mivoId"];
  }
};

TEST_F(FirebaseIosTest, TheAccountsOwnMailAndPhoneGoToAnalyticsWhenSwitchedOn) {
  // Published before start(), so that the switches are in place when the configuration is read.
  backend().service<ConfigCenterService>().publish(
      "usercenter_oversea", parse(R"({"commit_email_firebase":true,"commit_phone_firebase":true})"));
  start();
  const Value mivo_id = sign_in_at_account_centre();
  // The contacts below are matched by this id, so an empty one would make the test meaningless.
  ASSERT_TRUE(mivo_id.has_text());
  const Value contacts =
      map({{"email", list({map({{"id", mivo_id}, {"value", "ada@example.com"}}),
                           map({{"id", "someone-else"}, {"value", "bob@example.com"}})})},
           {"phone", list({map({{"id", mivo_id}, {"value", "5550100"}, {"mobileAreaCode", "852"}}),
                           map({{"id", mivo_id}, {"value", "5550199"}})})}});
  // The contacts must be in the store before acquire(), after which the mail and phone are
  // expected on the channel. Bob's mail sits under another id and must not be sent.
  unrecoverable_key_store(sdk()).set("ACCOUNT_FE_desensitization_account_info",
                                     json::encode(contacts).value_or(""));
  game().acquire();

  const std::vector<ChannelCall> mails = channel("FIREBASE").calls("CAST_COMMIT_EMAIL_INFO");
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(show(mails[0].params), R"({"mail":"ada@example.com"})");
  const std::vector<ChannelCall> phones = channel("FIREBASE").calls("CAST_COMMIT_PHONE_INFO");
  ASSERT_EQ(phones.size(), 1u) << "an entry without its area code is left out";
  // Area code and number are joined behind a plus: 852 and 5550100 give +8525550100.
  EXPECT_EQ(show(phones[0].params), R"({"phone":"+8525550100"})");
}

class FirebaseAndroidTest : public PushTestOn<Os::kAndroid> {
 protected:
  FirebaseAndroidTest() { add_vendor("FIREBASE", {"PUSH", "STATS"}); }
};

TEST_F(FirebaseAndroidTest, NotificationsNeedConsentFromApiLevel33) {
  PermissionService& permissions = host().service<PermissionService>();
  start();
  EXPECT_EQ(permissions.prompts(), std::vector<std::string>{"android.permission.POST_NOTIFICATIONS"});

  // One level below 33, the restarted app must not ask. The count of 1 is the prompt of the first
  // run.
  host().service<DeviceService>().profile().os_version = "32";
  restart_app();
  start();
  EXPECT_EQ(permissions.prompts().size(), 1u);
}

class FirebaseWindowsTest : public PushTestOn<Os::kWindows> {
 protected:
  FirebaseWindowsTest() { add_vendor("FIREBASE", {"PUSH", "STATS"}); }
};

// The vendor is registered for PUSH here too, but on Windows only its start-up casts reach the
// channel.
TEST_F(FirebaseWindowsTest, APcSubscribesAndBindsNothingButStillCasts) {
  start();
  game().enter();
  EXPECT_TRUE(sdks().topics.empty());
  EXPECT_TRUE(backend().requests("/manage/bind").empty());
  EXPECT_EQ(channel("FIREBASE").calls("CAST_INIT").size(), 1u);
  EXPECT_EQ(channel("FIREBASE").calls("CAST_LAYER_INIT_FINISH").size(), 1u);
}

}  // namespace
}  // namespace vuvodez::test
