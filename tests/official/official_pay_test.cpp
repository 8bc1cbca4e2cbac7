/*
 * Follows payments from the gateway through OFFICIALPAY to whatever carries them out: the payment
 * SDK on Android, a web shop in the browser, or the payment centre's page on Windows. Which one it
 * is depends on the vendor that hand_payments_to() writes into the package, and on the OS. A
 * player has to be logged in and in the game before a payment. On Windows the payment page posts
 * its states, and the result goes to the game's pay listener when the page closes.
 */
#include <string>
#include <vector>

#include "sandbox/host/channel_service.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/sample_package.h"
#include "sandbox/host/web_view_service.h"
#include "tests/official/official_fixture.h"
#include "tests/support/page.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

// Names the platform payment vendor to which OFFICIALPAY hands its payments.
void hand_payments_to(SamplePackage& package, std::string_view vendor) {
  // The entry's whole meta is replaced, so a second call overrides the first. An empty name leaves
  // OFFICIALPAY with no vendor to pay through.
  for (const Value& entry : package.meta()["sdks"].items()) {
    if (entry["name"] == "OFFICIALPAY") entry.set("meta", map({{"publish_platform", vendor}}));
  }
}

// Watches the payment SDK through its channel: casts() gives the calls of one type, and
// enter_game() logs in and reports the role under which the SDK is started.
class OfficialPayTest : public OfficialTestOn<Os::kAndroid> {
 protected:
  Channel& payment_sdk() { return host().service<ChannelService>().channel("OFFICIALPAY"); }
  std::vector<ChannelCall> casts(std::string_view type) { return payment_sdk().calls(type); }
  // The game enters with a role, and says so.
  void enter_game() {
    game().login();
    gateway().set_player_info(map({{"server_id", gateway().user_info()["server"]},
                                   {"player_id", Game::kPlayerId},
                                   {"player_name", "Ada"}}),
                              "enterGame", {});
    settle();
  }
};

TEST_F(OfficialPayTest, EachNewRoleStartsThePaymentSdkOnceUntilALogout) {
  game().acquire("FB");
  enter_game();
  enter_game();
  // Both entries pass the player's data on, but the role is the same, so only the first one starts
  // the SDK.
  EXPECT_EQ(payment_sdk().calls("set_player_info").size(), 2u);
  ASSERT_EQ(casts("CAST_PLAYER_LOGIN").size(), 1u);
  const Value start = casts("CAST_PLAYER_LOGIN")[0].params;
  EXPECT_EQ(start["player_info"]["player_id"], Game::kPlayerId);
  EXPECT_EQ(start["user_id"], gateway().user_info()["uid"]);
  EXPECT_TRUE(start["paysdk_api_url"].text().ends_with("/android")) << show(start);
  const std::string notify_url = start["notify_url"].text();
  // The game's own notify address travels inside cbUrl, so its slashes are escaped:
  // %2Fnotify%2Fofficial is /notify/official.
  EXPECT_NE(notify_url.find("/cs/998236?cbUrl="), std::string::npos) << notify_url;
  EXPECT_NE(notify_url.find("%2Fnotify%2Fofficial"), std::string::npos) << notify_url;
  EXPECT_FALSE(casts("CAST_REQUEST_PRODUCTS").empty()) << "the umbrella's list reaches the sdk";

  gateway().logout(true);
  settle();
  EXPECT_EQ(casts("CAST_USER_LOGOUT").size(), 1u);
  game().acquire("FB");
  enter_game();
  // The same role starts the SDK a second time, because the logout in between ended the first
  // start.
  EXPECT_EQ(casts("CAST_PLAYER_LOGIN").size(), 2u);
}

TEST_F(OfficialPayTest, TheWebShopGetsTheProductAndThePlayerEscaped) {
  hand_payments_to(host().service<SamplePackage>(), "VIROZAZIZ");
  game().acquire("FB");
  // The player id has characters with a meaning in an address. Unescaped, # would cut the query
  // off and & would begin another parameter; escaped, 7#1&2 becomes 7%231%262.
  game().enter("7#1&2");
  gateway().pay({}, "gems_60", 1, {});
  settle();
  ASSERT_TRUE(game().pay_listener.only()[0].is_true()) << show(game().pay_listener.only());
  const std::string opened = host().service<DeviceService>().opened_urls().at(0);
  EXPECT_NE(opened.find("?productId=gems_60&playerId=7%231%262"), std::string::npos) << opened;
}

// A PC build that a sales channel's launcher starts: the player pays on the payment centre's page.
class PaymentPageTest : public OfficialTestOn<Os::kWindows> {
 protected:
  // The base constructor has already filled the package, so the OFFICIALPAY entry exists when its
  // vendor is set here. The launch arguments name the channel and carry the player, whose
  // viewer_id and onetime_token turn up later as uid and token on the payment page.
  void SetUp() override {
    SamplePackage& package = host().service<SamplePackage>();
    package.add_sdk("DMM_LOGIN", {"ACCOUNT"});
    hand_payments_to(package, "WIN_OVERSEAS_PAY");
    package.set_launch_args(parse(R"({"channel":"dmm_login","viewer_id":"v1","onetime_token":"t1"})"));
    game().vendors.set("DMM_LOGIN", map());
  }
  // Starts a payment, in a second of its own, and gives its page.
  Page pay_page() {
    wait(1s);
    gateway().pay({}, "gems_60", 1, {});
    settle();
    return Page(*this);
  }
};

