/*
 * Plays the label's login against a simulated backend and host: a test asks for a login, speaks to
 * the SDK as the web page would, and checks what the login callback received. The usual path is
 * start(), exec_login, settle() so that the page opens, report() with an account record, then
 * closing the page. This path leaves a remembered account behind, on which the quick and ticket
 * logins of later steps depend. Foreign pages and odd expiry values are tried on three operating
 * systems, the rest on one system each.
 */
#include "vuvodez/vendors/home/skyrel_v2.h"
#include "sandbox/backend/account/center_reply.h"
#include "sandbox/backend/config_center_service.h"
#include "sandbox/backend/home/skyrel_accounts.h"
#include "sandbox/host/channel_service.h"
#include "sandbox/host/channels/kesgames_sdk.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/key_store_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "vuvodez/account/history/skyrel_history.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/webview/web.h"
#include "vuvodez/webview/web_queue.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kModule = "vendors.skyrel_v2";

// The label's login page and the vendor behind it, in a started game.
template <Os kOs>
class SkyrelFixture : public GameTestOn<kOs> {
 protected:
  // The SDK and the centre's configuration are put in place before init(), so that the starting
  // game finds them. A nil config publishes nothing, which leaves the game without the
  // "usercenter_cn" namespace.
  void start(const Value& config = {}) {
    this->host().template service<SamplePackage>().add_sdk("SKYREL_V2", {"ACCOUNT"},
                                                           map({{"brand", "label"}}));
    if (!config.is_nil())
      this->backend().template service<ConfigCenterService>().publish("usercenter_cn", config);
    this->game().init();
    this->template use<Log>().open_log(true);
  }
  SkyrelV2& vendor() { return this->template use<SkyrelV2>(); }
  SkyrelAccounts& accounts() { return this->backend().template service<SkyrelAccounts>(); }
  Page page() { return Page(*this); }
  // Reports a login result from whichever page is showing, with the type and the record wrapped in
  // one table. The tests of foreign pages use the same call to play an intruder.
  Page::Answers report(std::string_view type, const Value& record) {
    return page().call(kModule, "h5_callback_login_finish", {map({{"type", type}, {"data", record}})});
  }
  // Counts over the whole test, so a test with several logins compares with a number taken
  // beforehand.
  size_t refreshes() { return this->backend().requests(SkyrelAccounts::kRefresh).size(); }

  // Collects the answers of every login it is passed to. Its count grows across logins until
  // clear(), and only() fits when one answer is expected since then.
  Spy done;
};

class SkyrelV2Test : public SkyrelFixture<Os::kIos> {};

TEST_F(SkyrelV2Test, APageLoginAnswersOnceAndATicketLoginFollowsAtTheNextStart) {
  start();
  vendor().exec_login(done);
  settle();
  EXPECT_EQ(page()->url(), settings().skyrel_pages_url + "/m#/start");
  EXPECT_TRUE(
      includes(page()->option(), R"({"compactMode":true,"use_fragment":true,"hide_close_btn":true})"));
  const Value record = accounts().sign_up("u1");
  report("TYPE_START", record);
  // The answer comes with the page's report, before the page closes. Closing it afterwards must
  // not add a second one.
  EXPECT_EQ(show(done.only()), show(list({true, record["skyrelToken"], "label", "ios"})));
  page().close();
  settle();
  EXPECT_EQ(done.count(), 1u);

  game().restart();
  // No logout came before the restart, so the next login succeeds without a report from a page.
  start();
  done.clear();
  vendor().exec_login(done);
  settle();
  EXPECT_EQ(done.only()[0], true);
  // A different token shows that the backend issued a new one for the ticket, and that the
  // remembered token was not simply handed out again.
  EXPECT_NE(done.only()[1], record["skyrelToken"]);
  EXPECT_EQ(Analytics(*this).actions("sk2_st_login_end").size(), 1u);
}

