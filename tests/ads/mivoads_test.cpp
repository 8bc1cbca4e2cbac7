#include "vuvodez/vendors/ads/mivoads.h"

#include "sandbox/backend/ads/ad_services.h"
#include "tests/ads/ads_fixture.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/ads/advsdk.h"

namespace vuvodez::test {
namespace {

constexpr char kChannel[] = "MIVOADS";
constexpr char kFinish[] = "/client_api/finish_order";

class MivoAdsTest : public GameTest {
 protected:
  MivoAdsTest() {
    package_vendors(game(), host(), {"MIVOADS"});
    ads().on("ADS_SUPPORT_AD_TYPES", [](const ChannelCall&) {
      return map({{"video", 1}, {"banner", 1}, {"interstitial", 1}});
    });
    ads().on_async("ADS_LOAD", [](const ChannelCall&, ChannelReply reply) {
      reply(0, map({{"status", 10103}}));
    });
    ads().on_async("ADS_SHOW", [this](const ChannelCall& call, ChannelReply reply) {
      reply(0, map({{"status", show_status},
                    {"data", map({{"order_id", last_order()}, {"service", "unity"}})}}));
    });
  }

  Channel& ads() { return channel(host(), kChannel); }
  MivoAds& vendor() { return use<MivoAds>(); }
  std::string last_order() {
    std::string order_id;
    for (const Value& load : sent(host(), kChannel, "ADS_LOAD")) {
      if (load.has("order_id")) order_id = to_text(load["order_id"]);
    }
    return order_id;
  }
  Values load(const Value& params) {
    Spy cb;
    vendor().load_ad(params, cb);
    settle();
    return cb.only();
  }
  Values show_ad(const Value& params) {
    Spy cb;
    vendor().show_ad(params, cb);
    settle();
    return cb.only();
  }

