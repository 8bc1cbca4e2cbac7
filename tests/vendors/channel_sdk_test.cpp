/*
 * Runs the Zuduzi, HuaweiLogin and DmmLogin adapters against the sandbox's ChannelService, which
 * records the calls an adapter makes to its SDK and lets a test report results back as that SDK.
 * Some tests start an adapter alone through Heard and read its listeners; others go through the
 * game and the Gateway and read the backend's requests as well. Package entries, parameters and
 * vendor tables are set before the adapter starts, because its start reads them. Reports and calls
 * are followed by settle() before their results are checked.
 */
#include "vuvodez/vendors/channel/channel_sdk.h"
#include "sandbox/host/channel_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/game.h"
#include "tests/vendors/heard.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/platform/json_text.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/channel/dmm.h"
#include "vuvodez/vendors/channel/zuduzi.h"

namespace vuvodez::test {
namespace {

class ChannelSdkTest : public GameTest {
 protected:
  Channel& channel(std::string_view name) { return host().service<ChannelService>().channel(name); }
};
VUVODEZ_ON_MOBILE(ChannelSdkTest);

TEST_P(ChannelSdkTest, ASwitchInsideTheSdkGoesToTheSwitchListenerAndAFailedOneToNobody) {
  for (Vendor* vendor : std::initializer_list<Vendor*>{&use<Zuduzi>(), &use<HuaweiLogin>()}) {
    const std::string key = vendor->type_name();
    SCOPED_TRACE(key);
    const Heard heard(*vendor);
    Channel& sdk = channel(key);
    // The extra table decides the route: with is_switch true the report goes to the switch
    // listener, without it to the auth listener.
    sdk.report_login("p1", "t1", map({{"is_switch", true}, {"opcode", "op"}}));
    sdk.report_login("p2", "t2");
    sdk.report_login_failure(5, "no", map({{"is_switch", true}}));
    sdk.report_login_failure(6, "cancelled");
    settle();

    // The switch listener gets the account table first, with no leading success flag as the auth
    // listener has. The is_switch mark is taken out of ext while the opcode stays.
    EXPECT_EQ(show(heard.switched.only()), concat(R"([{"ext":{"opcode":"op"},"guest":false,"platform":")",
                                                  key, R"(","ptoken":"t1"},{}])"));
    // Four reports make two auth calls: the sign-in of p2 and the cancellation with code 6. The
    // failed switch with code 5 shows up in neither listener, so a player who stays on the old
    // account hears nothing.
    ASSERT_EQ(heard.auth.count(), 2u);
    EXPECT_EQ(show(heard.auth.calls()[0]),
              concat(R"([true,{"ext":{},"guest":false,"platform":")", key, R"(","ptoken":"t2"},{}])"));
    EXPECT_TRUE(includes(heard.auth.calls()[1][1], R"({"code":6,"msg":"cancelled"})"));

    sdk.report_logout(map({{"why", "sdk"}}));
    sdk.report_exit(true);
    settle();
    EXPECT_EQ(show(heard.logout.only()[0]), R"({"why":"sdk"})");
    vendor->exit();
    settle();
    EXPECT_EQ(sdk.calls("exit").size(), 1u);
    // One exit comes from report_exit() above and the second follows the adapter's own exit(),
    // which reached the SDK once.
    EXPECT_EQ(heard.exit.count(), 2u);
  }
  EXPECT_FALSE(use<HuaweiLogin>().can_pay());
  EXPECT_TRUE(use<HuaweiLogin>().use_user_center());
  EXPECT_FALSE(use<Zuduzi>().use_user_center());
}