TEST_F(SkyrelV2Test, AClosedPageGivesFalseAndAFailedQuickLoginDoesNotCountAsOne) {
  start();
  vendor().exec_login(done);
  settle();
  page().close();
  EXPECT_EQ(show(done.only()), "[false]");

  vendor().exec_login(done);
  settle();
  report("TYPE_START", accounts().sign_up("u1"));
  page().close();
  // A logout keeps the history but stops the silent sign-in: the next login opens the quick page,
  // which offers the remembered account.
  vendor().exec_logout({});
  vendor().exec_login(done);
  settle();
  EXPECT_EQ(page()->url(), settings().skyrel_pages_url + "/m#/quick");
  // The entry is read before its ticket is revoked, so the page later reports an account that
  // looks valid and that the backend refuses.
  const Value stale = vendor().get_login_history({}).at(0);
  accounts().revoke_ticket(stale["serviceTicket"].text());
  // The refusal goes to the page alone. The login stays open, since the player may choose another
  // way in, and it is answered when the page closes.
  EXPECT_TRUE(includes(report("TYPE_QUICK", stale).last(), R"({"succ":false,"body":{"err_code":4001201}})"));
  page().close();
  EXPECT_EQ(show(done.last()), "[false]");
  // One Spy serves the whole test: the closed page gave answer 1, the page login answer 2, the
  // refused quick login answer 3. The delayed refusal below gives answer 4.
  EXPECT_EQ(done.count(), 3u);

  vendor().exec_login(done);  // The page closes while the refused ticket login is on its way.
  settle();
  backend().delay(SkyrelAccounts::kTicketLogin, 5s);
  report("TYPE_QUICK", stale);
  page().close();
  // While the ticket login is under way its result is unknown, so closing the page answers nothing
  // yet. The false follows when the refusal arrives after 5 seconds.
  EXPECT_EQ(done.count(), 3u);
  wait(5s);
  EXPECT_EQ(show(done.last()), "[false]");
  EXPECT_EQ(done.count(), 4u);
}

TEST_F(SkyrelV2Test, AQuickLoginSignsInWithTheTicketOfTheChosenAccount) {
  start();
  vendor().exec_login(done);
  settle();
  report("TYPE_START", accounts().sign_up("u1"));
  page().close();
  vendor().exec_logout({});
  done.clear();
  vendor().exec_login(done);
  settle();
  // The page and the game are answered separately: the page gets one empty success, while the
  // login callback gets the account, with the brand that start() put into the SDK's parameters as
  // its third value.
  const Page::Answers answers = report("TYPE_QUICK", vendor().get_login_history({}).at(0));
  EXPECT_EQ(show(answers.all()), R"([{"body":{},"succ":true,"ver":"v2"}])");
  EXPECT_EQ(done.only()[0], true);
  EXPECT_EQ(show(done.only()[2]), R"("label")");
}

TEST_F(SkyrelV2Test, TheTokenIsRefreshedAnHourBeforeExpiryUntilALogout) {
  accounts().token_lifetime = 3000s;
  start();
  vendor().exec_login(done);
  settle();
  report("TYPE_START", accounts().sign_up("u1"));
  // Changed after sign_up, so the page's token lives 3000 seconds and refreshed ones 7200. The
  // first refresh is therefore due at once, and the second 7200 - 3600 = 3600 seconds after it.
  accounts().token_lifetime = 7200s;
  wait(1s);
  EXPECT_EQ(refreshes(), 1u);  // Less than an hour left: at once.
  // The two waits bracket that moment: 1 + 3590 = 3591 seconds after the login there is still one
  // refresh, and at 3611 seconds there are two.
  wait(3600s - 10s);
  EXPECT_EQ(refreshes(), 1u);
  wait(20s);
  EXPECT_EQ(refreshes(), 2u);

  backend().delay(SkyrelAccounts::kRefresh, 10s);
  wait(3600s);
  EXPECT_EQ(refreshes(), 3u);
  vendor().exec_logout({});
  wait(20s);
  EXPECT_TRUE(host().service<KeyStoreService>().stored("SKYREL_V2_AUTH_INFO").is_nil());
  // Two more hours would cover another refresh if the logout had left a timer running.
  wait(7200s);
  EXPECT_EQ(refreshes(), 3u);
}

TEST_F(SkyrelV2Test, LoginItemsFollowTheInstalledAppsAndTheCarrier) {
  // BAZARO_AUTH stays because both its SDK and the app behind its scheme are present. bix_auth and
  // PHONE_AUTH have no such support here, the entry without a type is dropped, and wechat passes
  // as it is.
  host().service<SamplePackage>().add_sdk("BAZARO");
  host().service<DeviceService>().profile().installed_apps.insert(settings().shopping_app_scheme);
  start(parse(R"({"loginItems":[{"type":"bix_auth"},{"type":"BAZARO_AUTH"},{"type":"PHONE_AUTH"},
                                {"name":"no type"},{"type":"wechat"}]})"));
  Spy answer;
  const Value items = vendor().get_login_items(answer);
  EXPECT_EQ(show(items), R"([{"type":"BAZARO_AUTH"},{"type":"wechat"}])");
  // The list is delivered twice, as the return value and in the body of the callback's answer, and
  // both must agree.
  EXPECT_EQ(show(answer.only()[0]["body"]), show(items));
  vendor().exec_login(done);
  settle();
  EXPECT_EQ(page()->url(), settings().skyrel_pages_url + "/m#/start");  // No carrier, no one-tap page.
}