  int show_status = 10203;
};
VUVODEZ_ON_MOBILE(MivoAdsTest);

TEST_P(MivoAdsTest, ARoleThatComesOnlinePreloadsTheListedAds) {
  game().enter();
  const std::vector<Value> loads = sent(host(), kChannel, "ADS_LOAD");
  ASSERT_EQ(loads.size(), 2u);
  // Android's bridge takes `type` for the command, hence `ad_type`.
  EXPECT_TRUE(includes(loads[0], R"({"ad_type":"video","service":"unity","placement":"placement-7"})"));
  EXPECT_EQ(loads[0].has("type"), os() == Os::kIos);
  EXPECT_TRUE(includes(loads[1], R"({"ad_type":"banner"})"));
  EXPECT_EQ(backend().requests("/client_api/list_ad").at(0).header("tiklo-token"),
            to_text(use<Profile>().get_player_token()));

  // Every new token lists and loads again.
  use<Topics>().publish(topic::quarvel::PLAYER_ONLINE, "again");
  settle();
  EXPECT_EQ(sent(host(), kChannel, "ADS_LOAD").size(), 4u);
}

TEST_P(MivoAdsTest, ACompletedVideoSucceedsOnceTheAdServerHasSettledItsOrder) {
  Analytics analytics(*this);
  game().enter();
  backend().script(kFinish, Response::failure(500));
  const Values answer = show_ad(map({{"id", 7}}));
  EXPECT_TRUE(answer[0].is_true());
  EXPECT_EQ(answer[1]["status"], 10203);
  EXPECT_EQ(backend().requests(kFinish).size(), 2u);
  EXPECT_EQ(backend().service<AdServerService>().finished.size(), 1u);
  const std::vector<Value> notified = quality_events(analytics, "sdk.mivo_ads_notify");
  ASSERT_EQ(notified.size(), 2u);
  EXPECT_TRUE(includes(notified[1], R"({"retry":2,"service":"unity"})"));
  EXPECT_EQ(quality_events(analytics, "sdk.mivo_ads_notify_succ").size(), 1u);
  EXPECT_EQ(quality_events(analytics, "sdk.mivo_ads_show_succ").size(), 1u);
}

TEST_P(MivoAdsTest, AVideoWhoseOrderCannotBeSettledFailsAfterThreeAttempts) {
  Analytics analytics(*this);
  game().enter();
  backend().script(kFinish, Response::failure(500), 3);
  EXPECT_EQ(show(show_ad(map({{"id", 7}}))),
            R"([false,10200,{"err_code":10200,"err_msg":"通知服务器失败"}])");
  EXPECT_EQ(backend().requests(kFinish).size(), 3u);
  EXPECT_EQ(quality_events(analytics, "sdk.mivo_ads_notify").size(), 3u);
  EXPECT_EQ(quality_events(analytics, "sdk.mivo_ads_notify_fail").size(), 1u);
}

TEST_P(MivoAdsTest, AShowStartIsPassedOnWithoutAReport) {
  Analytics analytics(*this);
  game().enter();
  // The banner loaded as 8 is found under 8.0 too, so its completion settles no order.
  EXPECT_TRUE(show_ad(map({{"id", 8.0}}))[0].is_true());
  EXPECT_TRUE(quality_events(analytics, "sdk.mivo_ads_show_succ").empty());
  show_status = 10205;
  const Values answer = show_ad(map({{"id", 8}}));
  EXPECT_EQ(quality_events(analytics, "sdk.mivo_ads_show_start").size(), 1u);
  EXPECT_TRUE(answer[0].is_true());
  EXPECT_TRUE(backend().requests(kFinish).empty());
  EXPECT_TRUE(sent(host(), kChannel, "ADS_SHOW").at(0).has("cutout"));
}

TEST_P(MivoAdsTest, ACompletedVideoWithoutAnOrderSucceedsWithoutTheAdServer) {
  game().enter();
  ads().on_async("ADS_SHOW", [](const ChannelCall&, ChannelReply reply) {
    reply(0, map({{"status", 10203}}));
  });
  EXPECT_TRUE(show_ad(map({{"id", 99}}))[0].is_true());
  EXPECT_TRUE(backend().requests(kFinish).empty());
}

TEST_P(MivoAdsTest, LoadsThatFailBeforeTheNativeSide) {
  Analytics analytics(*this);
  game().init();
  EXPECT_EQ(show(load(map({{"id", 7}}))),
            R"([false,-98,{"err_code":-98,"err_msg":"没有用户角色token"},null])");
  EXPECT_TRUE(backend().requests("/client_api/create_order").empty());

  game().enter();
  backend().service<AdServerService>().services.set("9", "wechat_game");
  backend().service<AdServerService>().ads.push(map({{"id", 9}, {"type", "video"}}));
  backend().service<AdServerService>().ads.push(map({{"id", 10}, {"type", "interstitial"}}));
  ads().forget_calls();
  analytics.clear();
  struct Case {
    Value params;
    int code;
    std::string_view msg;
  };
  for (const Case& c : {Case{map({{"id", 404}}), -99, "创建订单失败"},
                        Case{map({{"id", 9}}), -99, "do not support ad from wechat_game"},
                        Case{map({{"id", 10}, {"type", "interstitial"}}), -96, "不支持的广告类型"},
                        Case{map({{"id", 8}, {"type", "popup"}}), -96, "do not support this ad type"}}) {
    const Spy cb;
    vendor().load_ad(c.params, cb);
    EXPECT_EQ(cb.count(), 0u) << "never inside the call";
    settle();
    const Values answer = cb.only();
    EXPECT_EQ(answer[1], c.code) << show(c.params);
    EXPECT_EQ(answer[2]["err_msg"], c.msg);
  }
  // An id or a type without a text would key the loaded ads and name the events.
  EXPECT_EQ(error_of([&] {
              vendor().load_ad(map({{"id", map()}}), Spy());
            }),
            "the ad id must be a string or a number, not a table");
  EXPECT_EQ(error_of([&] {
              vendor().load_ad(map({{"id", 7}, {"type", list()}}), Spy());
            }),
            "the ad type must be a string or a number, not a table");
  EXPECT_TRUE(sent(host(), kChannel, "ADS_LOAD").empty());
  EXPECT_EQ(quality_events(analytics, "sdk.mivo_ads_order").size(), 3u);
  EXPECT_EQ(quality_events(analytics, "sdk.mivo_ads_load_fail").size(), 2u);
}

TEST_P(MivoAdsTest, AnOrderThatTimesOutFailsTheLoad) {
  game().enter();
  backend().script("/client_api/create_order", Response{.never = true});
  Spy cb;
  vendor().load_ad(map({{"id", 7}}), cb);
  wait(120s);
  EXPECT_EQ(cb.only()[1], -99);
}

TEST_P(MivoAdsTest, ABannerWhoseServiceIsMissingFailsWithTwoCodes) {
  game().enter();
  backend().script("/client_api/get_ad_service_by_id", Response::json(map({{"code", 0}})));
  const Values answer = load(map({{"id", 8}, {"type", "banner"}}));
  EXPECT_EQ(answer[1], -97);
  EXPECT_EQ(answer[2]["err_code"], -99);
}

TEST_P(MivoAdsTest, OnlyBannersClose) {
  game().enter();
  ads().on_async("ADS_CLOSE", [](const ChannelCall&, ChannelReply reply) {
    reply(0, map({{"status", 10202}}));
  });
  Spy refused, closed;
  vendor().close_ad(map({{"id", 7}}), refused);
  vendor().close_ad(map({{"id", 8}, {"type", "banner"}}), closed);
  EXPECT_EQ(refused.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(refused.only()[1], -1);
  EXPECT_EQ(refused.only()[2]["err_code"], 10204);
  EXPECT_TRUE(closed.only()[0].is_true());
  EXPECT_EQ(sent(host(), kChannel, "ADS_CLOSE").size(), 1u);
}

TEST_P(MivoAdsTest, ARoleThatGoesOfflineLogsTheChannelOut) {
  game().enter();
  use<Gateway>().logout(false);
  settle();
  EXPECT_FALSE(channel(host(), kChannel).calls("logout").empty());
}

class WindowsMivoAdsTest : public GameTestOn<Os::kWindows> {};

// What the native side would answer fails once, at a later tick, as a native failure would.
TEST_F(WindowsMivoAdsTest, HasNoNativeAds) {
  package_vendors(game(), host(), {"MIVOADS", "GOOGLEADS"});
  game().enter();
  const Spy shown, closed, loaded;
  use<MivoAds>().show_ad(map({{"id", 7}}), shown);
  use<MivoAds>().close_ad(map({{"type", "banner"}}), closed);
  use<AdvSdk>().loadAd("GOOGLEADS", map({{"id", 7}}), loaded);
  EXPECT_EQ(shown.count() + closed.count() + loaded.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(shown.only()[1], 10200);
  EXPECT_EQ(closed.only()[1], 10204);
  EXPECT_EQ(loaded.only()[2]["err_msg"], "no native ads");
  EXPECT_TRUE(show(use<MivoAds>().get_status(map())) == "{}");
}

class AdvSdkTest : public GameTest {
 protected:
  AdvSdkTest() {
    channel(host(), "GOOGLEADS").on_async("ADS_LOAD", [](const ChannelCall&, ChannelReply reply) {
      reply(0, map({{"status", 1}}));
    });
  }
  AdvSdk& adapter() { return use<AdvSdk>(); }
};
VUVODEZ_ON_MOBILE(AdvSdkTest);

TEST_P(AdvSdkTest, PreloadsEachListedAdAtEveryNewPlayerToken) {
  adapter().adsInit();
  game().enter();
  const std::vector<Value> loads = sent(host(), "GOOGLEADS", "ADS_LOAD");
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_TRUE(loads[0]["preload"].is_true());
  EXPECT_FALSE(loads[0].has("ad_type"));
}

TEST_P(AdvSdkTest, AGameLoadGoesToItsChannelAndARefusalInTheBodyIsNoOrder) {
  adapter().adsInit();
  game().enter();
  Spy loaded, refused;
  adapter().loadAd("UNITYADS", map({{"id", 7}}), loaded);
  backend().script("/client_api/create_order",
                   Response::json(map({{"code", 10004}, {"message", "too soon"}})));
  adapter().loadAd("UNITYADS", map({{"id", 7}}), refused);
  settle();
  EXPECT_TRUE(loaded.only()[0].is_true());
  EXPECT_FALSE(sent(host(), "UNITYADS", "ADS_LOAD").at(0)["preload"].is_true());
  EXPECT_EQ(show(refused.only()), R"([false,-96,{"err_code":-96,"err_msg":"创建订单失败"},null])");

  Spy accepted;  // A body code of 200 is a created order.
  backend().script(
      "/client_api/create_order",
      Response::json(map({{"code", 200}, {"data", map({{"order_id", "o-200"}, {"type", "video"}})}})));
  adapter().loadAd("UNITYADS", map({{"id", 7}}), accepted);
  settle();
  EXPECT_TRUE(accepted.only()[0].is_true());
}

TEST_P(AdvSdkTest, AStatusThatAsksForItPreloadsOnTheAdapterChannel) {
  adapter().adsInit();
  game().enter();
  channel(host(), "GOOGLEADS").forget_calls();
  Value code = 1097;
  channel(host(), "UNITYADS").on("ADS_STATUS", [&code](const ChannelCall&) { return map({{"code", code}}); });
  for (const Value& c : {Value(1097), Value(-1098), Value(1099), Value(1098)}) {
    code = c;
    adapter().get_status("UNITYADS", map({{"id", 7}}));
  }
  settle();
  EXPECT_EQ(sent(host(), "GOOGLEADS", "ADS_LOAD").size(), 2u);
}

}  // namespace
}  // namespace vuvodez::test

namespace vuvodez::test {
namespace {

class AndroidMivoAdsTest : public GameTestOn<Os::kAndroid> {};

TEST_F(AndroidMivoAdsTest, StartsTheNativeAdSdksWithTheirSettings) {
  package_vendors(game(), host(), {"MIVOADS"});
  host().service<SamplePackage>().add_sdk("UNITYADS", {"CHANNEL_AD"}, map({{"app_key", "k-1"}}));
  channel(host(), "MIVOADS").on("IS_SUPPORT_INIT_AD_SDK", [](const ChannelCall&) {
    return map({{"value", true}});
  });
  game().init();
  EXPECT_EQ(show(sent(host(), "MIVOADS", "ADS_INIT")), R"([{"ad_configs":[{"app_key":"k-1"}]}])");
}

}  // namespace
}  // namespace vuvodez::test