TEST_F(PaymentPageTest, TheLauncherLogsThePlayerInAndThePageDecidesWithItsLastState) {
  game().init();
  // No vendor is named, so the login has to follow the launch arguments.
  gateway().acquire_token({}, {});
  settle();
  ASSERT_TRUE(game().acquire_listener.only()[0].is_true()) << show(game().acquire_listener.only());
  EXPECT_EQ(host().service<WebViewService>().pages().size(), 0u) << "no account page";
  game().enter();

  Page page = pay_page();
  const Value params = page.startup_data()["init_params"];
  EXPECT_TRUE(includes(params, R"({"thirdparty_params":{"uid":"v1","token":"t1","type":"DMM_LOGIN"}})"))
      << show(params);
  EXPECT_TRUE(includes(params, R"({"product_info":{"payProductID":"gems_60","qvOrderId":"order-1"}})"));
  EXPECT_FALSE(params.has("order_amount")) << "a price that is no number";
  // The page first posts a failed state and then a paid one. The result is a success, so the
  // earlier state does not settle the payment.
  page.post(R"({"type":"win_pay_center_pay_result","params":{"orderStatus":2,"serverCode":17,"msg":"no"}})");
  page.post(R"({"type":"win_pay_center_pay_result","params":{"orderStatus":1}})");
  page.close();
  settle();
  EXPECT_TRUE(game().pay_listener.last()[0].is_true()) << show(game().pay_listener.last());

  struct Case {
    std::vector<std::string_view> states;
    std::string heard;
  };
  // The first case is the reverse of the one above: paid, then refunded, which fails with the
  // refund's code and message. In the second the status is the text "1" and not the number 1, so
  // it does not count as paid. In the third the page closes without a state, which is a cancel.
  const Case failures[] = {
      {{R"({"orderStatus":1})", R"({"orderStatus":3,"serverCode":21,"msg":"refunded"})"}, R"(21,"refunded")"},
      {{R"({"orderStatus":"1"})"}, "[false"},
      {{}, std::to_string(OFFICIAL_ERR_CODES::CODE_PAY_CANCEL) + R"(,"pay cancelled")"},
  };
  for (const Case& c : failures) {
    Page next = pay_page();
    for (std::string_view state : c.states) {
      next.post(map({{"type", "win_pay_center_pay_result"}, {"params", parse(state)}}));
    }
    next.close();
    settle();
    // The listener is not cleared between payments, so the newest answer is the one of this case.
    const std::string heard = show(game().pay_listener.last());
    EXPECT_TRUE(heard.starts_with("[false")) << heard;
    // The expected text is only a part of the answer, because the rest of it is not the point
    // here.
    EXPECT_NE(heard.find(c.heard), std::string::npos) << heard;
  }
}

// A forum page in the system's browser is heard too, but only the payment's own page says how it went.
TEST_F(PaymentPageTest, OnlyThePaymentsOwnPageDecides) {
  game().init();
  gateway().acquire_token({}, {});
  settle();
  game().enter();
  // The forum page stays open through both payments, so each time there are two pages that could
  // post a result.
  Page forum = open_in_browser(*this, "https://m.example.com/forum");
  constexpr std::string_view kPaid = R"({"type":"win_pay_center_pay_result","params":{"orderStatus":1}})";

  Page page = pay_page();
  ASSERT_NE(page->url(), forum->url());
  // The forum says paid and the payment's page says nothing, so closing that page still counts as
  // a cancel. Index 2 of the answer is the error code.
  forum.post(kPaid);
  page.close();
  EXPECT_EQ(game().pay_listener.last()[2], OFFICIAL_ERR_CODES::CODE_PAY_CANCEL)
      << show(game().pay_listener.last());

  Page next = pay_page();
  // Now both pages post the same text, and the one from the payment's own page makes it a success.
  forum.post(kPaid);
  next.post(kPaid);
  next.close();
  EXPECT_TRUE(game().pay_listener.last()[0].is_true()) << show(game().pay_listener.last());
}

TEST_F(PaymentPageTest, APcPackageWithoutAPaymentPageRefusesAtOnce) {
  // This takes back the vendor set in SetUp(), and does so before the game starts.
  hand_payments_to(host().service<SamplePackage>(), "");
  game().init();
  gateway().acquire_token({}, {});
  settle();
  game().enter();
  wait(1s);
  gateway().pay({}, "gems_60", 1, {});
  settle();
  // The whole answer is compared: success flag, order, error code, message and extra data. It
  // comes without a page being closed.
  EXPECT_EQ(show(game().pay_listener.only()),
            show(list({false, "", QUARVEL_ERROR_CODE::QUARVEL_ERROR_CAN_NOT_PAY, "can not pay", map()})));
}

// The PC has no SDK to confirm a logout, and the gateway waits for one.
TEST_F(PaymentPageTest, ALogoutOfTheLaunchersPlayerEndsTheSession) {
  game().init();
  gateway().acquire_token({}, {});
  settle();
  // The token has to be there first, or its absence after the logout would prove nothing.
  ASSERT_TRUE(gateway().user_info().has("token"));
  gateway().logout(false);
  settle();
  EXPECT_FALSE(gateway().user_info().has("token")) << show(gateway().user_info());
  EXPECT_EQ(game().logout_listener.count(), 1u);
}

}  // namespace
}  // namespace vuvodez::test
