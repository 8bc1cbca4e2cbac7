#include <string>

#include "sandbox/backend/account/account_center.h"
#include "sandbox/host/channel_service.h"
#include "sandbox/host/sample_package.h"
#include "sandbox/host/web_view_service.h"
#include "tests/official/official_fixture.h"
#include "tests/support/analytics.h"
#include "tests/support/page.h"
#include "vuvodez/account/history/nemor_history.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/md5.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/login/nemor.h"
#include "vuvodez/vendors/login/scan_login.h"
#include "vuvodez/vendors/login/service_ticket.h"
#include "vuvodez/webview/web.h"
#include "vuvodez/webview/web_queue.h"

namespace vuvodez::test {
namespace {

class QuickLoginTest : public OfficialTestOn<Os::kAndroid> {
 protected:
  // As an earlier run of the umbrella left it.
  void remember_last_vendor(std::string_view key) {
    LazyKeyStore(sdk(), "LAST_OFFICIAL_LOGIN_VENDOR", {.permanent = false}).set(key);
  }
  // Facebook signs this user in from now on.
  void sign_facebook_in_as(std::string user) {
    Channel& facebook = host().service<ChannelService>().channel("FB");
    facebook.on_login = [&facebook, user](const Value&) {
      facebook.report_login(user, user + "-credential");
    };
  }
  WebPage* showing() { return host().service<WebViewService>().showing(); }
};

TEST_F(QuickLoginTest, ATicketThatIsPassedWinsOverTheOneKeptForTheRegion) {
  remember_last_vendor("FB");
  use<Config>().set_config(config_key::REGION, "EU");
  ServiceTicketLogin& vendor = use<ServiceTicketLogin>();
  const Heard heard = start(vendor);
  use<Topics>().publish(topic::quarvel::ACQUIRE, map({{"platform", "ST_LOGIN"}, {"ptoken", "kept"}}));
  use<Topics>().publish(topic::quarvel::ACQUIRE, map({{"platform", "FB"}, {"ptoken", "not a ticket"}}));
  use<Config>().set_config(config_key::REGION, "eu");

  vendor.login(map());
  vendor.login(parse(R"({"pass_ext":{"st":"passed","uid":"u1"}})"));
  use<Config>().set_config(config_key::REGION, "jp");
  vendor.login(map());
  ASSERT_EQ(heard.auth.count(), 3u);
  EXPECT_EQ(show(heard.auth.calls()[0]),
            R"([true,{"guest":false,"platform":"ST_LOGIN","ptoken":"kept"},{}])");
  EXPECT_EQ(show(heard.auth.calls()[1]),
            R"([true,{"guest":false,"platform":"ST_LOGIN","ptoken":"passed","uid":"u1"},{}])");
  EXPECT_EQ(show(heard.auth.calls()[2]),
            concat(R"([false,{"code":)", SKYREL_ACCOUNT_ERROR_CODES::CODE_ST_PARAMS_EMPTY,
                   R"(,"msg":"service ticket is empty"}])"));
  Analytics analytics(*this);
  EXPECT_EQ(analytics.bizids("quick_login").size(), 3u);
  EXPECT_EQ(analytics.bizids("quick_login_result").size(), 1u);
}

TEST_F(QuickLoginTest, WithoutALastOfficialVendorTheKeptTicketIsIgnored) {
  ServiceTicketLogin& vendor = use<ServiceTicketLogin>();
  const Heard heard = start(vendor);
  use<Topics>().publish(topic::quarvel::ACQUIRE, map({{"platform", "ST_LOGIN"}, {"ptoken", "kept"}}));
  EXPECT_FALSE(vendor.can_auto_login());
  vendor.login(map());
  EXPECT_FALSE(heard.auth.only()[0].truthy());
  vendor.logout(true);
  EXPECT_EQ(heard.logout.count(), 1u);
}

// Account A's quick login is refused, and the player signs in as B instead.
TEST_F(QuickLoginTest, AfterARefusedTicketTheNextStartLogsInTheAccountUsedSince) {
  sign_facebook_in_as("alice");
  acquire("FB");
  gateway()._acquire_token_global("ST_LOGIN", {},
                                  map({{"pass_ext", map({{"st", gateway().user_info()["ptoken"]}})}}));
  settle();
  ASSERT_EQ(gateway().user_info()["platform"], "ST_LOGIN");
  const Value alice = gateway().user_info()["uid"];
  backend().service<AccountCenter>().expire_token(gateway().user_info()["ptoken"].text());

  gateway()._acquire_token_global("ST_LOGIN", {}, map());
  settle();
  EXPECT_FALSE(game().acquire_listener.last()[0].truthy());

  sign_facebook_in_as("bob");
  wait(2s);
  acquire("FB");
  const Value bob = gateway().user_info()["uid"];
  ASSERT_NE(bob, alice);

  game().restart();
  set_up_package();
  game().init();
  gateway().acquire_token({}, {});
  settle();
  EXPECT_EQ(showing(), nullptr);
  EXPECT_TRUE(game().acquire_listener.only()[0].is_true()) << show(game().acquire_listener.only());
  EXPECT_EQ(gateway().user_info()["uid"], bob);
}

class NemorTest : public QuickLoginTest {
 protected:
  Nemor& vendor() { return use<Nemor>(); }
  std::string token_of(std::string_view uid, std::string_view secret) {
    return use<Md5>().sumhexa(concat(uid, secret));
  }
};

TEST_F(NemorTest, APageLoginIsRememberedAndRepeatedWithoutThePage) {
  Heard heard = start(vendor(), map({{"secret", "game-secret"}}));
  vendor().login({});
  Page page(*this);
  EXPECT_EQ(page->url(), "https://anonymous.example.com/m#/nemor");
  EXPECT_EQ(page->option()["hide_close_btn"], true);
  const Value answer = page.call("vendors.nemor", "h5_exec_login", {map({{"uid", "player-7"}})}).last();
  EXPECT_EQ(show(answer), R"({"body":{},"succ":true,"ver":"v2"})");
  EXPECT_EQ(show(heard.auth.only()),
            concat(R"([true,{"guest":false,"pid":"player-7","platform":"NEMOR","ptoken":")",
                   token_of("player-7", "game-secret"), R"("},{}])"));
  EXPECT_EQ(use<NemorHistory>().get_list().size(), 1u);