TEST_P(ChannelSdkTest, AHuaweiSignInIsExchangedAtTheAccountCentreAndASwitchIsNot) {
  host().service<SamplePackage>().add_sdk("HW_LOGIN", {"ACCOUNT"});
  // Must be set before acquire(), which starts the adapter; in this setup the SDK's credential
  // goes through the account centre first.
  game().params = parse(R"({"overseas":true,"publish_area":"sg"})");
  game().vendors = parse(R"({"HW_LOGIN":{}})");
  game().acquire("HW_LOGIN");
  const Value sent = backend().requests("account.thirdParty.login").at(0).json()["data"];
  EXPECT_EQ(sent["thirdPartyType"], "hw_login");
  EXPECT_EQ(sent["thirdPartyToken"], "hw_login-credential");
  const Value ptoken = backend().requests("/acquire").back().json()["ptoken"];
  // The acquire request has to carry the token the account centre gave in exchange. Seeing the raw
  // SDK credential here would mean the exchange was skipped.
  EXPECT_TRUE(ptoken.has_text() && ptoken != "hw_login-credential") << show(ptoken);
  EXPECT_EQ(use<Gateway>().user_info()["platform"], "HW_LOGIN");

  game().login();
  channel("HW_LOGIN").report_login("p2", "switched", map({{"is_switch", true}}));
  settle();
  // The count is still the 1 from the first sign-in: a switch goes straight to the game's switch
  // listener without a second exchange.
  EXPECT_EQ(backend().requests("account.thirdParty.login").size(), 1u);
  EXPECT_TRUE(game().switch_listener.only()[0].is_true()) << show(game().switch_listener.only());
}

// Adds the package entry and the vendor table in the constructor, so both are in place before a
// test first acquires or logs in.
class ZuduziTest : public ChannelSdkTest {
 protected:
  ZuduziTest() {
    host().service<SamplePackage>().add_sdk("VUV", {"ACCOUNT", "PAY"});
    game().vendors = parse(R"({"VUV":{}})");
  }
  Channel& sdk() { return channel("VUV"); }
};
VUVODEZ_ON_MOBILE(ZuduziTest);

TEST_P(ZuduziTest, TheChannelSellsTheGatewaysProductsAndForwardsTheRole) {
  game().acquire("VUV");
  // Signing in is not enough to sell. The product list comes with the game login, so can_pay()
  // turns true after enter().
  EXPECT_FALSE(use<Zuduzi>().can_pay());
  game().enter();
  ASSERT_TRUE(use<Zuduzi>().can_pay());
  use<Gateway>().set_player_info(
      map({{"server_id", Game::kServer}, {"player_id", "7001"}, {"player_name", "Ada"}}), "enterGame", {});
  settle();
  const ChannelCall role = sdk().calls("set_player_info").at(0);
  EXPECT_TRUE(includes(role.params, R"({"player_id":"7001"})"));
  EXPECT_EQ(role.detail, "enterGame");

  wait(1s);
  use<Gateway>().pay({}, "gems_60", 1, {});
  settle();
  const ChannelCall call = sdk().calls("pay").at(0);
  const Value product = use<Zuduzi>().product_list()["gems_60"];
  // The order id travels as the detail of the call and again as cpOrderId, so the two must agree.
  // The amount is the product's money field, and product_desc serves as both name and description.
  EXPECT_EQ(show(call.params), show(map({{"cpOrderId", call.detail},
                                         {"amount", product["money"]},
                                         {"payProductID", "gems_60"},
                                         {"payProductName", product["product_desc"]},
                                         {"payProductDescribe", product["product_desc"]},
                                         {"payCallbackURL", ""},
                                         {"payCallbackParams", ""}})));
  EXPECT_TRUE(game().pay_listener.only()[0].is_true());

  // Starting the adapter again swaps in these listeners, so the next report lands here and not in
  // the game's pay listener.
  const Heard again(use<Zuduzi>());
  // No pay() came before this report. It is still passed on, with the order id as the second
  // argument.
  sdk().report_paid("o2");
  settle();
  EXPECT_EQ(again.pay.only()[1], "o2");
  // A product missing from the list raises an error.
  EXPECT_EQ(error_of([&] { use<Zuduzi>().pay("gone", 1, "o3", {}, {}); }), "product_id gone not found");
}

