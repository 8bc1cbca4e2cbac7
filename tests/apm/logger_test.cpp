#include "vuvodez/apm/log/logger.h"
#include "sandbox/backend/ingester_service.h"
#include "tests/apm/monitor_test.h"
#include "tests/support/fixture.h"
#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/common/global.h"
#include "vuvodez/apm/common/time.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/log/formatter.h"
#include "vuvodez/apm/log/init.h"
#include "vuvodez/apm/log/text_form.h"
#include "vuvodez/apm/reporter/otlp_http.h"
#include "vuvodez/apm/store/store.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

using sandbox::IngesterService;

// Catches every record that a logger hands to its buckets.
class Catcher final : public LogBucket {
 public:
  Value put(std::string_view, LogRecord& record) override {
    records.push_back(record);
    return true;
  }
  std::vector<LogRecord> records;
};

class LoggerTest : public MonitorTest {
 protected:
  // A started package whose records reach the store rather than the host's log files.
  void start_without_binding() {
    host().remove(host_names::kJsonBinding);
    use<Apm>().init();
    settle();
    use<ApmStore>().retrieve_data(DataType::kLog);  // The start-up's configuration record.
  }
  Value queued_logs() { return use<ApmStore>().retrieve_data(DataType::kLog); }
  std::string message(size_t index) { return to_text(queued_logs_.at(index)["body"]["message"]); }

  Value queued_logs_;
};
VUVODEZ_ON_EVERY_OS(LoggerTest);

TEST(TemplateRuleTest, SlotsEscapesAndArgumentMaps) {
  struct Case {
    std::string_view tpl;
    std::vector<std::string> values;
    std::string_view text;
    bool has_args;
  };
  const Case cases[] = {
      {"{x} {y}", {"1", "2"}, "x:1 y:2", true},
      {"{x} {y}", {"p", "q", "r"}, "x:p y:q", false},
      {"{{{x} {y}}}", {"p", "q"}, "{x:p y:q}", true},
      {"{x} {{{y}}} {{z}}", {"p", "q", "r"}, "x:p {y:q} {z}", false},
      {"{{{x} {y} z}", {"p", "q"}, "{x:p y:q z}", true},
      {"{ {x} {y}}} z", {"p", "q"}, "{ x:p y:q} z", true},
      {"{a} {b} {c} {d} {e}", {"nil", "false", "true", "2.5", "7"}, "a:nil b:false c:true d:2.5 e:7", true},
      {"", {"v"}, "", false},
      {"no slots", {"v"}, "no slots", false},
  };
  for (const Case& c : cases) {
    const FilledTemplate filled = fill_template(c.tpl, c.values);
    EXPECT_EQ(filled.text, c.text) << c.tpl;
    EXPECT_EQ(filled.args.is_map(), c.has_args) << c.tpl;
  }
  const FilledTemplate named = fill_template("{a} {a} {}", {"1", "2", "3"});
  EXPECT_EQ(named.args["a"], "1");
  EXPECT_EQ(named.args["a#2"], "2");
  EXPECT_EQ(named.args["#3"], "3");
  try {
    fill_template("{{x}", {"p"});
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "mismatched parentheses");
  }
  try {
    fill_template("{x} {y}", {"p"});
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "no value to {x} {y} (y#2)");
  }
}

TEST(TableDumpTest, NestedTablesIndentUnderTheirKeyAndRepeatsShowTheirPath) {
  EXPECT_EQ(table_dump(map({{"a", 1}, {"b", map({{"c", 2}, {"d", 3}})}})), "+a [1]\n+b+c [2]\n| +d [3]");
  const Value cycle = map({{"k", 1}});
  cycle.set("me", cycle);
  EXPECT_EQ(table_dump(cycle), "+k [1]\n+me {.}");
  const Value shared = map({{"x", 1}});
  EXPECT_EQ(table_dump(map({{"p", shared}, {"q", shared}})), "+p+x [1]\n+q {.p}");
  const TextHook hook = [](const Value& table) -> std::optional<std::string> {
    if (table["own"].is_nil()) return std::nullopt;
    return std::string("OWN");
  };
  EXPECT_EQ(table_dump(map({{"t", map({{"own", 1}})}}), hook), "+t {OWN}");
  EXPECT_EQ(table_dump(map({{"own", 1}}), hook), " {OWN}");
  cycle.clear();
}

