#include "sandbox/backend/account/center_reply.h"
#include "sandbox/backend/home/platform_accounts.h"
#include "sandbox/backend/home/skyrel_accounts.h"
#include "sandbox/host/channel_service.h"
#include "sandbox/host/channels/app_auth_sdks.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "vuvodez/account/history/skyrel_history.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/home/one_ios.h"
#include "vuvodez/vendors/home/qk_login_proxy.h"
#include "vuvodez/vendors/home/qk_pc.h"
#include "vuvodez/vendors/home/skyrel_v2.h"

namespace vuvodez::test {
namespace {

// The channel adapter's side of the router: it hands over its auth listener and starts the login.
template <Os kOs>
class LoginRoadTest : public GameTestOn<kOs> {
 protected:
  void start() {
    this->game().configure();
    this->template use<QkLoginProxy>().set_auth_listener(auth);
  }
  void log_in() {
    this->template use<QkLoginProxy>().login();
    this->settle();
  }

  Spy auth, logout;
};

class PcLoginTest : public LoginRoadTest<Os::kWindows> {
 protected:
  void SetUp() override {
    host().service<SamplePackage>().add_sdk("SKYREL_V2", {"ACCOUNT"}, map({{"brand", "label"}}));
    host().service<SamplePackage>().meta().set("channel_id", 998233);
  }
  void start() {
    LoginRoadTest::start();
    use<SkyrelV2>().init(VendorOptions(map()), {});
    use<QkPc>().init(VendorOptions(map({{"logout_listener", logout}})), {});
  }
  // The page signs a new account in.
  void sign_in_on_page(const std::string& uid) {
    const Value record = backend().service<SkyrelAccounts>().sign_up(uid, "phone", "windows");
    Page(*this).call("vendors.skyrel_v2", "h5_callback_login_finish",
                     {map({{"type", "TYPE_START"}, {"data", record}})});
  }
};

TEST_F(PcLoginTest, ThePageLogsInAndARestartUsesTheServiceTicket) {
  start();
  EXPECT_TRUE(use<QkLoginProxy>().check_if_support_orvani_login_v2());
  EXPECT_TRUE(use<QkPc>().is_official_channel_id());
  log_in();
  EXPECT_EQ(opened_urls(*this).back(), settings().skyrel_pages_url + "/m#/start");
  sign_in_on_page("u1");
  const Values login = auth.only();
  EXPECT_TRUE(
      includes(login[1], R"({"platform":"998233","with":"KESGAMES","pid":"","guest":false,"ext":{}})"));
  EXPECT_EQ(backend().service<PlatformAccounts>().owner_of(login[1]["ptoken"].text()), "u1");
  const Value sent = backend().requests(PlatformAccounts::kLogin).back().json()["data"];
  EXPECT_TRUE(includes(sent, R"({"channelId":"998233","ex":{"skyrel":"label","accountOs":"windows"}})"));
  Page(*this).close();
  settle();
  EXPECT_EQ(auth.count(), 1u);

  restart();
  start();
  auth.clear();
  const size_t pages = opened_urls(*this).size();
  log_in();
  EXPECT_EQ(opened_urls(*this).size(), pages);
  EXPECT_EQ(auth.only()[0], true);
}

TEST_F(PcLoginTest, AFailedAcquireOrALogoutShowsTheQuickPageNext) {
  start();
  log_in();
  sign_in_on_page("u1");
  Page(*this).close();
  use<Topics>().publish(topic::quarvel::ACQUIRE_FAILED, map());
  log_in();
  EXPECT_EQ(opened_urls(*this).back(), settings().skyrel_pages_url + "/m#/quick");
  Page(*this).close();
  settle();
  EXPECT_EQ(show(auth.last()), R"([false,{"code":-1,"msg":"PC H5 login failed"},{}])");

  use<QkLoginProxy>().logout();
  EXPECT_EQ(logout.count(), 1u);
}

TEST_F(PcLoginTest, ALoginReplyAfterALogoutReportsNothing) {
  start();
  log_in();
  backend().delay(PlatformAccounts::kLogin, 5s);
  sign_in_on_page("u1");
  use<Gateway>().logout(true);
  wait(10s);
  EXPECT_EQ(auth.count(), 0u);
}

// The automatic login of a restart that a logout overtakes stores no account for the next one.
TEST_F(PcLoginTest, AnAutomaticLoginThatALogoutOvertakesStoresNothing) {
  start();
  log_in();
  sign_in_on_page("u1");
  Page(*this).close();
  restart();
  start();
  backend().delay(SkyrelAccounts::kTicketLogin, 5s);
  log_in();
  use<SkyrelV2>().exec_logout({});
  use<Gateway>().logout(true);
  wait(10s);
  EXPECT_TRUE(use<SkyrelHistory>().get_auth_info().is_nil());
}

TEST_F(PcLoginTest, APlatformRefusalReachesTheListenerWithItsCode) {
  host().service<SamplePackage>().meta().erase("channel_id");
  start();
  EXPECT_FALSE(use<QkPc>().is_official_channel_id());
  backend().script(PlatformAccounts::kLogin, center_refusal(4001999, "closed"));
  log_in();
  sign_in_on_page("u2");
  EXPECT_EQ(show(auth.only()), R"([false,{"code":4001999,"msg":"closed"},{}])");
  EXPECT_EQ(backend().requests(PlatformAccounts::kLogin).back().json()["data"]["channelId"], "");
}

class OneLoginTest : public LoginRoadTest<Os::kIos> {
 protected:
  void SetUp() override {
    host().service<SamplePackage>().add_sdk("ONE", {"ACCOUNT"}, map({{"login_cover_orvani", true}}));
  }
  // The registry starts the vendor before the channel adapter hands over its listener.
  void start() {
    use<OneIos>().init(VendorOptions(map({{"logout_listener", logout}})), {});
    LoginRoadTest::start();
  }
  Channel& app() { return host().service<ChannelService>().channel("ONE"); }
};

TEST_F(OneLoginTest, TheFirstLoginGoesThroughTheAppAndLaterOnesThroughTheStoredToken) {
  start();
  EXPECT_TRUE(use<QkLoginProxy>().check_if_support_chimra_login());
  log_in();
  EXPECT_EQ(app().calls("login").size(), 1u);
  const Values first = auth.only();
  EXPECT_TRUE(
      includes(first[1], R"({"platform":"998244","with":"KESGAMES","pid":"one-user","guest":false})"));
  const Value sent = backend().requests(PlatformAccounts::kLogin).back().json();
  EXPECT_EQ(sent["client"]["channelId"], 998244);
  EXPECT_EQ(show(sent["data"]["ex"]), R"({"authCode":"one-code-1","loginType":"chim"})");

  restart();
  start();
  auth.clear();
  app().forget_calls();
  log_in();
  EXPECT_EQ(app().calls("login").size(), 0u);
  EXPECT_TRUE(includes(auth.only()[1], R"({"pid":"one-user"})"));
  EXPECT_TRUE(backend().requests(PlatformAccounts::kLogin).back().json()["data"]["ex"].has("accessToken"));
}

TEST_F(OneLoginTest, AnInvalidStoredTokenGoesToTheAppAgainWithOneResult) {
  start();
  log_in();
  backend().script(PlatformAccounts::kLogin,
                   center_refusal(PlatformAccounts::kAccessTokenInvalid, "expired"));
  auth.clear();
  log_in();
  EXPECT_EQ(app().calls("login").size(), 2u);
  EXPECT_EQ(auth.only()[0], true);

  wait(Seconds(backend().service<PlatformAccounts>().access_token_lifetime));
  auth.clear();
  log_in();
  EXPECT_EQ(app().calls("login").size(), 3u);  // An expiry that has come is expired.
}

TEST_F(OneLoginTest, ARefusedAcquireOfAStoredTokenLoginStartsOverThroughTheApp) {
  start();
  log_in();
  log_in();
  EXPECT_EQ(app().calls("login").size(), 1u);
  EXPECT_FALSE(use<OneIos>().login_fail(406, map(), {}));
  settle();
  EXPECT_EQ(app().calls("login").size(), 2u);
  EXPECT_FALSE(use<OneIos>().login_fail(500, map(), {}));
  settle();
  EXPECT_EQ(app().calls("login").size(), 2u);
}

TEST_F(OneLoginTest, AFailedAuthorisationAndALogoutForgetTheStoredToken) {
  start();
  log_in();
  use<QkLoginProxy>().logout();
  EXPECT_EQ(logout.count(), 1u);
  log_in();
  EXPECT_EQ(app().calls("login").size(), 2u);

  use<QkLoginProxy>().logout();
  host().service<AppAuthSdks>().confirms = false;
  auth.clear();
  log_in();
  EXPECT_EQ(show(auth.only()), R"([false,{"code":6001,"msg":"user cancelled"},{}])");
  host().service<AppAuthSdks>().confirms = true;
  backend().script(PlatformAccounts::kLogin,
                   center_refusal(PlatformAccounts::kAccessTokenInvalid, "bad code"));
  auth.clear();
  log_in();
  EXPECT_EQ(show(auth.only()), R"([false,{"code":4001002,"msg":"bad code"},{}])");
}

// A platform login is a sign-in attempt: its reply after a logout stores no token and reports nothing.
TEST_F(OneLoginTest, ALoginReplyAfterALogoutStoresNoToken) {
  start();
  backend().delay(PlatformAccounts::kLogin, 5s);
  use<QkLoginProxy>().login();
  settle();
  use<Gateway>().logout(true);
  wait(10s);
  EXPECT_EQ(auth.count(), 0u);
  log_in();
  EXPECT_EQ(app().calls("login").size(), 2u) << "no stored token of the account that left";
}

// The app signs another account in over a stored token, and the app is killed while that one is stored: the
// next start logs in with the old account or the new one whole, never the new token under the old pid.
TEST_F(OneLoginTest, AKillWhileAnotherAccountIsStoredLeavesOneAccountsToken) {
  const PlatformAccounts& accounts = backend().service<PlatformAccounts>();
  int stored_logins = 0;
  for (int nth = 1; nth <= 4; ++nth) {
    restart();
    start();
    use<QkLoginProxy>().logout();
    auth.clear();
    log_in();
    const std::string first = accounts.owner_of(auth.only()[1]["ptoken"].text());
    host().kill_at_file_change(nth);
    app().report_login("two-user", concat("two-code-", nth));
    settle();

    restart();
    start();
    auth.clear();
    app().forget_calls();
    log_in();
    if (!app().calls("login").empty()) continue;  // Nothing whole was stored: the app is asked again.
    ++stored_logins;
    const Value heard = auth.only()[1];
    const std::string owner = accounts.owner_of(heard["ptoken"].text());
    const bool is_first = heard["pid"] == "one-user" && owner == first;
    const bool is_second = heard["pid"] == "two-user" && owner == concat("one-two-code-", nth);
    EXPECT_TRUE(is_first || is_second) << "kill at change " << nth << ": " << show(heard) << " of " << owner;
  }
  EXPECT_GT(stored_logins, 0);
}

TEST_F(OneLoginTest, ThePackageDecidesTheRoute) {
  host().service<SamplePackage>().meta()["sdks"].clear();
  host().service<SamplePackage>().add_sdk("ONE", {"ACCOUNT"}, map({{"login_cover_orvani", "true"}}));
  host().service<SamplePackage>().add_sdk("KESGAMES", {"ACCOUNT"});
  start();
  EXPECT_FALSE(use<QkLoginProxy>().check_if_support_chimra_login());
  EXPECT_TRUE(use<QkLoginProxy>().check_if_support_orvani_login());
  EXPECT_FALSE(use<QkLoginProxy>().check_if_support_orvani_login_v2());
}

class RouterTest : public LoginRoadTest<Os::kAndroid> {};

TEST_F(RouterTest, APlatformLoginDecodesItsExtensionAndFailsWithBothMessages) {
  start();
  use<QkLoginProxy>().login();
  use<QkLoginProxy>().set_auth_listener(7);
  use<QkLoginProxy>().logout();
  EXPECT_EQ(backend().requests(PlatformAccounts::kLogin).size(), 0u);

  const Value record = backend().service<SkyrelAccounts>().sign_up("u1");
  Spy answer;
  use<QkLoginProxy>().login_to_qk_service(
      map({{"channelId", "1"}, {"ex", map({{"token", record["skyrelToken"]}})}}), answer);
  settle();
  EXPECT_TRUE(answer.only()[1]["ex"].is_map());

  backend().script(PlatformAccounts::kLogin, center_success(map({{"token", "t"}, {"ex", "not json"}})));
  backend().script(PlatformAccounts::kLogin, center_success(map({{"token", "t"}})));
  backend().script(PlatformAccounts::kLogin, center_refusal(4001101, "token invalid"));
  for (int i = 0; i < 3; ++i) use<QkLoginProxy>().login_to_qk_service(map(), answer);
  settle();
  EXPECT_EQ(show(answer.calls()[1]), R"([true,{"ex":"not json","token":"t"}])");
  EXPECT_EQ(show(answer.calls()[2]), R"([true,{"token":"t"}])");
  EXPECT_EQ(show(answer.calls()[3]),
            R"([false,{"code":4001101,"message":"token invalid","msg":"token invalid"}])");
}

}  // namespace
}  // namespace vuvodez::test
