#include "vuvodez/account/realname/page_addresses.h"
#include "sandbox/backend/gateway/realname_service.h"
#include "sandbox/host/channels/kesgames_sdk.h"
#include "tests/support/game.h"
#include "vuvodez/account/user_center/account_gateway.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/runtime/config.h"

namespace vuvodez::test {
namespace {

class PageAddressesTest : public GameTest {
 protected:
  void SetUp() override { game().configure(); }
  PageAddresses& addresses() { return use<PageAddresses>(); }
  static Value query_of(std::string_view url) {
    return url::parse_query(PageAddresses::get_url_parts(url).url_query.value_or("?").substr(1));
  }
};
VUVODEZ_ON_EVERY_OS(PageAddressesTest);

TEST_P(PageAddressesTest, SplitsAnAddressWhicheverWayItsPartsStand) {
  struct Case {
    std::string_view url, base;
    std::optional<std::string> query, fragment;
  };
  const Case cases[] = {
      {"https://a.example/p/?x=1#f", "https://a.example/p", "?x=1", "#f"},
      {"https://a.example/p#f?x=1", "https://a.example/p", "?x=1", "#f"},
      {"https://a.example/p/#f", "https://a.example/p/#f", {}, {}},
      {"?x=1", "?x=1", {}, {}},
      {"https://a.example/p?x=1", "https://a.example/p", "?x=1", {}},
  };
  for (const Case& c : cases) {
    const UrlParts parts = PageAddresses::get_url_parts(c.url);
    EXPECT_EQ(parts.url_base, c.base) << c.url;
    EXPECT_EQ(parts.url_query, c.query) << c.url;
    EXPECT_EQ(parts.url_fragment, c.fragment) << c.url;
  }
}

TEST_P(PageAddressesTest, MergesParametersOverTheOwnQueryAndPutsTheFragmentLast) {
  const std::string merged = PageAddresses::append_query_params(
      "https://a.example/p/#top?sdk_type=1&can_close=true&a%5B1%5D=x", map({{"sdk_type", 2}, {"on", true}}));
  EXPECT_TRUE(merged.starts_with("https://a.example/p?")) << merged;
  EXPECT_TRUE(merged.ends_with("#top")) << merged;
  EXPECT_NE(merged.find("a%5B1%5D=x"), std::string::npos) << merged;
  EXPECT_TRUE(includes(query_of(merged), R"({"sdk_type":"2","can_close":"true","on":"true"})")) << merged;

  EXPECT_EQ(PageAddresses::append_query_params("https://a.example/p#f", map({{"a", "b c"}})),
            "https://a.example/p#f?a=b%20c");
  EXPECT_EQ(PageAddresses::append_query_params("https://a.example/p/?", {}), "https://a.example/p/?");
  EXPECT_EQ(PageAddresses::append_query_params("https://a.example/p", map()), "https://a.example/p?");
}

TEST_P(PageAddressesTest, TellsThePageAboutTheSdkAndTheWaysToVerify) {
  const std::string url =
      addresses().append_sdk_query_params("https://r.example/v?sdk_type=1", true, map({{"scene_type", 2}}));
  const Value query = query_of(url);
  EXPECT_TRUE(includes(query, R"({"sdk_type":"2","ver":"2.0","scene_type":"2",
      "is_support_kespay_auth":"false","realname_type":"id_number"})"))
      << url;
  EXPECT_EQ(query["client_id"], os() == Os::kWindows ? Value() : Value(os() == Os::kIos ? "404" : "403"));
  EXPECT_EQ(query.has("is_kespay_installed"), os() != Os::kWindows);
  EXPECT_EQ(query["client_info"], addresses().get_cas_client_info());
  EXPECT_NE(url.find("%60"), std::string::npos);
  EXPECT_NE(url.find("%3A"), std::string::npos);
  EXPECT_TRUE(query.has("is_support_kes_auth"));

  const Value disabled =
      query_of(addresses().append_sdk_query_params("https://r.example/v?mv_disable_kespay_auth=true", true));
  EXPECT_FALSE(disabled.has("is_support_kes_auth"));
  EXPECT_EQ(disabled["realname_type"], "id_number");
  EXPECT_TRUE(
      query_of(addresses().append_sdk_query_params("https://r.example/v?mv_disable_kespay_auth=false", true))
          .has("is_support_kes_auth"));
  EXPECT_FALSE(
      query_of(addresses().append_sdk_query_params("https://r.example/v", false)).has("client_info"));
}

TEST_P(PageAddressesTest, TheClientInformationNamesTheDevice) {
  const std::string info = addresses().get_cas_client_info();
  EXPECT_TRUE(info.starts_with("machine:")) << info;
  EXPECT_NE(info.find(concat("`os:", name_of(os()), "`game_id:100001`pzdid:")), std::string::npos) << info;
  EXPECT_NE(info.find(os() == Os::kAndroid ? "`imei:" : "`idfa:"), std::string::npos) << info;
  EXPECT_TRUE(info.ends_with(concat("`client_identity:ov", name_of(os()), "`"))) << info;
}

TEST_P(PageAddressesTest, ThePaymentAppsAddressTakesTheLastValueOfEachKeyAndEscapesSeparators) {
  const std::string auth = addresses().get_kes_ios_authinfo(
      R"(auth_type="a&b"&app_id="1"&scope="x y#z"&state="old"&state="s%26t")");
  EXPECT_EQ(auth,
            settings().payment_app_auth_site + "/auth?auth_type=a%26b&app_id=1&scope=x%20y%23z&state=s%26t");
  EXPECT_EQ(addresses().get_kes_ios_authinfo("app_id=\"7\""),
            settings().payment_app_auth_site + "/auth?auth_type=&app_id=7&scope=&state=");
}

// The label's account gateway, as the real-name report reaches it.
class AccountGatewayTest : public PageAddressesTest {
 protected:
  Request report(const Value& si = {}) {
    if (!si.is_nil()) use<AccountGateway>().set_si(si);
    use<AccountGateway>().post(AccountGateway::SERVICE::REALNAME_INFO_REPORT, map({{"token", "p"}}), cb_);
    settle();
    return backend().requests(RealnameService::kReport).back();
  }
  Spy cb_;
};
VUVODEZ_ON_EVERY_OS(AccountGatewayTest);

TEST_P(AccountGatewayTest, SpeaksTheLabelsOwnForm) {
  const Request request = report();
  EXPECT_EQ(request.host, "account-gateway.example.com");
  EXPECT_EQ(request.query()["cver"], "1.0.0");
  EXPECT_EQ(request.query()["gt"], "ng");
  const Value body = request.json();
  EXPECT_EQ(show(body["game"]), R"({"channelId":"DG_2","gameId":"100001"})");
  EXPECT_FALSE(body["client"].has("si"));
  EXPECT_EQ(body["client"].has("fr"), os() != Os::kWindows);
  EXPECT_EQ(body["client"]["appId"],
            os() == Os::kWindows ? Value() : Value(os() == Os::kIos ? "404" : "403"));
  EXPECT_EQ(body["client"]["ex"].has("idfa"), os() == Os::kIos);
  EXPECT_EQ(body["client"]["ex"].has("osId"), os() == Os::kAndroid);
  EXPECT_EQ(body["data"]["token"], "p");
  EXPECT_EQ(cb_.last()[0], false) << "the sandbox knows no such si";

  use<Config>().set_config("product", "ABC");
  EXPECT_EQ(report("gw-si-1").json()["client"]["ex"]["productCode"], "abc");
  use<AccountGateway>().set_si({});
  EXPECT_EQ(report().json()["client"]["si"], "gw-si-1");
  EXPECT_EQ(show(cb_.last()), R"([true,{"realNameInfo":{"adult":0,"realNameStatus":0}}])");

  backend().script(RealnameService::kReport, sandbox::Response::json(parse(R"({"state":{"code":2000000}})")));
  EXPECT_EQ(report().json()["id"].integer_or(0) / 1000, sdk().wall_time());
  EXPECT_EQ(cb_.last()[1], 2000000);
  backend().script(RealnameService::kReport, sandbox::Response::text("<html>"));
  report();
  EXPECT_EQ(cb_.last().size(), 3u);
  EXPECT_EQ(cb_.last()[0], false);
}

TEST_P(AccountGatewayTest, TheGameBlockNamesTheRole) {
  game().enter();
  EXPECT_TRUE(includes(report().json()["game"], R"({"roleId":"7001","zoneId":"s1"})"));
}

}  // namespace
}  // namespace vuvodez::test
