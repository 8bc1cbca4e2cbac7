/*
 * Follows a player's sign-in through the channel: from the channel's report, through the vendor's
 * stored login record, to the gateway's acquire request and the listeners the game gave. Logout,
 * exit, account switching and the role report are covered as well. Mobile systems normally use the
 * channel's own login, a PC uses a QR code, and the iOS classes near the end swap in the account
 * centre or a messaging app by adding an SDK before init(). Most steps answer later, so cases call
 * settle() or wait() before they look at a listener.
 */
#include "sandbox/backend/account/center_reply.h"
#include "sandbox/backend/backend.h"
#include "sandbox/backend/home/pc_qr_service.h"
#include "sandbox/backend/home/platform_accounts.h"
#include "sandbox/host/channel_service.h"
#include "sandbox/host/key_store_service.h"
#include "tests/home/kesgames_fixture.h"
#include "tests/support/analytics.h"
#include "tests/support/page.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"

namespace vuvodez::test {
namespace {

using KesgamesAndroidTest = KesgamesTestOn<Os::kAndroid>;
using KesgamesIosTest = KesgamesTestOn<Os::kIos>;
using KesgamesMobileTest = KesgamesTest;
using KesgamesWindowsTest = KesgamesTestOn<Os::kWindows>;

// Gives the body of the newest acquire request, or nil when none was sent, so that a comparison
// fails instead of back() being called on an empty vector.
Value sent_acquire(Backend& backend) {
  const std::vector<Request> acquires = backend.requests("/v2/acquire");
  return acquires.empty() ? Value() : acquires.back().json();
}

TEST_F(KesgamesAndroidTest, TheChannelLoginReachesTheGatewayWithTheChannelId) {
  game().acquire(kKesgamesChannel);

  const Value login = channel().calls("login").at(0).params;
  EXPECT_TRUE(login["nonce"].has_text());
  // The platform here is the channel id, 10001. On the PC's QR road the same field holds
  // "KESGAMES".
  EXPECT_TRUE(
      includes(sent_acquire(backend()),
               R"({"platform":"10001","ptoken":"kesgames-token-1","with":"KESGAMES","guest":false})"));
  EXPECT_EQ(kesgames().get_auth_info()["ptoken"], "kesgames-token-1");
  EXPECT_EQ(kesgames().get_current_login_user_data()["sid"], "kesgames-sid");
}

TEST_F(KesgamesAndroidTest, ALoginWithoutExtraParametersHasNoOpcode) {
  game().init();
  const Spy auth;
  kesgames().options().record().set("auth_listener", auth.callback());
  // The login with an opcode comes first, and the same listener then hears one without it. An ext
  // of "{}" the second time shows that the record is built anew for each login and keeps nothing
  // from the last.
  channel().report_login("u", "t", map({{"opcode", "op-7"}}));
  settle();
  EXPECT_EQ(show(auth.last()[1]["ext"]), R"({"opcode":"op-7"})");

  channel().report_login("u", "t");
  settle();
  EXPECT_EQ(show(auth.last()[1]["ext"]), "{}");
}

TEST_F(KesgamesAndroidTest, ACloudPlayLoginOfTheChannelIsMarked) {
  game().init();
  // The presence of cloudGameExt isn't enough; its cloudGameLogin flag decides. The false case
  // runs first because the test does nothing to clear the mark once it is set.
  channel().report_login("u", "t", map({{"cloudGameExt", map({{"cloudGameLogin", false}})}}));
  settle();
  EXPECT_FALSE(use<PackageInfo>().get_channel_cloud_game_tag().is_true());

  channel().report_login("u", "t", map({{"cloudGameExt", map({{"cloudGameLogin", true}, {"gameId", "g"}})}}));
  settle();
  EXPECT_TRUE(use<PackageInfo>().get_channel_cloud_game_tag().is_true());
  EXPECT_TRUE(includes(Analytics(*this).action("channel_cloud_game_login"), R"({"gameId":"g"})"));
}

TEST_F(KesgamesAndroidTest, ASwitchReachesOnlyTheSwitchListener) {
  game().init();
  const Spy auth, switched;
  kesgames().options().record().set("auth_listener", auth.callback());
  kesgames().options().record().set("switch_listener", switched.callback());
  channel().report_login("other", "switched-token", map({{"is_switch", true}}));
  settle();

  EXPECT_EQ(auth.count(), 0u);
  // The switch listener gets the record as its first value, with no success flag before it, unlike
  // the auth listener.
  EXPECT_EQ(switched.only()[0]["ptoken"], "switched-token");
  // Identity, not just equal content, is required: the listener holds the same record that
  // get_auth_info() returns.
  EXPECT_EQ(switched.only()[0].identity(), kesgames().get_auth_info().identity());
}

TEST_F(KesgamesAndroidTest, AFailedLoginCarriesTheCodesOfItsMessage) {
  game().init();
  const Spy auth;
  kesgames().options().record().set("auth_listener", auth.callback());
  // A number after "错误码=" becomes qk_code and a number in parentheses becomes qk_server_code. In
  // the second row the text's "--8" wins over the given code "5", and "(x)" is passed over in
  // favour of "(-9)". Without numbers in the text, the given code 7 fills both fields and keeps
  // its type. With no code either, both fields stay absent.
  struct Case {
    Value code;
    const char* msg;
    const char* expected;
  } cases[] = {
      {"", "登录失败,错误码=12,请重试 (34)", R"({"qk_code":"12","qk_server_code":"34"})"},
      {"5", "错误码=--8 (x) (-9)", R"({"qk_code":"--8","qk_server_code":"-9"})"},
      {7, "network down", R"({"qk_code":7,"qk_server_code":7})"},
      {"", "no code here", "{}"},
  };
  for (const Case& c : cases) {
    channel().report_login_failure(c.code, c.msg);
    settle();
    const Value failure = auth.last()[1];
    // The two codes are copied to a record of their own, so the comparison isn't disturbed by the
    // failure's other fields; absent ones show as "{}".
    const Value codes = map({{"qk_code", failure["qk_code"]}, {"qk_server_code", failure["qk_server_code"]}});
    EXPECT_EQ(show(codes), c.expected) << c.msg;
    EXPECT_TRUE(auth.last()[0].is_false());
  }
  EXPECT_EQ(show(kesgames().get_auth_info()), "{}");
}

TEST_F(KesgamesAndroidTest, LogoutIsReportedByTheChannelAndForgetsTheAccount) {
  game().acquire(kKesgamesChannel);
  use<Gateway>().logout({});
  settle();

  // The logout begins at the gateway, yet the channel must be asked exactly once and the game told
  // exactly once. After that both the user data and the channel's login record have to be empty,
  // or the next session would start with the old account.
  EXPECT_EQ(channel().calls("logout").size(), 1u);
  EXPECT_EQ(game().logout_listener.count(), 1u);
  EXPECT_EQ(show(kesgames().get_current_login_user_data()), "{}");
  EXPECT_EQ(show(kesgames().get_auth_info()), "{}");
}

TEST_F(KesgamesIosTest, AnOldChannelSdkIsLoggedOutAtOnce) {
  channel_sdk().supports_logout = false;
  game().acquire(kKesgamesChannel);
  const Spy logged_out;
  kesgames().options().record().set("logout_listener", logged_out.callback());

  kesgames().logout({});
  // There is no settle() before this check: a channel SDK without logout support has nothing to
  // wait for, so the vendor calls the listener inside logout() and sends the channel no call.
  EXPECT_EQ(show(logged_out.only()), "[{}]");
  EXPECT_TRUE(channel().calls("logout").empty());
}

TEST_P(KesgamesTest, OnlyAndroidHasAnExitFlow) {
  game().init();
  const Spy exited;
  kesgames().options().record().set("exit_listener", exited.callback());
  kesgames().exit();
  // On Android the answer arrives after the call, so the count is still zero before settle(). The
  // other systems are deliberately checked without settling, which requires exit() to have
  // answered before it returned.
  if (os() == Os::kAndroid) {
    EXPECT_EQ(exited.count(), 0u);
    settle();
  }
  EXPECT_EQ(show(exited.only()), "[true]");
}

TEST_P(KesgamesTest, TheChannelHearsTheProductCodeInLowerCaseUntilTheConfigurationChanges) {
  game().product = "DemoGame";
  game().init();
  // Collects the product code of each update sent since the calls were last forgotten, in sending
  // order.
  const auto sent_codes = [this] {
    Value codes = list();
    for (const ChannelCall& call : channel().calls("CAST_UPDATE_KESGAMES_CLIENT_EXTRA_DATA")) {
      codes.push(call.params["productCode"]);
    }
    return show(codes);
  };
  const std::string at_start = sent_codes();
  // Only the end of the list is compared, since init() may send more than one update.
  EXPECT_TRUE(at_start.ends_with(R"("demogame"])")) << at_start;
  EXPECT_EQ(host().service<KeyStoreService>().stored("MIVO_CUR_PRODUCTCODE_SP"), "demogame");

  channel().forget_calls();
  // Changing the language is enough to send the code again, this time spelt as configured. The
  // calls aren't forgotten before the second change, so the list still having one entry shows that
  // the unchanged code isn't sent twice. The stored copy follows the code that was sent.
  use<Config>().set_config("lang", "ko");
  EXPECT_EQ(sent_codes(), R"(["DemoGame"])");
  use<Config>().set_config("lang", "ja");
  EXPECT_EQ(sent_codes(), R"(["DemoGame"])");
  EXPECT_EQ(host().service<KeyStoreService>().stored("MIVO_CUR_PRODUCTCODE_SP"), "DemoGame");
}

TEST_P(KesgamesTest, ASecondInitReplacesTheListenersAndSubscribesNothingTwice) {
  game().init();
  const Spy started, exited;
  // This goes to the vendor directly, with a new set of options. The start is confirmed without
  // settling, as the vendor is already running.
  kesgames().init(VendorOptions(map({{"exit_listener", exited.callback()}})), started);
  EXPECT_EQ(show(started.only()), "[true]");
  channel().forget_calls();
  use<Config>().set_config("product", "other");
  EXPECT_EQ(channel().calls("CAST_UPDATE_KESGAMES_CLIENT_EXTRA_DATA").size(), 1u);
  kesgames().exit();
  settle();
  EXPECT_EQ(exited.count(), 1u);
  // The listener from the first init() hears nothing, so the new options replace the old ones and
  // aren't added to them.
  EXPECT_EQ(game().exit_listener.count(), 0u);
}

TEST_P(KesgamesMobileTest, TheRoleGoesToTheChannelWithItsType) {
  game().acquire(kKesgamesChannel);
  game().login();
  use<Gateway>().set_player_info(
      map({{"server_id", "s1"}, {"player_id", "7001"}, {"player_name", "Ada"}, {"level", 9}}), "create");
  settle();

  // The gateway's player fields are renamed for the channel: server_id becomes zoneId, and
  // player_id, player_name and level become roleId, roleName and roleLevel. The "create" argument
  // travels as opportunityType and again as the detail of the channel call.
  EXPECT_EQ(show(use<KesgamesState>().role_info),
            R"({"opportunityType":"create","roleId":"7001","roleLevel":9,"roleName":"Ada","zoneId":"s1"})");
  EXPECT_EQ(channel().calls("set_player_info").back().detail, "create");
}

TEST_F(KesgamesWindowsTest, WithoutTheAccountCentreAPcLogsInWithACode) {
  game().init();
  use<Gateway>().acquire_token(kKesgamesChannel);
  settle();
  // The game must hear that a code exists before the scan is played; the wait after the scan then
  // gives the client time to notice it.
  EXPECT_EQ(qrcode_listener.only()[0], "gen_succ");
  backend().service<PcQrService>().scan_login("player-1");
  wait(1s);

  EXPECT_TRUE(game().acquire_listener.only()[0].is_true());
  EXPECT_TRUE(includes(sent_acquire(backend()), R"({"platform":"KESGAMES","with":"KESGAMES"})"));
  use<Gateway>().logout({});
  settle();
  EXPECT_EQ(game().logout_listener.count(), 1u);
  EXPECT_EQ(show(kesgames().get_auth_info()), "{}");
  wait(3 * 3600s);
  EXPECT_EQ(backend().requests(PcQrService::kExchange).size(), 0u);  // The logout ended the exchanges.
}

// An iOS package with the label's account centre logs in on its pages.
class KesgamesAccountCentreTest : public KesgamesIosTest {
 protected:
  void SetUp() override {
    package().add_sdk("SKYREL_V2", {"ACCOUNT"}, map({{"brand", "label"}}));
    // The SDK goes both into the package and into the game's vendor table. This has to happen
    // before init(), which is why the test bodies call init() themselves.
    game().vendors.set("SKYREL_V2", map());
  }
};

TEST_F(KesgamesAccountCentreTest, ThePageLoginBecomesAPlatformLogin) {
  game().init();
  use<Gateway>().acquire_token(kKesgamesChannel);
  settle();
  // The account is created with no system named, yet the platform login below must say "ios". The
  // package's brand, "label", travels in the same record as skyrel.
  sign_in_on_account_page("");

  EXPECT_TRUE(game().acquire_listener.last()[0].is_true());
  const Value sent = backend().requests(PlatformAccounts::kLogin).back().json()["data"];
  EXPECT_TRUE(includes(sent, R"({"ex":{"loginType":"phone","skyrel":"label","accountOs":"ios"}})"));
  EXPECT_EQ(sent["channelId"], use<PackageMeta>().get_channel());
  EXPECT_TRUE(includes(sent_acquire(backend()), R"({"with":"KESGAMES","pid":""})"));
  // This road leaves no channel login record, so code that needs to know whether a session exists
  // can't rely on get_auth_info().
  EXPECT_EQ(show(kesgames().get_auth_info()), "{}");
}

TEST_F(KesgamesAccountCentreTest, AClosedPageEndsTheLogin) {
  game().init();
  use<Gateway>().acquire_token(kKesgamesChannel);
  settle();
  Page(*this).close();
  settle();
  const Values failure = game().acquire_listener.only();
  // The first three values are compared: the flag, the code and the message. only() is used so
  // that closing the page ends the login with a single answer.
  EXPECT_EQ(show(Values{failure[0], failure[1], failure[2]}), R"([false,-1,"iOS H5 login failed"])");
}

// An iOS package whose messaging-app login takes the place of the label's.
class KesgamesOneTest : public KesgamesIosTest {
 protected:
  // The login_cover_orvani setting is what puts this SDK's login in place of the label's, so it is
  // part of the package before the game starts.
  void SetUp() override {
    package().add_sdk("ONE", {"ACCOUNT"}, map({{"login_cover_orvani", true}}));
    game().vendors.set("ONE", map());
  }
  size_t app_logins() { return host().service<ChannelService>().channel("ONE").calls("login").size(); }
};

TEST_F(KesgamesOneTest, TheAppSignsInFirstThenTheStoredTokenUntilThePlatformRefusesIt) {
  game().init();
  use<Gateway>().acquire_token(kKesgamesChannel);
  settle();
  EXPECT_EQ(game().acquire_listener.only()[0], true);
  EXPECT_TRUE(
      includes(sent_acquire(backend()), R"({"platform":"998244","with":"KESGAMES","pid":"one-user"})"));
  EXPECT_EQ(app_logins(), 1u);

  game().restart();
  // The restart keeps what the device stored, so the second sign-in can use the saved token.
  // Forgetting the earlier calls makes the zero below count this run alone.
  host().service<ChannelService>().channel("ONE").forget_calls();
  game().init();
  use<Gateway>().acquire_token(kKesgamesChannel);
  settle();
  EXPECT_EQ(game().acquire_listener.only()[0], true);
  EXPECT_EQ(app_logins(), 0u);

  // One refusal is scripted, for the stored token. The vendor must then go back to the app for a
  // new login and succeed with it, and the game hears the success without the refusal in between.
  backend().script(PlatformAccounts::kLogin,
                   center_refusal(PlatformAccounts::kAccessTokenInvalid, "access token expired"));
  game().acquire_listener.clear();
  use<Gateway>().acquire_token(kKesgamesChannel);
  settle();
  EXPECT_EQ(app_logins(), 1u);
  EXPECT_EQ(game().acquire_listener.only()[0], true);
}

}  // namespace
VUVODEZ_ON_EVERY_OS(KesgamesTest);
// The mobile name is an alias of the same class; as a suite name of its own it lets these cases
// run on the mobile systems alone.
VUVODEZ_ON_MOBILE(KesgamesMobileTest);
}  // namespace vuvodez::test