TEST_P(LoggerTest, NothingIsWrittenOrCountedBeforeTheStartUpOrBelowTheLevel) {
  ApmLog& log = use<ApmLog>();
  log.Error({"early"});
  EXPECT_EQ(use<LoggerHub>().stats()["level"].get(2), 0);
  start_without_binding();
  log.Info({"quiet"});
  log.Error({"loud", 1, true});
  EXPECT_EQ(use<LoggerHub>().stats()["level"].get(4), 0);
  EXPECT_EQ(use<LoggerHub>().stats()["level"].get(2), 1);
  queued_logs_ = queued_logs();
  ASSERT_EQ(queued_logs_.size(), 1u);
  const Value body = queued_logs_.at(0)["body"];
  EXPECT_EQ(body["message"], "loud 1 true");
  EXPECT_EQ(body["event_name"], "pure_log");
  EXPECT_EQ(body["level"], "ERR");
  EXPECT_EQ(body["module"], "app");
}

TEST_P(LoggerTest, TemplatesCarryTheirArgumentsAndEachEntryKeepsItsOwnTags) {
  start_without_binding();
  ApmLog& log = use<ApmLog>();
  int round = 0;
  log.logger().tag("round", Callback([&] { return ++round; }));
  log.logger().tag("fixed", 7);
  log.ErrorS({"paid {amount} in {shop}", 30, "north"});
  log.ErrorS({"paid {amount} in {shop}", 12, "south"});
  queued_logs_ = queued_logs();
  ASSERT_EQ(queued_logs_.size(), 2u);
  const Value first = queued_logs_.at(0)["body"];
  EXPECT_EQ(first["event_name"], "paid {amount} in {shop}");
  EXPECT_EQ(first["message"], "paid amount:30 in shop:north");
  EXPECT_EQ(first["args"]["shop"], "north");
  EXPECT_EQ(first["tags"]["round"], "1");
  EXPECT_EQ(first["tags"]["fixed"], "7");
  EXPECT_EQ(queued_logs_.at(1)["body"]["tags"]["round"], "2");

  log.logger().untag("fixed");
  log.logger().tag("round", Callback([] { return Value(); }));
  EXPECT_TRUE(log.logger().get_tag().is_map());
  EXPECT_TRUE(log.logger().get_tag().empty());
}

// Cloud records leave in the logs document as the key-value lists of their entries, in the order logged.
TEST_P(LoggerTest, CloudRecordsReachTheIngesterAsTheirEntriesRead) {
  start_without_binding();
  ApmLog& log = use<ApmLog>();
  log.logger().tag("zone", "north \"gate\"");
  log.ErrorS({"paid {amount}", 30});
  log.Errorf({"took %.2f ms", 16.25});
  log.Error({concat(std::string(8191, 'a'), "\xc3\xa9\x01")});  // The cut splits the character.
  const std::string time = use<ApmLogFormatter>().format_time(static_cast<double>(use<ApmTime>().now()));
  wait(61s);
  const std::vector<Value> documents = backend().service<IngesterService>().documents("logs");
  ASSERT_EQ(documents.size(), 1u);
  const Value records = documents[0]["resourceLogs"].at(0)["instrumentationLibraryLogs"].at(0)["logs"];
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(to_text(records.at(2)["body"]["kvlistValue"]["values"].at(1)["value"]["stringValue"]),
            concat(std::string(8191, 'a'), "\xc3"));
  EXPECT_EQ(records.at(1)["name"], "apm_log");
  OtlpHttp& otlp = use<OtlpHttp>();
  const auto body = [&](const Value& entry) {
    return json::encode(map({{"kvlistValue", map({{"values", otlp.convert_kv_list(entry)}})}}));
  };
  const Value tags = map({{"zone", "north \"gate\""}});
  EXPECT_EQ(json::encode(records.at(0)["body"]), body(map({{"event_name", "paid {amount}"},
                                                           {"message", "paid amount:30"},
                                                           {"line", ""},
                                                           {"timestamp", time},
                                                           {"module", "app"},
                                                           {"tags", tags},
                                                           {"args", map({{"amount", "30"}})},
                                                           {"level", "ERR"}})));
  EXPECT_EQ(json::encode(records.at(1)["body"]), body(map({{"event_name", "pure_log"},
                                                           {"message", "took 16.25 ms"},
                                                           {"line", ""},
                                                           {"timestamp", time},
                                                           {"module", "app"},
                                                           {"tags", tags},
                                                           {"level", "ERR"}})));
}

