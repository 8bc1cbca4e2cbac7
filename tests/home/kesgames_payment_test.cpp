/*
 * Checks payments from the product list to the single result the game hears for an order. The
 * gateway creates the order, the vendor passes it to the channel with the product's details, and
 * the order ends with a channel report or a timeout, whichever comes first. Setting on_pay to an
 * empty handler keeps the channel silent, which lets a case control the moment and the id of the
 * report. The product list is fetched around login, so scripted lists and remote settings are put
 * in place before log_in().
 */
#include "sandbox/backend/backend.h"
#include "sandbox/backend/config_center_service.h"
#include "sandbox/host/web_view_service.h"
#include "tests/home/kesgames_fixture.h"
#include "tests/support/page.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/vendors/home/kesgames_state.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kProducts = "/v2/get_product_infos";

using KesgamesAndroidPayTest = KesgamesTestOn<Os::kAndroid>;
using KesgamesIosPayTest = KesgamesTestOn<Os::kIos>;
using KesgamesWindowsPayTest = KesgamesTestOn<Os::kWindows>;

// The order ids that the game heard, each with its outcome.
std::string outcomes(const Spy& pay_listener) {
  // Each result becomes the order id, the outcome and a space, as in "o1:paid o2:failed ". The
  // trailing space belongs to the expected strings below.
  std::string heard;
  for (const Values& call : pay_listener.calls()) {
    heard += concat(call[1], call[0].is_true() ? ":paid " : ":failed ");
  }
  return heard;
}

// Takes the text of a JSON array and puts it in a successful reply. It has to run before log_in(),
// which asks for the list.
void offer_products(Backend& backend, std::string_view products_json) {
  backend.script(
      kProducts,
      Response::json(parse(concat(R"({"code":0,"message":"ok","product_infos":)", products_json, "}"))));
}

TEST_F(KesgamesAndroidPayTest, EachOrderIsReportedOnceAndAnUnansweredOneTimesOut) {
  log_in();
  EXPECT_TRUE(kesgames().can_pay());

  const std::string first = pay();
  EXPECT_TRUE(includes(last_payment(), R"({"amount":99,"moneyType":"USD","payProductID":"gems_60",
      "payProductName":"60 gems","payProductDescribe":"60 gems","payProductType":"consumable",
      "payCallbackParams":""})"));
  EXPECT_TRUE(last_payment()["payCallbackURL"].text().ends_with("/notify/kesgames"));
  EXPECT_EQ(outcomes(game().pay_listener), first + ":paid ");

  // From here the channel records a payment but reports nothing, so the order stays open until the
  // test reports it or its time runs out.
  channel().on_pay = {};
  wait(1s);
  const std::string second = pay();
  // The default wait is 300 seconds: nothing may be heard after 299, and the timeout comes with
  // the next second.
  wait(299s);
  EXPECT_EQ(game().pay_listener.count(), 1u);
  wait(1s);
  EXPECT_EQ(game().pay_listener.last()[2], CHANNEL_ERROR_CODE::CHANNEL_PAY_TIMEOUT);

  const std::string third = pay();
  // The second order has timed out and the first was paid, so both reports are late and must be
  // ignored. They also must not be mistaken for the third order, which is still open and settles
  // on its own report.
  channel().report_paid(second);
  channel().report_paid(first);
  settle();
  channel().report_paid(third);
  settle();
  EXPECT_EQ(outcomes(game().pay_listener), concat(first, ":paid ", second, ":failed ", third, ":paid "));
  // Another full wait passes to show that a settled order's timer doesn't report it a second time.
  wait(300s);
  EXPECT_EQ(game().pay_listener.count(), 3u);
}

