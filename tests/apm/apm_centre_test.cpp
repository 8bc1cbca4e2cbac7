// The package as the configuration centre drives it: a running SDK follows its updates, and its kill switch
// holds from the cached record at the next start.
#include "sandbox/backend/config_center_service.h"
#include "sandbox/backend/ingester_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/game.h"
#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/stats/collector.h"
#include "vuvodez/apm/store/store.h"
#include "vuvodez/core/json.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class ApmCentreTest : public GameTest {
 protected:
  ApmCentreTest() { use<Log>().open_log(true); }

  ConfigCenterService& centre() { return backend().service<ConfigCenterService>(); }
  // The collections queued since the last look; the reporter is off, so the store keeps them.
  size_t collections() {
    size_t count = 0;
    for (const Value& record : use<ApmStore>().retrieve_data(DataType::kStats).items()) {
      count += record["type"] == "apm_stats" ? 1 : 0;
    }
    return count;
  }
};
VUVODEZ_ON_EVERY_OS(ApmCentreTest);

TEST_P(ApmCentreTest, TheCollectorFollowsTheCentreAndTheKillSwitchHoldsAfterARestart) {
  const Value report_off = map({{"enabled", false}});
  centre().publish("apm", map({{"report", report_off}}));
  game().init();
  wait(10s);  // Collections at 70 s, 130 s, ...; the centre is polled at 120 s, 240 s, ...
  use<Apm>().init();
  settle();
  centre().publish("apm", map({{"report", report_off}, {"stats", map({{"collect_interval", 30}})}}));
  wait(119s);
  EXPECT_EQ(collections(), 1u);
  EXPECT_EQ(use<StatsCollector>().interval(), 30);
  wait(1s);  // The pending collection keeps its time.
  EXPECT_EQ(collections(), 1u);
  wait(29s);
  EXPECT_EQ(collections(), 0u);
  wait(1s);  // The later ones come every 30 s.
  EXPECT_EQ(collections(), 1u);

  centre().publish("apm", map({{"report", report_off},
                               {"stats", map({{"collect_interval", 30}})},
                               {"global", map({{"enabled", false}})}}));
  wait(90s);  // The poll at 240 s brings the kill switch, which waits for the next start.
  EXPECT_EQ(collections(), 3u);

  game().restart();
  backend().script(ConfigCenterService::kRoute,
                   Response::failure(500));  // The start reads the cached record.
  const int token_requests = backend().service<sandbox::IngesterService>().token_requests();
  game().init();
  use<Apm>().init();
  wait(300s);
  EXPECT_EQ(logged("apm modules is disabled by config center"), 1);
  EXPECT_FALSE(use<Apm>().is_initialized());
  EXPECT_EQ(collections(), 0u);
  EXPECT_EQ(backend().service<sandbox::IngesterService>().token_requests(), token_requests);
}

TEST_P(ApmCentreTest, TheVendorStartsThePackageAndTheFirstReportCarriesTheSdksCalls) {
  for (std::string_view key : {"APM"}) {
    host().service<sandbox::SamplePackage>().add_sdk(key);
    game().vendors = map({{key, map()}});
  }
  game().init();
  game().login();
  sandbox::IngesterService& ingester = backend().service<sandbox::IngesterService>();
  EXPECT_EQ(ingester.token_requests(), 1);
  wait(61s);
  const std::vector<Value> stats = ingester.documents("stats");
  ASSERT_FALSE(stats.empty());
  const std::string text = json::encode(stats[0]).value_or("");
  EXPECT_NE(text.find(R"({"key":"token","value":{"stringValue":"sandbox-apm-token"}})"), std::string::npos);
  EXPECT_NE(text.find(R"("name":"api_stats")"), std::string::npos);
  EXPECT_NE(text.find(R"("key":"app_script_mem")"), std::string::npos);
  const std::vector<Value> logs = ingester.documents("logs");
  ASSERT_FALSE(logs.empty());
  EXPECT_NE(json::encode(logs[0]).value_or("").find(R"({"key":"module","value":{"stringValue":"conf"}})"),
            std::string::npos);
}

}  // namespace
}  // namespace vuvodez::test
