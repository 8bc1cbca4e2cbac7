/*
 * Feeds failures into the apm package and checks what becomes of them: an error line, a crash
 * document at the sandbox ingester, and a shutdown at the fifth failure within one collection
 * period. fail throws inside Apm::guard, and crashes lets pending work finish before it reads what
 * the ingester received. Failures before the start-up, failing update callbacks and reports that
 * cannot be delivered are covered as well.
 */
#include "vuvodez/apm/error/err_utils.h"
#include "sandbox/backend/ingester_service.h"
#include "tests/apm/monitor_test.h"
#include "tests/support/fixture.h"
#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/common/global.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/event/event.h"
#include "vuvodez/core/error.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

using sandbox::IngesterService;

class ErrUtilsTest : public MonitorTest {
 protected:
  std::vector<Value> crashes() {
    // Reports are sent asynchronously, so without this the list could be read while one is still
    // on its way.
    settle();
    return backend().service<IngesterService>().documents("crash");
  }
  void fail(std::string_view why) {
    // The guard catches the error, so the test goes on after the throw and can raise the next one.
    use<Apm>().guard([&] { throw Error(std::string(why)); });
  }
};
VUVODEZ_ON_EVERY_OS(ErrUtilsTest);

TEST_P(ErrUtilsTest, FourFailuresAreReportedAndTheFifthStopsThePackage) {
  use<Apm>().init();
  settle();
  for (int i = 1; i <= 4; ++i) fail(concat("boom ", i));
  const std::vector<Value> reports = crashes();
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[0]["err_stack_info"], "Executing function error. Error: boom 1. Traceback:\n");
  // Each report carries the count as it stood at that moment, so the fourth says 4.
  EXPECT_EQ(reports[3]["exception_count"], 4);
  EXPECT_TRUE(reports[0]["resource"].is_map());
  EXPECT_TRUE(use<Apm>().is_initialized());

  fail("boom 5");
  EXPECT_EQ(logged("too many exceptions occur,ready to shutdown dorix..."), 1);
  EXPECT_FALSE(use<ApmGlobal>().is_dorix_sdk_initialized());
  // The fifth failure triggers the shutdown and is not reported itself.
  EXPECT_EQ(crashes().size(), 4u);
  // Later events are dropped; the reporter runs its pending pass and stops.
  use<ApmEvent>().post("late", map(), 0, "after", {});
  wait(61s);
  const size_t logs = backend().service<IngesterService>().documents("logs").size();
  EXPECT_EQ(logs, 1u);  // The start-up's configuration record only.
  // Ten minutes cover many reporting periods, so an unchanged number shows that the reporter has
  // stopped and was not just between two passes.
  wait(600s);
  EXPECT_EQ(backend().service<IngesterService>().documents("logs").size(), logs);
}

TEST_P(ErrUtilsTest, ACrashReportThatCannotBeSentOrIsRefusedLeavesAnErrorLine) {
  use<Apm>().init();
  settle();
  backend().script("/v1/report_dorix_crash", Response::failure(500));
  fail("refused");
  EXPECT_TRUE(crashes().empty());
  EXPECT_EQ(logged("report_dorix_crash err ,status:500 body:"), 1);

  // Without an ingester address nothing is sent.
  use<Configurator>().handle_update(map({{"config", map({{"report", map({{"ingester_server", map()}})}})}}));
  // The update has put an empty table where the address stood, so the report ends at the address
  // lookup.
  fail("no address");
  EXPECT_EQ(logged("cannot get ingester_server from conf"), 1);
  EXPECT_TRUE(crashes().empty());
}

TEST_P(ErrUtilsTest, StoppersSetOnTheBridgeRunAtTheShutdownAndAnythingElseIsIgnored) {
  use<Apm>().init();
  settle();
  Spy collect_stopper;
  call("apm.error.err_utils", "set_collect_stopper", {collect_stopper});
  call("apm.error.err_utils", "set_report_stopper", {5});  // The reporter's own stays.
  // Five failures reach the limit, which runs the registered stopper exactly once.
  for (int i = 0; i < 5; ++i) fail("boom");
  EXPECT_EQ(collect_stopper.count(), 1u);
  // The collector, whose stopper was replaced, goes on; the reporter's pending pass is its last one.
  wait(61s);
  const size_t stats = backend().service<IngesterService>().documents("stats").size();
  wait(600s);
  // Collecting alone delivers nothing to the ingester, so its number of stats documents stands
  // still.
  EXPECT_EQ(backend().service<IngesterService>().documents("stats").size(), stats);
}

TEST_P(ErrUtilsTest, EachCollectionStartsTheCountAgain) {
  use<Apm>().init();
  settle();
  for (int i = 0; i < 4; ++i) fail("before");
  wait(60s);  // The collection reads and clears the count.
  for (int i = 0; i < 4; ++i) fail("after");
  EXPECT_TRUE(use<Apm>().is_initialized());
  EXPECT_EQ(crashes().size(), 8u);
  // Eight failures in total do not stop the package, because no period saw five. The last report
  // counts 4, not 8.
  EXPECT_EQ(crashes()[7]["exception_count"], 4);
}

TEST_P(ErrUtilsTest, AFailureBeforeTheStartUpIsCountedAndLoggedButNotReported) {
  use<ApmGlobal>().set_disable_debug_stack(true);
  fail("early");
  // The error line does not depend on the start-up, but the crash report does.
  EXPECT_EQ(logged("Executing function error. Error: early. Traceback:\n"), 1);
  EXPECT_EQ(logged("disable_debug_stack ..."), 1);
  EXPECT_TRUE(crashes().empty());
}

TEST_P(ErrUtilsTest, AFailingConfigurationUpdateGoesToTheHandlerOnceThePackageRuns) {
  use<Apm>().init();
  settle();
  // A callback failure is swallowed by the update, and counts nothing.
  use<Configurator>().set_update_callback(CATEGORY_EVENT,
                                          [](std::string_view, const Value&) { throw Error("callback"); });
  use<Configurator>().handle_update(map({{"config", map({{"event", map({{"burst", 7}})}})}}));
  // The line matches that of a guarded failure, yet no crash document follows it.
  EXPECT_EQ(logged("Error: callback. Traceback:"), 1);
  EXPECT_TRUE(crashes().empty());
}

}  // namespace
}  // namespace vuvodez::test