TEST_F(SkyrelV2Test, WithoutTheNamespaceTheOnlyItemIsMobile) {
  start();
  // start() without a config publishes no namespace, so the list falls back to this single entry.
  EXPECT_EQ(show(vendor().get_login_items({})), R"([{"type":"mobile"}])");
}

TEST_F(SkyrelV2Test, ThePageRunsAppAuthorisationsByTypeInAnyCase) {
  host().service<SamplePackage>().add_sdk("BAZARO");
  host().service<DeviceService>().profile().installed_apps.insert(settings().shopping_app_scheme);
  start();
  vendor().exec_login(done);
  settle();
  const Page::Answers shop = page().call(kModule, "login", {"bazaro_auth", map()});
  EXPECT_EQ(show(shop.last()), R"({"body":{"token":"bazaro-token-1"},"succ":true,"ver":"v2"})");
  // A known type that cannot run is answered with an error, whereas an unknown one, as in the last
  // call of this group, gets no answer at all.
  const Page::Answers pay = page().call(kModule, "login", {"BIX_AUTH", map()});
  EXPECT_TRUE(includes(pay.last(), R"({"succ":false,"body":{"err_msg":"Params Error","ext_info":{}}})"));
  EXPECT_EQ(page().call(kModule, "login", {"SOMETHING", map()}).count(), 0u);

  // Earlier login calls are forgotten, so that at(0) below is the one that the page causes.
  host().service<ChannelService>().channel("KESGAMES").forget_calls();
  // Without a type the request goes to the channel's own login, and the nonce is added on the way
  // because the page sent none.
  page().call(kModule, "login");
  EXPECT_TRUE(
      host().service<ChannelService>().channel("KESGAMES").calls("login").at(0).params["nonce"].has_text());
}

// A forum or announcement page on a listed host can call what the login page calls. It must neither read the
// remembered accounts, whose entries hold their tokens and tickets, nor delete them, nor put its own account
// into the history, where the next start would sign the player in as that account.
template <typename Fixture>
class SkyrelForeignPageTest : public Fixture {};
using SkyrelOnEveryOs =
    ::testing::Types<SkyrelFixture<Os::kAndroid>, SkyrelFixture<Os::kIos>, SkyrelFixture<Os::kWindows>>;
// Each test of a typed suite is built once for each listed fixture. The base class is then a
// dependent type, so the test bodies reach inherited members through `this->`, and member
// templates need the word `template`.
TYPED_TEST_SUITE(SkyrelForeignPageTest, SkyrelOnEveryOs);

template <typename Fixture>
class SkyrelExpiryTest : public Fixture {};
TYPED_TEST_SUITE(SkyrelExpiryTest, SkyrelOnEveryOs);

TYPED_TEST(SkyrelExpiryTest, AnExpiryThatIsNoTimeStillAnswersTheLogin) {
  this->start();
  // Text too large for a double, a table in place of a number, and a negative time. None may stop
  // the login from being answered.
  const Value worst[] = {"1e999", map({{"ms", 1}}), "-1"};
  for (const Value& expiry : worst) {
    SCOPED_TRACE(show(expiry));
    const Spy answered;
    this->vendor().exec_login(answered);
    this->settle();
    const size_t before = this->refreshes();
    const Value record = this->accounts().sign_up("u1");
    // `const` holds the handle, not the table behind it, so the record still changes and is
    // reported with the odd expiry.
    record.set("skyrelTokenTimeout", expiry);
    this->report("TYPE_START", record);
    ASSERT_EQ(answered.count(), 1u);
    EXPECT_TRUE(answered.only()[0].is_true());
    this->wait(1s);
    EXPECT_EQ(this->refreshes(), before + 1) << "read as expired: refreshed at once";
  }

  const Spy answered;
  this->vendor().exec_login(answered);
  this->settle();
  const Value record = this->accounts().sign_up("u2");
  // The largest 64-bit value stands for an expiry that no timer could wait for. The delay is cut
  // to 30 days, which is 2,592,000 seconds: nothing is sent up to 2,591,999, and the refresh comes
  // one second later. The unchanged count also shows that no timer of the logins in the loop fires
  // in between.
  record.set("skyrelTokenTimeout", INT64_MAX);
  this->report("TYPE_START", record);
  const size_t before = this->refreshes();
  this->wait(30 * 24 * 3600s - 1s);
  EXPECT_EQ(this->refreshes(), before);
  this->wait(1s);
  EXPECT_EQ(this->refreshes(), before + 1) << "a far expiry waits at most 30 days";
}

