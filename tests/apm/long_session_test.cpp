#include <string>

#include "sandbox/backend/ingester_service.h"
#include "tests/apm/monitor_test.h"
#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/event/event.h"
#include "vuvodez/apm/reporter/reporter.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace vuvodez::test {
namespace {

using sandbox::IngesterService;

class LongMonitoringSessionTest : public MonitorTest {};
VUVODEZ_ON(LongMonitoringSessionTest, Os::kAndroid);

// A session that reports every second keeps the ingester's memory flat: it holds the latest documents.
TEST_P(LongMonitoringSessionTest, TheIngesterKeepsTheLatestDocuments) {
  use<Apm>().init();
  use<ApmReporter>().set_interval(1);
  settle();
  // Not every second carries a report: run on until more were sent than the ingester keeps.
  const size_t seconds = IngesterService::kKeptDocuments * 11 / 10;
  for (size_t i = 1; i <= seconds; ++i) {
    use<ApmEvent>().post(concat("tick ", i), map(), 0, {}, map());
    wait(1s);
  }

  const IngesterService& ingester = backend().service<IngesterService>();
  const std::vector<Value> stats = ingester.documents("stats");
  EXPECT_EQ(stats.size() + ingester.documents("logs").size() + ingester.documents("traces").size(),
            IngesterService::kKeptDocuments);
  ASSERT_FALSE(stats.empty());
  EXPECT_NE(json::encode(stats.back()).value_or("").find(concat("tick ", seconds)), std::string::npos);
}

}  // namespace
}  // namespace vuvodez::test