TEST_F(KesgamesAndroidPayTest, AResultUnderTheChannelsOwnIdOrNoneSettlesTheNewestOrder) {
  log_in();
  channel().on_pay = {};
  const std::string first = pay();
  // The id matches no known order, so the report settles the newest one, and the game hears the id
  // as the channel gave it. The second report has no id, and the game hears the gateway's order id
  // instead.
  channel().report_paid("channel-own-order");
  settle();
  wait(1s);
  const std::string second = pay();
  channel().report_pay_failure("", 1, "cancelled");
  settle();
  // Had either order been left open, its timeout would have added another result by now.
  wait(300s);

  EXPECT_EQ(outcomes(game().pay_listener), concat("channel-own-order:paid ", second, ":failed "));
  channel().report_paid(first);
  channel().report_paid(second);
  settle();
  EXPECT_EQ(game().pay_listener.count(), 2u);
}

TEST_F(KesgamesAndroidPayTest, TheWaitComesFromTheRemoteConfiguration) {
  backend().service<ConfigCenterService>().publish(
      "vuvodez_biz", parse(R"({"time_config":{"pay_callback_time_out":"60"}})"));
  log_in();
  channel().on_pay = {};
  pay();
  wait(60s);
  EXPECT_EQ(game().pay_listener.count(), 1u);
}

TEST_F(KesgamesAndroidPayTest, AWaitThatIsNoDurationLeavesTheDefault) {
  backend().service<ConfigCenterService>().publish(
      "vuvodez_biz", parse(R"({"time_config":{"pay_callback_time_out":"1e400"}})"));
  log_in();
  std::vector<std::string> asked;
  channel().on_pay = [&asked](const std::string& order_id, const Value&) { asked.push_back(order_id); };
  const std::string order = pay();
  EXPECT_EQ(asked, std::vector<std::string>{order});
  wait(299s);
  EXPECT_EQ(game().pay_listener.count(), 0u);
  wait(1s);
  EXPECT_EQ(outcomes(game().pay_listener), order + ":failed ");
}

TEST_F(KesgamesAndroidPayTest, AFailureTellsTheCodeInParentheses) {
  log_in();
  channel().on_pay = [this](const std::string& order_id, const Value&) {
    channel().report_pay_failure(order_id, 1, "支付失败(-3),请重试");
  };
  pay();
  // The fifth value holds the details. Its code is the "-3" found in the message's parentheses,
  // kept as text, not the 1 that the channel reported; the message stays whole.
  const Value ext = game().pay_listener.only()[4];
  EXPECT_EQ(ext["code"], "-3");
  EXPECT_EQ(ext["msg"], "支付失败(-3),请重试");
}

TEST_F(KesgamesIosPayTest, TheAmountIsInWholeUnitsAndAFailureMayNameARealNameCheck) {
  // The prices come in hundredths, once as text and once as a number: "600" is sent as 6 and 648
  // as 6.48, so the division must not drop the fraction. On Android the amount is passed on
  // undivided, as the 99 in the first case shows.
  offer_products(backend(), R"([{"product_id":"gems_60","money":"600","money_type":"CNY","product_desc":"a"},
                                {"product_id":"gems_300","money":648,"money_type":"CNY","product_desc":"b"}])");
  log_in();
  channel().on_pay = [this](const std::string& order_id, const Value&) {
    // The message names two descriptions. The one marked [UN_CERTIFICATION] is chosen over the
    // earlier [OTHER]; the game gets its text without the mark, and the code -10001.
    channel().report_pay_failure(order_id, 1, "",
                                 map({{"msg",
                                       "Error NSLocalizedDescription=x[OTHER] "
                                       "NSLocalizedDescription=请先实名[UN_CERTIFICATION]"}}));
  };
  pay("gems_60");
  EXPECT_EQ(show(last_payment()["amount"]), "6");
  EXPECT_EQ(show(last_payment()["payProductType"]), "1");
  const Value ext = game().pay_listener.only()[4];
  EXPECT_EQ(ext["code"], -10001);
  EXPECT_EQ(ext["msg"], "请先实名");

  wait(1s);
  pay("gems_300");
  EXPECT_EQ(show(last_payment()["amount"]), "6.48");
}

