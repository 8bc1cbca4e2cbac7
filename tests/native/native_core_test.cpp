#include "sandbox/host/channel_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/native/native_game.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez::test {
namespace {

class NativeCoreTest : public NativeGameTest {};
VUVODEZ_ON_EVERY_OS(NativeCoreTest);

class MobileNativeCoreTest : public NativeGameTest {};
VUVODEZ_ON_MOBILE(MobileNativeCoreTest);

// A PC signs in and pays on the platform's pages, which the demo plays.
TEST_P(MobileNativeCoreTest, AGamePlaysItsRoadByBridgeMessagesAlone) {
  host().service<SamplePackage>().add_sdk("KESGAMES", {"ACCOUNT", "PAY"});
  init();
  EXPECT_EQ(show(heard("inited")), "[[true,200]]");

  const Value login = map({{"login_vendor", "guest"}});
  call("native.core.login", "login", list({login}));
  const Value acquired = last("acquire");
  ASSERT_TRUE(acquired.at(0).is_true()) << show(acquired);

  call("native.core.login", "enter_game", list({map({{"login_server", "s1"}})}));
  ASSERT_TRUE(last("auth").at(0).is_true()) << show(last("auth"));
  call("native.core.login", "set_player_info",
       list({map({{"server_id", "s1"}, {"player_id", "7001"}, {"player_name", "Ada"}})}));

  call("native.core.pay", "pay", list({map({{"product_id", "gems_60"}, {"count", 1}}), cb("paid")}));
  ASSERT_TRUE(last("pay").at(0).is_true()) << show(last("pay"));
  EXPECT_TRUE(heard("paid").empty()) << "results reach the init's pay listener alone";

  const Value session = call("native.core.login", "user_info").at(0);
  EXPECT_TRUE(includes(session, R"({"code":200,"msg":"","type":"formatted"})"));
  EXPECT_TRUE(session["data"]["token"].has_text());

  restart();
  init();
  call("native.core.login", "login", list({login}));
  EXPECT_EQ(last("acquire").at(1), acquired.at(1)) << "the same guest account comes back";
}

TEST_P(MobileNativeCoreTest, AFailedStartAnswersEveryInitAgainWhenASecondSucceeds) {
  Channel& all = host().service<ChannelService>().channel("ALL");
  all.on_init = [&all](const Value&) { all.report_init(all.calls("init").size() > 1, "no room"); };
  init();
  EXPECT_EQ(show(heard("inited")), R"([[false,-1,"初始化失败"]])");
  init();
  EXPECT_EQ(show(heard("inited")), R"([[false,-1,"初始化失败"],[true,200],[true,200]])");
}

TEST_P(NativeCoreTest, TheFeatureMaskChoosesTheComponents) {
  const struct {
    int features;
    std::vector<std::string> registered;
  } cases[] = {
      {0, {"quarvel"}},
      {1 | 2 | 16 | 64 | 128, {"quarvel", "tesh", "launcher", "block", "age", "favor"}},
      {4, {"quarvel", "friend"}},
      {8 | 32 | 512, {"quarvel", "chat", "push"}},
      {12, {"quarvel", "friend", "chat"}},
  };
  const std::vector<std::string> links = {"quarvel", "tesh", "launcher", "friend", "chat",
                                          "block",   "push", "age",      "favor"};
  for (const auto& c : cases) {
    restart();
    init(map({{"features", c.features}}));
    std::vector<std::string> registered;
    for (const std::string& link : links) {
      if (use<Init>().is_module_registered(link)) registered.push_back(link);
    }
    std::sort(registered.begin(), registered.end());
    std::vector<std::string> expected = c.registered;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(registered, expected) << c.features;
    EXPECT_EQ(show(last("inited")), "[true,200]") << c.features;
  }
}

TEST_P(NativeCoreTest, RefusesAnInitWithoutItsTables) {
  EXPECT_TRUE(call("native.core.init", "init", list({map()})).is_nil());
  EXPECT_TRUE(call("native.core.init", "init", list({"text", map(), cb("inited")})).is_nil());
  EXPECT_TRUE(heard("inited").empty());
  EXPECT_EQ(show(call("native.core.init", "get_opts")), "[{}]");
}

TEST_P(NativeCoreTest, KeepsTheVendorOptionsCompletedFromThePackage) {
  SamplePackage& package = host().service<SamplePackage>();
  package.add_sdk("FB", {"ACCOUNT"}, parse(R"({"app":"a1"})"));
  package.add_sdk("AF", {"STATS"}, parse(R"({"key":"k1"})"));
  package.add_sdk("OFF", {"STATS"}, parse(R"({"_disable":true})"));

  init(parse(R"({"sdk_list":"auto"})"));
  const Value opts = call("native.core.init", "get_opts").at(0);
  EXPECT_TRUE(includes(opts, R"({"FB":{},"AF":{"key":"k1"}})")) << show(opts);
  EXPECT_FALSE(opts.has("OFF"));

  opts.set("FB", "changed");
  EXPECT_EQ(show(call("native.core.login", "sdk_info").at(0)["data"]["FB"]), "{}") << "a copy was handed out";

  init(parse(R"({"sdk_list":{"FB":{"app":"mine"},"XX":{"_disable":false}}})"));
  EXPECT_TRUE(includes(call("native.core.init", "get_opts").at(0), R"({"FB":{"app":"mine"},"XX":{}})"));
}

// The game's own table goes to the gateway, which would otherwise add a vendor that the game switched off
// back from the package.
TEST_P(NativeCoreTest, AVendorTheGameSwitchesOffStaysOffThoughThePackageHasIt) {
  host().service<SamplePackage>().add_sdk("FB", {"ACCOUNT"}, parse(R"({"app":"a1"})"));
  init(parse(R"({"sdk_list":{"FB":{"_disable":true},"XX":{}}})"));
  ASSERT_EQ(show(last("inited")), "[true,200]");
  EXPECT_EQ(show(call("native.core.init", "get_opts")), R"([{"XX":{}}])");
  for (const auto& [key, vendor] : use<VendorRegistry>().loaded()) EXPECT_NE(key, "FB");
}

TEST_P(NativeCoreTest, FormatsPaymentReportsForTheLastPay) {
  const auto report = [this](const Value& args) { return call("native.core.pay", "pay_listener", args); };
  EXPECT_EQ(show(report(parse(R"([false,"",1,"need login!",{}])")).at(0)),
            R"({"code":-1,"data":{"code":1,"ext":{},"msg":"need login!","order_id":""},)"
            R"("msg":"支付失败, code: 1 ,msg: need login!","type":"formatted"})");

  init();
  call("native.core.pay", "pay", list({map({{"product_id", "gems_60"}}), cb("paid")}));
  EXPECT_EQ(show(last("pay")), R"([false,"",1,"need login!",{}])") << "the gateway refuses without a login";
  EXPECT_TRUE(report(parse(R"([true,"O1",{}])")).is_list());
  EXPECT_EQ(show(last("paid")),
            R"([{"code":200,"data":{"orderId":"O1"},"msg":"支付成功","type":"formatted"}])");

  EXPECT_TRUE(call("native.core.pay", "pay", list({cb("paid")})).is_nil()) << "no parameters, no answer";
}

TEST_P(NativeCoreTest, TheProductListNamesTheLowerCodeOnFailure) {
  init();
  call("native.core.pay", "get_product_list", list({map({{"pay_vendor", "NOWHERE"}}), cb("products")}));
  const Value reply = last("products").at(0);
  EXPECT_EQ(reply["code"], -1);
  EXPECT_TRUE(reply["msg"].text().starts_with("获取商品列表失败,code:")) << show(reply);

  call("native.core.pay", "get_product_list", list({map(), cb("products")}));
  EXPECT_EQ(last("products").at(0)["msg"], "获取商品列表成功");
}

TEST_P(NativeCoreTest, EnteringWithoutATokenDoesNothingAndTheUserCentreAnswersAtOnce) {
  init();
  call("native.core.login", "enter_game", list({map({{"login_server", "s1"}})}));
  EXPECT_TRUE(heard("auth").empty());
  EXPECT_EQ(show(call("native.core.login", "open_user_center")),
            R"([{"code":200,"data":{},"type":"formatted"}])");
  EXPECT_TRUE(call("native.core.login", "set_player_info", list({map({{"server_id", "s1"}})})).is_nil());
  EXPECT_EQ(show(call("native.core.login", "user_info")),
            R"([{"code":200,"data":{},"msg":"","type":"formatted"}])");
}

TEST_P(NativeCoreTest, TheDemoHooksAnswerTheirFailureWithoutTheTestModule) {
  call("native.core.login", "analog_enter_game", list({"7001", "Ada", "s1", cb("entered")}));
  EXPECT_EQ(last("entered").at(0)["msg"], "进入游戏失败");
  call("native.core.login", "anlog_login_game", list({map({{"game_token", "t"}}), cb("created")}));
  EXPECT_EQ(last("created").at(0)["msg"], "创建角色失败");
}

}  // namespace
}  // namespace vuvodez::test
