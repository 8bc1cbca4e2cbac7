#include "vuvodez/vendors/attribution/search_ads.h"

#include "sandbox/backend/account/center_reply.h"
#include "sandbox/backend/ads/ad_services.h"
#include "tests/ads/ads_fixture.h"
#include "vuvodez/core/text.h"

namespace vuvodez::test {
namespace {

class SearchAdsTest : public GameTestOn<Os::kIos> {
 protected:
  SearchAdsTest() { package_vendors(game(), host(), {"ASA"}); }

  // Answers the native step with these bodies in turn; nil leaves a call unanswered, and a number is a
  // failure of the bridge with that code.
  void answer_native(std::vector<Value> bodies) {
    auto queue = std::make_shared<std::vector<Value>>(std::move(bodies));
    channel(host(), "ASA").on_async("ASYNC_GET_ASA_INFO", [queue](const ChannelCall&, ChannelReply reply) {
      if (queue->empty()) return;
      const Value body = queue->front();
      queue->erase(queue->begin());
      if (body.is_number()) return reply(static_cast<int>(body.integer_or(0)));
      if (!body.is_nil()) reply(0, body);
    });
  }
  std::vector<Value>& uploads() { return backend().service<PlatformLogs>().uploads; }
  // The analytics record of the only upload.
  Value uploaded() {
    EXPECT_EQ(uploads().size(), 1u);
    return uploads().empty() ? Value() : uploads().back()["log"];
  }
  void run() {
    game().init();
    wait(120s);
  }

