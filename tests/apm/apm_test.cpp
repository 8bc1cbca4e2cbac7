/*
 * Drives the APM services against a sandbox host and backend, from an event or log entering a
 * queue to the OTLP JSON document that the ingester takes. Many cases start with
 * use<Apm>().init(), feed the services directly or over the script bridge through call(), and move
 * virtual time with wait(). A statistics collection at 60 s and a report at 61 s after the start
 * set the rhythm of their expectations. Settings that the start-up must see are put in after
 * Configurator::init() and before Apm's own init(). Later cases compare the document writer with a
 * reference built from tables, then cover the ingester's form check, configured modules and log
 * file uploads.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "sandbox/backend/ingester_service.h"
#include "sandbox/backend/log_collector_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/log_file_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/apm/monitor_test.h"
#include "tests/support/fixture.h"
#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/common/math_utils.h"
#include "vuvodez/apm/common/metrics.h"
#include "vuvodez/apm/common/rate_limiter.h"
#include "vuvodez/apm/common/utils.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/event/event.h"
#include "vuvodez/apm/label/labeler.h"
#include "vuvodez/apm/reporter/otlp_http.h"
#include "vuvodez/apm/reporter/reporter.h"
#include "vuvodez/apm/stats/self_stats.h"
#include "vuvodez/apm/store/store.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

using sandbox::IngesterService;

class ApmTest : public MonitorTest {
 protected:
  IngesterService& ingester() { return backend().service<IngesterService>(); }
  // Settles first, so that a post already under way is counted. It does not stand in for the
  // report timer: a batch that leaves only by time still needs a wait() before this call.
  std::vector<Value> documents(std::string_view kind) {
    settle();
    return ingester().documents(kind);
  }
  // Looks at the first resource and the first library only, which is enough because the writer
  // puts all records of a batch in one such pair.
  static Value logs_of(const Value& document) {
    return document["resourceLogs"].at(0)["instrumentationLibraryLogs"].at(0)["logs"];
  }
};
VUVODEZ_ON_EVERY_OS(ApmTest);

TEST_P(ApmTest, EventsAndTheConfigurationReachTheIngesterAtTheFirstReport) {
  use<Apm>().init();
  // The second start must have no effect; a repeated one would show as a second token request
  // below.
  use<Apm>().init();
  settle();
  EXPECT_EQ(ingester().token_requests(), 1);
  // An event goes two ways: its message makes a log record, its numeric figures make the body of a
  // stats record. "bad" holds text instead of a number, so only "cost" comes out below, as
  // "ev_cost".
  use<ApmEvent>().post("login", map({{"step", "1"}}), 77, "first", map({{"cost", 5}, {"bad", "x"}}));
  // Without a message the event leaves no log record, only a stats record. Hence two log records
  // below (the configuration's and "first") but two event records among the stats.
  use<ApmEvent>().post("quiet", map(), 0, {}, {});

  // The report comes one second after the collection, so that a batch can carry the figures
  // collected at 60 s. At 60 s nothing has left yet.
  wait(60s);
  EXPECT_TRUE(documents("logs").empty());
  wait(1s);
  const std::vector<Value> logs = documents("logs");
  ASSERT_EQ(logs.size(), 1u);
  const Value records = logs_of(logs[0]);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records.at(0)["name"], "apm_log");
  EXPECT_EQ(records.at(1)["name"], "apm_event_log");
  // 13 digits of milliseconds followed by a six-digit running number make 19, in place of real
  // nanoseconds.
  EXPECT_EQ(records.at(0)["timeUnixNano"].text().size(), 19u);
  // Comparing the times as text is sound only because both have the same number of digits. The
  // running number keeps two records of the same millisecond apart and in order.
  EXPECT_LT(records.at(0)["timeUnixNano"].text(), records.at(1)["timeUnixNano"].text());
  const std::string event_json = json::encode(records.at(1)).value_or("");
  EXPECT_NE(event_json.find(R"({"key":"message","value":{"stringValue":"first"}})"), std::string::npos);
  EXPECT_NE(event_json.find(R"({"key":"step","value":{"stringValue":"1"}})"), std::string::npos);

  const std::vector<Value> stats = documents("stats");
  ASSERT_EQ(stats.size(), 1u);
  const Value stats_records = logs_of(stats[0]);
  ASSERT_EQ(stats_records.size(), 3u);  // Two events and the collection at 60 s.
  EXPECT_EQ(stats_records.at(0)["name"], "apm_event_stats");
  EXPECT_EQ(stats_records.at(2)["name"], "apm_stats");
  EXPECT_EQ(json::encode(stats_records.at(0)["body"]),
            R"({"kvlistValue":{"values":[{"key":"ev_cost","value":{"doubleValue":5}}]}})");
  // An event without figures still has a body, but "values" is left out of it: the ingester
  // refuses an empty list there.
  EXPECT_EQ(json::encode(stats_records.at(1)["body"]), R"({"kvlistValue":{}})");

  wait(60s);
  EXPECT_EQ(documents("logs").size(), 1u);  // Nothing new, nothing again.
}

TEST_P(ApmTest, AFullLogQueueLeavesAtOnceAndAFailedBatchIsNotRetried) {
  use<Apm>().init();
  settle();
  for (int i = 0; i < 199; ++i) use<ApmStore>().submit_log(map({{"i", i}}));  // With "conf", 200.
  // No wait() stands before this, so the document can only have left because the queue reached its
  // size, not by the timer.
  EXPECT_EQ(documents("logs").size(), 1u);
  EXPECT_EQ(logs_of(documents("logs")[0]).size(), 200u);

  // Scripts a single failure: the first stats post gets the 500, and the one a minute later is
  // answered normally.
  backend().script("/v1/stats", Response::failure(500));
  use<ApmEvent>().post("e", map(), 0, {}, map());
  wait(61s);
  EXPECT_TRUE(documents("stats").empty());
  // The lost batch held two records, the event and the collection at 60 s, yet the figure is 1: it
  // counts failed batches, not records.
  EXPECT_EQ(use<SelfStats>().value("failure_stats"), 1);
  wait(60s);
  const std::vector<Value> later = documents("stats");
  ASSERT_EQ(later.size(), 1u);  // The next collection, without the lost event.
  const Value records = logs_of(later[0]);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records.at(0)["name"], "apm_stats");
}

TEST_P(ApmTest, FiguresBeyondTheRangeOfAWholeNumberAreHeldAtItsEnds) {
  // init() fills the tree with the defaults, and what is set after it survives the later start of
  // Apm. Setting first would leave nothing to hold the values.
  Configurator& config = use<Configurator>();
  config.init();
  config.set(CATEGORY_LOG, "level", 1e12);                                       // Every level passes.
  config.set(CATEGORY_REPORT, "buff_size", list({1e300, 1e300, 1e300, 1e300}));  // No queue fills.
  use<Apm>().init();
  settle();
  // A double beyond the range of an int has no defined conversion in C++, so 1e12 has to be
  // clamped before it becomes a level. A value that wrapped round could come out low or negative
  // and fail here.
  EXPECT_GE(variable("apm.log.init", "log_level").number_or(0), 5);
  // Ten records are far below a limit held at the upper end. Had 1e300 turned into zero or a
  // negative size, the first of them would already have sent the queue.
  for (int i = 0; i < 10; ++i) use<ApmStore>().submit_log(map({{"i", i}}));
  EXPECT_TRUE(documents("logs").empty());
  use<Log>().set_log_level(static_cast<int>(LogLevel::kDebug));  // The start-up keeps only errors.
  config.handle_update(map({{"config", map({{"stats", map({{"collect_interval", 1e300}})}})}}));
  EXPECT_EQ(logged("invalid config change of stats: collect_interval"), 1);  // Beyond 30 days.
}

TEST_P(ApmTest, WithoutATokenBatchesAreTakenAndDropped) {
  // With the token refused, the reports still run at their time; the test follows what becomes of
  // the batches they take.
  backend().script("/v1/token", Response::failure(400));
  use<Apm>().init();
  wait(61s);
  EXPECT_TRUE(documents("logs").empty());
  EXPECT_EQ(logged("token unset,won't send"), 2);  // The collection and the configuration record.
  // Nil shows that the report emptied the queue before it found the token missing. Batches are not
  // kept until a token arrives, so the queues cannot grow without end.
  EXPECT_TRUE(use<ApmStore>().retrieve_data(DataType::kLog).is_nil());
  EXPECT_TRUE(use<ApmStore>().retrieve_data(DataType::kStats).is_nil());
}

TEST_P(ApmTest, EventsWaitForTheStartUpAndTheLimiter) {
  // Posted before the start, this event is refused with a log line and is not kept for later: the
  // count of 100 below holds only the burst.
  use<ApmEvent>().post("early", map(), 0, "m", map());
  EXPECT_EQ(logged("dorix sdk has not initialized"), 1);
  use<Apm>().init();
  settle();
  // The limiter's burst is 100 and virtual time stands still in the loop, so nothing refills: 100
  // events pass and the 101st is throttled.
  for (int i = 0; i < 101; ++i) use<ApmEvent>().post("burst", map(), 0, {}, map());
  EXPECT_EQ(use<SelfStats>().value("event_throttled"), 1);
  Value queued = use<ApmStore>().retrieve_data(DataType::kStats);
  EXPECT_EQ(queued.size(), 100u);  // The stats queue holds 100; the oldest went out.
  // 100 accepted events fill a queue of 100 exactly, so the drop counter stays at zero.
  EXPECT_EQ(use<SelfStats>().value("dropped_stats"), 0);
  // Lists under keys that begin with "api_" or "rpc_" are split into one record per item, after
  // one record for the rest. Here "api_x" gives two, the empty "rpc_y" none, and "apix" (no
  // underscore) and "api_m" (a map, not a list) stay in the first: 1 + 2 = 3 records.
  use<ApmStore>().submit_stats(map({{"fps", 30},
                                    {"api_x", list({"a", "b"})},
                                    {"rpc_y", list()},
                                    {"apix", 3},
                                    {"api_m", map({{"a", 1}})}}));
  queued = use<ApmStore>().retrieve_data(DataType::kStats);
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued.at(0)["type"], "apm_stats");
  EXPECT_TRUE(deep_equal(queued.at(0)["body"], map({{"fps", 30}, {"apix", 3}, {"api_m", map({{"a", 1}})}})));
  EXPECT_TRUE(deep_equal(queued.at(2)["body"], map({{"api_x", "b"}})));
}

TEST_P(ApmTest, ABurstOfEventsLeavesInBatchesAndAFullStatsQueueCountsItsDrop) {
  Configurator& config = use<Configurator>();
  config.init();
  // Sizes of 50 make the log queue leave early. The stats records do not leave by size: all 100 of
  // the burst are still queued when the collection comes at 60 s.
  config.set(CATEGORY_REPORT, "buff_size", list({50, 50, 50, 50}));
  use<Apm>().init();
  settle();
  // 100 of the 101 pass the limiter. With the configuration record that makes 101 logs, which
  // leave as 50, 50 and one left over.
  for (int i = 0; i < 101; ++i) use<ApmEvent>().post("burst", map({{"i", i}}), 0, "m", map());
  std::vector<Value> logs = documents("logs");
  ASSERT_EQ(logs.size(), 2u);  // The configuration record and 49 events, then 50 events.
  std::vector<std::string> times;
  // Gathers the times over both documents, since the running number must go on from one batch to
  // the next and not start again with each.
  for (const Value& document : logs) {
    for (const Value& record : logs_of(document).items()) times.push_back(record["timeUnixNano"].text());
  }
  ASSERT_EQ(times.size(), 100u);
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
  // adjacent_find finds equal neighbours, and in a sorted list all duplicates are neighbours:
  // reaching the end proves every time unique, even within one millisecond.
  EXPECT_EQ(std::adjacent_find(times.begin(), times.end()), times.end());

  wait(60s);  // The collection joins the 100 event records and pushes out the oldest.
  EXPECT_EQ(use<SelfStats>().value("dropped_stats"), 1);
  wait(1s);
  const std::vector<Value> stats = documents("stats");
  ASSERT_EQ(stats.size(), 1u);
  const Value records = logs_of(stats[0]);
  ASSERT_EQ(records.size(), 100u);
  EXPECT_EQ(records.at(99)["name"], "apm_stats");
  // Starts as false so that a missing key fails the test just as a wrong figure does. The search
  // goes by key, because the position of a figure among the others is not fixed here.
  bool throttled_once = false;
  for (const Value& entry : records.at(99)["body"]["kvlistValue"]["values"].items()) {
    if (entry["key"] == "apm_event_throttled") throttled_once = entry["value"]["doubleValue"] == 1;
  }
  EXPECT_TRUE(throttled_once);
  EXPECT_EQ(documents("logs").size(), 3u);  // The one event log left over goes with the timer.
  wait(60s);
  // The collection at 60 s was itself the record that pushed out the oldest, after its figures had
  // been read. Its drop can therefore appear only in the next one, collected at 120 s and sent at
  // 121 s.
  const Value next = logs_of(documents("stats").at(1)).at(0);
  bool dropped_once = false;
  for (const Value& entry : next["body"]["kvlistValue"]["values"].items()) {
    if (entry["key"] == "apm_dropped_stats") dropped_once = entry["value"]["doubleValue"] == 1;
  }
  EXPECT_TRUE(dropped_once);
}

TEST_P(ApmTest, AMessageLimitAtTheStartThatIsNoPositiveNumberKeepsTheDefault) {
  Configurator& config = use<Configurator>();
  config.init();
  // Taken as a real limit, 0 would cut every message down to nothing; the check on "hello" below
  // shows that the default is in force instead.
  config.set(CATEGORY_EVENT, "max_length", 0);
  use<Apm>().init();
  settle();
  EXPECT_EQ(logged("invalid max_length ,type:number,value:0"), 1);
  use<ApmEvent>().post("e", map(), 0, "hello", map());
  const Value logs = use<ApmStore>().retrieve_data(DataType::kLog);
  ASSERT_FALSE(logs.is_nil());
  // The event's record is the last one, because the configuration record was queued at the start.
  EXPECT_EQ(logs.at(logs.size() - 1)["body"]["message"], "hello");
}

// A message is text: a number becomes its text, while a table, which has none but its address, posts the
// event without a message.
TEST_P(ApmTest, AnEventMessageOfAnotherKindIsNoText) {
  use<Apm>().init();
  settle();
  // Both queues are emptied first, so that the counts below belong to the two events alone.
  use<ApmStore>().retrieve_data(DataType::kLog);
  use<ApmStore>().retrieve_data(DataType::kStats);
  use<ApmEvent>().post("e", map(), 0, map({{"a", 1}}), map());
  use<ApmEvent>().post("e", map(), 0, 42, map());
  // Both events count in the stats, whatever their message; only the one with 42 also leaves a log
  // record.
  EXPECT_EQ(use<ApmStore>().retrieve_data(DataType::kStats).size(), 2u);
  const Value logs = use<ApmStore>().retrieve_data(DataType::kLog);
  std::vector<Value> messages;
  for (const Value& record : logs.items()) {
    if (record["body"]["event_name"] == "e") messages.push_back(record["body"]["message"]);
  }
  EXPECT_EQ(messages, std::vector<Value>({"42"}));
}

TEST_P(ApmTest, TheKillSwitchStopsTheStartUp) {
  Configurator& config = use<Configurator>();
  config.init();
  // The switch has to be off before Apm starts, since the start-up is what reads it here.
  config.set(CATEGORY_GLOBAL, KEY_ENABLED, false);
  use<Apm>().init();
  // 200 s spans several report periods, so a timer started by mistake would have had time to show
  // itself.
  wait(200s);
  EXPECT_EQ(ingester().token_requests(), 0);
  // Only the global category was switched off; the report category follows it, so code that reads
  // just its own category sees the switch too.
  EXPECT_EQ(config.get(CATEGORY_REPORT, KEY_ENABLED), false);
  EXPECT_FALSE(use<Apm>().is_initialized());
}

TEST_P(ApmTest, TheOverlayRefusesAChangeOfTypeAndMergesListsByPosition) {
  const Value base =
      map({{"stats", map({{"collect_interval", 60}})}, {"report", map({{"buff_size", list({200, 200})}})}});
  // The merge writes into base although it is declared const: a Value refers to its table, and
  // const guards the reference, not the contents.
  use<ApmUtils>().merge_table(
      base, map({{"stats", map({{"collect_interval", "30"}})}, {"report", map({{"buff_size", list({50})}})}}),
      true);
  // The text "30" may not replace the number 60. The old value stands, and the merge goes on to
  // the report category rather than giving up.
  EXPECT_EQ(base["stats"]["collect_interval"], 60);
  EXPECT_EQ(logged("table merging error: types of collect_interval are string and number"), 1);
  // Lists are merged item by item: 50 replaces the first 200, and the second stays because the
  // overlay has nothing at that position.
  EXPECT_TRUE(deep_equal(base["report"]["buff_size"], list({50, 200})));
}

TEST_P(ApmTest, AnUpdateCallsBackBeforeItStoresAndSkipsTheUnchanged) {
  Configurator& config = use<Configurator>();
  config.init();
  Spy changed;
  // Reads the stored value from within the callback and passes it on as a third argument, so the
  // test can tell whether the store happened before or after the call.
  config.set_update_callback(CATEGORY_STATS, [&](std::string_view key, const Value& value) {
    changed.callback()(std::string(key), value, config.get(CATEGORY_STATS, key));
  });
  // Neither key calls back: 60 equals what is stored, and "new_key" had no earlier value. The new
  // key is stored all the same.
  config.handle_update(map({{"config", map({{"stats", map({{"collect_interval", 60}, {"new_key", 1}})}})}}));
  EXPECT_EQ(changed.count(), 0u);
  EXPECT_EQ(config.get(CATEGORY_STATS, "new_key"), 1);
  config.handle_update(
      map({{"config", map({{"stats", map({{"collect_interval", 30}})}, {"other", map()}})}}));
  ASSERT_EQ(changed.count(), 1u);
  const Values call = changed.only();
  EXPECT_EQ(call[0], "collect_interval");
  EXPECT_EQ(call[1], 30);
  // The callback was given 30 while the tree still held 60. A callback must therefore use its
  // argument and not read the configuration again.
  EXPECT_EQ(call[2], 60);
  EXPECT_EQ(config.get(CATEGORY_STATS, "collect_interval"), 30);
  // A message without a "config" table is refused as a whole, with the general form of the error.
  config.handle_update(map());
  EXPECT_EQ(logged("invalid new config: other"), 1);  // A category that the configuration lacks.
  // The count goes by part of the text, so it takes in the line about "other" as well as the one
  // for the empty message: two in all.
  EXPECT_EQ(logged("invalid new config"), 2);
  config.handle_update(map({{"config", map({{"stats", list({5})}})}}));  // A list is no category.
  EXPECT_EQ(logged("invalid new config: stats"), 1);
  // The list is refused before anything walks through its items; otherwise its first item would
  // have been looked up as a key named 1.
  EXPECT_EQ(logged("stats.1 in new config doesn't exist"), 0);
  EXPECT_TRUE(config.get(CATEGORY_STATS, "").get(1).is_nil());
}

TEST_P(ApmTest, TheGettersAndBlackListsReadTheLiveTreeOnTheBridge) {
  // Goes over the bridge by name, as a script would, and takes the first result only.
  const auto get = [&](std::string_view name) { return call("apm.config.configurator", name).first(); };
  EXPECT_TRUE(get("get_http_post_timeout").is_nil());  // Nothing before init.
  Configurator& config = use<Configurator>();
  config.init();
  EXPECT_EQ(get("get_http_post_timeout"), 10);
  // With a category and no key, get returns the whole category as a table.
  EXPECT_EQ(call("apm.config.configurator", "get", {"labeler"}).first()["http_post_timeout"], 10);
  // With nil for the key, set puts the table in place of the whole category, and makes the
  // category if there was none.
  call("apm.config.configurator", "set", {"extra", Value(), map({{"k", 1}})});
  EXPECT_EQ(config.get("extra", "k"), 1);
  EXPECT_EQ(get("get_normal_refresh_token_interval"), 21600);
  EXPECT_EQ(get("get_abnormal_refresh_token_interval"), 60);
  EXPECT_EQ(get("get_stats_verbose"), false);
  EXPECT_EQ(get("is_formal_env"), true);
  EXPECT_EQ(get("get_log_bucket"), "console|cloud");
  EXPECT_EQ(get("get_open_log_param")["level"], "error");
  EXPECT_EQ(get("get_api_pattern").size(), 1u);
  EXPECT_TRUE(get("get_version").is_nil());
  // The version is looked up by the name "APM" in the package's list of SDKs at the time of the
  // call, so it can appear after init.
  use<Config>().set_config(config_key::PACKAGE_META,
                           map({{"sdks", list({map({{"name", "APM"}, {"version", "1.2"}})})}}));
  EXPECT_EQ(get("get_version"), "1.2");
  // An update replaces the value of a key whole and does not merge below it: with an empty
  // "apm_stats" under "modules", the pattern found before is gone.
  config.handle_update(map({{"config", map({{"stats", map({{"modules", map({{"apm_stats", map()}})}})}})}}));
  EXPECT_TRUE(get("get_api_pattern").is_nil());
  // Each kind has a list of its own: "spam" is blocked as an event but not as a log. The
  // comparison is exact, so "Spam" passes.
  config.set(CATEGORY_EVENT, "blacklist", list({"spam"}));
  const auto filter = [&](std::string_view name, const Value& event) {
    return call("apm.config.collect_filter", name, {event}).first();
  };
  EXPECT_EQ(filter("is_in_event_blacklist", "spam"), true);
  EXPECT_EQ(filter("is_in_log_blacklist", "spam"), false);
  EXPECT_EQ(filter("is_in_event_blacklist", "Spam"), false);
  config.set(CATEGORY_REPORT, "ingester_server", "https://plain.example");
  // For a server setting of this kind both getters answer nil, which a caller has to tell apart
  // from false.
  EXPECT_TRUE(get("is_formal_env").is_nil());
  EXPECT_TRUE(get("get_ingester_server").is_nil());
}

TEST_P(ApmTest, TheHelperAndTheModulesStartsAreOnTheBridge) {
  const Value tree = map({{"stats", map({{"collect_interval", 60}, {"verbose", false}})}});
  const auto helper = [&](std::string_view name, Args args) { return call("apm.config.helper", name, args); };
  // The stored value is false and the default is true. A getter that took false for "not set"
  // would return the default here.
  EXPECT_EQ(helper("get", {tree, "stats", "verbose", true}).first(), false);
  // A missing category gives the default, just as a missing key would, and raises no error.
  EXPECT_EQ(helper("get", {tree, "none", "k", 7}).first(), 7);
  // The category does not exist yet: set creates it inside the table that was passed in, so the
  // caller sees the change in its own tree.
  helper("set", {tree, "added", "k", 1});
  EXPECT_EQ(tree["added"]["k"], 1);
  Spy changed;
  // The second argument maps a category to its callback. Only "collect_interval" differs from the
  // tree, so there is one call, although two keys are given.
  helper("handle_cat_update", {tree, map({{"stats", changed.callback()}}), "stats",
                               map({{"collect_interval", 30}, {"verbose", false}})});
  ASSERT_EQ(changed.count(), 1u);
  EXPECT_EQ(changed.only()[0], "collect_interval");
  EXPECT_EQ(tree["stats"]["collect_interval"], 30);
  // Unlike an update through the configurator, which logs an unknown category and goes on, the
  // helper raises an error for it.
  EXPECT_THROW(helper("handle_cat_update", {tree, map(), "absent", map()}), Error);

  call("apm.config.configurator", "init");
  Spy event_changes;
  call("apm.config.configurator", "set_update_callback", {"labeler", event_changes.callback()});
  // A value that is no function must be taken without an error here and must not upset the update
  // that follows.
  call("apm.config.configurator", "set_hanlder_err_fn", {"not a function"});
  use<Configurator>().handle_update(map({{"config", map({{"labeler", map({{"http_post_timeout", 3}})}})}}));
  ASSERT_EQ(event_changes.count(), 1u);
  EXPECT_EQ(event_changes.only()[1], 3);

  // Starts the modules one by one over the bridge, without Apm's own start. Together they must
  // still ask for a single token.
  for (const char* module :
       {"apm.label.labeler", "apm.event.event", "apm.trace.collector", "apm.stats.app_stats",
        "apm.stats.api_stats", "apm.stats.rpc_stats", "apm.stats.engine_stats"}) {
    call(module, "init");
  }
  settle();
  EXPECT_EQ(ingester().token_requests(), 1);
  EXPECT_TRUE(use<ApmEvent>().limiter());
  EXPECT_TRUE(call("apm.stats.app_stats", "get_app_stats").first().is_table());
  EXPECT_TRUE(call("apm.stats.engine_stats_mivo2d", "get_engine_stats").first().is_nil());
  EXPECT_EQ(logged("mv2d profiler returns nil."), 1);
  // Scene names are unique among limiters. The event module registered "event" in its init, so
  // this call gets the reason for the refusal as its second result.
  EXPECT_EQ(call("apm.common.ratelimit", "new_limiter", {10, 100, "event"})[1],
            "scene:event has already registered");
  EXPECT_EQ(call("apm.common.ratelimit", "new_limiter", {10, 1, "mine"})[0], "");
  // The engine's figures come from a function that the game supplies, and its names are
  // translated: "drawCalls" is read back as "draw_call".
  call("apm.stats.engine_stats_unity", "set_gen_engine_data_func", {Callback([] {
         return map({{"drawCalls", 9}});
       })});
  EXPECT_EQ(call("apm.stats.engine_stats_unity", "get_engine_stats").first()["draw_call"], 9);
}

TEST_P(ApmTest, AnInvalidReportIntervalIsRefused) {
  use<Apm>().init();
  use<Configurator>().handle_update(map({{"config", map({{"report", map({{"report_interval", 0}})}})}}));
  EXPECT_EQ(logged("invalid config change of report: report_interval"), 1);
  use<ApmEvent>().post("e", map(), 0, {}, map());
  // The refused 0 leaves the running timer untouched, so the report still comes at 61 s.
  wait(61s);
  EXPECT_EQ(documents("stats").size(), 1u);
}

TEST_P(ApmTest, IntervalsThatAreNoPositiveNumberAtTheStartAreLoggedAndTheDefaultsStand) {
  Configurator& config = use<Configurator>();
  config.init();
  // Values set directly pass no check at that moment; the start-up is what finds them unusable,
  // logs each and falls back.
  config.set(CATEGORY_REPORT, "report_interval", 0);
  config.set(CATEGORY_STATS, "collect_interval", -5);
  use<Apm>().init();
  EXPECT_EQ(logged("invalid report interval: 0"), 1);
  EXPECT_EQ(logged("invalid collect interval: -5"), 1);
  wait(61s);
  EXPECT_EQ(documents("stats").size(), 1u);  // The collection at 60 s, reported at 61 s.
}

// A period below one second would run its pass on every frame, and a virtual second would never end.
TEST_P(ApmTest, PeriodsBelowOneSecondAreRefusedWhereverTheyEnter) {
  use<Apm>().init();
  settle();
  // The bridge calls and the update are separate ways in, each with a check of its own. The
  // collector and the reporter are already running here, and a refused start must not disturb
  // their timers.
  call("apm.stats.collector", "start", {1e-9});
  call("apm.stats.collector", "set_interval", {0.5});
  call("apm.reporter.reporter", "start", {1e-9});
  use<Configurator>().handle_update(map({{"config", map({{"stats", map({{"collect_interval", 1e-9}})},
                                                         {"report", map({{"report_interval", 1e-9}})}})}}));
  // These are ASSERTs so that the test stops before wait(61s) if a period was accepted, because
  // the wait would then not come to an end. The two lines are from the collector's start and
  // set_interval.
  ASSERT_EQ(logged("invalid collect interval: "), 2);
  ASSERT_EQ(logged("invalid report interval: "), 1);
  ASSERT_EQ(logged("invalid config change of stats: collect_interval"), 1);
  ASSERT_EQ(logged("invalid config change of report: report_interval"), 1);
  use<ApmEvent>().post("e", map(), 0, {}, map());
  wait(61s);
  EXPECT_EQ(documents("stats").size(), 1u);  // The collection at 60 s, reported at 61 s.
  // The resource label tells the ingester which interval is in force, so it has to keep 60 and not
  // take the refused value.
  EXPECT_EQ(call("apm.label.labeler", "get_resource").first()["collect_interval"], 60);
}

// Standard output may be a program's own channel, as the console's is for its JSON lines.
TEST_P(ApmTest, TheConsoleBucketWritesForTheDeveloperOnStandardError) {
  use<Apm>().init();
  settle();
  // Capturing begins after settle(), so that output of the start-up does not count towards this
  // one line.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  call("apm.log.init", "Error", {"boom"});
  const std::string output = testing::internal::GetCapturedStdout();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(output, "");
  // Only the end of the line is compared, which leaves the part before the message free to vary.
  EXPECT_TRUE(errors.ends_with(": boom\n")) << errors;
}

TEST_P(ApmTest, ReenablingReportsRestartsTheChainOnce) {
  use<Apm>().init();
  use<ApmEvent>().post("e", map(), 0, {}, map());
  wait(10s);
  const auto enable = [&](bool on) {
    use<Configurator>().handle_update(map({{"config", map({{"report", map({{"enabled", on}})}})}}));
  };
  // Off and on again happen at 10 s with the first report still pending, so the old timer has to
  // be given up and the wait begun anew.
  enable(false);
  enable(true);
  // This reaches 61 s, when the first chain would have reported. An empty result shows that the
  // old timer no longer acts.
  wait(51s);
  EXPECT_TRUE(documents("stats").empty());
  wait(10s);
  EXPECT_EQ(documents("stats").size(), 1u);
  use<ApmEvent>().post("e", map(), 0, {}, map());
  // One more period must bring exactly one more document. Two chains side by side would show as
  // extra ones.
  wait(60s);
  EXPECT_EQ(documents("stats").size(), 2u);
}

TEST_P(ApmTest, ATokenBucketGrantsTheBurstThenOnePerRefill) {
  const std::shared_ptr<Counter> refused = use<Metrics>().new_counter("refused");
  // Ten tokens a second with a burst of 100; times are in milliseconds, so one token comes back
  // every 100 ms. The bucket starts full.
  TokenBucket bucket(10, 100, refused);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(bucket.allow_n(1'000'000, 1));
  EXPECT_FALSE(bucket.allow_n(1'000'000, 1));
  // After 50 ms half a token is back, too little for a whole one. The refusal takes nothing, so 50
  // ms later the two halves make the one that is granted.
  EXPECT_FALSE(bucket.allow_n(1'000'050, 1));
  EXPECT_TRUE(bucket.allow_n(1'000'100, 1));
  EXPECT_EQ(refused->count(), 2);

  TokenBucket half(10, 100);
  // Amounts may be fractions: 100 - 95.5 leaves 4.5, which is short of 5. After 50 ms another 0.5
  // has come back and 5 is granted exactly.
  ASSERT_TRUE(half.allow_n(1'000'000, 95.5));
  EXPECT_FALSE(half.allow_n(1'000'000, 5));
  EXPECT_TRUE(half.allow_n(1'000'050, 5));
  // A negative rate means no limit, so even a burst of 0 lets 1000 through. A rate of 0 is the
  // opposite and grants nothing, not even from the burst.
  EXPECT_TRUE(TokenBucket(-1, 0).allow_n(0, 1000));
  EXPECT_FALSE(TokenBucket(0, 100).allow_n(5, 1));
}

TEST_P(ApmTest, WithoutAMillisecondClockRefillsAndRecordTimesMoveInWholeSeconds) {
  // Without this host function the SDK can read the time in whole seconds only.
  host().remove("system_ms");
  // Places the test at a known point within a second. With the clock at 300 ms past, 1100 - 300 =
  // 800 ms lead to 100 ms past the next one. The wait is never zero, as the remainder is at most
  // 999.
  wait(Seconds((1100 - sdk().wall_millis() % 1000) / 1000.0));  // A tenth past a whole second.
  RateLimit& limits = use<RateLimit>();
  RateLimit::Made made = limits.new_limiter(10, 1, "whole");
  // The result is either a bucket or an error, and std::get throws if it is the error. "made" owns
  // the bucket, so it has to outlive this reference.
  TokenBucket& bucket = *std::get<std::unique_ptr<TokenBucket>>(made);
  EXPECT_TRUE(limits.allow(bucket));
  wait(500ms);
  // With a millisecond clock, 500 ms at ten a second would have refilled the single token, so this
  // refusal proves that the coarse clock is in use.
  EXPECT_FALSE(limits.allow(bucket));  // Within the same second nothing has refilled.
  wait(500ms);
  EXPECT_TRUE(limits.allow(bucket));
  // The fallback of 1 makes a timestamp that is no integer fail too, since 1 % 1000 is not 0.
  EXPECT_EQ(use<ApmStore>().pack("apm_log", map(), map())["timestamp"].integer_or(1) % 1000, 0);
}

TEST_P(ApmTest, KeyValueListsWriteNumbersAsDoublesAndLeaveOutWhatJsonCannotCarry) {
  OtlpHttp& otlp = use<OtlpHttp>();
  const Value body = map({{"n", 3},
                          {"t", "x"},
                          {"b", true},
                          {"l", list({1, 2})},
                          {"e", map()},
                          {"nan", std::numeric_limits<double>::quiet_NaN()},
                          {"inf", std::numeric_limits<double>::infinity()}});
  EXPECT_EQ(json::encode(otlp.convert_kv_list(body), json::EmptyTables::kAsObjects),
            R"([{"key":"n","value":{"doubleValue":3}},{"key":"t","value":{"stringValue":"x"}},)"
            R"({"key":"b","value":{"boolValue":true}},{"key":"e","value":{"kvlistValue":{}}}])");
  // When nothing is left after the lists are taken out, the result is nil and not an empty list.
  // Callers have to handle nil.
  EXPECT_TRUE(otlp.convert_kv_list(map({{"l", list({1})}})).is_nil());
  const Value numbered = map();  // A game's table with a whole-number key: OTLP keys are texts.
  numbered.put(7, "x");
  EXPECT_EQ(json::encode(otlp.convert_kv_list(map({{"g", numbered}})), json::EmptyTables::kAsObjects),
            R"([{"key":"g","value":{"kvlistValue":{"values":[{"key":"7","value":{"stringValue":"x"}}]}}}])");

  Value deep = map({{"leaf", 1}});
  // Eleven wrappings around the leaf make twelve tables one inside the other, beyond the depth
  // that the conversion follows.
  for (int i = 0; i < 11; ++i) deep = map({{"m", deep}});
  const std::string text =
      json::encode(otlp.convert_kv_list(deep), json::EmptyTables::kAsObjects).value_or("");
  EXPECT_EQ(logged("table is nested too deeply"), 1);
  // What lies too deep is cut away and logged once; the conversion still returns the part above
  // it.
  EXPECT_EQ(text.find("leaf"), std::string::npos);
}

TEST_P(ApmTest, DocumentsHaveTheFixedFrameAndCountTheirRecordsInOrder) {
  OtlpHttp& otlp = use<OtlpHttp>();
  const Value record =
      map({{"type", "apm_log"}, {"timestamp", int64_t{1'700'000'000'123}}, {"attributes", map()}});
  // The same record twice shows that the running number belongs to the position and not to the
  // record: 1700000000123 is followed by 000001, then by 000002. Empty attributes are left out,
  // while a missing body is written as an empty list object.
  const std::string text =
      otlp.build_otlp_logs_v2(map({{"token", "t"}}), list({record, record})).value_or("");
  EXPECT_EQ(text,
            R"({"resourceLogs":[{"resource":{"attributes":[{"key":"token","value":{"stringValue":"t"}}]},)"
            R"("instrumentationLibraryLogs":[{"logs":[)"
            R"({"name":"apm_log","timeUnixNano":"1700000000123000001","body":{"kvlistValue":{}}},)"
            R"({"name":"apm_log","timeUnixNano":"1700000000123000002","body":{"kvlistValue":{}}}],)"
            R"("instrumentationLibrary":{}}]}]})");
  // A label that came as an empty table is an empty key-value list: an object, as in the records.
  const std::string empty_label =
      otlp.build_otlp_logs_v2(map({{"cpu_score", map()}}), list({record})).value_or("");
  EXPECT_NE(empty_label.find(R"({"key":"cpu_score","value":{"kvlistValue":{}}})"), std::string::npos);

  const Value span =
      map({{"traceId", "12"}, {"spanId", "34"}, {"name", "s"}, {"attributes", map({{"k", "v"}})}});
  // With an empty resource the spans document falls back to a "service.name" attribute, so its
  // resource is never without one.
  const std::string spans = otlp.build_otlp_spans_v2(map(), list({span})).value_or("");
  EXPECT_EQ(
      spans,
      R"({"resourceSpans":[{"resource":{"attributes":[{"key":"service.name","value":{"stringValue":"vuvodez"}}]},)"
      R"("instrumentationLibrarySpans":[{"spans":[{"traceId":"12","spanId":"34","name":"s",)"
      R"("attributes":[{"key":"k","value":{"stringValue":"v"}}]}]}]}]})");
}

TEST_P(ApmTest, RecordTimesOnTheBridgeThatAreNoWholeMillisecondCountAreHeldWithinItsRange) {
  const Value records = list();
  // 1e300 is held at the largest int64, 9223372036854775807. The negative number, NaN and the text
  // all become 0, so only "0" stands before the running number, as in "0" + "000002".
  for (const Value& ms :
       {Value(1e300), Value(-5), Value(std::numeric_limits<double>::quiet_NaN()), Value("x")}) {
    records.push(map({{"type", "apm_log"}, {"timestamp", ms}}));
  }
  const Value text = call("apm.reporter.otlp_http", "build_otlp_logs_v2", {map(), records}).first();
  const Value logs = logs_of(json::decode(text.text_or("")));
  ASSERT_EQ(logs.size(), 4u);
  EXPECT_EQ(logs.at(0)["timeUnixNano"], "9223372036854775807000001");
  EXPECT_EQ(logs.at(1)["timeUnixNano"], "0000002");
  EXPECT_EQ(logs.at(2)["timeUnixNano"], "0000003");
  EXPECT_EQ(logs.at(3)["timeUnixNano"], "0000004");
}

// The logs document as tables would give it: a table per record from convert_kv_list, then the JSON writer.
std::optional<std::string> tabled_logs_document(OtlpHttp& otlp, const Value& resource, const Value& records,
                                                int64_t& sequence) {
  const Value logs = list();
  for (const Value& record : records.items()) {
    // The running number goes from 1 to 999999 and then back to 1. It never reaches 1000000, which
    // would need a seventh digit, and never uses 0.
    sequence = sequence + 1 >= 1000000 ? 1 : sequence + 1;
    const Value ms = record["timestamp"];
    // Pads to six digits: for 7, 1000007 without its first character is "000007".
    const std::string digits = std::to_string(1000000 + sequence).substr(1);
    const Value log =
        map({{"name", record["type"]},
             {"timeUnixNano",
              concat(std::max<int64_t>(0, ms.integer_or(clamp_to<int64_t>(ms.number_or(0)))), digits)}});
    // convert_kv_list gives nil when nothing can be written, and setting nil leaves the key out,
    // so "attributes" is either filled or absent.
    if (record["attributes"].is_table()) log.set("attributes", otlp.convert_kv_list(record["attributes"]));
    const Value body = record["body"].is_table() ? otlp.convert_kv_list(record["body"]) : Value();
    log.set("body", map({{"kvlistValue", body.is_nil() ? map() : map({{"values", body}})}}));
    logs.push(log);
  }
  // An empty table does not say whether it is a list or an object. The resource attributes have to
  // be a list and an empty body an object, which is why the two parts are encoded apart with
  // different settings.
  const Value kv = otlp.convert_kv_list(resource);
  const std::optional<std::string> resource_json =
      json::encode(kv.is_nil() ? list() : kv, json::EmptyTables::kAsArrays);
  const std::optional<std::string> logs_json = json::encode(logs, json::EmptyTables::kAsObjects);
  // Gives up only after the loop has used a number for each record, because the writer's own
  // counter moves on for a failed document too.
  if (!logs_json || !resource_json) return std::nullopt;
  return concat(R"({"resourceLogs":[{"resource":{"attributes":)", *resource_json,
                R"(},"instrumentationLibraryLogs":[{"logs":)", *logs_json,
                R"(,"instrumentationLibrary":{}}]}]})");
}

// The document is written straight from the records, byte for byte as tables would give it, for every kind
// of value, escapes, empty and missing fields, cut and cyclic nesting and every level of a cloud log record.
TEST_P(ApmTest, LogsDocumentsAreWrittenAsTheirTablesWouldBe) {
  OtlpHttp& otlp = use<OtlpHttp>();
  Value deep = map({{"leaf", 1}});
  // Nested deeply enough to be cut, so that both roads must cut at the same place.
  for (int i = 0; i < 11; ++i) deep = map({{"m", deep}});
  const Value cycle = map({{"a", 1}});
  // A table that contains itself has no end of its own; only the depth limit stops the walk
  // through it.
  cycle.set("self", cycle);
  // One value of each kind that a record can hold. The negative number is one past 2^53 in size,
  // which a double cannot hold exactly, and the text mixes escapes, control characters and a byte
  // that is not valid UTF-8.
  const Value every_kind = map({{"yes", true},
                                {"no", false},
                                {"whole", 7},
                                {"negative", int64_t{-9'007'199'254'740'993}},
                                {"real", 2.5},
                                {"third", 1.0 / 3},
                                {"huge", 1e21},
                                {"nan", NAN},
                                {"inf", -INFINITY},
                                {"text", "q\"b\\s/\n\t\x01\x7f\xff"},
                                {"empty_text", ""},
                                {"esc\"key\n", "v"},
                                {"map", map({{"x", 1}, {"y", map({{"z", "deep"}})}})},
                                {"empty_map", map()},
                                {"empty_list", list()},
                                {"list", list({1, 2})},
                                {"only_lists", map({{"l", list({1})}})},
                                {"function", Callback([] {})},
                                {"deep", deep},
                                {"cycle", cycle}});
  const Value integer_keys = map();
  integer_keys.put(3, "three");
  integer_keys.put(-1, true);
  // Has the shape of a cloud log's body. The levels used below include "7", which is none of the
  // named ones, so a writer with prepared text for the usual levels must also handle others.
  const auto cloud_entry = [](std::string_view level, const Value& tags, const Value& args) {
    return map({{"event_name", args.is_nil() ? "pure_log" : "{x} took"},
                {"message", "frame 1200 took 16.25 ms in \"battle\""},
                {"line", "game.lua:12"},
                {"timestamp", "2024-01-31 13:05:09.042"},
                {"module", "app"},
                {"tags", tags},
                {"args", args},
                {"level", level}});
  };
  const int64_t ms = 1'700'000'000'123;
  const auto record = [&](const Value& type, const Value& timestamp, const Value& attributes,
                          const Value& body) {
    return map({{"type", type}, {"timestamp", timestamp}, {"attributes", attributes}, {"body", body}});
  };
  // Besides full records these hold one whose fields are all nil, some with a list or a text where
  // a table belongs, and last a batch without any record, which still has to give a complete
  // document.
  const Value batches =
      list({list({record("apm_stats", ms, every_kind, every_kind), record("api_stats", ms, map(), map())}),
            list({record("apm_event_log", ms, map({{"scene", "battle"}, {"pos_x", 1.5}}),
                         map({{"event_name", "e"}, {"trace_id", "12"}, {"message", "m"}, {"stats", map()}})),
                  record("apm_log", ms, list({"a", "b"}), integer_keys), record({}, {}, {}, {}),
                  record("apm_log", 1.7e12 + 0.5, "not a table", "not a table"),
                  record("apm_log", -5, map({{"only", list()}}), map({{"l", list({1})}}))}),
            list({record("apm_log", ms, map(), cloud_entry("CRI", {}, {})),
                  record("apm_log", ms, map(), cloud_entry("ERR", map({{"k", "v"}, {"n", "1"}}), {})),
                  record("apm_log", ms, map(), cloud_entry("WAR", map(), map({{"x", "p"}}))),
                  record("apm_log", ms, map(), cloud_entry("INF", {}, map({{"x", ""}, {"x#2", "q"}}))),
                  record("apm_log", ms, map(), cloud_entry("DBG", {}, {})),
                  record("apm_log", ms, map(), cloud_entry("7", {}, {}))}),
            list()});
  const Value resource = map({{"token", "t\"k"}, {"app_name", "game"}, {"n", 1}});
  // Mirrors the counter inside OtlpHttp, which a new instance starts from the beginning. Every
  // document built by the writer in this test has to be matched by one call of the table road, or
  // the numbers drift apart.
  int64_t sequence = 0;
  int documents = 0;
  for (const Value& records : batches.items()) {
    const std::optional<std::string> written = otlp.build_otlp_logs_v2(resource, records);
    const std::optional<std::string> tabled = tabled_logs_document(otlp, resource, records, sequence);
    ASSERT_TRUE(written && tabled);
    EXPECT_EQ(*written, *tabled);
    const Value document = json::decode(*written);
    EXPECT_EQ(logs_of(document).size(), records.size());
    EXPECT_EQ(document["resourceLogs"].at(0)["resource"]["attributes"].size(), 3u);
    ++documents;
  }
  // Guards against a loop that compared nothing: all four batches must have been through it.
  EXPECT_EQ(documents, 4);
  EXPECT_EQ(logged("table is nested too deeply"), 2 * 2 * 2);  // "deep" and "cycle" in two places, two roads.

  // A name that the writer refuses fails the whole document on both roads, and numbers still run on.
  const Value refused = list({record("apm_log", ms, map(), map()), record(Callback([] {}), ms, map(), map()),
                              record(NAN, ms, map(), map())});
  EXPECT_FALSE(otlp.build_otlp_logs_v2(resource, refused));
  EXPECT_FALSE(tabled_logs_document(otlp, resource, refused, sequence));
  const Value next = list({record("apm_log", ms, map(), map())});
  // The refused batch used up three numbers on each road, so equality here shows that neither took
  // them back.
  EXPECT_EQ(otlp.build_otlp_logs_v2(resource, next), tabled_logs_document(otlp, resource, next, sequence));

  // The log queue's cloud log entries are written as the tables of their records would be, among records
  // that are tables already; the batch's first record chooses the resource on both roads.
  const auto entry = [](std::string_view level, std::optional<std::string> line, const Value& tags,
                        const Value& args) {
    return CloudLogEntry{args.is_nil() ? "pure_log" : "{x} {y}",
                         "took \"16.25\" ms\n\xff",
                         std::move(line),
                         "2024-01-31 13:05:09.042",
                         "app",
                         tags,
                         args,
                         std::string(level)};
  };
  const auto queued = [&](CloudLogEntry cloud, const Value& attributes) {
    // Leaves the ready-made record empty and gives the time, attributes and entry instead;
    // to_record() makes the table from these when one is wanted.
    return QueuedLog{{}, ms, attributes, std::move(cloud)};
  };
  std::vector<QueuedLog> logs;
  logs.push_back(queued(entry("CRI", std::nullopt, {}, {}), map()));
  logs.push_back(queued(entry("ERR", "", map({{"k", "v"}, {"q\"", "1"}}), {}), map({{"scene", "s"}})));
  logs.push_back(queued(entry("WAR", "game.lua:12", map(), map({{"x", "p"}, {"y", ""}})), every_kind));
  logs.push_back(queued(entry("INF", std::nullopt, map({{"deep", deep}}), map({{"x", "1"}})), {}));
  logs.push_back(queued(entry("DBG", "a:1", {}, {}), list({"a"})));
  logs.push_back(queued(entry("7", std::nullopt, {}, {}), map()));
  logs.push_back({record("apm_log", ms, map(), map({{"message", "conf"}, {"module", "conf"}}))});
  // The second pass puts an event record in front, so that the batch begins once with a cloud
  // entry and once with a table.
  for (const bool event_first : {false, true}) {
    if (event_first) logs.insert(logs.begin(), {record("apm_event_log", ms, map({{"a", "b"}}), every_kind)});
    const Value records = list();
    // Turns every queued log into its record for the table road, while the writer below is given
    // the queue's own form.
    for (const QueuedLog& log : logs) records.push(log.to_record());
    const std::optional<std::string> written = otlp.build_otlp_logs_v2(resource, logs);
    ASSERT_TRUE(written);
    EXPECT_EQ(written, tabled_logs_document(otlp, resource, records, sequence));
    EXPECT_EQ(logs_of(json::decode(*written)).size(), logs.size());
  }
  // In the first pass "every_kind" is cut twice ("deep" and "cycle") and the tags of "INF" once,
  // which makes 3. The second pass adds the event's body with two more, which makes 5. Two roads
  // give 2 * (3 + 5) = 16 on top of the 8 from before.
  EXPECT_EQ(logged("table is nested too deeply"), 8 + 2 * (3 + 5));  // Two roads, two passes.
  // Ends the table's reference to itself before the handles go out of scope.
  cycle.clear();
}

TEST_P(ApmTest, TheReporterRefusesAnIntervalThatIsNoPositiveNumberAndAnUnknownDataType) {
  use<Apm>().init();
  settle();
  // The limit is one second, so 0.999 fails just as zero does. Infinity is refused as well, since
  // it would never come due.
  for (const double interval : {0.0, -5.0, 1e-9, 0.999, std::numeric_limits<double>::infinity()}) {
    call("apm.reporter.reporter", "set_interval", {interval});
  }
  EXPECT_EQ(logged("invalid report interval: "), 5);
  call("apm.reporter.reporter", "set_interval", {30});
  // The text "3" is not read as a number and 2.5 is not rounded: a type must be a whole number
  // that has a reporter. Nil takes the same road, and no case raises an error.
  for (const Value& type : {Value(9), Value("3"), Value(2.5), Value()}) {
    EXPECT_TRUE(call("apm.reporter.reporter", "report_by_bufsize", {type}).empty()) << to_text(type);
  }
  EXPECT_EQ(logged("could not retrieve reporter,dtype:9"), 1);
  EXPECT_EQ(logged("could not retrieve reporter,dtype:3"), 1);
  EXPECT_EQ(logged("could not retrieve reporter,dtype:2.5"), 1);
  EXPECT_EQ(logged("could not retrieve reporter,dtype:nil"), 1);
  use<ApmEvent>().post("e", map(), 0, {}, map());
  // The timer set at the start keeps its time, so the first report still comes at 61 s although
  // the interval is already 30.
  wait(61s);
  EXPECT_EQ(documents("stats").size(), 1u);
  use<ApmEvent>().post("e", map(), 0, {}, map());
  wait(30s);  // The next scheduling takes the new interval.
  EXPECT_EQ(documents("stats").size(), 2u);
}

TEST_P(ApmTest, TheStoreAndTheReporterOfferTheirOperationsOnTheBridge) {
  use<Apm>().init();
  settle();
  call("apm.reporter.reporter", "set_encapsulator", {"grpc"});
  // An unknown transport is logged and no error is raised over the bridge.
  EXPECT_EQ(logged("unsupported transport grpc"), 1);
  call("apm.reporter.reporter", "set_encapsulator", {"http"});
  EXPECT_EQ(call("apm.store.store", "retrieve_data", {int(DataType::kLog)}).first().size(), 1u);  // "conf"
  // Retrieving empties the queue, and an empty queue answers nil rather than an empty list.
  EXPECT_TRUE(call("apm.store.store", "retrieve_data", {int(DataType::kLog)}).first().is_nil());
  EXPECT_TRUE(call("apm.store.store", "retrieve_data", {int(DataType::kFile)}).first().is_nil());
  // Without a function the store could not announce a full queue, so a wrong value is an error
  // here and is not passed over.
  EXPECT_THROW(call("apm.store.store", "set_report_by_bufsize_fn", {5}), Error);
  Spy trigger;
  // Takes the place of the reporter's own trigger. The spy is told the data type and sends
  // nothing, so the 200 records stay queued.
  call("apm.store.store", "set_report_by_bufsize_fn", {trigger});
  for (int i = 0; i < 200; ++i) use<ApmStore>().submit_log(map({{"i", i}}));
  ASSERT_EQ(trigger.count(), 1u);
  EXPECT_EQ(trigger.last()[0], int(DataType::kLog));
  // A report asked for by hand takes what the spy left behind, without waiting for the timer.
  call("apm.reporter.reporter", "report", {});
  EXPECT_EQ(logs_of(documents("logs").at(0)).size(), 200u);
}

TEST_P(ApmTest, TheStartsOfTheStoreTheReporterTheCollectorAndTheFlamegraphAreOnTheBridge) {
  call("apm.config.configurator", "init", {});
  call("apm.config.flamegraph_config", "init", {});
  call("apm.reporter.reporter", "init", {});
  EXPECT_TRUE(use<ApmReporter>().ingester_url(DataType::kStats).ends_with("/v1/stats"));
  call("apm.stats.collector", "init", {});
  EXPECT_EQ(logged("Stats collector initialized with interval 60"), 1);
  call("apm.profiling.flamegraph", "init", {});
  use<ApmStore>().submit_event(map({{"event_name", "before"}}));
  // The store's init starts with empty queues: "before" is lost and only "after" is found.
  call("apm.store.store", "init", {});
  use<ApmStore>().submit_event(map({{"event_name", "after"}}));
  const Value events = use<ApmStore>().retrieve_data(DataType::kStats);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events.at(0)["attributes"]["event_name"], "after");
  call("apm.config.flamegraph_config", "handle_update",
       {map({{"config", map({{"flamegraph_tasks", map({{"enabled", false}})}})}})});
  EXPECT_EQ(logged("flamegraph collector is disabled"), 1);
}

TEST_P(ApmTest, EventLabelsJoinTheAttributesButNeverChangeTheirKind) {
  // Set before the start so that each event's labels already hold "town" as the scene.
  use<Labeler>().set_scene_func(Callback([] { return "town"; }));
  use<Apm>().init();
  settle();
  use<ApmStore>().retrieve_data(DataType::kStats);
  use<ApmEvent>().post("moved", map({{"scene", 5}, {"step", "1"}}), 0, {}, map({{"cost", 2}}));
  use<ApmEvent>().post("named", map({{"scene", "cave"}}), 0, {}, map());
  const Value queued = use<ApmStore>().retrieve_data(DataType::kStats);
  ASSERT_EQ(queued.size(), 2u);
  // The event's own labels are laid over the common ones. The number 5 may not replace the text
  // "town" and is logged, while "step" is simply added. "cost" is a figure and stays out of the
  // attributes.
  EXPECT_TRUE(deep_equal(queued.at(0)["attributes"],
                         map({{"scene", "town"}, {"step", "1"}, {"event_name", "moved"}})));
  EXPECT_EQ(logged("table merging error: types of scene are number and string"), 1);
  // Text over text is allowed, so an event can name a scene of its own.
  EXPECT_EQ(queued.at(1)["attributes"]["scene"], "cave");
}

// The sandbox ingester takes only documents of the OTLP form, so that every test that reaches it checks the
// form.
class IngesterFormTest : public SdkTestOn<Os::kAndroid> {};

TEST_F(IngesterFormTest, DocumentsThatAreNotOfTheOtlpFormAreRefused) {
  // Ends with a comma, ready for the next member of the same object, so it can be set into a logs
  // or a spans document alike.
  const std::string resource = concat(R"({"resource":{"attributes":[{"key":"token","value":{"stringValue":")",
                                      IngesterService::kToken, R"("}}]},)");
  // Wraps one record in a complete and valid frame, so that a refusal can only be due to the
  // record itself.
  const auto logs = [&](std::string_view log) {
    return concat(R"({"resourceLogs":[)", resource, R"("instrumentationLibraryLogs":[{"logs":[)", log,
                  R"(],"instrumentationLibrary":{}}]}]})");
  };
  const std::string good = R"({"name":"apm_log","timeUnixNano":"1700000000000000001",)"
                           R"("body":{"kvlistValue":{"values":[{"key":"a","value":{"doubleValue":1}}]}}})";
  // The refused cases each break one rule of the form: an empty "values", a time or trace id that
  // is a number, an "intValue", a key that is no text, attributes as an object, no resource at
  // all, or text that breaks off.
  const struct {
    std::string path;
    std::string body;
    int status;
  } cases[] = {
      {"/v1/stats", logs(good), 200},
      {"/v1/stats", logs(R"({"name":"apm_log","timeUnixNano":"17","body":{"kvlistValue":{}}})"), 200},
      {"/v1/traces",
       concat(R"({"resourceSpans":[)", resource,
              R"("instrumentationLibrarySpans":[{"spans":[{"traceId":"1","spanId":"2","name":"s",)"
              R"("startTimeUnixNano":"5000000"}]}]}]})"),
       200},
      {"/v1/stats", logs(R"({"name":"apm_log","timeUnixNano":"17","body":{"kvlistValue":{"values":[]}}})"),
       400},
      {"/v1/stats", logs(R"({"name":"apm_log","timeUnixNano":17,"body":{"kvlistValue":{}}})"), 400},
      {"/v1/stats",
       logs(R"({"name":"apm_log","timeUnixNano":"17","attributes":[{"key":"a","value":{"intValue":1}}],)"
            R"("body":{"kvlistValue":{}}})"),
       400},
      {"/v1/stats",
       logs(R"({"name":"apm_log","timeUnixNano":"17","attributes":[{"key":1,"value":{"boolValue":true}}],)"
            R"("body":{"kvlistValue":{}}})"),
       400},
      {"/v1/stats",
       logs(R"({"name":"apm_log","timeUnixNano":"17","attributes":{},"body":{"kvlistValue":{}}})"), 400},
      {"/v1/stats",
       concat(R"({"resourceLogs":[{"resource":{"attributes":[]},"instrumentationLibraryLogs":[{"logs":[)",
              good, R"(],"instrumentationLibrary":{}}]}]})"),
       401},  // Of the form, but without the token.
      {"/v1/stats", R"({"resourceLogs":[]})", 400},
      {"/v1/logs", R"({"resourceLogs":[)", 400},
      {"/v1/traces",
       concat(R"({"resourceSpans":[)", resource,
              R"("instrumentationLibrarySpans":[{"spans":[{"traceId":1,"spanId":"2","name":"s",)"
              R"("startTimeUnixNano":"5000000"}]}]}]})"),
       400},
  };
  const std::string base = concat(sdk().settings().apm_ingester_url, "/demo");
  size_t refused = 0;
  for (const auto& c : cases) {
    // Filled by the callback through a reference, so settle() has to bring the answer before this
    // variable goes out of scope at the end of the round.
    Value status;
    use<HttpClient>().post(concat(base, c.path), map(), CT_JSON, c.body,
                           [&](const Value& answer) { status = answer["status"]; });
    settle();
    EXPECT_EQ(status, c.status) << c.body;
    // Counts only the 400s. The document without a token is answered with 401 but has the right
    // form, so the ingester does not list it as malformed.
    refused += c.status == 400 ? 1 : 0;
  }
  EXPECT_EQ(backend().service<IngesterService>().malformed().size(), refused);
}

class CountedModule final : public ApmModule {
 public:
  // Counts in a variable of the test, because Apm takes ownership of the module and leaves the
  // test no pointer to ask.
  explicit CountedModule(int& inits) : inits_(inits) {}
  void init() override { ++inits_; }

 private:
  int& inits_;
};

TEST_P(ApmTest, AModuleThatCannotBeLoadedIsLoggedAndTheStartUpGoesOn) {
  // Three configured modules for three outcomes: a factory that throws, a name with no factory,
  // and one that works. The first two are logged in the same words and must not keep the third
  // from starting.
  host().service<SamplePackage>().add_sdk(
      "APM", {},
      map({{"modules", map({{"a", "game.broken"}, {"b", "game.unknown"}, {"c", "game.counted"}})}}));
  int inits = 0;
  use<Apm>().add_module_factory("game.broken",
                                []() -> std::unique_ptr<ApmModule> { throw Error("no module"); });
  use<Apm>().add_module_factory("game.counted", [&] { return std::make_unique<CountedModule>(inits); });
  use<Apm>().init();
  settle();
  EXPECT_EQ(logged("failed to require module a from game.broken during initialization."), 1);
  EXPECT_EQ(logged("failed to require module b from game.unknown during initialization."), 1);
  EXPECT_EQ(inits, 1);
  EXPECT_TRUE(use<Apm>().is_initialized());
}

// A module that goes on working after its start, as one with a timer does.
class TimedModule final : public ApmModule {
 public:
  TimedModule(Sdk& sdk, int& ticks) : sdk_(sdk), ticks_(ticks) {}
  void init() override {
    // The timer keeps a bare pointer to the module, so the module has to live until it fires, a
    // second after the start.
    sdk_.use<Timer>().once(Seconds(1), [this] { ++ticks_; });
  }

 private:
  Sdk& sdk_;
  int& ticks_;
};

TEST_P(ApmTest, AConfiguredModuleUnderARegisteredNameLeavesTheRegisteredOneAtWork) {
  host().service<SamplePackage>().add_sdk("APM", {}, map({{"modules", map({{"x", "game.x"}})}}));
  int inits = 0;
  int ticks = 0;
  use<Apm>().add_module_factory("game.x", [&] { return std::make_unique<CountedModule>(inits); });
  // Takes the name "x", which the configuration uses as well. If the configured module destroyed
  // this one on taking the name, the pending timer would be left with a pointer to nothing.
  use<Apm>().register_module("x", std::make_unique<TimedModule>(sdk(), ticks));
  use<Apm>().init();
  settle();
  EXPECT_EQ(inits, 1);  // The configured one is stored and started, as the configuration asks.
  // Two seconds are enough for the module's timer of one second, and the exact count shows that it
  // was started only once.
  wait(2s);
  EXPECT_EQ(ticks, 1);
}

// The host's structured log files go up at the timer report; eight failures in a row pause the uploads.
class ApmFileReportTest : public ApmTest {
 protected:
  ApmFileReportTest() { host().service<SamplePackage>().add_sdk("APM"); }

  std::string write_log(std::string_view name, std::string_view content) {
    const std::string path = host().service<LogFileService>().path_of(name);
    disk::write(path, content);
    return path;
  }
  // Attempts for the files that the test wrote; the host's current log file goes up as well.
  size_t uploads() {
    // Finds the test's own files by the beginning of their date in the request body, so a new test
    // has to name its files 2001-01-01 to 2001-01-09. Failed attempts count as well, since
    // requests are counted and not stored uploads.
    size_t count = 0;
    for (const auto& request : backend().requests(LogCollectorService::kIngesterPath))
      count += request.body.find("2001-01-0") != std::string::npos;
    return count;
  }
};
VUVODEZ_ON_MOBILE(ApmFileReportTest);

TEST_P(ApmFileReportTest, LogFilesGoUpWithTheResourceAndAreRemoved) {
  const std::string path = write_log("2001-01-01.log", "lines");
  // An empty file is not sent: it counts as a failure, and the one upload below is that of the
  // other file.
  write_log("2001-01-02.log", "");
  use<Apm>().init();
  wait(61s);
  ASSERT_EQ(uploads(), 1u);
  const auto& upload = backend().service<LogCollectorService>().uploads().at(0);
  ASSERT_EQ(upload.file_name, "2001-01-01.log");
  EXPECT_EQ(upload.bytes, "lines");
  EXPECT_TRUE(upload.record["token"].has_text());
  EXPECT_EQ(backend().requests(LogCollectorService::kIngesterPath)[0].url,
            use<ApmReporter>().ingester_url(DataType::kFile));
  // The file is deleted after it has gone up, so the next report does not send it again.
  EXPECT_FALSE(disk::exists(path));
  EXPECT_GE(use<SelfStats>().value("size_file"), 5);     // With the host's current file.
  EXPECT_EQ(use<SelfStats>().value("failure_file"), 1);  // The empty file.
}

TEST_P(ApmFileReportTest, EightFailuresPauseTheUploadsForFiveReports) {
  for (int i = 1; i <= 8; ++i) write_log(concat("2001-01-0", i, ".log"), "x");
  // A hundred scripted failures cover the 16 attempts expected for these files and leave plenty
  // for the host's own log file.
  for (int i = 0; i < 100; ++i) backend().script(LogCollectorService::kIngesterPath, Response::failure(503));
  use<Apm>().init();
  wait(61s);
  EXPECT_EQ(uploads(), 8u);
  // Brings five more reports, at 121, 181, 241, 301 and 361 s, all of them within the pause.
  wait(300s);
  EXPECT_EQ(uploads(), 8u);
  wait(60s);
  EXPECT_EQ(uploads(), 16u);  // The sixth report tries again, and fails again.
  wait(60s);
  // The eight new failures begin another pause, so the report after them sends nothing.
  EXPECT_EQ(uploads(), 16u);
}

// A size that no file has (infinite, negative, a table) counts as a failure, and never reaches the
// statistics.
TEST_P(ApmFileReportTest, ASizeThatTheHostGivesAsTextIsReadAsANumber) {
  const std::string path = write_log("2001-01-01.log", "lines");
  // Only the first size is usable, given as the text "5". "1e999" is too large for a double and
  // reads as infinity. The other entries point to the same existing file, so nothing but their
  // size can be what keeps them back.
  const Value listing =
      map({{"data", list({map({{"file_name", "2001-01-01.log"}, {"file_path", path}, {"sizes", "5"}}),
                          map({{"file_name", "b.log"}, {"file_path", path}, {"sizes", "1e999"}}),
                          map({{"file_name", "c.log"}, {"file_path", path}, {"sizes", -1}}),
                          map({{"file_name", "d.log"}, {"file_path", path}, {"sizes", map()}})})}});
  // The two platforms answer differently: iOS through a function that returns the listing as JSON
  // text, the other through a command that replies with the table.
  if (GetParam() == Os::kIos) {
    host().async_function("get_log_file_infos", [listing](sandbox::Reply reply, std::string_view) {
      reply.values({json::encode(listing).value_or("")});
    });
  } else {
    host().async_command("GET_LOG_FILES",
                         [listing](const auto&, sandbox::Reply reply) { reply.json(listing); });
  }
  use<Apm>().init();
  wait(61s);
  EXPECT_EQ(uploads(), 1u);
  // Exactly 5 here, where the earlier test could only ask for at least 5: this listing replaces
  // the host's own and leaves out its current log file.
  EXPECT_EQ(use<SelfStats>().value("size_file"), 5);
  EXPECT_EQ(use<SelfStats>().value("failure_file"), 3);
}

TEST_P(ApmFileReportTest, NothingGoesUpWithoutStructuredLogFilesOrWhenSwitchedOff) {
  write_log("2001-01-01.log", "lines");
  use<Apm>().init();
  // Switched off after the start and before the first report, which shows that the setting is read
  // when the report runs and not just at init.
  use<Configurator>().set(CATEGORY_LOG, "send_log_to_cloud_through_file", false);
  wait(61s);
  EXPECT_EQ(uploads(), 0u);
}

}  // namespace
}  // namespace vuvodez::test
