#include <string>

#include "sandbox/host/sample_package.h"
#include "tests/official/official_fixture.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/login/skyrel_account.h"
#include "vuvodez/vendors/registry.h"
#include "vuvodez/vendors/vendor_proxy.h"

namespace vuvodez::test {
namespace {

class SkyrelAccountTest : public OfficialTestOn<Os::kIos> {
 protected:
  SkyrelAccount& vendor() { return use<SkyrelAccount>(); }
  static void remember_last_vendor(Sdk& sdk) {
    LazyKeyStore(sdk, "LAST_OFFICIAL_LOGIN_VENDOR", {.permanent = false}).set("SKYREL");
  }
  static std::string failure(int code, std::string_view msg) {
    return concat(R"([false,{"code":)", code, R"(,"msg":")", msg, R"("}])");
  }
};

TEST_F(SkyrelAccountTest, TakesOnlyItsOwnAddressesOnTheCallbackHost) {
  const Heard heard = start(vendor());
  const std::string malformed =
      failure(SKYREL_ACCOUNT_ERROR_CODES::CODE_OAUTH_ERROR_CALLBACK_URL, "ouath error callback url");
  struct Case {
    std::string_view query, host;
    std::string heard;
  } cases[] = {
      {"type=skyrel&access_token=t&nonce=n&state=s", "other.example.com", ""},
      {"type=twitter&access_token=t&nonce=n&state=s", "callback.example.com", ""},
      {"type=skyrel&access_token=t&nonce=n", "callback.example.com", malformed},
      {"access_token=t&nonce=n&error=denied", "callback.example.com",
       failure(SKYREL_ACCOUNT_ERROR_CODES::CODE_OAUTH_FAILED, "mivo id server: denied")},
      {"access_token=t&nonce=n&state=s", "callback.example.com",
       R"([true,{"ext":{},"platform":"SKYREL","ptoken":"t"},{}])"},
      {"type=skyrel&access_token=t2&nonce=n&state=s&login_type=FB", "callback.example.com",
       R"([true,{"ext":{"thirdparty_type":"FB"},"platform":"SKYREL","ptoken":"t2"},{}])"},
  };
  for (const Case& c : cases) {
    heard.auth.clear();
    vendor().login(map());
    reach(c.query, c.host);
    EXPECT_EQ(heard.auth.count() == 0 ? "" : show(heard.auth.only()), c.heard) << c.query;
  }
}

// Any listed page can post a callback address with a token of its own.
TEST_F(SkyrelAccountTest, AnAddressCountsOnlyForALoginThatWaitsForIt) {
  const Heard heard = start(vendor());
  reach("type=skyrel&access_token=forged&nonce=n&state=s");
  EXPECT_EQ(heard.auth.count(), 0u) << "no login waits";

  vendor().login(map());
  reach("type=skyrel&access_token=t&nonce=n&state=s");
  reach("type=skyrel&access_token=forged&nonce=n&state=s");
  EXPECT_EQ(heard.auth.only()[1]["ptoken"], "t") << "the login took one address and waits no longer";

  heard.auth.clear();
  vendor().logout({});
  vendor().login(map());
  vendor().logout({});
  reach("type=skyrel&access_token=forged&nonce=n&state=s");
  EXPECT_EQ(heard.auth.count(), 0u) << "a logout ends the wait";
  EXPECT_FALSE(vendor().can_auto_login());
}

TEST_F(SkyrelAccountTest, TheKeptAddressLogsInWithoutAPageOnlyInItsRegion) {
  use<Config>().set_config(config_key::REGION, "SG");
  {
    const Heard heard = start(vendor());
    vendor().login(map());
    reach("type=skyrel&access_token=kept&nonce=n&state=s&login_type=LINE");
    EXPECT_FALSE(vendor().can_auto_login()) << "no last official vendor";
  }

  restart();
  remember_last_vendor(sdk());
  use<Config>().set_config(config_key::REGION, "sg");
  const Heard heard = start(vendor());
  EXPECT_TRUE(vendor().can_auto_login());
  vendor().login(map());
  EXPECT_EQ(show(heard.auth.only()),
            R"([true,{"ext":{"thirdparty_type":"LINE"},"platform":"SKYREL","ptoken":"kept"},{}])");

  heard.auth.clear();
  use<Config>().set_config(config_key::REGION, "jp");
  EXPECT_FALSE(vendor().can_auto_login());
  vendor().login(map());
  EXPECT_EQ(heard.auth.count(), 0u);

  use<Config>().set_config(config_key::REGION, "sg");
  EXPECT_TRUE(vendor().can_auto_login());
  vendor().logout({});
  EXPECT_EQ(heard.logout.count(), 1u);
  EXPECT_FALSE(vendor().can_auto_login());
}

TEST_F(SkyrelAccountTest, ARefusedTokenIsForgottenButTheFailureGoesOn) {
  remember_last_vendor(sdk());
  const Heard heard = start(vendor());
  struct Case {
    int status;
    std::string_view body;
    bool forgets;
  } cases[] = {
      {406, R"({"body":{"channel_error":{"code":5001034}}})", false},
      {401, R"({"body":{"channel_error":{"code":5001033}}})", false},
      {406, R"({"body":{"channel_error":{"code":5001033}}})", true},
      {5000004, "{}", true},
      {4001103, "{}", true},
  };
  for (const Case& c : cases) {
    vendor().logout({});
    vendor().login(map());
    reach("access_token=t&nonce=n&state=s");
    EXPECT_FALSE(vendor().login_fail(c.status, parse(c.body), {}));
    EXPECT_EQ(vendor().can_auto_login(), !c.forgets) << c.status << c.body;
  }
}

TEST_F(SkyrelAccountTest, BehindTheUmbrellaABindWaitsForThePage) {
  host().service<SamplePackage>().add_sdk("SKYREL", {"ACCOUNT"});
  game().vendors.set("SKYREL", map());
  remember_last_vendor(sdk());
  game().init();
  auto* proxy = dynamic_cast<VendorProxy*>(use<VendorRegistry>().get("SKYREL"));
  ASSERT_NE(proxy, nullptr);
  EXPECT_TRUE(proxy->use_user_center());
  vendor().login(map());
  reach("access_token=kept&nonce=n&state=s");

  proxy->proxy_login_type = "bind";
  EXPECT_TRUE(vendor().can_auto_login());
  game().acquire_listener.clear();
  vendor().login(map());
  settle();
  EXPECT_EQ(game().acquire_listener.count(), 0u);
}

TEST_F(SkyrelAccountTest, APageSignInIsRepeatedAfterARestartWithoutThePageInTheSameRegionOnly) {
  const auto configure = [this] {
    host().service<SamplePackage>().add_sdk("SKYREL", {"ACCOUNT"});
    set_up_package();
    game().vendors.set("SKYREL", map());
  };
  configure();
  acquire("SKYREL");
  EXPECT_EQ(game().acquire_listener.count(), 0u) << "the page has not answered yet";
  reach("type=skyrel&access_token=site-token&nonce=n&state=s&login_type=FB");
  ASSERT_TRUE(game().acquire_listener.only()[0].is_true()) << show(game().acquire_listener.only());
  EXPECT_EQ(gateway().user_info()["platform"], "SKYREL");
  EXPECT_EQ(gateway().user_info()["with"], "OFFICIAL");

  for (const char* region : {"", "jp"}) {
    game().restart();
    configure();
    if (*region) game().params.set("region", region);
    acquire("SKYREL");
    EXPECT_EQ(game().acquire_listener.count(), *region ? 0u : 1u) << region;
  }
  reach("type=skyrel&access_token=site-token&nonce=n&state=s");
  EXPECT_TRUE(game().acquire_listener.only()[0].is_true()) << "the page answers in the new region";
}

TEST_F(SkyrelAccountTest, ApisLieBelowTheCentreOfTheCdnEntry) {
  start(vendor(), map({{"url_base", "https://centre.example.com"}}));
  EXPECT_EQ(vendor().get_api("getServiceTicket"),
            "https://centre.example.com/apiZindra/client/getServiceTicket");
  EXPECT_EQ(vendor().get_api("other/path"), "https://centre.example.com/other/path");

  game().init();
  EXPECT_TRUE(vendor().get_api("login").ends_with("/m")) << vendor().get_api("login");
  EXPECT_FALSE(vendor().get_api("login").starts_with("https://centre.example.com"));
}

}  // namespace
}  // namespace vuvodez::test