  static Value token(std::string_view text) {
    return parse(concat(R"({"succ":true,"data":{"asaToken":")", text, R"("}})"));
  }
};

TEST_F(SearchAdsTest, ATimeOutThenATokenThatAppleFailsUploadsTheTokenAsAFailure) {
  Analytics analytics(*this);
  answer_native({{}, token("tok-1")});
  backend().script(AppleAttribution::kPath, Response::failure(500));
  run();
  EXPECT_EQ(channel(host(), "ASA").calls("ASYNC_GET_ASA_INFO").size(), 2u);
  EXPECT_EQ(analytics.actions("asa_call_native_timeout").size(), 1u);
  EXPECT_EQ(backend().requests(AppleAttribution::kPath).at(0).body, "tok-1");
  const Value record = uploaded();
  EXPECT_EQ(record["event"], "sdk.asa.fail");
  EXPECT_TRUE(
      includes(record["params"], R"({"data":{"asaToken":"tok-1"},"error_code":10001,"sub_error_code":500})"));
  // Once at the refusal, once after the upload.
  EXPECT_EQ(analytics.actions("asa_fail").size(), 2u);
}

TEST_F(SearchAdsTest, AnAttributionRecordIsUploadedAsASuccess) {
  Analytics analytics(*this);
  answer_native({token("tok-2")});
  use<SearchAds>().update_mock_attribution_option(true);
  use<SearchAds>().update_mock_attribution_value(false);
  run();
  const Value record = uploaded();
  EXPECT_EQ(record["event"], "sdk.asa.succ");
  EXPECT_TRUE(includes(record["params"], R"({"data":{"asaToken":"tok-2","asaInfo":{"attribution":false}}})"));
  EXPECT_FALSE(record["params"].has("error_code"));
  EXPECT_TRUE(includes(analytics.action("asa_succ"), R"({"is_priority_high":"true"})"));
}

TEST_F(SearchAdsTest, TheNativeStepGivesUpAfterFourAttempts) {
  struct Case {
    std::vector<Value> answers;
    std::string_view expected;
  };
  const Value refused = parse(R"({"succ":false,"type":"asaToken","errorCode":3,"errorMsg":"denied"})");
  const Value unknown = parse(R"({"succ":false,"type":"other","errorCode":4})");
  for (const Case& c :
       {Case{{{}, {}, {}, {}}, R"({"error_code":20000,"data":{}})"},
        Case{{refused, refused, refused, refused},
             R"({"error_code":10000,"sub_error_code":3,"sub_error_msg":"denied"})"},
        Case{{unknown, unknown, unknown, unknown}, R"({"error_code":20000,"sub_error_code":4})"},
        Case{{7, 7, 7, 7}, R"({"error_code":20000,"sub_error_code":7})"}}) {
    game().restart();
    uploads().clear();
    answer_native(c.answers);
    run();
    EXPECT_EQ(channel(host(), "ASA").calls("ASYNC_GET_ASA_INFO").size(), 4u);
    EXPECT_EQ(uploaded()["event"], "sdk.asa.fail");
    EXPECT_TRUE(includes(uploaded()["params"], c.expected)) << c.expected;
    channel(host(), "ASA").forget_calls();
  }
}

TEST_F(SearchAdsTest, AnAppleRefusalIsUploadedOnceAndARefusedUploadEndsWithItsCode) {
  Analytics analytics(*this);
  answer_native({token("tok-3")});
  backend().script(AppleAttribution::kPath, Response::failure(400));
  backend().script(PlatformLogs::kLog, center_refusal(4002, "full"), 4);
  run();
  EXPECT_EQ(backend().requests(PlatformLogs::kLog).size(), 4u);
  EXPECT_TRUE(uploads().empty());
  EXPECT_TRUE(includes(analytics.action("asa_fail"),
                       R"({"error_code":40000,"sub_error_code":4002,"sub_error_msg":"full",
                                                         "data":{"asaToken":"tok-3"}})"));
}

TEST_F(SearchAdsTest, TheOlderDataAndAMissingFrameworkAreUploadedAtOnce) {
  answer_native({parse(R"({"succ":false,"type":"iAdNotSupport"})")});
  run();
  EXPECT_TRUE(includes(uploaded()["params"], R"({"error_code":30000})"));

  game().restart();
  uploads().clear();
  answer_native({parse(R"({"succ":true,"data":{"asaInfo":{"Version3.1":{"iad-attribution":"false"}}}})")});
  use<SearchAds>().update_mock_attribution_option(true);
  use<SearchAds>().update_mock_attribution_value(true);
  run();
  EXPECT_TRUE(
      includes(uploaded()["params"], R"({"data":{"asaInfo":{"Version3.1":{"iad-attribution":true}}}})"));
  EXPECT_TRUE(backend().requests(AppleAttribution::kPath).empty());
}

class CaidTest : public GameTestOn<Os::kIos> {
 protected:
  CaidTest() { package_vendors(game(), host(), {"CBA"}); }
  std::vector<Value>& uploads() { return backend().service<PlatformLogs>().uploads; }
};

TEST_F(CaidTest, TheRecordIsUploadedWithItsScene) {
  Analytics analytics(*this);
  game().init();
  wait(60s);
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_EQ(uploads()[0]["log"]["event"], "sdk.caid");
  EXPECT_TRUE(includes(uploads()[0]["log"]["params"], R"({"data":{"countryCode":"US"}})"));
  EXPECT_EQ(uploads()[0]["use_scene"], "cba");
  EXPECT_EQ(analytics.actions("cba_succ").size(), 1u);

  game().restart();
  uploads().clear();
  host().sync_function("get_cba_tweleve_info", [] { return ""; });
  game().init();
  wait(60s);
  EXPECT_TRUE(uploads().empty());
  EXPECT_TRUE(includes(analytics.actions("cba_fail").at(0), R"({"error_code":10000})"));
}

class OtherSearchAdsTest : public GameTest {};
VUVODEZ_ON(OtherSearchAdsTest, Os::kAndroid, Os::kWindows);

TEST_P(OtherSearchAdsTest, OnlyHomeMarketIphonesAreAttributed) {
  package_vendors(game(), host(), {"ASA", "CBA"});
  game().init();
  wait(60s);
  EXPECT_TRUE(channel(host(), "ASA").calls().empty());
  EXPECT_TRUE(backend().service<PlatformLogs>().uploads.empty());
}

}  // namespace
}  // namespace vuvodez::test