TEST_P(LoggerTest, WithTheHostsStructuredLogsRecordsGoToTheHostLogInOrder) {
  use<Apm>().init();
  settle();
  use<ApmStore>().retrieve_data(DataType::kLog);
  use<ApmLog>().Error({"through the file"});
  use<ApmLog>().Error({"second"});
  EXPECT_TRUE(use<ApmStore>().retrieve_data(DataType::kLog).is_nil());
  EXPECT_GE(logged("through the file"), 1);
}

TEST_P(LoggerTest, TheCloudBucketObeysTheSwitchTheLimitTheBlackListAndTheSizeCap) {
  start_without_binding();
  Configurator& config = use<Configurator>();
  ApmLog& log = use<ApmLog>();
  config.set(CATEGORY_LOG, "blacklist", list({"pure_log"}));
  log.Error({"listed"});
  config.set(CATEGORY_LOG, "blacklist", list());
  config.set(CATEGORY_LOG, KEY_ENABLED, false);
  log.Error({"switched off"});
  config.set(CATEGORY_LOG, KEY_ENABLED, true);
  log.Error({std::string(9000, 'x')});
  queued_logs_ = queued_logs();
  ASSERT_EQ(queued_logs_.size(), 1u);
  EXPECT_EQ(message(0).size(), 8192u);
  for (int i = 0; i < 150; ++i) log.Error({i});
  EXPECT_EQ(queued_logs().size(), 98u);  // The burst of 100, less the listed and the long one.
  wait(1s);
  for (int i = 0; i < 20; ++i) log.Error({i});
  EXPECT_EQ(queued_logs().size(), 10u);
}

TEST_P(LoggerTest, TheVerboseGateFollowsTheFrontsConfiguration) {
  start_without_binding();
  ApmLog& log = use<ApmLog>();
  log.config(map({{"verbose", 3}, {"level", "DEBUG"}}));
  log.V_at(3).Info({"three"});
  log.V_at(4).Info({"four"});
  EXPECT_TRUE(log.V(3));
  EXPECT_FALSE(log.V(4));
  EXPECT_THROW(log.V_at(0), Error);
  EXPECT_THROW(log.V_at(16), Error);
  queued_logs_ = queued_logs();
  ASSERT_EQ(queued_logs_.size(), 1u);
  EXPECT_EQ(message(0), "three");
  call("apm.log", "V.3.Warning", {"by name"});
  call("apm.log", "V.9.Warning", {"not by name"});
  EXPECT_EQ(queued_logs().size(), 1u);
  log.config(map({{"verbose", 0}}));
  EXPECT_FALSE(log.V(1));
}

TEST_P(LoggerTest, ConfigRefusesUnknownFieldsAndBadValuesKeepingWhatCameBefore) {
  ApmLogger& logger = use<ApmLog>().logger();
  const auto error_of = [&](const Value& fields) {
    try {
      logger.config(fields);
    } catch (const Error& error) {
      return std::string(error.what());
    }
    return std::string();
  };
  EXPECT_EQ(error_of(map({{"colour", true}})), "colour");
  EXPECT_EQ(error_of(map({{"level", "LOUD"}})), "LOUD");
  EXPECT_EQ(error_of(map({{"verbose", 16}})), "16");
  EXPECT_EQ(error_of(map({{"log_src", "yes"}})), "type mismatch for field: log_src");
  EXPECT_EQ(error_of(map({{"level", "INFO"}, {"verbose", -1}})), "-1");
  EXPECT_EQ(logger.log_level(), ApmLogger::INFO);
  EXPECT_THROW(logger.add_pcall(1, 3), Error);
  EXPECT_THROW(logger.add_pcall(Callback([] {}), 9), Error);
}

TEST_P(LoggerTest, ProductModeDumpsTablesOnlyForWarningsAndWorse) {
  start_without_binding();
  auto logger = use<LoggerHub>().new_logger("shop");
  logger->set_log_level(ApmLogger::DEBUG);
  const Value table = map({{"k", 1}});
  logger->Info({table});
  logger->Error({table});
  logger->config(map({{"product", true}}));
  logger->Info({table});
  logger->Error({table});
  logger->Errorf({"%s=%d", table, "42"});
  queued_logs_ = queued_logs();
  ASSERT_EQ(queued_logs_.size(), 5u);
  EXPECT_EQ(message(0), "+k [1]");
  EXPECT_EQ(message(1), "+k [1]");
  EXPECT_EQ(message(2).rfind("table: ", 0), 0u);
  EXPECT_EQ(message(3), "+k [1]");
  EXPECT_EQ(message(4), "+k [1]=42");
  EXPECT_EQ(queued_logs_.at(0)["body"]["module"], "shop");
}

