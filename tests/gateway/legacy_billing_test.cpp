/*
 * Follows a purchase through order, host payment, receipt and consumption, and breaks it at each
 * stage. `start` must come before `buy`, which otherwise is refused. `told` collects what the
 * billing callback hears, while the "purchased", "purchasing" and "purchase_order" topics show
 * what the game hears. A purchase that was not consumed stays with the host, and the next
 * initialisation sends its receipt again.
 */
#include "vuvodez/gateway/legacy_billing.h"

#include "sandbox/backend/gateway/receipt_service.h"
#include "tests/gateway/gateway_fixture.h"
#include "vuvodez/core/json.h"
#include "vuvodez/runtime/lang/result_texts.h"

namespace vuvodez::test {
namespace {

class LegacyBillingTest : public AndroidGatewayTest {
 protected:
  LegacyBilling& billing() { return use<LegacyBilling>(); }
  // `told` belongs to the fixture, so its count runs on over restarts and repeated starts within
  // one test.
  void start() {
    billing().init("MIIB key", told);
    settle();
  }
  void buy(std::string_view product_id) {
    billing().purchase_product(product_id, map());
    settle();
  }
  Value text(std::string_view id) { return use<ResultTexts>().order(id); }
  size_t notifications() { return backend().requests(ReceiptService::kGoogle).size(); }

