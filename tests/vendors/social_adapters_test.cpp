#include "sandbox/host/channel_service.h"
#include "sandbox/host/channels/share_service.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "sandbox/host/key_store_service.h"
#include "tests/vendors/heard.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/json_text.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/social/app_share.h"
#include "vuvodez/vendors/social/facebook.h"
#include "vuvodez/vendors/social/line.h"
#include "vuvodez/vendors/social/twitter.h"

namespace vuvodez::test {
namespace {

class OutsideAppsTest : public SdkTest {
 protected:
  Channel& channel(std::string_view name) { return host().service<ChannelService>().channel(name); }
  DeviceProfile& device_profile() { return host().service<DeviceService>().profile(); }
  ShareService& shares() { return host().service<ShareService>(); }
  const std::vector<std::string>& opened() { return host().service<DeviceService>().opened_urls(); }
  void install(std::string_view package, std::string_view scheme) {
    device_profile().installed_apps.emplace(os() == Os::kAndroid ? package : scheme);
  }
  // A readable image on the device.
  std::string image() {
    const std::string path = host().service<FileService>().files_dir() + "/shot.jpg";
    EXPECT_TRUE(disk::write(path, "\xff\xd8 jpeg"));
    return path;
  }
  Value image_record(const Value& more = map()) {
    const Value record = map({{"media", list({map({{"type", "image_url"}, {"data", image()}})})}});
    record.update(more);
    return record;
  }
  // The callback of one share, settled.
  Values share(Vendor& vendor, const Value& record) {
    const Spy cb;
    vendor.share(record, {}, cb);
    settle();
    return cb.only();
  }
};
VUVODEZ_ON_EVERY_OS(OutsideAppsTest);
class AndroidOutsideAppsTest : public OutsideAppsTest {};
VUVODEZ_ON(AndroidOutsideAppsTest, Os::kAndroid);
class IosOutsideAppsTest : public OutsideAppsTest {};
VUVODEZ_ON(IosOutsideAppsTest, Os::kIos);
class MobileOutsideAppsTest : public OutsideAppsTest {};
VUVODEZ_ON_MOBILE(MobileOutsideAppsTest);

// --- Facebook ---

TEST_P(OutsideAppsTest, FacebookStartsItsSdkWithTheConfigAndTheStoredDataChoice) {
  const Heard heard(use<Facebook>());
  EXPECT_EQ(show(channel("FB").calls("CAST_INIT_WITH_CONFIG").at(0).params), R"({"enable_ldu":false})");

  use<Facebook>().commit_event("level_up", {}, {});
  EXPECT_EQ(show(channel("FB").calls("CAST_COMMIT_EVENT").back().params), R"({"event_name":"level_up"})");
  const size_t sent = channel("FB").calls("CAST_COMMIT_EVENT").size();
  use<Facebook>().enable_ldu = true;
  use<Facebook>().commit_event("level_up", map({{"n", 1}}), {});
  EXPECT_EQ(channel("FB").calls("CAST_COMMIT_EVENT").size(), sent);
}

TEST_P(OutsideAppsTest, FacebookReusesAStoredSignInOnIosOnly) {
  const Heard heard(use<Facebook>());
  use<Facebook>().login({});
  settle();
  if (os() == Os::kWindows) {
    EXPECT_EQ(heard.auth.only()[1]["code"], OFFICIAL_ERR_CODES::CODE_LOGIN_NOT_SUPPORT);
    return;
  }
  EXPECT_EQ(show(heard.auth.only()[1]),
            R"({"guest":false,"platform":"FB","ptoken":"fb-credential","uid":"fb-user"})");

  heard.auth.clear();
  channel("FB").forget_calls();
  use<Facebook>().login({});
  settle();
  EXPECT_EQ(heard.auth.only()[1]["ptoken"], "fb-credential");
  EXPECT_EQ(channel("FB").calls("login").size(), os() == Os::kIos ? 0u : 1u);
}

TEST_P(OutsideAppsTest, FacebookSignsInAfreshOnIosWhenItsTokenIsRefused) {
  const Heard heard(use<Facebook>());
  use<Facebook>().login({});
  settle();
  for (const int status : {401, 406, 5000004}) {
    channel("FB").forget_calls();
    const bool taken = use<Facebook>().login_fail(status, {}, Spy());
    EXPECT_EQ(taken, os() == Os::kIos && status != 401) << status;
    EXPECT_EQ(channel("FB").calls("login").size(), taken ? 1u : 0u);
  }
}

TEST_P(AndroidOutsideAppsTest, FacebookNeedsTheAppOrBrowserTabs) {
  channel("FB").on("SYNC_IS_CHROME_TABS_SUPPORT", [](const ChannelCall&) { return Value(); });
  const Heard heard(use<Facebook>());
  use<Facebook>().login({});
  EXPECT_EQ(show(heard.auth.only()), R"([false,{"code":-121,"msg":"不支持"}])");
  install("com.facebook.katana", "");
  EXPECT_TRUE(use<Facebook>().is_support());
}

// --- LINE ---

TEST_P(OutsideAppsTest, LinePacksItsSignInIntoOneTokenAndStartsAfreshWhenItIsRefused) {
  const Heard heard(use<LineVendor>());
  use<LineVendor>().login({});
  settle();
  if (os() == Os::kWindows) {
    EXPECT_EQ(heard.auth.only()[1]["code"], OFFICIAL_ERR_CODES::CODE_LOGIN_NOT_SUPPORT);
    return;
  }
  const Value result = heard.auth.only()[1];
  EXPECT_EQ(show(parse(result["ptoken"].text())),
            R"({"clientId":"line-channel","token":"line-credential","userId":"line-user"})");
  EXPECT_EQ(result["uid"], "line-user");

  channel("LINE").forget_calls();
  use<LineVendor>().login({});
  EXPECT_TRUE(channel("LINE").calls("login").empty());
  EXPECT_TRUE(use<LineVendor>().login_fail(5000004, {}, Spy()));
  EXPECT_FALSE(use<LineVendor>().login_fail(401, {}, Spy()));
  EXPECT_EQ(channel("LINE").calls("login").size(), 1u);
}

TEST_P(MobileOutsideAppsTest, LinesKeptSignInOutlivesARestartButNeitherALogoutNorClearedAppData) {
  KeyStoreService& stores = host().service<KeyStoreService>();
  const auto login_after_restart = [&] {
    restart();
    channel("LINE").forget_calls();
    const Heard heard(use<LineVendor>());
    use<LineVendor>().login({});
    settle();
    EXPECT_EQ(heard.auth.only()[1]["uid"], "line-user");
    return channel("LINE").calls("login").size();
  };
  EXPECT_EQ(login_after_restart(), 1u);
  EXPECT_EQ(login_after_restart(), 0u);

  use<LineVendor>().logout({});
  EXPECT_TRUE(stores.stored("LINE_CURRENT_USER").is_nil());
  EXPECT_EQ(login_after_restart(), 1u);
  stores.clear_app_data();
  EXPECT_EQ(login_after_restart(), 1u);
}

TEST_P(OutsideAppsTest, LineSharesTheFirstOfAnImageATextAndALink) {
  device_profile().installed_apps.emplace("line://");
  LineVendor& line = use<LineVendor>();
  EXPECT_TRUE(line.is_share_support());
  if (os() == Os::kWindows) {
    EXPECT_EQ(share(line, map({{"message", "hi"}}))[1], SHARE::CODE_PLATFORM_NOT_SUPPORT);
    return;
  }
  EXPECT_EQ(share(line, map({{"message", ""}, {"content_url", "https://x"}}))[1],
            SHARE::CODE_SHARE_TEXT_EMPTY);
  const Value b64 = map({{"media", list({map({{"type", "image_b64"}, {"data", "UE5H"}})})}});
  EXPECT_EQ(share(line, b64)[1], SHARE::CODE_PARAM_NOT_SUPPORT);

  EXPECT_TRUE(share(line, map({{"message", "a b\xc3\xa9\n"}}))[0].is_true());
  EXPECT_EQ(opened().back(), "line://msg/text/a%20b%C3%A9%0D%0A");
  EXPECT_TRUE(share(line, map({{"content_url", "https://x.example.com/?a=1"}}))[0].is_true());
  EXPECT_EQ(opened().back(), "line://msg/text/https%3A%2F%2Fx.example.com%2F%3Fa%3D1");

  EXPECT_TRUE(share(line, image_record(map({{"message", "look"}})))[0].is_true());
  if (os() == Os::kAndroid) {
    EXPECT_TRUE(includes(shares().shares().back(),
                         R"({"message":"look","package_name":"jp.naver.line.android","type":"image_url"})"));
  } else {
    EXPECT_TRUE(opened().back().starts_with("line://msg/image/"));
  }
  const Value missing = map({{"media", list({map({{"type", "image_url"}, {"data", "/nowhere.jpg"}})})}});
  EXPECT_EQ(share(line, missing)[1], SHARE::CODE_IMAGE_FILE_NOT_EXIST);
}

// --- Twitter ---

class TwitterTest : public OutsideAppsTest {
 protected:
  // The account page's answer to a login that the vendor started.
  void sign_in(std::string_view query, std::string_view host = "callback.example.com") {
    use<Twitter>().login({});
    reach(query, host);
  }
  void reach(std::string_view query, std::string_view host = "callback.example.com") {
    const Value uri = concat("https://", host, "/oauth?", query);
    use<Topics>().publish(topic::LOGIN_DONE, map({{"args", map({{"type", "oauthUri"}, {"uri", uri}})}}));
    settle();
  }
  void region(std::string_view name) { use<Config>().set_config(config_key::REGION, name); }
};
VUVODEZ_ON_MOBILE(TwitterTest);

TEST_P(TwitterTest, TheAccountPagesAddressSignsInAndIsKeptForItsRegion) {
  region("SG");
  const Heard heard(use<Twitter>());
  sign_in("type=line&access_token=t&nonce=n&state=s");
  reach("access_token=t&nonce=n&state=s", "elsewhere.example.com");
  EXPECT_EQ(heard.auth.count(), 0u);
  reach("type=twitter&access_token=t1&nonce=n&state=s");
  EXPECT_EQ(show(heard.auth.only()), R"([true,{"platform":"TWITTER_LOGIN","ptoken":"t1"},{}])");

  heard.auth.clear();
  region("sg");
  use<Twitter>().login({});
  EXPECT_EQ(heard.auth.only()[1]["ptoken"], "t1");
  region("JP");
  EXPECT_FALSE(use<Twitter>().can_auto_login());
  region("SG");
  EXPECT_TRUE(use<Twitter>().can_auto_login());
}

TEST_P(TwitterTest, AnAddressWithoutATokenFails) {
  const Heard heard(use<Twitter>());
  sign_in("error=denied");
  sign_in("access_token=t&state=s");
  ASSERT_EQ(heard.auth.count(), 2u);
  EXPECT_EQ(show(heard.auth.calls()[0][1]),
            concat(R"({"code":)", SKYREL_ACCOUNT_ERROR_CODES::CODE_OAUTH_FAILED,
                   R"(,"msg":"mivo id server: denied"})"));
  EXPECT_EQ(heard.auth.calls()[1][1]["code"], SKYREL_ACCOUNT_ERROR_CODES::CODE_OAUTH_ERROR_CALLBACK_URL);
}

TEST_P(TwitterTest, OnlyARefusalOfTheTwitterTokenForgetsIt) {
  const Heard heard(use<Twitter>());
  sign_in("access_token=t&nonce=n&state=s");
  const Value other = parse(R"({"body":{"channel_error":{"code":1}}})");
  const Value refused = parse(R"({"body":{"channel_error":{"code":5001033}}})");
  EXPECT_FALSE(use<Twitter>().login_fail(406, {}, {}));
  EXPECT_FALSE(use<Twitter>().login_fail(406, other, {}));
  EXPECT_TRUE(use<Twitter>().can_auto_login());
  EXPECT_FALSE(use<Twitter>().login_fail(406, refused, {}));
  EXPECT_FALSE(use<Twitter>().can_auto_login());

  sign_in("access_token=t&nonce=n&state=s");
  use<Twitter>().logout(true);
  EXPECT_EQ(heard.logout.count(), 1u);
  EXPECT_FALSE(use<Twitter>().can_auto_login());
}

TEST_P(TwitterTest, AnAddressCountsOnlyForALoginThatWaitsForIt) {
  const Heard heard(use<Twitter>());
  reach("type=twitter&access_token=forged&nonce=n&state=s");
  EXPECT_EQ(heard.auth.count(), 0u) << "no login waits";
  EXPECT_FALSE(use<Twitter>().can_auto_login());

  sign_in("type=twitter&access_token=t&nonce=n&state=s");
  reach("type=twitter&access_token=forged&nonce=n&state=s");
  EXPECT_EQ(heard.auth.only()[1]["ptoken"], "t") << "the login took one address and waits no longer";

  heard.auth.clear();
  use<Twitter>().logout(true);
  use<Twitter>().login({});
  use<Twitter>().logout(true);
  reach("type=twitter&access_token=forged&nonce=n&state=s");
  EXPECT_EQ(heard.auth.count(), 0u) << "a logout ends the wait";
}

TEST_P(TwitterTest, ASharePreselectsTheAppInTheSystemShare) {
  install("com.twitter.android", "twitter://");
  EXPECT_TRUE(use<Twitter>().is_share_support());
  EXPECT_TRUE(
      share(use<Twitter>(), map({{"platform", "twitter_share_more"}, {"message", "hi"}}))[0].is_true());
  const Value sent = shares().shares().back();
  EXPECT_EQ(sent["package_name"], "com.twitter.android");
  if (os() == Os::kAndroid) {
    EXPECT_EQ(sent["package_activity_name"], "com.twitter.composer.ComposerActivity");
  } else {
    EXPECT_EQ(show(sent["ios_white_list"]), R"(["TWITTER"])");
    EXPECT_FALSE(sent.has("package_activity_name"));
  }
}

// --- Instagram, WhatsApp and Zalo ---

TEST_P(OutsideAppsTest, EachAppRefusesWhatItCannotTake) {
  struct Case {
    std::string vendor;
    bool installed;
    Value record;
    int code;
  };
  const Value link = map({{"content_url", "https://x"}});
  const Value blank = map({{"message", "   \n"}});
  const Value nothing = map();
  const std::vector<Case> cases = {
      {"WHATSAPP", false, link, SHARE::CODE_SHARE_TYPE_NOT_SUPPORT},
      {"ZALO", false, link, SHARE::CODE_PLATFORM_NOT_SUPPORT},
      {"ZALO", true, link, SHARE::CODE_SHARE_TYPE_NOT_SUPPORT},
      {"WHATSAPP", true, blank, SHARE::CODE_SHARE_TEXT_EMPTY},
      {"WHATSAPP", true, nothing, SHARE::CODE_PARAM_NOT_SUPPORT},
      {"ZALO", true, nothing, SHARE::CODE_PARAM_NOT_SUPPORT},
      {"INSTAGRAM", true, image_record(map({{"message", "hi"}})), SHARE::CODE_SHARE_TYPE_NOT_SUPPORT},
      {"INSTAGRAM", false, image_record(), SHARE::CODE_PLATFORM_NOT_SUPPORT},
      {"INSTAGRAM", true, nothing, SHARE::CODE_IMAGE_FILE_EMPTY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(concat(c.vendor, " ", show(c.record)));
    device_profile().installed_apps.clear();
    Vendor& vendor = c.vendor == "WHATSAPP" ? static_cast<Vendor&>(use<WhatsApp>())
                     : c.vendor == "ZALO"   ? static_cast<Vendor&>(use<Zalo>())
                                            : static_cast<Vendor&>(use<Instagram>());
    if (c.installed) {
      install("com.whatsapp", "whatsapp://");
      install("com.zing.zalo", "zaloshareext://");
      install("com.instagram.android", "instagram://");
    }
    // A PC has none of the apps; only Zalo looks for its app before it looks at the content.
    const bool is_pc_refusal =
        os() == Os::kWindows && !(c.code == SHARE::CODE_SHARE_TYPE_NOT_SUPPORT && c.vendor != "ZALO");
    const int expected = is_pc_refusal ? SHARE::CODE_PLATFORM_NOT_SUPPORT : c.code;
    const Values answer = share(vendor, c.record);
    EXPECT_TRUE(answer[0].is_false());
    EXPECT_EQ(answer[1], expected);
  }
  EXPECT_TRUE(shares().shares().empty());
}

TEST_P(MobileOutsideAppsTest, AnImageGoesWithItsMessageInOneIntentOrTheShareSheet) {
  install("com.whatsapp", "whatsapp://");
  install("com.zing.zalo", "zaloshareext://");
  for (Vendor* vendor : std::initializer_list<Vendor*>{&use<WhatsApp>(), &use<Zalo>()}) {
    EXPECT_TRUE(share(*vendor, image_record(map({{"message", "look"}})))[0].is_true());
    const Value sent = shares().shares().back();
    EXPECT_EQ(sent["message"], "look");
    if (os() == Os::kAndroid) {
      EXPECT_EQ(sent["type"], "image_url");
    }
  }
  shares().answer_with(map({{"succ", false}}));
  const Values failed = share(use<Zalo>(), image_record());
  EXPECT_EQ(show(failed),
            os() == Os::kAndroid
                ? concat(R"([false,)", SHARE::CODE_SHARE_OPEN_FAIL, R"(,"share open fail"])")
                : concat(R"([false,)", SHARE::CODE_SHARE_OPEN_FAIL, R"(,"can not open zalo"])"));
}

TEST_P(IosOutsideAppsTest, AWhatsAppTextOpensTheAppByItsAddress) {
  install("com.whatsapp", "whatsapp://");
  EXPECT_TRUE(share(use<WhatsApp>(), map({{"message", "hi there"}}))[0].is_true());
  EXPECT_EQ(opened().back(), "whatsapp://send?text=hi%20there");
}

TEST_P(MobileOutsideAppsTest, AnInstagramStoryGoesToItsScreenOrOnIosToItsSdkWhoseRefusalIsPassedOn) {
  install("com.instagram.android", "instagram://");
  const Value story = image_record(map({{"platform", "instagram_share_story"}}));
  if (os() == Os::kAndroid) {
    EXPECT_TRUE(share(use<Instagram>(), story)[0].is_true());
    EXPECT_EQ(shares().shares().back()["package_activity_name"],
              "com.instagram.share.handleractivity.StoryShareHandlerActivity");
    return;
  }
  channel("INSTAGRAM").on_async("ASYNC_SHARE_TO_PLATFORM", [](const ChannelCall&, const ChannelReply& reply) {
    reply(1, map({{"error_code", 42}, {"error_msg", "no story"}}));
  });
  EXPECT_EQ(show(share(use<Instagram>(), story)), R"([false,42,"no story"])");
}

}  // namespace
}  // namespace vuvodez::test