TYPED_TEST(SkyrelForeignPageTest, APageThatTheLoginDidNotOpenReachesNoAccount) {
  this->start();
  this->vendor().exec_login(this->done);
  this->settle();
  const Value player = this->accounts().sign_up("player");
  this->report("TYPE_START", player);
  this->page().close();
  this->settle();

  this->template use<Web>().open_webview("https://m.example.com/forum/post");
  this->settle();
  Page forum = this->page();
  EXPECT_TRUE(
      includes(forum.call(kModule, "get_login_history").last(), R"({"succ":false,"body":{"err_code":403}})"));
  EXPECT_TRUE(includes(forum.call(kModule, "login", {"PHONE_AUTH", map()}).last(),
                       R"({"succ":false,"body":{"err_code":403}})"));
  // The key is the one of the remembered account, its system followed by its uid, so a delete that
  // got through would empty the history. The list size at the end shows that it did not.
  forum.call(kModule, "delete_history", {concat(player["accountOs"], "player")});
  // Each type would leave its own trace: TYPE_START a new history entry, TYPE_QUICK a ticket login
  // at the backend. The closing checks look for both.
  for (const std::string_view type : {"TYPE_START", "TYPE_QUICK"}) {
    this->report(type, this->accounts().sign_up(concat("intruder-", type)));
  }
  forum.close();
  this->settle();
  SkyrelHistory& history = this->template use<SkyrelHistory>();
  EXPECT_EQ(history.get_list().size(), 1u);
  EXPECT_EQ(history.get_auth_info()["uid"], "player");
  EXPECT_EQ(this->backend().requests(SkyrelAccounts::kTicketLogin).size(), 0u);
}

// The login page that waits behind the forum, or that the queue drops unshown, lends the forum nothing.
TYPED_TEST(SkyrelForeignPageTest, AnAccountPageThatWaitsOrWasDroppedLendsNothingToThePageThatShows) {
  this->start();
  this->vendor().exec_login(this->done);
  this->settle();
  this->report("TYPE_START", this->accounts().sign_up("player"));
  this->page().close();
  this->settle();

  // Fetches the page anew on each call, because a different forum page shows the second time. The
  // refused report changes nothing, so the expected list size stays 1 for both calls.
  const auto forum_reads_no_account = [this] {
    Page forum = this->page();
    EXPECT_TRUE(includes(forum.call(kModule, "get_login_history").last(),
                         R"({"succ":false,"body":{"err_code":403}})"));
    this->report("TYPE_START", this->accounts().sign_up("intruder"));
    EXPECT_EQ(this->template use<SkyrelHistory>().get_list().size(), 1u);
  };
  this->template use<Web>().open_webview("https://m.example.com/forum/post");
  this->settle();
  // The forum is still open, so the user centre waits behind it. Its place in the queue must not
  // give the forum any account rights.
  this->vendor().show_user_center();
  this->settle();
  forum_reads_no_account();

  // Drops the waiting account page, after which the next forum page must be refused just as the
  // first was.
  this->template use<WebQueue>().hide_all_web();
  this->settle();
  this->template use<Web>().open_webview("https://m.example.com/forum/next");
  this->settle();
  forum_reads_no_account();
}

// The configuration centre's white list passes the check that every listed name passes.
TYPED_TEST(SkyrelForeignPageTest, TheCentresWhiteListReachesOnlyOneDomainEach) {
  // An entry that would cover many hosts, such as ".com" or a wildcard, is left out of the page's
  // injection. The one full host name gets in.
  this->start(parse(R"({"white_host":[".com","*.github.io","passport.partner.test"]})"));
  this->vendor().exec_login(this->done);
  this->settle();
  const Value injection = this->page()->injection();
  EXPECT_TRUE(injection.has("passport.partner.test"));
  EXPECT_FALSE(injection.has(".com"));
  EXPECT_FALSE(injection.has("*.github.io"));
}

