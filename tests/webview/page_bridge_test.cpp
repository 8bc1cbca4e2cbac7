#include "tests/support/analytics.h"
#include "tests/webview/web_fixture.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/social/social.h"
#include "vuvodez/webview/js_bridge_adapter.h"
#include "vuvodez/webview/web.h"

namespace vuvodez::test {
namespace {

class PageBridgeTest : public WebTest {
 protected:
  void SetUp() override {
    WebTest::SetUp();
    sdk().catalog().add("shop.basket", [this](Sdk&, Exports& exports) {
      exports.function("items.add", [this](Args args) {
        added_.callback().apply(args);
        return Values{"two", Value(), 2};
      });
      exports.function("explode", [] { fail("boom"); });
    });
    use<Log>().open_log(true);
    use<Web>().open_webview(listed("page"));
  }

  Spy added_;
};
VUVODEZ_ON_EVERY_OS(PageBridgeTest);

TEST_P(PageBridgeTest, APageGetsResultsAndLaterCallbacksUnderItsOwnId) {
  Page page(*this);
  const Page::Answers first = page.sync_call("shop.basket", "items.add", {"account-record"});
  const Callback answer_first = added_.last()[1].callback();
  const Page::Answers second = page.call("vuvodez_vesk.shop.basket", "items.add", {1, Value(), 3});
  const Callback answer_second = added_.last()[1].callback();

  answer_first(false, Value(), "why");
  answer_first();
  answer_second(map({{"ver", "v2"}, {"succ", true}}), "dropped");
  EXPECT_EQ(show(first.all()), R"([["two",null,2],[false,null,"why"],[]])");
  EXPECT_EQ(show(second.all()), R"([{"succ":true,"ver":"v2"}])");
  EXPECT_EQ(logged("account-record"), 0);
}

TEST_P(PageBridgeTest, ABadCallGetsNoAnswer) {
  Page page(*this);
  const std::pair<const char*, const char*> calls[] = {
      {"shop/basket", "items.add"},
      {"shop..basket", "items.add"},
      {"shop.basket.", "items.add"},
      {"shop.basket", ".items.add"},
      {"shop.basket", "items add"},
      {"../shop", "x"},
      {"", ""},
      {"nowhere", "items.add"},
      {"shop.basket", "items"},
      {"shop.basket", "no.add"},
      {"shop.basket", "explode"},
      {"vuvodez_web", "add_injection_host"},
  };
  for (const auto& [module, function] : calls) {
    EXPECT_EQ(page.sync_call(module, function).count(), 0u) << module << " " << function;
  }
  for (const char* args :
       {R"({})", R"({"chl":"other"})", R"({"chl":"lua_call"})", R"({"chl":"lua_call","params":7})",
        R"({"chl":"social","type":"nowhere","params":{}})", R"({"chl":"social","type":"system_share"})",
        R"({"chl":"webview","action":"print"})", R"({"chl":"cloud_game","type":"other"})"}) {
    EXPECT_EQ(page.post(args).count(), 0u) << args;
  }
  EXPECT_EQ(added_.count(), 0u);
  EXPECT_EQ(logged("调用函数失败, module: shop.basket, function: explode, error: boom"), 1);
}

TEST_P(PageBridgeTest, TheCloudRoadBindsNestedCallbacksToItsOwnOutput) {
  JsBridgeAdapter& adapter = use<JsBridgeAdapter>();
  adapter.input2(
      parse(R"({"module":"shop.basket","function":"items.add","params":[{"on":{"_func_id":"n"}}]})"));
  const Callback nested = added_.only()[0]["on"].callback();
  nested("nobody listens yet");

  const Spy sent;
  adapter.output2 = sent;
  nested(1);
  adapter.input2(parse(R"({"module":"shop.basket","function":"items.add","syncCall":true,
                           "params":{"1":"a","_func_id":"own"}})"));
  ASSERT_EQ(sent.count(), 2u);
  EXPECT_EQ(show(sent.calls()[0]), R"(["n",[1]])");
  EXPECT_EQ(sent.last()[0], "own");
  EXPECT_EQ(show(added_.last()), R"(["a"])");
}

TEST_P(PageBridgeTest, SharesWithItsImagesDecoded) {
  const Spy share;
  use<Social>().share.wrap(share);
  const Page::Answers answers = Page(*this).post(R"({"chl":"social","type":"system_share","params":{"media":[
      {"type":"image_data","data":"UE5H"},{"type":"image_url","data":"UE5H"}]}})");
  const Values shared = share.only();
  EXPECT_EQ(shared[2]["media"].at(0)["data"], "PNG");
  EXPECT_EQ(shared[2]["media"].at(1)["data"], "UE5H");

  shared[3].callback()(true);
  shared[3].callback()(false, 7, "cancelled");
  EXPECT_EQ(show(answers.all()), R"([{"code":0,"msg":"success"},{"code":7,"msg":"cancelled"}])");
}

TEST_P(PageBridgeTest, RecordsEachStatisticOnceAndCapturesThePage) {
  Page(*this).close();
  use<Web>().open_webview(listed("second"));
  Page page(*this);
  page.post(R"({"chl":"biz_stat","bizid":"b1","action":"both","type":"t"})");
  page.post(R"({"chl":"biz_stat","action":"tap","params":{"x":1}})");
  Analytics analytics(*this);
  EXPECT_EQ(analytics.bizids("b1").size(), 1u);
  EXPECT_EQ(analytics.actions("both").size(), 0u);
  EXPECT_EQ(analytics.action("tap")["x"], 1);

  const Value capture = page.post(R"({"chl":"webview","action":"capture"})").last();
  EXPECT_EQ(capture["body"].has("img_uri"), os() != Os::kWindows);
}

}  // namespace
}  // namespace vuvodez::test