TEST_P(ZuduziTest, AFailedProductListWaitsForTheNextGameLogin) {
  const Spy inited = listen("purchase_inited");
  // One failure is scripted, so the first login gets no list and the later requests are answered
  // normally.
  backend().script("/v2/get_product_infos", Response::failure(500));
  game().login();
  EXPECT_FALSE(use<Zuduzi>().can_pay());
  // Nothing is published on failure, so whoever waits for purchase_inited keeps waiting until a
  // list arrives.
  EXPECT_EQ(inited.count(), 0u);

  game().login();
  ASSERT_TRUE(use<Zuduzi>().can_pay());
  EXPECT_EQ(inited.only()[0], "VUV");
  game().login();
  // Three logins make two requests: the failed one and the one that succeeded. Once the list is
  // held, a login does not fetch it again.
  EXPECT_EQ(backend().requests("/v2/get_product_infos").size(), 2u);
}

TEST_P(ZuduziTest, TheGatewayReachesTheSdksUserCentreExitAndLogout) {
  use<Zuduzi>().open_customer_service();
  // Asked before any sign-in, so it does not reach the SDK; the same call after acquire() is the
  // one counted below. Customer service has no such condition.
  use<Gateway>().open_user_center({});
  game().acquire("VUV");
  use<Gateway>().open_user_center({});
  use<Gateway>().exit({});
  settle();
  EXPECT_EQ(sdk().calls("CAST_SHOW_CUSTOMER").size(), 1u);
  EXPECT_EQ(sdk().calls("CAST_SHOW_USER_CENTER").size(), 1u) << "only once logged in";
  EXPECT_EQ(sdk().calls("exit").size(), 1u);
  EXPECT_EQ(game().exit_listener.count(), 1u);

  use<Gateway>().logout({});
  settle();
  EXPECT_EQ(sdk().calls("logout").size(), 1u);
  EXPECT_EQ(game().logout_listener.count(), 1u);
  // After the logout the gateway must hold no account, or the game could go on with the one just
  // left.
  EXPECT_TRUE(use<Gateway>().user_info().empty()) << show(use<Gateway>().user_info());
}

class DmmTest : public SdkTest {
 protected:
  DmmLogin& dmm() { return use<DmmLogin>(); }
  Channel& sdk() { return host().service<ChannelService>().channel("DMM_LOGIN"); }
  // Has to run before Heard starts the adapter, which reads meta at that point and does not start
  // the SDK without an entry.
  void package(const Value& meta) { host().service<SamplePackage>().add_sdk("DMM_LOGIN", {"ACCOUNT"}, meta); }
  // Builds the login argument of an automatic sign-in, with the uid and token that check_args()
  // yields from the launch arguments.
  static Value pc_login(const Value& uid, const Value& token) {
    return map({{"pass_ext", map({{"autologin", true}, {"uid", uid}, {"token", token}})}});
  }
};
VUVODEZ_ON_EVERY_OS(DmmTest);

TEST_P(DmmTest, LaunchArgumentsCountOnlyWithBothTexts) {
  const Value sound = parse(R"({"channel":"DMM_LOGIN","viewer_id":"v1","onetime_token":"ot"})");
  // viewer_id becomes uid and onetime_token becomes token; the channel is dropped. A missing,
  // empty or non-text value, such as the number 1, makes the whole result nil.
  EXPECT_EQ(show(dmm().check_args(sound)), R"({"token":"ot","uid":"v1"})");
  for (const char* text : {R"({"viewer_id":"","onetime_token":"ot"})", R"({"viewer_id":"v1"})",
                           R"({"viewer_id":1,"onetime_token":"ot"})", "[]"}) {
    EXPECT_TRUE(dmm().check_args(parse(text)).is_nil()) << text;
  }
  EXPECT_EQ(dmm().can_auto_login(), os() != Os::kWindows);
}