  Spy told;
};

TEST_F(LegacyBillingTest, AReceiptTheGatewayMissedIsSentAgainAfterARestartAndConsumedOnce) {
  game().enter();
  // Not const, because the restart below needs a new listener in its place.
  Spy purchased = listen("purchased");
  buy("gems_60");
  EXPECT_EQ(show(purchased.only()), show(Values({false, text("CANT_PURCHASE")})));
  EXPECT_TRUE(host().calls("GPB_PURCHASE").empty());

  start();
  // One failure is scripted, so the first receipt is lost and the next goes through.
  backend().script(ReceiptService::kGoogle, Response::failure(500));
  buy("gems_60");
  // The payload carries the server and the order id through the host, and so the order can be
  // recognised after a restart.
  EXPECT_EQ(host().calls("GPB_PURCHASE").at(0)[0]["payload"], "{1}s1:order-1");
  EXPECT_EQ(show(purchased.last()), show(Values({false, text("UNKNOWN")})));
  EXPECT_TRUE(host().calls("GPB_CONSUME").empty());

  game().restart();
  game().enter();
  purchased = listen("purchased");
  const Spy purchasing = listen("purchasing");
  start();
  // One lost receipt and one sent again. The purchase is now consumed, so the third run below
  // leaves the count at 2.
  EXPECT_EQ(notifications(), 2u);
  EXPECT_EQ(show(purchasing.only()), show(Values({text("PURCHASING")})));
  EXPECT_EQ(show(purchased.only()), show(Values({true, text("OK")})));
  EXPECT_EQ(told.only()[0], true);
  EXPECT_EQ(told.only()[1]["order"]["_id"], "order-1");
  EXPECT_EQ(host().calls("GPB_CONSUME").size(), 1u);

  game().restart();
  game().enter();
  start();
  EXPECT_EQ(notifications(), 2u);
}

// The host may report a purchase again while its receipt is on its way, as a query after a new
// initialisation does: the game hears of it once.
TEST_F(LegacyBillingTest, APurchaseReportedAgainIsToldOnce) {
  game().enter();
  start();
  backend().delay(ReceiptService::kGoogle, 5s);
  buy("gems_60");
  // The event arrives while the first receipt is still delayed and sends a second one. Two
  // receipts for one order must give one answer.
  host().post("GPB_EVENT", {0, "", ""});
  wait(10s);
  EXPECT_EQ(notifications(), 2u);
  EXPECT_EQ(told.only()[1]["order"]["_id"], "order-1");

  // What is filtered out is the order and not the product: the same product bought again is told
  // again.
  buy("gems_60");
  wait(10s);
  EXPECT_EQ(told.count(), 2u) << "another purchase of the same product";
}

// A logout while the gateway makes the order, and the next player's sign-in before its reply: the host is
// never asked to buy the departed account's order, which fails once.
TEST_F(LegacyBillingTest, AnOrderMadeAfterTheLogoutStartsNoPurchase) {
  game().enter();
  start();
  const Spy purchased = listen("purchased"), ordered = listen("purchase_order");
  backend().delay("/v2/create_order", 5s);
  buy("gems_60");
  gateway().logout(true);
  EXPECT_EQ(purchased.count(), 0u) << "never inside the call";
  // The next player is signed in before the delayed order arrives, so a check that merely asked
  // whether somebody is logged in would let the purchase through.
  acquire_through_vendor();
  wait(1min);

  EXPECT_TRUE(host().calls("GPB_PURCHASE").empty());
  EXPECT_EQ(show(ordered.only()), "[false]");
  EXPECT_EQ(show(purchased.only()), show(Values({false, text("CREATE_ORDER_FAIL")})));
}

TEST_F(LegacyBillingTest, TheGatewaysCodeDecidesWhatIsConsumedAndTold) {
  // 10005 consumes the purchase and tells the game, 10006 consumes it silently, and 10001 does
  // neither. The case that leaves its purchase unconsumed comes last.
  const struct {
    int code;
    size_t consumed;
    const char* purchased;
  } cases[] = {{10005, 1, "TRING"}, {10006, 1, nullptr}, {10001, 0, nullptr}};
  game().enter();
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Forgets the host calls of the previous case, so that consumptions are counted per case.
    host().forget_calls();
    const Spy purchased = listen("purchased");
    backend().script(ReceiptService::kGoogle, Response::json(map({{"code", c.code}})));
    buy("gems_60");
    EXPECT_EQ(host().calls("GPB_CONSUME").size(), c.consumed);
    if (c.purchased) {
      EXPECT_EQ(show(purchased.only()), show(Values({false, text(c.purchased)})));
    } else {
      EXPECT_EQ(purchased.count(), 0u);
    }
  }
  EXPECT_EQ(told.count(), 0u);
}

TEST_F(LegacyBillingTest, AnOrderThatCannotStartIsReported) {
  game().init();
  start();
  const Spy purchased = listen("purchased"), ordered = listen("purchase_order");
  // Nobody is logged in, so the purchase fails before an order exists and "purchase_order" stays
  // silent. When the gateway itself refuses the order, as below, both topics report it.
  buy("gems_60");
  EXPECT_EQ(show(purchased.only()), show(Values({false, text("CREATE_ORDER_FAIL")})));
  EXPECT_EQ(ordered.count(), 0u);

  game().enter();
  answer("create_order", R"({"code":88,"message":"over the limit"})");
  buy("gems_60");
  EXPECT_EQ(show(ordered.only()), show(Values({false})));
  EXPECT_EQ(show(purchased.last()), show(Values({false, text("CREATE_ORDER_FAIL")})));
  EXPECT_TRUE(host().calls("GPB_PURCHASE").empty());
}

TEST_F(LegacyBillingTest, TheHostsFailureReachesTheGame) {
  game().enter();
  start();
  const Spy purchased = listen("purchased");
  // Code -1005 becomes "cancel" and the standard cancel text. Another code is told as its number,
  // 7 as "code_7", and its own message reaches the game.
  host().post("GPB_EVENT", {5, *json::encode(map({{"code", -1005}, {"message", "x"}})), ""});
  host().post("GPB_EVENT", {5, *json::encode(map({{"code", 7}, {"message", "no network"}})), ""});
  settle();
  ASSERT_EQ(told.count(), 2u);
  EXPECT_EQ(show(told.calls()[0]), R"([false,"cancel"])");
  EXPECT_EQ(show(told.calls()[1]), R"([false,"code_7"])");
  EXPECT_EQ(show(purchased.last()), show(Values({false, "no network"})));
  EXPECT_EQ(show(purchased.calls()[0]), show(Values({false, text("CANCEL")})));
}

}  // namespace
}  // namespace vuvodez::test
