#include "sandbox/backend/account/center_reply.h"
#include "sandbox/backend/gateway/order_service.h"
#include "sandbox/backend/home/pc_pay_centre.h"
#include "sandbox/backend/home/skyrel_accounts.h"
#include "tests/home/kesgames_fixture.h"
#include "tests/support/page.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/vendors/home/win_official_pay.h"

namespace vuvodez::test {
namespace {

// A PC build of the label's official channel: the player logs in on the account page and pays in the
// payment centre's page.
class PcPaymentTest : public KesgamesTestOn<Os::kWindows> {
 protected:
  void SetUp() override {
    package().add_sdk("SKYREL_V2", {"ACCOUNT"}, map({{"brand", "label"}}));
    package().meta().set("channel_id", "998233");
  }
  // The amount that the payment page shows for a product of this price in cents.
  std::string amount_shown_for(std::string_view money) {
    backend().service<OrderService>().products().push(
        map({{"product_id", "gems"}, {"product_desc", "gems"}, {"money", money}, {"money_type", "CNY"}}));
    log_in_on_page();
    use<Gateway>().pay(kKesgamesChannel, "gems", 1, {});
    settle();
    return show(Page(*this).startup_data()["init_params"]["order_amount"]);
  }
  void log_in_on_page() {
    game().init();
    use<Gateway>().acquire_token(kKesgamesChannel);
    settle();
    const Value record = backend().service<SkyrelAccounts>().sign_up("u1", "phone", "windows");
    Page(*this).call("vendors.skyrel_v2", "h5_callback_login_finish",
                     {map({{"type", "TYPE_START"}, {"data", record}})});
    Page(*this).close();
    ASSERT_EQ(game().acquire_listener.last()[0], true);
    game().enter();
  }
  // Starts a payment and gives its page, which shows.
  Page pay_page() {
    use<Gateway>().pay(kKesgamesChannel, "gems_60", 1, {});
    settle();
    return Page(*this);
  }
  Value last_order() { return backend().service<PcPayCentre>().orders.back(); }
};

TEST_F(PcPaymentTest, ThePageDecidesWithItsLastResultBeforeTheClose) {
  log_in_on_page();
  EXPECT_EQ(use<Session>().USER_INFO.get("platform"), "998233");
  EXPECT_TRUE(use<WinOfficialPay>().is_support_ability({Ability::kPay}));
  EXPECT_FALSE(use<WinOfficialPay>().is_support_ability({Ability::kCustomService}));

  Page page = pay_page();
  EXPECT_TRUE(
      includes(last_order(), R"({"payType":1,"orderSrc":"pc","roleInfo":{"roleId":"7001","serverId":"s1"},
                                         "productInfo":{"productId":"gems_60"}})"));
  EXPECT_TRUE(
      includes(page.startup_data()["init_params"], R"({"cp_order_id":"qk-order-1","order_amount":0.99})"));
  EXPECT_TRUE(includes(page->option(), R"({"hide_close_btn":true,"min_width":450,"min_height":400})"));
  page.post(R"({"type":"win_pay_center_pay_result","params":{"orderStatus":3,"serverCode":17,"msg":"no"}})");
  page.post(R"({"type":"win_pay_center_pay_result","params":{"orderStatus":1}})");
  page.close();
  EXPECT_EQ(game().pay_listener.last()[0], true);

  wait(2s);
  Page second = pay_page();
  second.post(R"({"type":"win_pay_center_pay_result","params":{"orderStatus":1}})");
  second.post(
      R"({"type":"win_pay_center_pay_result","params":{"orderStatus":2,"serverCode":21,"msg":"expired"}})");
  second.close();
  EXPECT_EQ(show(game().pay_listener.last()), R"([false,"order-2",21,"expired",{"platform":"KESGAMES"}])");

  wait(2s);
  pay_page().close();
  EXPECT_EQ(game().pay_listener.last()[2], OFFICIAL_ERR_CODES::CODE_PAY_CANCEL);
  EXPECT_EQ(game().pay_listener.last()[3], "pay cancelled");
}

// A forum page in the system's browser is heard too, but only the payment's own page says how it went.
TEST_F(PcPaymentTest, OnlyThePaymentsOwnPageDecides) {
  log_in_on_page();
  Page forum = open_in_browser(*this, "https://m.example.com/forum");
  constexpr std::string_view kPaid = R"({"type":"win_pay_center_pay_result","params":{"orderStatus":1}})";

  Page page = pay_page();
  ASSERT_NE(page->url(), forum->url());
  forum.post(kPaid);
  page.close();
  EXPECT_EQ(game().pay_listener.last()[2], OFFICIAL_ERR_CODES::CODE_PAY_CANCEL);

  wait(2s);
  Page next = pay_page();
  forum.post(kPaid);
  next.post(kPaid);
  next.close();
  EXPECT_EQ(game().pay_listener.last()[0], true) << show(game().pay_listener.last());
}

TEST_F(PcPaymentTest, ARefusalWithAPageShowsItAndOneWithoutFailsAtOnce) {
  log_in_on_page();
  backend().script(
      PcPayCentre::kOrderCreate,
      center_refusal(4002102, "limit", map({{"callbackUrl", "https://pay.platform.example.com/why"}})));
  Page page = pay_page();
  EXPECT_TRUE(
      includes(page.startup_data()["init_params"]["pay_error_data"],
               R"({"code":4002102,"msg":"limit","callbackUrl":"https://pay.platform.example.com/why"})"));
  page.close();

  wait(2s);
  backend().script(PcPayCentre::kOrderCreate, center_refusal(4002103, "closed"));
  const size_t pages = opened_urls(*this).size();
  use<Gateway>().pay(kKesgamesChannel, "gems_60", 1, {});
  settle();
  EXPECT_EQ(opened_urls(*this).size(), pages);
  EXPECT_EQ(game().pay_listener.last()[2], 4002103);
  EXPECT_EQ(game().pay_listener.last()[3], "closed");

  wait(2s);
  backend().script(PcPayCentre::kOrderCreate, center_success(map({{"qkOrderId", "q"}, {"callbackUrl", ""}})));
  use<Gateway>().pay(kKesgamesChannel, "gems_60", 1, {});
  settle();
  EXPECT_EQ(game().pay_listener.last()[2], CHANNEL_ERROR_CODE::CHANNEL_WIN_PAY_PAGE_INVALID);
  EXPECT_EQ(game().pay_listener.last()[3], "支付页面地址无效");
}

// The centre's order of a player who logs out before it is made opens no page for whoever comes next.
TEST_F(PcPaymentTest, AnOrderMadeAfterTheLogoutOpensNoPage) {
  log_in_on_page();
  backend().delay(PcPayCentre::kOrderCreate, 5s);
  use<Gateway>().pay(kKesgamesChannel, "gems_60", 1, {});
  settle();
  const size_t pages = opened_urls(*this).size();
  use<Gateway>().logout(true);
  settle();
  ASSERT_FALSE(use<Gateway>().user_info()["token"].truthy());
  wait(1min);

  EXPECT_EQ(opened_urls(*this).size(), pages);
  EXPECT_EQ(show(game().pay_listener.only()),
            R"([false,"order-1",7000002,"pay cut off by logout",{"platform":"KESGAMES"}])");
}

TEST_F(PcPaymentTest, ThePageShowsTheAmountInWholeUnits) { EXPECT_EQ(amount_shown_for("648"), "6.48"); }

TEST_F(PcPaymentTest, AnAmountThatIsNoNumberShowsAsNothing) { EXPECT_EQ(amount_shown_for("1e999"), "0"); }

TEST_F(PcPaymentTest, ARestartLogsInWithTheTicketAndARefusedAcquireShowsTheQuickPageNext) {
  log_in_on_page();
  game().restart();
  game().init();
  const size_t pages = opened_urls(*this).size();
  use<Gateway>().acquire_token(kKesgamesChannel);
  settle();
  EXPECT_EQ(opened_urls(*this).size(), pages);
  EXPECT_EQ(game().acquire_listener.only()[0], true);

  backend().script("/v2/acquire", Response::failure(500));
  use<Gateway>().acquire_token(kKesgamesChannel);
  settle();
  EXPECT_EQ(game().acquire_listener.last()[0], false);
  use<Gateway>().acquire_token(kKesgamesChannel);
  settle();
  EXPECT_EQ(opened_urls(*this).back(), settings().skyrel_pages_url + "/m#/quick");
}

TEST_F(PcPaymentTest, TheCentreServesOnlyTheLabelsOfficialPlatform) {
  EXPECT_FALSE(use<WinOfficialPay>().is_support_ability({Ability::kPay}));
}

// As the gateway's own payment vendor, it keeps a product list of its own.
class WinOfficialPayTest : public GameTestOn<Os::kWindows> {};

TEST_F(WinOfficialPayTest, AnInitAfterThePreparationStillChoosesTheCentreAndLoadsProducts) {
  game().params.set("env", "debug");
  game().configure();
  use<WinOfficialPay>().uni_init();
  Spy done;
  use<WinOfficialPay>().init(VendorOptions(map()), done);
  EXPECT_EQ(show(done.only()), "[true]");
  game().login();
  EXPECT_TRUE(use<WinOfficialPay>().can_pay());
  EXPECT_TRUE(use<WinOfficialPay>().product_list().has("gems_60"));
  EXPECT_EQ(use<WinOfficialPay>().vendor_channel(), "KESGAMES");
  EXPECT_NE(error_of([&] {
              use<WinOfficialPay>().pay("nothing", 1, "o", {}, {});
            }).find("product_id nothing not found"),
            std::string::npos);
  use<WinOfficialPay>().uni_pay("o1", map({{"cpOrderId", "o1"}}), {});
  settle();
  EXPECT_EQ(backend().requests(PcPayCentre::kOrderCreate).back().host, "pay-test.platform.example.com");
}

}  // namespace
}  // namespace vuvodez::test