// A login page that the queue drops unshown ends its login as a closed one does, once.
TYPED_TEST(SkyrelForeignPageTest, ALoginPageDroppedUnshownEndsTheLogin) {
  this->start();
  // The forum goes first, so the login page has to wait and is still unshown when the queue is
  // emptied.
  this->template use<Web>().open_webview("https://m.example.com/forum/post");
  this->settle();
  this->vendor().exec_login(this->done);
  this->settle();
  this->template use<WebQueue>().hide_all_web();
  // The answer must come at a later tick, so that the game's callback does not run in the middle
  // of hide_all_web().
  EXPECT_EQ(this->done.count(), 0u) << "answered inside the queue's own call";
  this->settle();
  EXPECT_EQ(show(this->done.only()), "[false]");
  this->wait(5s);
  EXPECT_EQ(this->done.count(), 1u);

  // Asked again while its page shows, the login waits on that page: the repeat that the queue drops ends
  // nothing.
  const Spy again;
  this->vendor().exec_login(again);
  this->settle();
  this->vendor().exec_login(again);
  this->wait(5s);
  EXPECT_EQ(again.count(), 0u);
  this->page().close();
  this->settle();
  // Two calls shared this Spy, yet closing the one visible page gives a single answer.
  EXPECT_EQ(show(again.only()), "[false]");
}

class SkyrelPcTest : public SkyrelFixture<Os::kWindows> {};

TEST_F(SkyrelPcTest, AScanLoginIsNeitherRememberedNorAnswered) {
  start();
  vendor().exec_login(done);
  settle();
  // The "qrcode" argument makes this a scan login. It leaves no history, no automatic login and no
  // answer, unlike the same report for an ordinary account.
  report("TYPE_START", accounts().sign_up("u1", "qrcode", "windows"));
  EXPECT_EQ(done.count(), 0u);
  EXPECT_EQ(vendor().get_login_history({}).size(), 0u);
  EXPECT_FALSE(vendor().can_auto_login());
  page().close();
  settle();
  // Opened pages are counted beforehand, so an unchanged number shows that the user centre opened
  // none.
  const size_t pages = opened_urls(*this).size();
  vendor().show_user_center();
  settle();
  EXPECT_EQ(opened_urls(*this).size(), pages);
}

TEST_F(SkyrelPcTest, AScanLoginEndsTheRefreshOfTheLoginBefore) {
  accounts().token_lifetime = 3000s;  // Due for a refresh at once.
  start();
  vendor().exec_login(done);
  settle();
  const Value record = accounts().sign_up("u1");
  report("TYPE_START", record);
  page().close();
  // With its ticket revoked, u1 cannot be signed in silently by the next login, so a page opens
  // from which the scan login can be reported.
  accounts().revoke_ticket(record["serviceTicket"].text());
  vendor().exec_login(done);
  settle();
  report("TYPE_START", accounts().sign_up("u2", "qrcode", "windows"));
  // A refresh that is due at once goes out within a second, so two seconds suffice to see whether
  // the first login's timer survived.
  wait(2s);
  EXPECT_EQ(refreshes(), 0u);
}

// On Android the channel SDK asks for the account through the host bridge, and signs in itself.
class SkyrelAndroidTest : public SkyrelFixture<Os::kAndroid> {};

TEST_F(SkyrelAndroidTest, TheChannelSdkGetsTheAccountOfThePageAndSignsOutWithIt) {
  // Both SDKs are installed: the channel carries the token request, and start() adds the label
  // that supplies the account.
  host().service<SamplePackage>().add_sdk("KESGAMES", {"ACCOUNT", "PAY"});
  start();
  use<Gateway>().acquire_token("KESGAMES");
  settle();
  EXPECT_EQ(page()->url(), settings().skyrel_pages_url + "/m#/start");
  const Value record = accounts().sign_up("u1", "phone", "android");
  report("TYPE_START", record);
  settle();
  // Held by reference, so the checks after the logout read the channel's current state.
  const KesgamesSdk& channel_sdk = host().service<KesgamesSdk>();
  EXPECT_EQ(channel_sdk.account_tokens, std::vector<std::string>{record["skyrelToken"].text()});
  page().close();
  settle();
  EXPECT_EQ(game().acquire_listener.only()[0], true);

  // One logout at the gateway has to reach three places: the channel SDK, the game's listener and
  // the stored login.
  use<Gateway>().logout({});
  settle();
  EXPECT_EQ(channel_sdk.account_logouts, 1);
  EXPECT_EQ(game().logout_listener.count(), 1u);
  EXPECT_TRUE(host().service<KeyStoreService>().stored("SKYREL_V2_AUTH_INFO").is_nil());
}

}  // namespace
}  // namespace vuvodez::test
