/*
 * Checks how the config builds the base address of a service from environment, product, region,
 * domain and splice rules, and when it rebuilds them and tells subscribers. The tests change
 * settings through the public setters and read the result back under the service's name. A last
 * group looks up vendor settings taken from the host's package on each system.
 */
#include "vuvodez/runtime/config.h"

#include "sandbox/host/device_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

class ConfigTest : public SdkTestOn<Os::kAndroid> {
 public:
  Config& config() { return use<Config>(); }
  std::string base(std::string_view service) { return config().get_config(service).text(); }
};

TEST_F(ConfigTest, SplicesBasesByTheRulesInUse) {
  // In the first case "test" and "ABC" join to "testabc", then come the region "sg", the service
  // and the domain, all in lower case. "product" adds no prefix. The path rule puts "platform" in
  // the host and the service behind the slash; the full-domain rule drops product and region
  // altogether.
  const struct {
    const char *env, *rules, *domain, *expected;
  } cases[] = {
      {"test", "{}", ".Example.NET", "https://testabc-sg-quarvel.example.net"},
      {"product", "{}", ".example.net", "https://abc-sg-quarvel.example.net"},
      {"test", R"({"region_splice_rule":"rule_region_none"})", ".example.net",
       "https://testabc-quarvel.example.net"},
      {"test", R"({"service_splice_rule":"rule_service_splice_in_path"})", ".example.net",
       "https://testabc-sg-platform.example.net/quarvel"},
      {"test", R"({"service_splice_rule":"rule_service_splice_full_domain"})", "api.example.net",
       "https://api.example.net/quarvel"},
  };
  config().set_config("region", "SG");
  for (const auto& c : cases) {
    // The rules given here replace the earlier ones instead of adding to them: the third case
    // removes the region, and the fourth, which does not mention it, has "sg" again.
    config().set_splice_rules(parse(c.rules));
    config().set_domain(c.domain);
    config().autoconfig(c.env, "ABC");
    EXPECT_EQ(base("quarvel"), c.expected);
  }
  // An empty domain is ignored and the last one stays; going back to the default takes
  // reset_domain.
  config().set_domain("");
  EXPECT_EQ(config().get_domain(), "api.example.net");
  config().reset_domain();
  config().reset_splice_rules();
  EXPECT_EQ(config().get_url_base_for_service("bbs"), "https://testabc-sg-bbs.example.com");
  EXPECT_TRUE(call("vuvodez", "CONFIG.get_url_base_for_service").first().is_nil());
}

TEST_F(ConfigTest, OnlyARealChangeIsPublishedAndTheBasesAreRebuiltFirst) {
  config().autoconfig("", "p1");
  std::vector<std::string> heard;
  use<Topics>().subscribe("vuvodez_config_changed", [&] { heard.push_back("any"); });
  use<Topics>().subscribe("vuvodez_config_changed_region",
                          [&](const std::string& region) { heard.push_back(region + " " + base("tesh")); });
  config().set_config("region", "jp");
  config().set_config("region", "jp");
  config().set_config("lang", "EN");  // The device's language already.
  // The repeated "jp" adds nothing. The region's own topic is heard before the general one,
  // although it was subscribed later, and its listener already sees the new base.
  EXPECT_EQ(heard, (std::vector<std::string>{"jp https://p1-jp-tesh.example.com", "any"}));

  config().autoconfig(map({{"region", "kr"}}));
  // Here a region change adds one entry, where set_config added two.
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_EQ(base("tesh"), "https://p1-kr-tesh.example.com");
  EXPECT_EQ(error_of([&] { config().autoconfig("test"); }), "error config option");

  // What becomes part of a host name is never a table's address: the game's table is refused whole.
  EXPECT_EQ(error_of([&] {
              config().set_config("region", map({{"id", "kr"}}));
            }),
            "region must be a string or a number, not a table");
  EXPECT_EQ(error_of([&] {
              config().autoconfig(map({{"env", "test"}, {"product", list({"p2"})}}));
            }),
            "product must be a string or a number, not a table");
  // The refused table also held a valid env, and that must leave no trace: the base has no "test"
  // before "p1".
  EXPECT_EQ(base("tesh"), "https://p1-kr-tesh.example.com");
}

TEST_F(ConfigTest, EveryBaseKeepsHttpsOnTheCdnAndTheBackupRoadToo) {
  config().set_cdn_domain("CDN.example.org");
  config().autoconfig("", "p1");
  EXPECT_EQ(base("tesh-cdn"), "https://CDN.example.org");
  config().register_service("stake");
  EXPECT_EQ(base("stake"), "https://p1-stake.example.com");
  // Registering a service rebuilds this base too, and it then follows the ordinary pattern instead
  // of the CDN domain.
  EXPECT_EQ(base("tesh-cdn"), "https://p1-tesh-cdn.example.com");

  call("vuvodez_config", "set_service_backup");
  config().update_vuvodez_service();
  for (const char* service : {"stake", "quarvel", "tesh", "tesh-cdn", "pusher", "log-collector", "trace"}) {
    EXPECT_EQ(base(service), concat("https://p1-", service, ".example.com"));
  }
  config().set_config("local_quarvel_region", "US");
  // Clearing the local region does not undo the base built from it, which keeps "us".
  config().set_config("local_quarvel_region", {});
  EXPECT_EQ(base("local_quarvel_url_base"), "https://p1-us-quarvel.example.com");
}

class VendorConfigTest : public SdkTest {};
VUVODEZ_ON_EVERY_OS(VendorConfigTest);

TEST_P(VendorConfigTest, OnlyTheHostsListingIgnoresLetterCase) {
  host().service<SamplePackage>().add_sdk("Facebook", {}, map({{"app_id", "7"}}));
  // The package's SDK entries are recorded before the config is asked for them.
  use<PackageMeta>().record();
  Config& config = use<Config>();
  EXPECT_EQ(config.get_vendor_config("Facebook")["app_id"], "7");
  EXPECT_TRUE(config.get_vendor_config("FACEBOOK").is_nil());
  EXPECT_EQ(config.get_vendor_config_v2("FACEBOOK")["app_id"], "7");
  EXPECT_FALSE(config.has_vendor_config("LINE"));
  EXPECT_TRUE(call("vuvodez_config", "has_vendor_config").first().is_nil());
  EXPECT_EQ(config.get_config("os"), name_of(os()));
  EXPECT_EQ(config.get_config("district"), host().service<DeviceService>().profile().country);
}

}  // namespace
}  // namespace vuvodez::test