  restart();
  heard = start(vendor(), map({{"secret", "game-secret"}}));
  vendor().login({});
  EXPECT_EQ(heard.auth.only()[1]["pid"], "player-7");
  EXPECT_EQ(host().service<WebViewService>().showing(), nullptr);

  vendor().logout({});
  vendor().login({});
  EXPECT_NE(host().service<WebViewService>().showing(), nullptr);
}

TEST_F(NemorTest, AnIdThatTheGameSetOutlivesALogoutAndThePackagesSecretWins) {
  host().service<SamplePackage>().add_sdk("NEMOR", {"ACCOUNT"}, map({{"secret", "packaged"}}));
  game().init();
  const Heard heard = start(vendor(), map({{"secret", "game-secret"}}));
  vendor().set_uid("own-id");
  vendor().logout({});
  vendor().login({});
  EXPECT_EQ(heard.auth.only()[1]["ptoken"], token_of("own-id", "packaged"));
}

TEST_F(NemorTest, ThePageCannotLogInWithoutAnId) {
  const Heard heard = start(vendor());
  Page page((vendor().login({}), settle(), *this));
  const Value answer = page.call("vendors.nemor", "h5_exec_login", {map({{"uid", ""}})}).last();
  EXPECT_EQ(answer["body"]["err_code"], Nemor::ERR_CODE_EMPTY_UID);
  EXPECT_EQ(answer["body"]["err_msg"], "uid is empty");
  EXPECT_EQ(heard.auth.count(), 0u);
  EXPECT_TRUE(page.call("vendors.nemor", "h5_delete_history", {Value("nobody")}).last()["succ"].is_true());
}

class ScanLoginTest : public QuickLoginTest {};

TEST_F(ScanLoginTest, ThePagesReportBecomesASignInWithTheCurrentPlatformToken) {
  ScanLogin& vendor = use<ScanLogin>();
  const Heard heard = start(vendor);
  vendor.login({});
  settle();
  Page page(*this);
  EXPECT_TRUE(page.startup_data()["pkg_info"].is_map());
  EXPECT_TRUE(opened_urls(*this).at(0).starts_with("https://"));
  // The test site's page takes a login too, so it is no more in the clear than the release site's.
  call("qrcode.vuvodez_scan_pkg", "set_env", {"debug"});
  EXPECT_TRUE(call("qrcode.vuvodez_scan_pkg", "get_url", {"SCAN"}).first().text().starts_with("https://"));
  const std::string code = concat(SKYREL_ACCOUNT_ERROR_CODES::CODE_OAUTH_FAILED);
  struct Case {
    Value report;
    std::string heard;
  } cases[] = {
      {Value(), concat(R"([false,{"code":)", code, R"(,"msg":"h5 callback result is nil"}])")},
      {parse(R"({"type":"TYPE_OTHER"})"),
       concat(R"([false,{"code":)", code, R"(,"msg":"not support login_type"}])")},
      {parse(R"({"type":"TYPE_START","data":{"loginType":"password"}})"),
       concat(R"([false,{"code":)", code, R"(,"msg":"not support os"}])")},
      {parse(R"({"type":"TYPE_START","data":{"loginType":"qrcode"}})"), R"([true,{"ptoken":""},{}])"},
  };
  for (const Case& c : cases) {
    heard.auth.clear();
    vendor.h5_callback_login_finish(c.report, {});
    EXPECT_EQ(show(heard.auth.only()), c.heard);
  }
  page.call("vendors.mivo_scan", "h5_callback_login_finish",
            {parse(R"({"type":"TYPE_START","data":{"loginType":"qrcode","pinfo":{"pid":"p"}}})")});
  EXPECT_EQ(heard.auth.count(), 2u);
  EXPECT_EQ(Analytics(*this).actions("start_mvscan_login").size(), 1u);
}

