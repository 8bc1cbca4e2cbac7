/*
 * Runs the CDN document through a simulated backend and checks the hosts, settings and service
 * addresses that come out of it. A test edits the served document or scripts replies first, then
 * has `configure_overseas` restart the game with new parameters, and then either starts the whole
 * game or calls `init_config` alone. Results are read back from `Config`, `CdnConfig` and
 * `WebConfig`. The served document belongs to the backend and outlives those restarts, so looped
 * cases write the same fields again each time.
 */
#include "vuvodez/gateway/cdn_config.h"

#include "sandbox/backend/cdn_service.h"
#include "sandbox/backend/config_center_service.h"
#include "tests/support/game.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/webview/web_config.h"

namespace vuvodez::test {
namespace {

class CdnConfigTest : public GameTest {
 protected:
  CdnConfig& cdn() { return use<CdnConfig>(); }
  CdnService& service() { return backend().service<CdnService>(); }
  Value config(std::string_view key) { return use<Config>().get_config(key); }

  void configure_overseas(std::string_view params) {
    // The restart gives each case of a loop a fresh run. The case's own parameters are merged
    // last, over the two set here for all of them.
    game().restart();
    game().params = map({{"overseas", true}, {"server_domain", "games.example.org"}});
    game().params.update(parse(params));
    game().configure();
  }
  Values init_config() {
    const Spy answer;
    cdn().init_config(answer);
    settle();
    return answer.only();
  }
};
VUVODEZ_ON_EVERY_OS(CdnConfigTest);

TEST_P(CdnConfigTest, AnOverseasStartNeedsASoundDocument) {
  configure_overseas(R"({"publish_area":"sg"})");
  const Spy announced = listen("global_cdn_config_succ");
  // Scripted replies are used up in order: the first `try_init` meets the 500, the second the
  // broken text under status 200, and `acquire` finds no script left and gets the service's real
  // document.
  backend().script(CdnService::kRoute, Response::json(map({{"message", "down"}}), 500));
  backend().script(CdnService::kRoute, Response::text("{broken"));

  game().try_init();
  EXPECT_EQ(show(game().inited.last()), R"([false,500,"down"])");
  game().try_init();
  EXPECT_EQ(show(game().inited.last()), R"([false,200,"quarvel-config body parse failed"])");
  EXPECT_TRUE(cdn().get_global_cdn_config().is_nil());
  EXPECT_EQ(announced.count(), 0u);

  game().acquire();
  EXPECT_TRUE(announced.only()[0].has("quarvel-config"));
  EXPECT_EQ(backend().requests(CdnService::kRoute).back().url,
            "https://config-cdn.games.example.org/demo/quarvel-config");
  EXPECT_EQ(backend().requests("/acquire").back().host, "demo-sg-quarvel.games.example.org");
  EXPECT_EQ(backend().requests(ConfigCenterService::kRoute).back().host, "config-sg.example.com");
  EXPECT_TRUE(contains(use<WebConfig>().white_hosts(), ".pages-sg.example.com"));
}

TEST_P(CdnConfigTest, TheDocumentListsOnlyHostsWithinOneRegistrableDomain) {
  configure_overseas(R"({"publish_area":"sg"})");
  service().entry("sg").set("domain_whitelist",
                            list({".pages-sg.example.com", ".com", "", ".co.uk", "*.github.io", "bbs.com.cn",
                                  "*.fans.example.org", "game.co.uk", "*.*.example.net", "192.0.2.7"}));
  game().acquire();
  const Value hosts = use<WebConfig>().white_hosts();
  // An exact host under a public suffix is one owner's: "game.co.uk" reaches no other site.
  for (const char* host : {".pages-sg.example.com", "*.fans.example.org", "game.co.uk", "192.0.2.7"}) {
    EXPECT_TRUE(contains(hosts, host)) << host;
  }
  for (const char* host : {".com", "", ".co.uk", "*.github.io", "com.cn", "*.*.example.net"}) {
    EXPECT_FALSE(contains(hosts, host)) << host;
  }
}

TEST_P(CdnConfigTest, RegionAndEntryFollowTheArea) {
  // An area without an entry, such as "jp", falls back to HK. The local region compares case, the
  // entry lookup does not: "SG" gives local region HK but entry "sg". An explicit `region` decides
  // the region and the entry, and leaves the local region alone: "hk" with region "sg" keeps HK.
  const struct {
    const char *params, *local_region, *region, *entry_area;
  } cases[] = {
      {R"({"publish_area":"sg"})", "SG", "SG", "sg"},
      {R"({"publish_area":"jp"})", "HK", "HK", "hk"},
      {R"({"publish_area":"SG"})", "HK", "HK", "sg"},
      {R"({"district":"SG"})", "SG", "SG", "sg"},
      {R"({"publish_area":"hk","region":"sg"})", "HK", "sg", "sg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    configure_overseas(c.params);
    EXPECT_EQ(show(init_config()), "[true]");
    EXPECT_EQ(config("local_quarvel_region"), c.local_region);
    EXPECT_EQ(config("region"), c.region);
    EXPECT_EQ(cdn().get_current_cdn_config()["area"], c.entry_area);
  }
}

TEST_P(CdnConfigTest, TheDocumentChoosesTheSpliceRules) {
  // With `append_region` the area goes into each host, as in demo-sg-chat. With `service_rule` 1
  // the gateway becomes a path under the platform host, and `pf_domain` replaces that host for the
  // gateway but not for chat.
  const struct {
    const char* route_rule;
    Value pf_domain;
    const char *gateway, *chat;
  } cases[] = {
      {R"({"append_region":true})",
       {},
       "https://demo-sg-quarvel.games.example.org",
       "https://demo-sg-chat.games.example.org"},
      {R"({"service_rule":1})",
       {},
       "https://demo-platform.games.example.org/quarvel",
       "https://demo-chat.games.example.org"},
      {R"({"service_rule":1})", "pf.example.net", "https://pf.example.net/quarvel",
       "https://demo-chat.games.example.org"},
  };
  for (const auto& c : cases) {
    // Both fields are written in every case, the empty `pf_domain` included, and before
    // `init_config`, which fetches the document.
    service().document().set("route-rule", parse(c.route_rule));
    service().entry("sg").set("pf_domain", c.pf_domain);
    configure_overseas(R"({"publish_area":"sg"})");
    init_config();
    EXPECT_EQ(config("quarvel"), c.gateway);
    EXPECT_EQ(cdn().get_base_url_for_service("chat"), c.chat);
  }
}

TEST_P(CdnConfigTest, OnlyTheGlobalGatewayNeedsARegion) {
  // "jp" falls back to the "hk" entry, which now is no default, so there is no chat entry. That
  // alone does not fail the start; with the global gateway enabled it does, and the message names
  // the area asked for, "jp", not the fallback.
  service().entry("hk").set("default", false);
  configure_overseas(R"({"publish_area":"jp"})");
  EXPECT_EQ(show(init_config()), "[true]");
  EXPECT_TRUE(cdn().get_current_chat_config().is_nil());

  use<Config>().set_config(config_key::GLOBAL_QUARVEL_ENABLED, true);
  const Values result = init_config();
  EXPECT_EQ(result[1], GLOBAL_QUARVEL_ERROR_CODE::GLOBAL_QUARVEL_URL_INVALID);
  EXPECT_EQ(result[2], "has no default url for region:jp");
}

TEST_P(CdnConfigTest, AHomeBuildDownloadsNothing) {
  game().init();
  EXPECT_TRUE(backend().requests(CdnService::kRoute).empty());
  EXPECT_TRUE(cdn().get_current_cdn_config().is_nil());
}

}  // namespace
}  // namespace vuvodez::test
