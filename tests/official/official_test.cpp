/*
 * Covers the umbrella vendor OFFICIAL from the game's side and from its account page. A test logs
 * in through the gateway, then acts as the page: page.call() asks the SDK for something and
 * page.post() sends it a message. The gateway's user_info() shows the session that results, and
 * the listeners show what the game was told. Some tests restart the game to tell what is stored
 * from what only the running SDK knew.
 */
#include <string>
#include <vector>

#include "sandbox/host/channel_service.h"
#include "sandbox/host/dialog_service.h"
#include "sandbox/host/sample_package.h"
#include "sandbox/host/web_view_service.h"
#include "tests/official/official_fixture.h"
#include "tests/support/page.h"
#include "vuvodez/account/history/official_history.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/official/official.h"

namespace vuvodez::test {
namespace {

class OfficialTest : public OfficialTestOn<Os::kAndroid> {
 protected:
  Official& official() { return use<Official>(); }
  // Asks for a session without naming a vendor, as a game does.
  void log_in() {
    if (!gateway().is_inited()) game().init();
    // Naming no vendor leaves the choice to the SDK, which either opens the account page or logs
    // in with what it has kept.
    gateway().acquire_token({}, {});
    settle();
  }
  WebPage* showing() { return host().service<WebViewService>().showing(); }
};

TEST_F(OfficialTest, AFreshInstallPicksFacebookOnThePageAndLaterLogsInWithItsTicket) {
  log_in();
  ASSERT_NE(showing(), nullptr);
  // An install without accounts gets the page's #/start. After a logout, when the history holds an
  // account, the same address ends in #/quick.
  EXPECT_EQ(showing()->url(), "https://skyrel-sg.example.com/m?skyrelType=zindra&serverNode=sg#/start");

  Page page(*this);
  const Value answer = page.call("overseas.login", "login", {Value("FB")}).last();
  ASSERT_TRUE(answer["succ"].is_true()) << show(answer);
  // The page gets the token as the answer to its login call and hands it back here. By then the
  // game has heard of exactly one session.
  page.call("overseas.login", "notify_login", {Value(true), answer["body"]["token"]});
  EXPECT_TRUE(game().acquire_listener.only()[0].is_true()) << show(game().acquire_listener.calls()[0]);
  EXPECT_EQ(use<OfficialHistory>().get_list().size(), 1u) << show(use<OfficialHistory>().get_list());
  EXPECT_EQ(official().get_last_login(), "FB");

  game().restart();
  // The package and the game need their setup again after a restart, before the next login.
  set_up_package();
  log_in();
  EXPECT_EQ(showing(), nullptr);
  EXPECT_TRUE(game().acquire_listener.only()[0].is_true()) << show(game().acquire_listener.only());
  // The later login needs no page and runs under ST_LOGIN and not under FB, so it used the stored
  // ticket and not a new Facebook sign-in.
  EXPECT_EQ(gateway().user_info()["platform"], "ST_LOGIN");

  gateway().logout(true);
  settle();
  log_in();
  ASSERT_NE(showing(), nullptr);
  EXPECT_TRUE(showing()->url().ends_with("/m?skyrelType=zindra&serverNode=sg#/quick")) << showing()->url();
}

TEST_F(OfficialTest, AGuestWhoPicksGoogleBindsTheGuestAndIsNoLongerAGuest) {
  SamplePackage& package = host().service<SamplePackage>();
  package.add_sdk("ULTO", {"ACCOUNT"});
  package.add_sdk("GOOGLE", {"ACCOUNT"});
  game().vendors.set("ULTO", map());
  game().vendors.set("GOOGLE", map());
  game().init();
  gateway().acquire_token("ULTO");
  settle();
  ASSERT_TRUE(game().acquire_listener.only()[0].is_true()) << show(game().acquire_listener.only());
  // The uid is remembered before the logout, to compare it with the session after the bind.
  const Value guest_uid = gateway().user_info()["uid"];
  gateway().logout(true);
  settle();

  log_in();
  Page page(*this);
  // Picking Google does not sign in at once: with a guest on the device the page gets a conflict
  // to decide on. It answers with bind_ulto, which ties Google to the guest, so the uid stays the
  // guest's.
  const Value conflict = page.call("overseas.login", "login", {Value("GOOGLE")}).last();
  EXPECT_EQ(conflict["body"]["err_code"], 2001000) << show(conflict);
  const Value bound = page.call("overseas.login", "bind_ulto").last();
  ASSERT_TRUE(bound["succ"].is_true()) << show(bound);
  EXPECT_EQ(gateway().user_info()["uid"], guest_uid);
  // The one answer is that of the guest login at the beginning; the bind adds none.
  EXPECT_EQ(game().acquire_listener.count(), 1u) << "the page tells the game itself";

  // Once bound, the guest can no longer be used to log in by itself.
  const Value refused = page.call("overseas.login", "login", {Value("ULTO")}).last();
  EXPECT_EQ(refused["body"]["err_code"], OFFICIAL_ERR_CODES::CODE_ULTO_HAS_BOUND) << show(refused);
}

// The package lists GOOGLE while the game's parameters say GOOGLE_PLAY. The session keeps the
// game's key as its platform, and the logout still has to reach the SDK under the package's name
// before it can finish.
TEST_F(OfficialTest, ALogoutThroughTheGamesKeyAloneEnds) {
  host().service<SamplePackage>().add_sdk("GOOGLE", {"ACCOUNT"});
  game().vendors.set("GOOGLE_PLAY", map());
  game().init();
  gateway().acquire_token("GOOGLE_PLAY");
  settle();
  ASSERT_TRUE(game().acquire_listener.only()[0].is_true()) << show(game().acquire_listener.only());
  EXPECT_EQ(gateway().user_info()["platform"], "GOOGLE_PLAY");

  gateway().logout(true);
  settle();
  EXPECT_EQ(host().service<ChannelService>().channel("GOOGLE").calls("logout").size(), 1u);
  EXPECT_EQ(game().logout_listener.count(), 1u);
  EXPECT_TRUE(gateway().user_info().empty()) << show(gateway().user_info());
}

TEST_F(OfficialTest, Status428OpensTheAccountPageAgainAndTellsNobody) {
  log_in();
  // The refusal is scripted for one acquire only, after the page is already showing.
  refuse_acquire(428, 1);
  const Page::Answers answers = Page(*this).call("overseas.login", "login", {Value("FB")});
  wait(1s);  // The queue pauses after a close.
  ASSERT_NE(showing(), nullptr);
  EXPECT_NE(showing()->url().find("?skyrelType="), std::string::npos) << showing()->url();
  // The two addresses are the first account page and the one opened again. The call of the first
  // page stays unanswered, and neither listener of the game hears anything.
  EXPECT_EQ(opened_urls(*this).size(), 2u);
  EXPECT_EQ(answers.count(), 0u);
  EXPECT_EQ(game().acquire_listener.count(), 0u);
  EXPECT_EQ(game().logout_listener.count(), 0u);
}

TEST_F(OfficialTest, AccountPagesLieBelowTheCentresAddress) {
  game().init();
  EXPECT_EQ(official().get_api_url("user_center"), "https://skyrel-sg.example.com/m#/account");
  // A known name such as user_center stands for a page address, while a path like this one is
  // simply put below the centre's host.
  EXPECT_EQ(official().get_api_url("apiOfficial/user/scanQrCode"),
            "https://skyrel-sg.example.com/apiOfficial/user/scanQrCode");
  EXPECT_EQ(official().get_pay_notify_url("OFFICIALPAY"), "https://payment-sg.example.com/cs/998236");
}

TEST_F(OfficialTest, TheProfilePageAnswersWhetherItWasCompleted) {
  game().init();
  // Closing the page is what gives the answer: false when it posted nothing, true when it reported
  // an update before the close.
  for (const bool completes : {false, true}) {
    const Spy done;
    official().open_userinfo_completion(done);
    settle();
    Page page(*this);
    EXPECT_EQ(page.startup_data()["pkg_info"]["game_id"], "100001");
    if (completes) page.post(R"({"type":"update_user_info","result":true})");
    page.close();
    EXPECT_EQ(done.only()[0], completes);
  }
}

TEST_F(OfficialTest, TheGuestUpgradeMarkOutlivesARestartUntilCleared) {
  game().init();
  EXPECT_FALSE(official().has_marked_ulto_official());
  official().mark_ulto_official();
  game().restart();
  // The vendor is looked up anew after the restart, so the mark can only come from storage.
  EXPECT_TRUE(use<Official>().has_marked_ulto_official());
  use<Official>().clear_ulto_official_sign();
  EXPECT_FALSE(use<Official>().has_marked_ulto_official());
}

TEST_F(OfficialTest, TheOfficialProductListLoadsAtTheFirstGameLogin) {
  // The spy has to listen before the login, because the list is announced while the login runs.
  const Spy inited = listen("purchase_inited");
  game().login();
  ASSERT_EQ(inited.count(), 1u);
  // The topic carries the vendor's name and then its products, keyed by product id.
  EXPECT_EQ(inited.calls()[0][0], "OFFICIAL");
  EXPECT_FALSE(inited.calls()[0][1]["gems_60"].is_nil());
  EXPECT_TRUE(call("vendors.official_pay", "can_pay")[0].is_true());
}

TEST_F(OfficialTest, APlayerWhoSignedInOtherwiseGetsThePlayGamesAccountBoundSilently) {
  host().service<SamplePackage>().add_sdk("PGA_LOGIN", {"ACCOUNT"});
  game().vendors.set("PGA_LOGIN", map());
  // The player signs in with Facebook only. The Play Games account is bound alongside: a toast
  // tells the player, can_pga_autologin() turns true, and the last login stays FB.
  acquire("FB");
  EXPECT_TRUE(game().acquire_listener.only()[0].is_true());
  EXPECT_TRUE(official().can_pga_autologin());
  EXPECT_EQ(host().service<DialogService>().toasts(),
            std::vector<std::string>{"Your account has been bound to Google play games"});
  EXPECT_EQ(official().get_last_login(), "FB");
}

}  // namespace
}  // namespace vuvodez::test
