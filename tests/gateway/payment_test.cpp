#include "sandbox/backend/accounts.h"
#include "sandbox/backend/gateway/order_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/gateway/gateway_fixture.h"
#include "tests/support/analytics.h"
#include "tests/support/page.h"
#include "vuvodez/runtime/config.h"

namespace vuvodez::test {
namespace {

// The vendor sells what the gateway lists.
void stock(GatewayFixture& fixture) {
  for (const Value& product : fixture.backend().service<OrderService>().products().items()) {
    fixture.vendor().products.set(product["product_id"].text(), product);
  }
}

class Paying : public AndroidGatewayTest {
 protected:
  Paying() { stock(*this); }

  // In a second of its own.
  void pay(std::string_view product_id, const Value& override_fields = {}, const Value& vendor_name = {}) {
    wait(1s);
    gateway().pay(vendor_name, product_id, 1, override_fields);
    settle();
  }
  std::string result() { return show(game().pay_listener.last()); }
};

TEST_F(Paying, AnOrderGoesToTheRolesServerAndThenToTheVendor) {
  acquire_through_vendor();
  game().login("s1");
  gateway().set_player_info(parse(R"({"server_id":"s2","player_id":"7","player_name":"Ada"})"));
  const Spy paid = listen("pay_success");
  const Value override_fields =
      map({{"note", "gift"}, {"amount", 3}, {"pay_limit_age_cb", Spy().callback()}});
  pay("gems_60", override_fields);

  EXPECT_TRUE(
      includes(sent("create_order"),
               R"({"type":"gems_60","amount":3,"note":"gift","channel":"TESTER","server":"s2","game":"demo",)"
               R"("ptoken":"secret-of-alice","money_type":"USD","player_info":{"player_id":"7"}})"));
  EXPECT_TRUE(includes(Analytics(*this).event("sdk.pay.createorder.invoke"),
                       R"({"sub_params":{"login_server_id":"s1","player_server_id":"s2"}})"));
  const Values payment = vendor().payments.only();
  EXPECT_EQ(payment[2], "order-1");
  EXPECT_EQ(payment[3]["money"], 99);
  EXPECT_EQ(payment[4], override_fields);

  vendor().report().pay_listener(true, "order-1");
  EXPECT_EQ(result(), R"([true,"order-1",{}])");
  EXPECT_TRUE(includes(paid.only()[0], R"({"can_pay":true,"ext":{},"order_id":"order-1"})"));
}

TEST_F(Paying, OverlappingOrdersEachReportTheirOwnProduct) {
  game().enter();
  const Spy bought = listen("analytics_purchase_succ");
  const auto product_reported_for = [&](std::string_view order_id) {
    vendor().report().pay_listener(true, order_id);
    return bought.last()[1]["product_id"];
  };
  for (const char* product : {"gems_60", "gems_300", "gems_60"}) pay(product);
  vendor().report().pay_listener(false, "order-3", parse(R"({"ext":{"code":5,"msg":"cancelled"}})"));
  EXPECT_EQ(result(), R"([false,"order-3",5,"cancelled",{"code":5,"msg":"cancelled","platform":"TESTER"}])");

  EXPECT_EQ(product_reported_for("order-1"), "gems_60");
  EXPECT_EQ(product_reported_for("the store's own id"), "gems_300");
  EXPECT_TRUE(product_reported_for("order-3").is_nil());
  vendor().report().pay_listener(false, "order-4");
  EXPECT_EQ(result(), R"([false,"order-4",7000029,"",{"platform":"TESTER"}])");
}

TEST_F(Paying, OnlyACallInTheVerySameSecondIsDropped) {
  game().enter();
  const Spy invoked = listen("pay_invoke");
  pay("gems_60");
  gateway().pay("TESTER", "gems_60", 1);
  settle();
  EXPECT_EQ(invoked.count(), 2u);
  EXPECT_EQ(vendor().payments.count(), 1u);
  EXPECT_EQ(game().pay_listener.count(), 0u);

  host().shift_wall_clock(-1min);
  pay("gems_60");
  EXPECT_EQ(vendor().payments.count(), 2u);
}

TEST_F(Paying, EveryObstacleHasItsOwnAnswer) {
  EXPECT_EQ(error_of([&] { pay("gems_60"); }), "register pay listener first");
  game().init();
  pay("gems_60");
  EXPECT_EQ(result(), R"([false,"",1,"need login!",{}])");

  game().enter();
  const Spy failed = listen("pay_failed"), purchased = listen("purchased");
  pay("gems_60", {}, "NOBODY");
  EXPECT_EQ(result(), R"([false,"",7000008,"not support",{}])");
  EXPECT_EQ(show(purchased.only()), R"([false,"当前状态无法支付"])");
  ASSERT_EQ(failed.count(), 2u);
  EXPECT_TRUE(includes(failed.calls()[0][0], R"({"can_pay":false})"));
  EXPECT_TRUE(includes(failed.last()[0],
                       R"({"can_pay":true,"code":7000008,"ext":{},"msg":"not support","order_id":""})"));

  pay("pony");
  EXPECT_EQ(result(), R"([false,"",-1,"product pony not found"])");
  answer("create_order", R"({"code":88,"message":"over the limit"})");
  pay("gems_60");
  EXPECT_EQ(result(), R"([false,"",88,"over the limit",{}])");
  answer_status("create_order", 502);
  pay("gems_60");
  EXPECT_EQ(result(), R"([false,"",502,"",{}])");
  answer("create_order", R"({"code":0})");
  pay("gems_60");
  EXPECT_TRUE(game().pay_listener.last()[2] != 0 && game().pay_listener.last()[2] != 502) << result();
  vendor().is_able_to_pay = false;
  pay("gems_60");
  EXPECT_EQ(result(), R"([false,"",7000009,"can not pay",{}])");
  EXPECT_EQ(vendor().payments.count(), 0u);
}

TEST_F(Paying, AVendorMayDoWithoutTheGatewaysOrder) {
  game().enter();
  vendor().skips_order = true;
  pay("gems_60");
  EXPECT_EQ(show(Values(Args(vendor().payments.only()).until_nil())), R"(["gems_60",1,"",{}])");
  EXPECT_EQ(requests("create_order"), 0u);
}

TEST_F(Paying, ProductsComeFromTheVendorsCacheElseFromTheGateway) {
  game().init();
  const Spy listed;
  gateway().get_product_list_v2(listed);
  EXPECT_EQ(listed.last()[1], vendor().products);
  gateway().get_product_list("NOBODY", listed);
  EXPECT_EQ(show(listed.last()), "[false,-10]");
  EXPECT_EQ(requests("get_product_infos"), 0u);

  vendor().products = map();
  use<Config>().set_config("pay_tags", list({"b", "a"}));
  gateway().get_product_list("auto", listed);
  settle();
  EXPECT_EQ(listed.last()[1]["gems_300"]["money"], 499);
  EXPECT_TRUE(includes(backend().requests("/v2/get_product_infos").at(0).query(),
                       R"({"channel":"KESGAMES","game":"demo","tags":"a,b","device_platforms":"android"})"));

  answer("get_product_infos", "");
  gateway().get_product_list("TESTER", listed);
  settle();
  EXPECT_EQ(show(listed.last()), "[false,7000004]");
}

// A vendor whose report comes again, as a store that delivers a purchase twice or a host whose callback
// fires twice: the game hears of each order's success once.
class RepeatedPayReport : public GatewayTest {
 protected:
  RepeatedPayReport() { stock(*this); }
};
VUVODEZ_ON_EVERY_OS(RepeatedPayReport);

TEST_P(RepeatedPayReport, NeverAnswersASecondTimeForAPaidOrder) {
  game().enter();
  const Spy bought = listen("analytics_purchase_succ");
  for (const char* product : {"gems_60", "gems_300"}) {
    wait(1s);
    gateway().pay({}, product, 1, {});
    settle();
  }
  const VendorOptions& report = vendor().report();
  report.pay_listener(true, "order-1");
  report.pay_listener(true, "order-1");
  report.pay_listener(false, "order-1", parse(R"({"code":5,"msg":"late"})"));
  EXPECT_EQ(show(game().pay_listener.only()), R"([true,"order-1",{}])");
  EXPECT_EQ(bought.count(), 1u);

  // A failure is no payment: the store may still deliver the order, and an order without an id is not known.
  report.pay_listener(false, "order-2", parse(R"({"code":10004,"msg":"awaiting the store"})"));
  report.pay_listener(true, "order-2");
  report.pay_listener(true, "");
  report.pay_listener(true, "");
  EXPECT_EQ(game().pay_listener.count(), 5u);
  EXPECT_EQ(show(game().pay_listener.calls()[2]), R"([true,"order-2",{}])");
}

TEST_P(RepeatedPayReport, AReportWithoutAnIdIsNeverARepeat) {
  game().enter();
  const VendorOptions& report = vendor().report();
  for (const Value& no_id : {Value(), Value(map())}) {
    report.pay_listener(true, no_id);
    report.pay_listener(true, no_id);
    report.pay_listener(false, no_id, parse(R"({"code":5,"msg":"cancelled"})"));
  }
  ASSERT_EQ(game().pay_listener.count(), 6u);
  EXPECT_EQ(show(game().pay_listener.calls()[1]), R"([true,null,{}])");
  EXPECT_EQ(show(game().pay_listener.calls()[2]), R"([false,null,5,"cancelled",{"platform":"TESTER"}])");
  EXPECT_EQ(show(game().pay_listener.calls()[4]), R"([true,{},{}])");
}

// A logout while the gateway makes an order, and another player's sign-in before its reply: the vendor is
// never asked to pay the departed account's order, and the game hears the cut-off once, at a later tick.
// An order already in the vendor's hands still reports to its own order.
class PaymentCutByLogout : public RepeatedPayReport {};
VUVODEZ_ON_EVERY_OS(PaymentCutByLogout);

TEST_P(PaymentCutByLogout, AnOrderMadeAfterTheLogoutIsNeverPaid) {
  game().enter();
  wait(1s);
  gateway().pay({}, "gems_60", 1, {});
  settle();
  ASSERT_EQ(vendor().payments.count(), 1u);

  const Spy failed = listen("pay_failed");
  backend().delay("/v2/create_order", 5s);
  wait(1s);
  gateway().pay({}, "gems_300", 1, {});
  settle();
  gateway().logout(true);
  EXPECT_EQ(game().pay_listener.count(), 0u) << "never inside the call";
  acquire_through_vendor();
  wait(1min);

  EXPECT_EQ(vendor().payments.count(), 1u);
  EXPECT_EQ(show(game().pay_listener.only()), R"([false,"",7000002,"pay cut off by logout",{}])");
  ASSERT_GE(failed.count(), 1u);
  EXPECT_TRUE(includes(failed.calls()[0][0], R"({"can_pay":true,"code":7000002})"));
  vendor().report().pay_listener(true, "order-1");
  EXPECT_EQ(show(game().pay_listener.last()), R"([true,"order-1",{}])");
}

// On iOS the label's channel has the player verify their real name before an order. A logout while that
// page is open, and a verification posted after it, make no order for whoever signs in next.
class PayerCheckCutByLogout : public GatewayFixture {
 protected:
  PayerCheckCutByLogout() : GatewayFixture(Os::kIos) {
    host().service<SamplePackage>().add_sdk("KESGAMES", {});  // An iOS package of the label's channel.
    stock(*this);
  }
};

TEST_F(PayerCheckCutByLogout, AVerificationAfterTheLogoutMakesNoOrder) {
  backend().service<Accounts>().create("TESTER", "alice").pinfo =
      parse(R"({"attach_info":{"payRealNameSwitch":1}})");
  acquire_through_vendor();
  game().login();
  wait(1s);
  gateway().pay("TESTER", "gems_60", 1, {});
  settle();
  Page page(*this);
  gateway().logout(true);
  vendor().report().logout_listener();
  settle();
  page.post(
      map({{"type", "msg_realname"},
           {"params",
            map({{"status", 20000}, {"report", false}, {"realNameInfo", map({{"realNameStatus", 1}})}})}}));
  settle();
  page.close();
  wait(1min);

  EXPECT_EQ(requests("create_order"), 0u);
  EXPECT_EQ(vendor().payments.count(), 0u);
  EXPECT_EQ(show(game().pay_listener.only()), R"([false,"",7000002,"pay cut off by logout",{}])");
}

}  // namespace
}  // namespace vuvodez::test
