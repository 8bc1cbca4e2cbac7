#include "sandbox/backend/account/payment_center.h"
#include "sandbox/host/channel_service.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/log_service.h"
#include "sandbox/host/sample_package.h"
#include "sandbox/host/web_view_service.h"
#include "tests/official/official_fixture.h"
#include "tests/support/page.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez::test {
namespace {

class PayProxyTest : public OfficialTestOn<Os::kAndroid> {
 protected:
  PaymentCenter& centre() { return backend().service<PaymentCenter>(); }
  Channel& payment_sdk() { return host().service<ChannelService>().channel("OFFICIALPAY"); }
  std::vector<Request> orders() { return backend().requests(PaymentCenter::kCreateOrder); }

  // In a second of its own.
  void pay(const Value& options = {}) {
    if (!gateway().player_info().truthy()) enter();
    wait(1s);
    gateway().pay({}, "gems_60", 1, options);
    settle();
  }
  // A Facebook player, whose session carries an account-centre token.
  void enter() {
    game().acquire("FB");
    game().enter();
  }
  Values heard() { return game().pay_listener.last(); }
};

TEST_F(PayProxyTest, TheCentresOrderReachesThePaymentSdkWithItsSignedRecordUnchanged) {
  enter();
  use<Log>().open_log_with_config(parse(R"({"is_console":true,"level":"debug"})"));
  pay();
  ASSERT_EQ(orders().size(), 1u);
  const Value request = orders()[0].json();
  EXPECT_TRUE(includes(
      request,
      R"({"client":{"channelId":"998236","si":"si","os":"android","gameId":"100001"},)"
      R"("data":{"qv_order_id":"order-1","area":"US","gameRegion":"SG","orderSrc":"android","thirdPartyType":"FB"}})"));
  EXPECT_EQ(orders()[0].query()["gt"], "ng");

  const ChannelCall call = payment_sdk().calls("pay").at(0);
  EXPECT_EQ(call.detail, "pc-1");
  EXPECT_EQ(show(call.params["ext_info"]), show(centre().channel_ex));
  EXPECT_EQ(call.params["ext_info"]["nonce"], int64_t{9007199254740993});
  EXPECT_TRUE(game().pay_listener.only()[0].is_true());
  EXPECT_EQ(use<VendorRegistry>().get("OFFICIALPAY")->type_name(), "OFFICIALPAY_PAY_PROXY");

  const LogService& log = host().service<LogService>();
  EXPECT_GT(log.count("pay order"), 0);
  EXPECT_EQ(log.count(gateway().user_info()["ptoken"].text()), 0)
      << "the centre's token stays out of the log";
}

TEST_F(PayProxyTest, AnAgeThatTheGameSuppliesLetsASecondOrderThrough) {
  centre().needs_age = true;
  const Spy asked;
  const Callback age_cb = [asked](const Value& rules, const Value& update_age) {
    asked.callback()(rules);
    update_age.callback()(map({{"area", "SG"}, {"birthday", "2000-01-02"}}));
  };
  pay(map({{"pay_limit_age_cb", age_cb}}));

  EXPECT_EQ(show(asked.only()[0]), show(centre().rules));
  EXPECT_TRUE(includes(backend().requests(PaymentCenter::kUpdateAge).at(0).json()["data"],
                       R"({"opType":3,"receiveMivoEmailType":2,"area":"SG","birthday":"2000-01-02"})"));
  ASSERT_EQ(orders().size(), 2u);
  EXPECT_NE(orders()[0].json()["id"], orders()[1].json()["id"]);
  EXPECT_EQ(payment_sdk().calls("pay").size(), 1u);
  EXPECT_TRUE(game().pay_listener.only()[0].is_true());
}

// A game that gives the age twice, or again after its first answer failed, makes no second order.
class AgeGivenTwice : public OfficialFixture, public ::testing::WithParamInterface<Os> {
 public:
  AgeGivenTwice() : OfficialFixture(GetParam()) {}
};
VUVODEZ_ON_MOBILE(AgeGivenTwice);

TEST_P(AgeGivenTwice, MakesOneFurtherOrderAndOneAnswer) {
  PaymentCenter& centre = backend().service<PaymentCenter>();
  const Value good_age = map({{"area", "SG"}, {"birthday", "2000-01-02"}});
  const struct {
    Value first, second;
    size_t orders;
  } cases[] = {{good_age, good_age, 2}, {map(), good_age, 1}};
  game().acquire("FB");
  game().enter();
  for (const auto& c : cases) {
    centre.needs_age = true;
    backend().forget_requests();
    game().pay_listener.clear();
    const Callback age_cb = [&c](const Value&, const Value& update_age) {
      update_age.callback()(c.first);
      update_age.callback()(c.second);
    };
    wait(1s);
    gateway().pay({}, "gems_60", 1, map({{"pay_limit_age_cb", age_cb}}));
    settle();
    EXPECT_EQ(backend().requests(PaymentCenter::kCreateOrder).size(), c.orders) << show(c.first);
    EXPECT_EQ(game().pay_listener.count(), 1u) << show(c.first);
  }
}

TEST_F(PayProxyTest, WithoutAnAgeTheGameHearsTheCentresRefusalWithItsRules) {
  centre().needs_age = true;
  const Callback no_age = [](const Value&, const Value& update_age) { update_age.callback()(map()); };
  for (const Value& options : {Value(), map({{"pay_limit_age_cb", no_age}})}) {
    game().pay_listener.clear();
    pay(options);
    const Values failure = game().pay_listener.only();
    EXPECT_EQ(failure[2], PaymentCenter::kNeedsAge);
    EXPECT_EQ(show(parse(failure[3].text())), show(centre().rules));
  }
  EXPECT_TRUE(payment_sdk().calls("pay").empty());
}

TEST_F(PayProxyTest, TheSpendingLimitPageComesBeforeTheFailureUnlessTheGameShowsItsOwn) {
  centre().is_over_limit = true;
  pay();
  EXPECT_EQ(game().pay_listener.count(), 0u);
  Page page(*this);
  EXPECT_TRUE(page->url().ends_with("m#/recharge_limit_tips")) << page->url();
  page.close();
  EXPECT_EQ(heard()[2], PaymentCenter::kOverLimit);

  game().pay_listener.clear();
  pay(map({{"pay_limit_custom_err", true}}));
  EXPECT_EQ(heard()[2], PaymentCenter::kOverLimit);
  EXPECT_EQ(host().service<WebViewService>().showing(), nullptr);
}

TEST_F(PayProxyTest, AnExpiredCentreTokenFailsThePaymentAndThenLogsOut) {
  enter();
  backend().script(PaymentCenter::kCreateOrder, center_refusal(4001102, "expired"));
  pay();
  EXPECT_EQ(show(heard()), R"([false,"order-1",4001102,"expired",{"platform":"OFFICIALPAY"}])");
  EXPECT_EQ(game().logout_listener.count(), 1u);
  EXPECT_FALSE(gateway().user_info()["token"].truthy());
}

TEST_F(PayProxyTest, ARefusalOfTheCentreOrAnOrderWithoutIdIsOneFailure) {
  for (const Response& reply : {Response::failure(502), Response::json(map({{"nothing", 1}})),
                                center_success(map({{"channelEx", map()}}))}) {
    game().pay_listener.clear();
    backend().script(PaymentCenter::kCreateOrder, reply);
    pay();
    EXPECT_FALSE(game().pay_listener.only()[0].truthy()) << reply.body;
  }
  EXPECT_EQ(game().pay_listener.calls().size(), 1u);
  EXPECT_TRUE(payment_sdk().calls("pay").empty());
}

TEST_F(PayProxyTest, APlatformVendorThatSkipsTheOrdersPaysWithoutTheCentre) {
  for (const Value& entry : host().service<SamplePackage>().meta()["sdks"].items()) {
    if (entry["name"] == "OFFICIALPAY") entry.set("meta", map({{"publish_platform", "VIROZAZIZ"}}));
  }
  pay();
  EXPECT_TRUE(orders().empty());
  EXPECT_TRUE(backend().requests("/v2/create_order").empty());
  EXPECT_TRUE(game().pay_listener.only()[0].is_true());
  EXPECT_NE(host().service<DeviceService>().opened_urls().at(0).find("productId=gems_60"), std::string::npos);

  // The shop reports without an order id, which is never a repeat of the first.
  pay();
  EXPECT_EQ(game().pay_listener.count(), 2u);
  EXPECT_TRUE(game().pay_listener.last()[0].is_true());
}

// A logout while the centre makes its order, or while its spending-limit page is open, and another
// player's sign-in before it ends: the payment SDK is never asked to pay, the next player stays signed in,
// and the game hears the cut-off of the departed account's order once.
class PayProxyCutByLogout : public OfficialFixture, public ::testing::WithParamInterface<Os> {
 public:
  PayProxyCutByLogout() : OfficialFixture(GetParam()) {}
};
VUVODEZ_ON_MOBILE(PayProxyCutByLogout);

TEST_P(PayProxyCutByLogout, TheCentresLateOrderIsNeverPaid) {
  enum class Late { kOrder, kExpiredToken, kLimitPage };
  PaymentCenter& centre = backend().service<PaymentCenter>();
  for (const Late late : {Late::kOrder, Late::kExpiredToken, Late::kLimitPage}) {
    SCOPED_TRACE(static_cast<int>(late));
    game().acquire("FB");
    game().enter();
    game().pay_listener.clear();
    Response refusal = center_refusal(4001102, "expired");
    refusal.delay = 5s;
    if (late == Late::kOrder) backend().delay(PaymentCenter::kCreateOrder, 5s);
    if (late == Late::kExpiredToken) backend().script(PaymentCenter::kCreateOrder, refusal);
    centre.is_over_limit = late == Late::kLimitPage;
    wait(1s);
    gateway().pay({}, "gems_60", 1, {});
    settle();
    ASSERT_EQ(game().pay_listener.count(), 0u);

    gateway().logout(true);
    settle();
    const Value order_id =
        backend().requests(PaymentCenter::kCreateOrder).back().json()["data"]["qv_order_id"];
    game().acquire("FB");
    if (late == Late::kLimitPage) Page(*this).close();
    wait(1min);

    EXPECT_TRUE(gateway().user_info()["token"].truthy());
    EXPECT_EQ(
        show(game().pay_listener.only()),
        concat(R"([false,")", order_id, R"(",7000002,"pay cut off by logout",{"platform":"OFFICIALPAY"}])"));
    gateway().logout(true);
    settle();
  }
  EXPECT_TRUE(host().service<ChannelService>().channel("OFFICIALPAY").calls("pay").empty());
}

}  // namespace
}  // namespace vuvodez::test
