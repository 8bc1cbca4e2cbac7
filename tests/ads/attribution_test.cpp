/*
 * Checks which events and ids reach the advertising and attribution SDKs, by reading the calls
 * recorded on their native channels. Events come from direct commits, from gateway actions such as
 * login and role creation, and from published topics. The first fixture packages two media for the
 * fan-out through OverseaApplog, while the second leaves the vendors to the test. Vendors and
 * their options are put in place before init or enter, because that is when they are set up.
 */
#include "sandbox/backend/ads/ad_services.h"
#include "tests/ads/ads_fixture.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/attribution/appsflyer.h"
#include "vuvodez/vendors/attribution/oversea_applog.h"

namespace vuvodez::test {
namespace {

// The event names that a media's SDK was given, in order.
std::vector<std::string> events_of(SandboxHost& host, std::string_view media) {
  std::vector<std::string> names;
  for (const Value& params : sent(host, media, "CAST_COMMIT_EVENT"))
    names.push_back(to_text(params["event_name"]));
  return names;
}

// Compares whole names, so "mv_sdk_startup" doesn't count "mv_sdk_startup_succ" as well.
size_t count_of(const std::vector<std::string>& names, std::string_view name) {
  return std::count(names.begin(), names.end(), name);
}

class AttributionTest : public GameTest {
 protected:
  // Packaging happens here, before the test body, so that a test may commit events ahead of any
  // init.
  AttributionTest() { package_vendors(game(), host(), {"APPSFLYER", "FIREBASE"}); }

