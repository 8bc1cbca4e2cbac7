#include <string>
#include <vector>

#include "sandbox/host/dialog_service.h"
#include "sandbox/host/sample_package.h"
#include "sandbox/host/web_view_service.h"
#include "tests/official/official_fixture.h"
#include "tests/support/page.h"
#include "vuvodez/account/history/official_history.h"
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
    gateway().acquire_token({}, {});
    settle();
  }
  WebPage* showing() { return host().service<WebViewService>().showing(); }
};

TEST_F(OfficialTest, AFreshInstallPicksFacebookOnThePageAndLaterLogsInWithItsTicket) {
  log_in();
  ASSERT_NE(showing(), nullptr);
  EXPECT_EQ(showing()->url(), "https://skyrel-sg.example.com/m?skyrelType=zindra&serverNode=sg#/start");

  Page page(*this);
  const Value answer = page.call("overseas.login", "login", {Value("FB")}).last();
  ASSERT_TRUE(answer["succ"].is_true()) << show(answer);
  page.call("overseas.login", "notify_login", {Value(true), answer["body"]["token"]});
  EXPECT_TRUE(game().acquire_listener.only()[0].is_true()) << show(game().acquire_listener.calls()[0]);
  EXPECT_EQ(use<OfficialHistory>().get_list().size(), 1u) << show(use<OfficialHistory>().get_list());
  EXPECT_EQ(official().get_last_login(), "FB");

  game().restart();
  set_up_package();
  log_in();
  EXPECT_EQ(showing(), nullptr);
  EXPECT_TRUE(game().acquire_listener.only()[0].is_true()) << show(game().acquire_listener.only());
  EXPECT_EQ(gateway().user_info()["platform"], "ST_LOGIN");

  gateway().logout(true);
  settle();
  log_in();
  ASSERT_NE(showing(), nullptr);
  EXPECT_TRUE(showing()->url().ends_with("/m?skyrelType=zindra&serverNode=sg#/quick")) << showing()->url();
}

TEST_F(OfficialTest, AccountPagesLieBelowTheCentresAddress) {
  game().init();
  EXPECT_EQ(official().get_api_url("user_center"), "https://skyrel-sg.example.com/m#/account");
  EXPECT_EQ(official().get_api_url("apiOfficial/user/scanQrCode"),
            "https://skyrel-sg.example.com/apiOfficial/user/scanQrCode");
  EXPECT_EQ(official().get_pay_notify_url("OFFICIALPAY"), "https://payment-sg.example.com/cs/998236");
}

TEST_F(OfficialTest, TheProfilePageAnswersWhetherItWasCompleted) {
  game().init();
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
  EXPECT_TRUE(use<Official>().has_marked_ulto_official());
  use<Official>().clear_ulto_official_sign();
  EXPECT_FALSE(use<Official>().has_marked_ulto_official());
}

TEST_F(OfficialTest, TheOfficialProductListLoadsAtTheFirstGameLogin) {
  const Spy inited = listen("purchase_inited");
  game().login();
  ASSERT_EQ(inited.count(), 1u);
  EXPECT_EQ(inited.calls()[0][0], "OFFICIAL");
  EXPECT_FALSE(inited.calls()[0][1]["gems_60"].is_nil());
  EXPECT_TRUE(call("vendors.official_pay", "can_pay")[0].is_true());
}

TEST_F(OfficialTest, APlayerWhoSignedInOtherwiseGetsThePlayGamesAccountBoundSilently) {
  host().service<SamplePackage>().add_sdk("PGA_LOGIN", {"ACCOUNT"});
  game().vendors.set("PGA_LOGIN", map());
  acquire("FB");
  EXPECT_TRUE(game().acquire_listener.only()[0].is_true());
  EXPECT_TRUE(official().can_pga_autologin());
  EXPECT_EQ(host().service<DialogService>().toasts(),
            std::vector<std::string>{"Your account has been bound to Google play games"});
  EXPECT_EQ(official().get_last_login(), "FB");
}

}  // namespace
}  // namespace vuvodez::test