TEST_P(LoggerTest, AssertAndSErrorWriteATracebackRecordAndRaise) {
  start_without_binding();
  auto logger = use<LoggerHub>().new_logger();
  EXPECT_EQ(logger->Assert({1, 2, 3}).size(), 3u);
  EXPECT_EQ(use<ApmLog>().Assert({1, 2, 3}), 1);
  try {
    logger->Assert({Value(), "broken {x} {"});
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("logger_test.cpp:"), std::string::npos);
    EXPECT_NE(std::string(error.what()).find(": broken {x} {"), std::string::npos);
  }
  try {
    logger->SError("plain", 0);
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "plain");
  }
  EXPECT_THROW(logger->Assert({false}), Error);
  queued_logs_ = queued_logs();
  ASSERT_EQ(queued_logs_.size(), 3u);
  // A lone brace stays doubled; a name in single braces stays as it was.
  EXPECT_EQ(message(0).rfind("<assert> broken {x} {{ traceback:stack traceback:\n", 0), 0u);
  EXPECT_EQ(queued_logs_.at(0)["body"]["level"], "CRI");
  EXPECT_EQ(message(2).rfind("<assert> assertion failed! traceback:", 0), 0u);
  EXPECT_EQ(use<LoggerHub>().stats()["traceback_cnt"], 3);

  const Callback runner = [] {};
  logger->set_log_level(ApmLogger::DEBUG);
  logger->add_pcall(runner, ApmLogger::WARNING);
  {
    PcallScope scope(use<LoggerHub>(), runner);
    EXPECT_THROW(logger->SError("inside"), Error);
  }
  EXPECT_EQ(queued_logs().at(0)["body"]["level"], "WAR");
}

TEST_P(LoggerTest, TheMessageHandlerWritesACriticalRecordAndCountsNothing) {
  start_without_binding();
  auto logger = use<LoggerHub>().new_logger();
  const Callback runner = [] {};
  logger->add_pcall(runner, ApmLogger::WARNING);
  {
    PcallScope scope(use<LoggerHub>(), runner);
    logger->xpcall_msgh("oops\nstack traceback:\n\tgame:3");
  }
  queued_logs_ = queued_logs();
  ASSERT_EQ(queued_logs_.size(), 1u);
  EXPECT_EQ(queued_logs_.at(0)["body"]["level"], "CRI");
  // The traceback the message already carried comes first.
  EXPECT_EQ(message(0).rfind("<error> oops traceback:stack traceback:\n\tgame:3\nstack traceback:\n", 0), 0u);
  EXPECT_EQ(use<LoggerHub>().stats()["traceback_cnt"], 0);
}

TEST_P(LoggerTest, ManualLogTakesItsLevelLocationAndTime) {
  start_without_binding();
  auto logger = use<LoggerHub>().new_logger();
  logger->ManualLog(2, "here.cpp:9", 1.5, {"manual"});
  logger->ManualLog(5, {}, {}, {"filtered"});
  EXPECT_THROW(logger->ManualLog(0, {}, {}, {"bad level"}), Error);
  queued_logs_ = queued_logs();
  ASSERT_EQ(queued_logs_.size(), 1u);
  EXPECT_EQ(queued_logs_.at(0)["body"]["line"], "here.cpp:9");
  EXPECT_EQ(queued_logs_.at(0)["body"]["timestamp"], "1970-01-01 08:00:01.500");
}

TEST_P(LoggerTest, FiveFailingLogCallsInOnePeriodStopThePackage) {
  use<Apm>().init();
  settle();
  for (int i = 0; i < 5; ++i) use<ApmLog>().Errorf({"%d", "not a number"});
  settle();
  EXPECT_EQ(backend().service<IngesterService>().documents("crash").size(), 4u);
  EXPECT_FALSE(use<ApmGlobal>().is_dorix_sdk_initialized());
  use<ApmLog>().Error({"dropped"});
  EXPECT_EQ(use<LoggerHub>().stats()["level"].get(2), 5);  // The failing five only.
}

TEST_P(LoggerTest, ALevelUpdateFromTheCentreReachesTheDefaultLogger) {
  start_without_binding();
  use<Configurator>().handle_update(
      map({{"config", map({{"log", map({{"level", 5}, {"disable_debug_stack", true}})}})}}));
  EXPECT_EQ(use<ApmLog>().logger().log_level(), 5);
  EXPECT_TRUE(use<ApmGlobal>().disable_debug_stack());
}

}  // namespace
}  // namespace vuvodez::test