  OverseaApplog& fan_out() { return use<OverseaApplog>(); }
  std::string hashed(std::string_view id) { return use<Crypt>().hexencode(use<Crypt>().sha1(id)); }
};
VUVODEZ_ON_MOBILE(AttributionTest);

TEST_P(AttributionTest, EarlyEventsReachEachMediaOnceThenTheAccountRoleAndPurchaseFollow) {
  // Neither medium is set up yet when these two are committed, so they have to be held and
  // delivered later. The second names its media and must not leak to FIREBASE.
  fan_out().commit_event("early_default", map({{"n", 1}}));
  fan_out().commit_event("early_af", map(), map({{"medias", list({"APPSFLYER"})}}));
  game().configure();
  game().enter();
  use<Gateway>().set_player_info(map({{"server_id", "s1"}, {"player_id", "7002"}, {"player_name", "Bo"}}),
                                 "createRole", {});
  use<Topics>().publish(topic::analytics::PURCHASE_SUCC, "order-1",
                        map({{"product_id", "gems"}, {"show_money", "6"}, {"money_type", "USD"}}));
  settle();

  for (std::string_view media : {"APPSFLYER", "FIREBASE"}) {
    const std::vector<std::string> names = events_of(host(), media);
    SCOPED_TRACE(media);
    EXPECT_EQ(count_of(names, "early_default"), 1u);
    EXPECT_EQ(count_of(names, "mv_sdk_startup"), 1u);
    EXPECT_EQ(count_of(names, "mv_sdk_startup_succ"), 1u);
    EXPECT_EQ(count_of(names, "mv_login"), 1u);
    EXPECT_EQ(count_of(names, "mv_role_create"), 1u);
    EXPECT_EQ(count_of(names, "mv_purchase"), 1u);
    // In the order of their commits, whichever media registered first.
    const auto at = [&](std::string_view name) {
      // A name that is missing gives names.size(), the largest position. A comparison could then
      // pass by accident, which is why the counts above come first and prove that each compared
      // name is there.
      return std::distance(names.begin(), std::find(names.begin(), names.end(), name));
    };
    EXPECT_LT(at("early_default"), at("mv_sdk_startup"));
    EXPECT_LT(at("mv_sdk_startup"), at("mv_sdk_startup_succ"));
  }
  const std::vector<std::string> appsflyer = events_of(host(), "APPSFLYER");
  EXPECT_EQ(count_of(appsflyer, "early_af"), 1u);
  EXPECT_EQ(count_of(events_of(host(), "FIREBASE"), "early_af"), 0u);
  // The referrer goes ahead even of the events that were committed before the start.
  EXPECT_EQ(appsflyer.at(0), "install_referrer");
  // AppsFlyer gets its own af_ event besides the mv_ one counted in the loop.
  EXPECT_EQ(count_of(appsflyer, "af_login"), 1u);

  const std::vector<Value> commits = sent(host(), "APPSFLYER", "CAST_COMMIT_EVENT");
  const auto purchase = std::find_if(commits.begin(), commits.end(),
                                     [](const Value& c) { return c["event_name"] == "af_purchase"; });
  // The iterator is dereferenced next, so a missing event has to end the test here.
  ASSERT_NE(purchase, commits.end());
  // The purchase is translated to AppsFlyer's names: product_id "gems" becomes af_content_id,
  // show_money "6" becomes af_revenue and money_type "USD" becomes af_currency. The role_id 7002
  // isn't in the topic but comes from the player info set earlier.
  EXPECT_TRUE(
      includes((*purchase)["params"], R"({"af_order_id":"order-1","role_id":"7002","af_content_id":"gems",
                                                   "af_revenue":"6","af_currency":"USD"})"));
  EXPECT_EQ(sent(host(), "APPSFLYER", "CAST_UPDATE_UID").back()["uid"], use<Gateway>().user_info()["uid"]);
}

TEST_P(AttributionTest, LimitedDataUseSilencesTheMediaAlsoAfterARestart) {
  game().enter();
  fan_out().set_limit_data_usage(true);
  EXPECT_TRUE(sent(host(), "APPSFLYER", "CAST_SET_LDU").at(0)["enable_ldu"].is_true());
  EXPECT_EQ(sent(host(), "FIREBASE", "CAST_SET_LDU").size(), 1u);
  // Drops the events of the login above, so the empty list below speaks for the muted commit and
  // the logout alone.
  channel(host(), "APPSFLYER").forget_calls();
  fan_out().commit_event("muted");
  use<Gateway>().logout(false);
  settle();
  EXPECT_TRUE(events_of(host(), "APPSFLYER").empty());
  // The limit silences events, not account changes. Earlier calls were forgotten, so this update
  // comes from the logout.
  EXPECT_EQ(sent(host(), "APPSFLYER", "CAST_UPDATE_UID").back()["uid"], "");

  // Nothing sets the limit again after this point, so it must come from storage. It has to be
  // known by the time of the SDK's init call, or the first events would slip out before the limit
  // applied.
  game().restart();
  game().enter();
  EXPECT_TRUE(call("vendors.oversea_applog", "has_enabled_ldu").first().is_true());
  EXPECT_TRUE(variable("vendors.appsflyer", "enable_ldu").is_true());
  EXPECT_TRUE(events_of(host(), "APPSFLYER").empty());
  EXPECT_TRUE(sent(host(), "APPSFLYER", "CAST_INIT_APPSFLYER").at(0)["enable_ldu"].is_true());
  EXPECT_TRUE(use<AppsFlyer>().enable_ldu);
}

TEST_P(AttributionTest, CommitOptionsChooseTheMedia) {
  game().init();
  // Must be open before the commits, as the skipped vendor is checked through its log line.
  use<Log>().open_log(true);
  channel(host(), "APPSFLYER").forget_calls();
  // An empty list means no media at all, unlike a missing list, which reaches them all. The call
  // to all medias below disregards the list, so of three commits just "all" arrives.
  fan_out().commit_event("nowhere", map(), map({{"medias", list()}}));
  fan_out().commit_event("lost", map(), map({{"medias", list({"REYUN"})}}));
  fan_out().commit_event_to_all_medias("all", map(), map({{"medias", list()}}));
  EXPECT_EQ(events_of(host(), "APPSFLYER"), (std::vector<std::string>{"all"}));
  EXPECT_EQ(logged("vendor not registered, skip commit event:REYUN"), 1);
}

TEST_P(AttributionTest, ServerPurchasesComeFromTheGatewaysChatMessages) {
  // This option moves purchase reports from the SDK's topic to the gateway's chat messages. It's
  // set before enter(), and from then on "order-sdk" must go unreported.
  host().service<SamplePackage>().add_sdk("OFFICIALPAY", {},
                                          map({{"purchase_notify_mode", "NOTIFY_BY_SERVER"}}));
  game().enter();
  channel(host(), "APPSFLYER").forget_calls();
  use<Topics>().publish(topic::analytics::PURCHASE_SUCC, "order-sdk", map());
  const Value message = map({{"session_id", "system_quarvel:7001"},
                             {"ts", 5},
                             {"content", map({{"data", map({{"order_uuid", "order-chat"}})}})}});
  // The reader_status of 1 marks this message as already read. Reporting it would count an old
  // purchase again, so "order-chat" is the single order expected.
  const Value read = map({{"reader_status", 1}, {"content", map({{"data", map({{"order_uuid", "old"}})}})}});
  use<Topics>().publish(topic::chat::INFO_QUARVEL_MSG, list({message, read}));
  std::vector<Value> purchases;
  for (const Value& commit : sent(host(), "APPSFLYER", "CAST_COMMIT_EVENT")) {
    // The filter leaves out AppsFlyer's own name for a purchase, which would otherwise show the
    // same order twice.
    if (commit["event_name"] == "mv_purchase") purchases.push_back(commit["params"]);
  }
  EXPECT_EQ(show(purchases), R"([{"order_id":"order-chat"}])");
}

// Packages no vendor by itself, because the tests differ in the SDKs and options they need.
class AttributionSdkTest : public GameTest {
 protected:
  // Gives the form in which these SDKs receive ids: the SHA-1 digest written as hex.
  std::string hashed(std::string_view id) { return use<Crypt>().hexencode(use<Crypt>().sha1(id)); }
  // Publishes one unread message, with no reader_status. Whether it counts as a purchase depends
  // on the notify mode that the test has set.
  void purchase_in_chat() {
    use<Topics>().publish(topic::chat::INFO_QUARVEL_MSG,
                          list({map({{"session_id", "system_quarvel:7001"},
                                     {"ts", 5},
                                     {"content", map({{"data", map({{"order_uuid", "order-chat"}})}})}})}));
  }
};
VUVODEZ_ON_MOBILE(AttributionSdkTest);

TEST_P(AttributionSdkTest, ApplogHashesTheAccountAndReportsPurchasesByItsStrategy) {
  package_vendors(game(), host(), {"APPLOG", "gbapplog"});
  game().enter();
  const std::string uid = to_text(use<Gateway>().user_info()["uid"]);
  EXPECT_TRUE(
      includes(sent(host(), "APPLOG", "CAST_ACQUIRE").at(0),
               concat(R"({"uid":")", hashed(uid), R"(","is_guest":false,"active_situation":"returning"})")));
  // The platform's own log gets the plain uid, while the SDK above got its hash.
  EXPECT_EQ(backend().requests(PlatformLogs::kUserInfo).at(0).json()["data"]["uid"], uid);

  // Both sources report an order here. Without the server mode the topic wins: one purchase, with
  // a hashed id, and the chat message is left aside.
  use<Topics>().publish(topic::analytics::PURCHASE_SUCC, "order-sdk", map());
  purchase_in_chat();
  ASSERT_EQ(sent(host(), "APPLOG", "CAST_PURCHASE_SUCC").size(), 1u);
  EXPECT_EQ(sent(host(), "APPLOG", "CAST_PURCHASE_SUCC")[0]["order_id"], hashed("order-sdk"));
  EXPECT_TRUE(sent(host(), "APPLOG", "CAST_SERVER_PURCHASE_SUCC").empty());
}

TEST_P(AttributionSdkTest, ApplogUnderServerNotificationTakesPurchasesFromChatUnhashed) {
  host().service<SamplePackage>().add_sdk("APPLOG", {}, map({{"purchase_notify_mode", "NOTIFY_BY_SERVER"}}));
  // Written by hand, since package_vendors would add the SDK without the option set above.
  game().vendors = map({{"APPLOG", map()}});
  game().enter();
  EXPECT_FALSE(sent(host(), "APPLOG", "CAST_ACQUIRE").at(0).has("active_situation"));
  EXPECT_TRUE(backend().requests(PlatformLogs::kUserInfo).empty());
  use<Topics>().publish(topic::analytics::PURCHASE_SUCC, "order-sdk", map());
  purchase_in_chat();
  // The mirror image of the test before: the topic is ignored, and the chat order goes out
  // unhashed, once through each of the two calls.
  EXPECT_EQ(show(sent(host(), "APPLOG", "CAST_PURCHASE_SUCC")), R"([{"order_id":"order-chat"}])");
  EXPECT_EQ(show(sent(host(), "APPLOG", "CAST_SERVER_PURCHASE_SUCC")), R"([{"order_id":"order-chat"}])");
}

TEST_P(AttributionSdkTest, ReyunFollowsTheAnalyticsTopicsWithHashedIds) {
  package_vendors(game(), host(), {"REYUN"});
  game().enter();
  Topics& topics = use<Topics>();
  // Published after enter(), so back() below picks this registration even if the login caused one
  // of its own. The CAST_LOGIN checked there comes from enter() itself.
  topics.publish(topic::analytics::REGISTER, map({{"uid", ""}}));
  topics.publish(topic::analytics::CREATE_ORDER, "order-1", map({{"product_id", "gems"}}));
  topics.publish(topic::analytics::EXIT);
  EXPECT_EQ(sent(host(), "REYUN", "CAST_REGISTER").back()["uid"], hashed(""));
  EXPECT_EQ(sent(host(), "REYUN", "CAST_LOGIN").at(0)["uid"],
            hashed(to_text(use<Gateway>().user_info()["uid"])));
  // Just the order id is hashed. The product info passes through as it was published.
  EXPECT_TRUE(
      includes(sent(host(), "REYUN", "CAST_CREATE_ORDER").at(0),
               concat(R"({"order_id":")", hashed("order-1"), R"(","product_info":{"product_id":"gems"}})")));
  EXPECT_EQ(show(sent(host(), "REYUN", "CAST_EXIT")), "[{}]");
}

TEST_P(AttributionSdkTest, AppsflyerInviteLinks) {
  package_vendors(game(), host(), {"APPSFLYER"});
  game().init();
  // Must be in place before a link is asked for. The channel answers by campaign: "mail" succeeds
  // with code 0 and a url, anything else fails with code 3.
  channel(host(), "APPSFLYER")
      .on_async("ASYNC_GEN_INVITE_LINK", [](const ChannelCall& call, ChannelReply reply) {
        if (call.params["campaign"] == "mail")
          return reply(0, map({{"url", "https://invite.example.com/x"}}));
        reply(3, map({{"msg", "no"}}));
      });
  Spy made, failed;
  use<AppsFlyer>().gen_invite_link(map({{"campaign", "mail"}}), made);
  use<AppsFlyer>().gen_invite_link(map({{"campaign", "sms"}}), failed);
  settle();
  EXPECT_EQ(show(made.only()), R"([true,"https://invite.example.com/x"])");
  // A failure reaches the caller as a bare false, without the native code 3 or its message.
  EXPECT_EQ(show(failed.only()), "[false]");
}

}  // namespace
}  // namespace vuvodez::test