TEST_F(KesgamesIosPayTest, ACloudPhonePackageSellsTheCloudProducts) {
  // The mode is set before login. The product is then sold under its id with ".cloud_mivo" added,
  // and the suffix also travels in the callback parameters.
  use<PackageInfo>().set_cloud_game_info(map({{"cloud_game_mode", "mobile"}}));
  log_in();
  pay();
  EXPECT_EQ(last_payment()["payProductID"], "gems_60.cloud_mivo");
  EXPECT_EQ(last_payment()["payCallbackParams"], R"({"cloudSuffix":".cloud_mivo"})");
}

TEST_F(KesgamesWindowsPayTest, OutsideTheLabelsChannelAPcCannotPay) {
  game().login();
  // can_pay() says yes here, so the refusal comes only when a payment is tried.
  ASSERT_TRUE(kesgames().can_pay());
  pay();
  const Values failure = game().pay_listener.only();
  EXPECT_EQ(show(Values{failure[0], failure[2], failure[3]}), R"([false,7000008,"暂不支持支付"])");
}

TEST_F(KesgamesWindowsPayTest, AFailureOfThePaymentCentreCarriesAnExtRecord) {
  game().login();
  const Value failure = map({{"code", 5}, {"msg", "declined"}});
  kesgames().handle_pay_result(false, "o1", failure);
  // The vendor adds ext to the very record that was passed in, so the caller sees the change
  // through its own handle.
  EXPECT_TRUE(failure["ext"].is_table());
  const Values heard = game().pay_listener.only();
  EXPECT_EQ(show(Values{heard[0], heard[1], heard[2], heard[3]}), R"([false,"o1",5,"declined"])");
}

TEST_F(KesgamesWindowsPayTest, TheLabelsChannelPaysInThePaymentCentre) {
  package().add_sdk("SKYREL_V2", {"ACCOUNT"}, map({{"brand", "label"}}));
  package().meta().set("channel_id", "998233");
  game().vendors.set("SKYREL_V2", map());
  game().init();
  use<Gateway>().acquire_token(kKesgamesChannel);
  settle();
  sign_in_on_account_page("windows");
  // The account page is closed first, so the page found after the payment starts is the payment
  // centre's.
  Page(*this).close();
  settle();
  ASSERT_TRUE(game().acquire_listener.last()[0].is_true());
  game().login();

  use<Gateway>().pay(kKesgamesChannel, "gems_60", 1, {});
  settle();
  EXPECT_EQ(Page(*this)->state(), WebPage::State::kShowing);
  // The order stays open while the page is showing; closing the page is what gives the game its
  // one result.
  EXPECT_EQ(game().pay_listener.count(), 0u);
  Page(*this).close();
  settle();
  EXPECT_EQ(game().pay_listener.count(), 1u);
}

TEST_F(KesgamesAndroidPayTest, TheProductListIsRetriedWhileASessionLasts) {
  // Three requests fail and the fourth succeeds, which gives the count of 4 below.
  backend().script(kProducts, Response::failure(500), 3);
  log_in();
  EXPECT_FALSE(kesgames().can_pay());
  use<KesgamesState>().auth_info = map();  // As after a road that keeps no channel record.
  wait(20s);
  EXPECT_TRUE(kesgames().can_pay());
  EXPECT_EQ(variable("vendors.kesgames", "products_request_times"), 4);

  // Once known, the list stays.
  game().login();
  EXPECT_EQ(backend().requests(kProducts).size(), 4u);
}

TEST_F(KesgamesAndroidPayTest, TheProductListIsNotRetriedAfterLogout) {
  // There are enough failures to outlast the test, so the list can't become known by chance. In
  // the case above four requests go out within 20 seconds; two at most in 60 seconds shows that
  // the logout ended the retries.
  backend().script(kProducts, Response::failure(500), 100);
  log_in();
  use<Gateway>().logout({});
  wait(60s);
  EXPECT_FALSE(kesgames().can_pay());
  EXPECT_LE(backend().requests(kProducts).size(), 2u);
}

}  // namespace
}  // namespace vuvodez::test