// A forum or announcement page on a listed host may call what a login page calls.
class ForeignPageTest : public OfficialFixture, public ::testing::WithParamInterface<Os> {
 public:
  ForeignPageTest() : OfficialFixture(GetParam()) {}

  // "player-7", signed in on its page and out again.
  void remember_anonymous_account() {
    use<Nemor>().login({});
    settle();
    Page(*this).call("vendors.nemor", "h5_exec_login", {map({{"uid", "player-7"}})});
    use<Nemor>().logout({});
    Page(*this).close();
    settle();
  }

  Page open_forum() {
    use<Web>().open_webview("https://m.example.com/forum/post");
    settle();
    return Page(*this);
  }
};
VUVODEZ_ON_EVERY_OS(ForeignPageTest);

// Only a scan page that the login opened may end it.
TEST_P(ForeignPageTest, AScanLoginReportCountsOnlyWhileTheScanPageThatTheLoginOpenedIsOpen) {
  ScanLogin& vendor = use<ScanLogin>();
  const Heard heard = start(vendor);
  const Value report = parse(R"({"type":"TYPE_START","data":{"loginType":"qrcode","pinfo":{"pid":"p"}}})");
  Page forum = open_forum();
  forum.call("vendors.mivo_scan", "h5_callback_login_finish", {report});
  forum.close();
  EXPECT_EQ(heard.auth.count(), 0u);

  vendor.login({});
  wait(1s);
  Page scan(*this);
  scan.call("vendors.mivo_scan", "h5_callback_login_finish", {report});
  EXPECT_EQ(heard.auth.count(), 1u);
  scan.close();
  vendor.h5_callback_login_finish(report, {});
  EXPECT_EQ(heard.auth.count(), 1u);
}

// The anonymous accounts' ids are all that there is of them: another page must not learn, use or erase them.
TEST_P(ForeignPageTest, TheAnonymousAccountsAnswerOnlyTheirOwnPage) {
  const Heard heard = start(use<Nemor>());
  remember_anonymous_account();
  ASSERT_EQ(heard.auth.count(), 1u);

  Page forum = open_forum();
  const std::string refusal =
      R"({"body":{"err_code":403,"err_msg":"not callable from a page","ext_info":{}})";
  EXPECT_TRUE(contains_text(show(forum.call("vendors.nemor", "h5_get_login_history").all()), refusal));
  EXPECT_TRUE(contains_text(
      show(forum.call("vendors.nemor", "h5_exec_login", {map({{"uid", "intruder"}})}).all()), refusal));
  forum.call("vendors.nemor", "h5_delete_history", {Value("player-7")});
  EXPECT_EQ(heard.auth.count(), 1u);
  EXPECT_EQ(use<NemorHistory>().get_list().size(), 1u);
}

// A login page that waits behind the forum, or that the queue drops unshown, lends the forum nothing.
TEST_P(ForeignPageTest, ALoginPageThatWaitsOrWasDroppedLendsNothingToThePageThatShows) {
  const Heard nemor = start(use<Nemor>());
  remember_anonymous_account();
  const Heard scan = start(use<ScanLogin>());
  const Value report = parse(R"({"type":"TYPE_START","data":{"loginType":"qrcode","pinfo":{"pid":"p"}}})");
  const std::string refusal = R"("err_code":403)";

  const auto forum_reaches_nothing = [&] {
    Page forum(*this);
    EXPECT_TRUE(contains_text(show(forum.call("vendors.nemor", "h5_get_login_history").all()), refusal));
    forum.call("vendors.nemor", "h5_exec_login", {map({{"uid", "intruder"}})});
    forum.call("vendors.mivo_scan", "h5_callback_login_finish", {report});
    EXPECT_EQ(nemor.auth.count(), 1u);
    EXPECT_EQ(scan.auth.count(), 0u);
  };
  open_forum();
  use<Nemor>().login({});
  use<ScanLogin>().login({});
  settle();
  forum_reaches_nothing();

  use<WebQueue>().hide_all_web();
  settle();
  open_forum();
  forum_reaches_nothing();
}

}  // namespace
}  // namespace vuvodez::test
