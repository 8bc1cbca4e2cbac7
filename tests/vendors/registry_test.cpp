/*
 * Covers how the registry loads adapters by key, starts them in order, wraps them in proxies and
 * finds them by name or ability, along with ChannelManager and CustomService, which look vendors
 * up. Fake adapters are put under real keys before init, so the registry uses them and loads none
 * of its own for those keys. The fakes live on the test's stack and are registered by reference,
 * so they must outlast the registry's use of them. Tests that need a clean registry call restart()
 * first.
 */
#include "vuvodez/vendors/registry.h"

#include "sandbox/host/sample_package.h"
#include "tests/support/game.h"
#include "tests/vendors/fake_vendors.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/vendors/adapters.h"
#include "vuvodez/vendors/channel_manager.h"
#include "vuvodez/vendors/custom/custom_service.h"
#include "vuvodez/vendors/vendor_proxy.h"

namespace vuvodez::test {
namespace {

// Claims the account ability but overrides just two of its operations. Construction must fail,
// naming simple_token as missing.
class HalfAnAccount final : public Vendor {
 public:
  explicit HalfAnAccount(Sdk& sdk) : Vendor(sdk, "FB", operations_of<HalfAnAccount>(), {Ability::kAccount}) {}
  void check_token(const Value&, const Value&) override {}
  Value merge_info(const Value&, const Value&) override { return {}; }
};

// Adds one operation to the adapter it wraps; a test can tell from skip_qv_order whether the proxy
// was put in place.
class PayingProxy final : public VendorProxy {
 public:
  PayingProxy(std::string key, Vendor& adapter)
      : VendorProxy(std::move(key), adapter, operations_of<PayingProxy, VendorProxy>()) {}
  bool skip_qv_order() override { return true; }
};

class RegistryTest : public GameTest {
 protected:
  VendorRegistry& registry() { return use<VendorRegistry>(); }
  SamplePackage& package() { return host().service<SamplePackage>(); }
};
VUVODEZ_ON_EVERY_OS(RegistryTest);

TEST_P(RegistryTest, AnAdapterHasWhatItOverrides) {
  EXPECT_EQ(error_of([&] { use<HalfAnAccount>(); }), "vendor FB: ACCOUNT/simple_token unimplemented");

  FakeLogin login(sdk(), "FB");
  // FakeLogin declares the account ability alone. Asking for ads as well still passes, while
  // asking for payment fails, and calling can_pay() raises an error.
  EXPECT_TRUE(login.is_support_ability({Ability::kAccount, Ability::kAd}));
  EXPECT_FALSE(login.is_support_ability({Ability::kAccount, Ability::kPay}));
  EXPECT_EQ(error_of([&] { login.can_pay(); }), "PAY/can_pay unimplemented");

  const Value mine = parse(R"({"pid":"1","a":1})");
  // The second table wins where both have a key, and the first must stay unchanged because the
  // result is a new table.
  EXPECT_EQ(show(login.merge_info(mine, parse(R"({"pid":"2"})"))), R"({"a":1,"pid":"2"})");
  EXPECT_EQ(mine["pid"], "1");

  registry().put("FB", login);
  const Value by_name = call("vuvodez_vendors", "get", {"FB"}).first();
  EXPECT_TRUE(by_name["bind_logout"].is_callback());
  // The script side sees just the operations an adapter overrides, so a caller can test for one
  // before using it.
  EXPECT_FALSE(by_name.has("exit"));
  EXPECT_EQ(by_name["is_support_ability"].callback()(list({"ACCOUNT"})).first(), true);
  EXPECT_EQ(show(call("vendors.vendor", "get_methods", {"SHARE"}).first()),
            R"(["share","is_share_support"])");
  EXPECT_TRUE(call("vendors.vendor", "get_methods", {"CHANNEL_AD"}).first().is_nil());
}

TEST_P(RegistryTest, KeysLoadTheirAdaptersOnDemand) {
  for (const AdapterEntry& adapter : list_adapters()) {
    EXPECT_EQ(error_of([&] { adapter.load(sdk()); }), "") << adapter.module;
  }
  // has_vendor() looks without loading; get() loads. That is why the first check finds nothing and
  // the one after get() does.
  EXPECT_EQ(registry().has_vendor("SENTRY"), nullptr);
  ASSERT_NE(registry().get("SENTRY"), nullptr);
  EXPECT_EQ(registry().has_vendor("SENTRY")->type_name(), "SENTRY");
  EXPECT_EQ(registry().get("NOBODY"), nullptr);
  EXPECT_TRUE(call("vuvodez_vendors", "get").first().is_nil());
  // A failed lookup must leave no entry behind, or NOBODY would later look like a known vendor.
  EXPECT_FALSE(variable("vuvodez_vendors", "VENDORS").has("NOBODY"));

  EXPECT_EQ(VendorRegistry::get_vendor_name(parse(R"({"platform":"FB","with":"OFFICIAL"})")), "FB");
  EXPECT_EQ(VendorRegistry::get_vendor_name(parse(R"({"platform":"FB","with":""})")), "");
  EXPECT_EQ(VendorRegistry::get_vendor_name(parse(R"({"platform":"FB"})")), "FB");
}

TEST_P(RegistryTest, ASecondInitResumesAfterTheVendorThatFailed) {
  FakeLogin first(sdk(), "FB"), second(sdk(), "LINE"), third(sdk(), "GOOGLE");
  FakeDesk without_init(sdk());
  for (FakeLogin* vendor : {&first, &second, &third}) registry().put(vendor->type_name(), *vendor);
  registry().put("HELVIX", without_init);
  // Makes the second vendor fail and keeps the default that succeeds, which is put back before the
  // retry.
  const Callback succeed = std::exchange(second.on_init, [](const Callback& cb) { cb(false, 77, "no key"); });
  game().vendors = parse(R"({"FB":{"app":"a1"},"NOBODY":{},"HELVIX":{},"LINE":{},"GOOGLE":{}})");

  game().try_init();
  EXPECT_EQ(show(game().inited.only()), R"([false,77,"no key"])");
  // The start stops at the failure, so the vendor after it has not been touched.
  EXPECT_EQ(third.inits, 0);

  second.on_init = succeed;
  game().init();
  // The first is not started again, the failed one is retried and the third gets its first start:
  // 1, 2, 1. NOBODY, with no adapter, and HELVIX, with no init, do not stop the chain.
  EXPECT_EQ(show(list({first.inits, second.inits, third.inits})), "[1,2,1]");
  EXPECT_EQ(first.opt()["app"], "a1");
  game().acquire("FB");
  game().acquire("GOOGLE");
  EXPECT_EQ(game().acquire_listener.count(), 2u);
}

TEST_P(RegistryTest, ListenersGetTheKeyAndAreLookedUpWhenCalled) {
  FakeLogin vendor(sdk(), "FB");
  registry().put("FB", vendor);
  Callback finish_init;
  // Keeps the callback so the start hangs, which shows that done waits for the adapter.
  vendor.on_init = [&](const Callback& cb) { finish_init = cb; };
  const Spy done, paid, own_exit;
  const Value listeners = map();

  registry().init(map({{"FB", map({{"exit_listener", own_exit}})}}), listeners, done);
  EXPECT_EQ(done.count(), 0u);
  finish_init(true);
  EXPECT_EQ(show(done.only()), "[true]");

  // Added after init and still heard, so the adapter's listener looks the table up at call time.
  // It puts the key FB in front of the arguments.
  listeners.set("pay_listener", paid);
  vendor.opt().pay_listener(false, Value(), "why");
  EXPECT_EQ(show(paid.only()), R"(["FB",false,null,"why"])");
  vendor.opt().exit_listener(true);
  // A listener given in the vendor's own parameters is used as it is, without the key in front.
  EXPECT_EQ(show(own_exit.only()), "[true]");
}

TEST_P(RegistryTest, OnlyTheFirstInitInjectsProxies) {
  for (const bool umbrella_comes_late : {false, true}) {
    // Each pass needs a registry that has not been through an init.
    restart();
    FakeLogin umbrella(sdk(), "OFFICIAL"), adapter(sdk(), "FB");
    PayingProxy proxy("FB", adapter);
    umbrella.proxies = {{"FB", &proxy}};
    registry().put("OFFICIAL", umbrella);
    registry().put("FB", adapter);

    // An init with no vendors still counts as the first, so the umbrella that comes afterwards can
    // no longer inject its proxy.
    if (umbrella_comes_late) registry().init(map(), map());
    registry().init(parse(R"({"OFFICIAL":{},"FB":{}})"), map());
    EXPECT_EQ(registry().get("FB")->has(VendorOp::skip_qv_order), !umbrella_comes_late);
    // With or without the proxy, operations the adapter lacks stay missing and its abilities show
    // through, and the adapter is started once.
    EXPECT_FALSE(registry().get("FB")->has(VendorOp::exit));
    EXPECT_TRUE(registry().get("FB")->supports(Ability::kAccount));
    EXPECT_EQ(adapter.inits, 1);
  }
}

TEST_P(RegistryTest, ListsThePackagedVendorsOfAnAbility) {
  package().add_sdk("FB", {"ACCOUNT", "SHARE"});
  package().add_sdk("ZALO", {"SHARE"});

  EXPECT_EQ(show(registry().get_native_vendors(Ability::kShare)), R"(["FB","ZALO"])");
  // MIVO, and on iOS APPLE, are listed without a package entry. ZALO is packaged for sharing alone
  // and stays out.
  EXPECT_EQ(show(registry().get_vendors(Ability::kAccount)),
            os() == Os::kIos ? R"(["FB","APPLE","MIVO"])" : R"(["FB","MIVO"])");
  EXPECT_EQ(error_of([&] { call("vuvodez_vendors", "get_vendors", {"FLY"}); }), "FLY not found");
}

TEST_P(RegistryTest, AnUnnamedVendorIsTheUmbrellaOrElseTheFirstThatFits) {
  for (const char* key : {"HELVIX", "GOOGLE", "OFFICIAL"}) package().add_sdk(key, {"ACCOUNT", "PAY"});
  FakeLogin google(sdk(), "GOOGLE"), umbrella(sdk(), "OFFICIAL");
  FakeDesk desk(sdk());
  // HELVIX is packaged for accounts, but the desk behind it has no such ability, so the search has
  // to pass over it.
  registry().put("HELVIX", desk);
  registry().put("GOOGLE", google);
  registry().put("OFFICIAL", umbrella);
  ChannelManager& manager = use<ChannelManager>();

  EXPECT_EQ(manager.get_vendor("auto", Ability::kAccount).vendor, &umbrella);
  // With the umbrella's key now held by a desk, the search falls through to GOOGLE.
  registry().put("OFFICIAL", desk);
  EXPECT_EQ(manager.get_vendor("", Ability::kAccount).vendor, &google);
  EXPECT_EQ(show(manager.get_vendor({}, Ability::kShare).to_value()), "{}");
  // An unknown name is kept in the result without a vendor, whereas no name and no fitting vendor
  // give an empty one. With neither name nor ability there is nothing to search by, which is an
  // error.
  EXPECT_EQ(show(manager.get_vendor("NOBODY").to_value()), R"({"vendor_name":"NOBODY"})");
  EXPECT_EQ(error_of([&] { manager.get_vendor({}); }), "vendor_name and ability all unknown");
}

TEST_P(RegistryTest, CustomerServiceFindsAnyLoadedDesk) {
  CustomService& service = use<CustomService>();
  const Spy answer;
  EXPECT_FALSE(service.can_show_custom_service());
  service.show_custom_service(Value(), answer);
  EXPECT_EQ(answer.last()[1], CUSTOM_SERVICE::CODE_NOT_SUPPORT);

  FakeDesk desk(sdk());
  registry().put("HELVIX", desk);
  service.show_custom_service(Value(), answer);
  // The caller passed nil and the desk returns what it was given, so the orientation was filled in
  // on the way. The desk is found by what it overrides, as it declares no ability.
  EXPECT_EQ(show(answer.last()), R"([true,{"orientation":"portrait"}])");
}

}  // namespace
}  // namespace vuvodez::test
