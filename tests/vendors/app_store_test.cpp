/*
 * Checks how the Apple vendor carries a purchase from the store through the gateway's verdict to
 * the game, and how Game Center events become logins. The purchase tests script the receipt
 * service's reply, buy, and compare the store's unfinished purchases, the stored order id, the
 * "purchased" topic and the pay listener. The package and the vendor table have to be ready before
 * the first Game step, which configures the Sdk with them.
 */
#include <string>

#include "sandbox/backend/gateway/receipt_service.h"
#include "sandbox/backend/gateway/replies.h"
#include "sandbox/base64.h"
#include "sandbox/host/channels/app_store_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/game.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/lang/result_texts.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/apple/apple.h"

namespace vuvodez::test {
namespace {

class AppStoreTest : public GameTestOn<Os::kIos> {
 protected:
  AppStoreTest() { set_up_package(); }
  // May be called again after a restart: the check keeps a second APPLE entry out of the package.
  void set_up_package() {
    if (host().service<SamplePackage>().meta()["sdks"].empty()) {
      host().service<SamplePackage>().add_sdk("APPLE", {"ACCOUNT", "PAY"});
    }
    game().vendors = map({{"APPLE", map()}});
  }
  Apple& apple() { return use<Apple>(); }
  sandbox::AppStoreService& store() { return host().service<sandbox::AppStoreService>(); }
  size_t receipts() { return backend().requests(sandbox::ReceiptService::kApple).size(); }
  Value order_id() { return LazyKeyStore(sdk(), "IAP_ORDER_ID").get(); }
  Value text(std::string_view id) { return use<ResultTexts>().order(id); }
  void buy(std::string_view product_id = "gems_60") {
    wait(1s);
    use<Gateway>().pay("APPLE", product_id, 1, map());
    settle();
  }
};

TEST_F(AppStoreTest, AReceiptTheGatewayMissedIsPostedAgainAfterARestartAndFinishedOnce) {
  game().enter();
  EXPECT_EQ(host().calls("iap_init").size(), 1u);
  ASSERT_TRUE(apple().can_pay());
  const Spy purchased = listen("purchased");
  backend().script(sandbox::ReceiptService::kApple, sandbox::Response::failure(500));
  buy();
  // A 500 is no verdict on the receipt. The topic hears UNKNOWN, the game hears nothing, and both
  // the order id and the store's entry stay for another try.
  EXPECT_EQ(show(purchased.only()), show(Values({false, text("UNKNOWN")})));
  EXPECT_EQ(game().pay_listener.count(), 0u);
  EXPECT_EQ(order_id(), "order-1");
  EXPECT_FALSE(apple().can_pay()) << "the unfinished order blocks the next";
  EXPECT_EQ(store().unfinished(), 1u);

  // This also empties the spies, so `pay_listener.only()` below counts the calls of the new run
  // alone.
  game().restart();
  set_up_package();
  game().login();
  EXPECT_EQ(receipts(), 1u) << "the delivered purchase waits for a role";
  game().enter();
  EXPECT_EQ(receipts(), 2u);
  // The second post names the order of the first run, so the id has survived the restart.
  EXPECT_EQ(json::decode(backend().requests(sandbox::ReceiptService::kApple).back().body)["order_id"],
            "order-1");
  EXPECT_EQ(show(game().pay_listener.only()), R"([true,"order-1",{"_id":"order-1","type":"gems_60"}])");
  EXPECT_EQ(store().unfinished(), 0u);
  EXPECT_TRUE(order_id().is_nil());
  EXPECT_TRUE(apple().can_pay());
}

TEST_F(AppStoreTest, TheGatewaysCodeDecidesWhatIsFinishedAndTold) {
  game().enter();
  // `finished` covers both the store's entry and the stored order id, which go or stay together.
  // An empty `topic` means that "purchased" is not published at all.
  struct Case {
    int code;
    bool finished;
    std::string_view topic;  // Of "purchased", if any.
  } cases[] = {
      {10006, true, ""},
      {10005, true, "TRING"},
      {10004, false, "APPLE_TRING"},
      {10009, false, ""},
  };
  int orders = 0;
  for (const Case& c : cases) {
    game().pay_listener.clear();
    const Spy purchased = listen("purchased");
    backend().script(sandbox::ReceiptService::kApple, sandbox::gateway_reply(c.code, "no"));
    buy();
    // Each case buys once, so the second one, 10005, must be told of "order-2". The later
    // redelivery of an unfinished purchase takes no new number.
    const std::string order = concat("order-", ++orders);
    EXPECT_EQ(store().unfinished(), c.finished ? 0u : 1u) << c.code;
    // `only` would fail the test for the silent cases, so it is read only after a call.
    EXPECT_EQ(purchased.count() == 0 ? Value() : purchased.only()[1],
              c.topic.empty() ? Value() : text(c.topic))
        << c.code;
    EXPECT_EQ(show(game().pay_listener.only()),
              concat(R"([false,")", order, R"(",)", c.code, R"(,"no",{"platform":"APPLE"}])"));
    EXPECT_EQ(order_id().truthy(), !c.finished) << c.code;
    // An unfinished order blocks the next purchase, so it is brought to an end before the next
    // case buys.
    if (c.finished) continue;
    // The store delivers it again at its next start; this time the gateway takes it.
    use<HostCalls>().sync_call("iap_init");
    settle();
    EXPECT_EQ(store().unfinished(), 0u);
    EXPECT_TRUE(game().pay_listener.last()[0].is_true());
  }
}

TEST_F(AppStoreTest, TheOfficialPaymentVendorSellsInsteadWhenItIsThere) {
  // Both the package and the vendor table name the other vendor, and both before `enter`. The
  // Apple vendor then leaves the store's `iap_init` uncalled.
  host().service<SamplePackage>().add_sdk("OFFICIALPAY", {"PAY"});
  game().vendors.set("OFFICIALPAY", map());
  game().enter();
  EXPECT_TRUE(host().calls("iap_init").empty());
  EXPECT_FALSE(apple().can_pay());
}

TEST_F(AppStoreTest, APaymentThatCanNoLongerStartFailsAtOnce) {
  game().enter();
  // Switched off only after the start, so the vendor has to notice it at the payment itself. The
  // call goes straight to the vendor with a made-up order id.
  store().allow_purchases(false);
  const Spy purchased = listen("purchased");
  apple().pay("gems_60", 1, "order-9", map(), map());
  settle();
  EXPECT_EQ(show(purchased.only()), show(Values({false, text("CANT_PURCHASE")})));
  EXPECT_EQ(game().pay_listener.only()[2], QUARVEL_ERROR_CODE::QUARVEL_ERROR_CAN_NOT_PAY);
  EXPECT_TRUE(host().calls("iap_purchase_product").empty());
  // A quantity of 2 is thrown as an Error and not reported to a listener.
  EXPECT_THROW(apple().pay("gems_60", 2, "order-9", map(), map()), Error);
}

TEST_F(AppStoreTest, GameCenterReportsOnlyToALoginInProgress) {
  const Spy auth, done;
  apple().init(VendorOptions(map({{"auth_listener", auth.callback()}})), done);
  const Spy topic = listen(Apple::LoginTopic);
  // No login is running yet: one of these two events reaches the topic, and neither reaches the
  // auth listener.
  host().post("GAMECENTER_EVENT", {0, map({{"player_id", "early"}})});
  host().post("GAMECENTER_EVENT", {2, "cancelled"});
  settle();
  EXPECT_EQ(topic.count(), 1u);
  EXPECT_EQ(auth.count(), 0u);

  apple().login(map());
  settle();
  const Values signed_in = auth.only();
  EXPECT_EQ(signed_in[1]["pid"], "apple-user");
  EXPECT_EQ(show(signed_in[2]), R"({"alias":"ada","display_name":"Ada Player"})");
  // `ptoken` is base64 around JSON text, so it is unwrapped twice.
  const Value token = json::decode(*sandbox::base64_decode(signed_in[1]["ptoken"].text()));
  EXPECT_EQ(token["signature"], "//79");
  EXPECT_EQ(token["salt"], "AQID");
  EXPECT_EQ(token["sign_version"], "");
  EXPECT_EQ(token["display_name"], "Ada Player");

  // The replaced host function posts the cancellation from within the login's own call, so this
  // time it belongs to a login in progress and is reported.
  host().sync_function("gamecenter_enable", [this] { host().post("GAMECENTER_EVENT", {2, "cancelled"}); });
  auth.clear();
  apple().login(map());
  settle();
  EXPECT_EQ(show(auth.only()), R"([false,{"code":-1,"msg":"cancelled"}])");
  EXPECT_EQ(topic.count(), 2u);
}

}  // namespace
}  // namespace vuvodez::test