TEST_P(DmmTest, APcSignsInWithItsLaunchArgumentsAndAPhoneThroughTheSdk) {
  package(parse(R"({"appid":"app-1","gameserver_url":"https://dmm.example.com"})"));
  const Heard heard(dmm());
  EXPECT_EQ(show(sdk().calls("CAST_INIT").at(0).params),
            R"({"appid":"app-1","gameserver_url":"https://dmm.example.com"})");
  dmm().login(pc_login("v1", "ot"));
  dmm().login(pc_login("v1", ""));
  settle();
  ASSERT_EQ(heard.auth.count(), 2u);
  const Value result = heard.auth.calls()[0][1];
  EXPECT_EQ(result["uid"], "v1");
  // The ptoken is itself JSON text. Windows packs the appid from the package entry with the viewer
  // id and token; the other systems send the token alone, marked as a callback.
  EXPECT_EQ(show(parse(result["ptoken"].text())),
            os() == Os::kWindows ? R"({"appid":"app-1","onetimeToken":"ot","type":"token","viewerId":"v1"})"
                                 : R"({"token":"ot","type":"callback"})");
  // An empty token fails with a bare false and no error table. It does not fall back to the SDK's
  // own login, as the next check shows.
  EXPECT_EQ(show(heard.auth.calls()[1]), "[false]");
  EXPECT_TRUE(sdk().calls("login").empty());

  heard.auth.clear();
  // With no launch arguments Windows has nothing to sign in with and refuses, while the other
  // systems ask the SDK and wrap its credential.
  dmm().login({});
  settle();
  if (os() == Os::kWindows) {
    EXPECT_EQ(heard.auth.only()[1]["code"], OFFICIAL_ERR_CODES::CODE_LOGIN_NOT_SUPPORT);
  } else {
    EXPECT_EQ(show(parse(heard.auth.only()[1]["ptoken"].text())),
              R"({"token":"dmm_login-credential","type":"callback"})");
    EXPECT_EQ(heard.auth.only()[1]["uid"], "dmm_login-user");
  }
}

// A PC has no logout report, and the gateway waits for one.
TEST_P(DmmTest, OnlyALogoutThatIsNotItsOwnIsReportedUntilTheNextLogin) {
  package(map());
  const Heard heard(dmm());
  // A table with manual set marks the caller's own logout. The SDK's later report of it must stay
  // quiet too, hence the explicit report_logout() below.
  dmm().logout(map({{"manual", true}}));
  settle();
  sdk().report_logout();
  settle();
  EXPECT_EQ(heard.logout.count(), 0u);

  // A new login ends that silence, so the following logout is reported again, on Windows as well.
  dmm().login(pc_login("v1", "ot"));
  dmm().logout({});
  settle();
  EXPECT_EQ(heard.logout.count(), 1u);
}

TEST_P(DmmTest, AnyFailedAcquireSignsTheSdkOutQuietly) {
  package(map());
  const Heard heard(dmm());
  // The failed vendor is GOOGLE and not this adapter, which signs its SDK out all the same.
  // Windows makes no SDK call.
  use<Topics>().publish(topic::quarvel::ACQUIRE_FAILED, "GOOGLE", 500);
  settle();
  sdk().report_logout();
  settle();
  EXPECT_EQ(sdk().calls("logout").size(), os() == Os::kWindows ? 0u : 1u);
  EXPECT_EQ(heard.logout.count(), 0u);
}

TEST_P(DmmTest, WithoutAnEntryTheSdkIsNotStarted) {
  const Heard heard(dmm());
  EXPECT_FALSE(dmm().is_support());
  EXPECT_TRUE(sdk().calls("CAST_INIT").empty());
}

class DmmAddressTest : public GameTestOn<Os::kAndroid> {};

TEST_F(DmmAddressTest, AnEmptyServerAddressIsTheAccountCentresDmmLogin) {
  host().service<SamplePackage>().add_sdk("DMM_LOGIN", {"ACCOUNT"},
                                          parse(R"({"appid":"a","gameserver_url":""})"));
  game().params = parse(R"({"overseas":true,"publish_area":"sg"})");
  game().vendors = parse(R"({"DMM_LOGIN":{}})");
  // The parameters, the vendor table and the package entry all have to be in place by now, since
  // CAST_INIT is sent during this call with the address already filled in.
  game().init();
  const Value sent = host().service<ChannelService>().channel("DMM_LOGIN").calls("CAST_INIT").at(0).params;
  EXPECT_TRUE(sent["gameserver_url"].text().ends_with("/dmm/login")) << show(sent);
  EXPECT_TRUE(use<DmmLogin>().is_support());
}

}  // namespace
}  // namespace vuvodez::test
