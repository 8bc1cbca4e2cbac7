/*
 * Checks the events that the statistics module sends to analytics and to a recording performance
 * monitor, and the account and device records it keeps. Tests that expect monitor events add the
 * APM package and run config() before they install the monitor. The tests on cloud actions send
 * one action along different routes and compare the results as JSON text, so that a change in
 * field order fails as well as a change in value.
 */
#include "vuvodez/log/stat.h"

#include <cmath>

#include "sandbox/host/device_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/log/recording_monitor.h"
#include "tests/support/analytics.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/apm_bridge.h"
#include "vuvodez/log/jf/jf.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

// An event's fields as JSON, the uptime, which differs from one event to the next, set to 0.
std::string text_without_uptime(const Value& fields) {
  // Works on a deep copy because the event may still be held elsewhere, for instance by the
  // monitor. The uptime is replaced only if present, so a missing one still shows as a difference.
  const Value copy = deep_copy(fields);
  if (copy.has("trace_uptime")) copy.set("trace_uptime", 0);
  return json::encode(copy).value_or("");
}

class StatTest : public SdkTest {
 protected:
  Stat& stat() { return use<Stat>(); }
  void replace_package(std::string_view json) { use<PackageInfo>().set_pkg_info(parse(json)); }

  Analytics analytics{*this};
};
VUVODEZ_ON_EVERY_OS(StatTest);

TEST_P(StatTest, EachOperationShapesItsEvent) {
  // The arguments are a JSON array that is spread over the call. stat_action trims its texts, so "
  // a\n" becomes "a", while stat_action_fail keeps " a". The caller's x survives, but the SDK's
  // lua_vesion overrides "mine". A map before the code and message wins over them: code 1 stays
  // although 5 is passed.
  const struct {
    std::string_view function, arguments, event, params;
  } cases[] = {
      {"stat_action", R"([" a\n"," t",true,{"x":1,"lua_vesion":"mine"}])", kActionEvent,
       R"({"action":"a","type":"t","result":true,"x":1,"lua_vesion":"2.23.37.3","sdk_version":"2.12.0",
           "is_upload_now":"nil","is_priority_high":"nil"})"},
      {"stat_action_fail", R"([" a","t",5,"x"])", kActionEvent,
       R"({"action":" a","result":"false","code":5,"msg":"x"})"},
      {"stat_action_fail", R"(["a","t",{"code":1,"msg":"kept"},5,"x"])", kActionEvent,
       R"({"code":1,"msg":"kept"})"},
      {"stat_fatal_error", R"(["a"])", kActionEvent, R"({"is_priority_high":"true","is_upload_now":"nil"})"},
      {"stat_push", R"(["a ","t","ok",{"is_upload_now":0,"is_priority_high":true}])", kNotificationEvent,
       R"({"action":"a","is_upload_now":"true","is_priority_high":"nil"})"},
      {"stat_bizid", R"([" b",2,false,"no map"])", kBusinessEvent,
       R"({"bizid":" b","biztype":2,"bizresult":false})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Several cases produce the same event name, so the earlier ones must be gone before event()
    // looks it up.
    analytics.clear();
    call("vuvodez_stat", c.function, Values::of(parse(c.arguments)));
    EXPECT_TRUE(includes(analytics.event(c.event), c.params));
  }
}

// The options are read from any map, one with a key that is no text too, and whether or not the debug line is
// written, the event carries the same fields in the same order.
TEST_P(StatTest, OptionsAndFieldOrderDoNotDependOnTheKeysOrTheLog) {
  std::vector<std::string> orders;
  // The closed log goes first. Logged lines add up, so after an open round the count could no
  // longer be 0.
  for (const bool is_log_open : {false, true}) {
    SCOPED_TRACE(is_log_open);
    use<Log>().open_log(is_log_open);
    analytics.clear();
    const Value params = map();
    // A key that is a number, which appears as "1" in the event's JSON.
    params.put(1, "first");
    // Being set is what counts: even the text "false" makes the event carry "true".
    params.set("is_upload_now", "false");
    params.set("sdk_version", "mine");
    stat().stat_action("keyed", "t", true, params);

    const Value event = analytics.action("keyed");
    EXPECT_TRUE(includes(event, R"({"1":"first","is_upload_now":"true","is_priority_high":"nil",
                                   "sdk_version":"2.12.0","action":"keyed","type":"t","result":true})"));
    std::string order;
    for (const auto& [key, value] : event.entries()) order += to_text(key) + ",";
    orders.push_back(order);
    EXPECT_EQ(logged("sdk.lua.action, action:keyed, type:t, result:true, params:") > 0, is_log_open);
  }
  EXPECT_EQ(orders.at(0), orders.at(1));
}

TEST_P(StatTest, LimitsEventsPerModuleAndKey) {
  // No limit is passed, so the default of 30 applies and the last two calls are dropped. Each
  // event carries its running count, from 1 up to the limit.
  for (int i = 0; i < 32; ++i) stat().stat_error_with_limit("m", "k", "often");
  for (int i = 0; i < 3; ++i) stat().stat_action_with_limit("m", "other", "twice", "t", {}, 2);
  // Zero is a real limit that lets nothing through, not a sign for no limit.
  stat().stat_error_with_limit("n", "k", "never", "t", {}, 0);

  ASSERT_EQ(analytics.actions("often").size(), 30u);
  EXPECT_TRUE(includes(analytics.actions("often").back(), R"({"count":30,"result":false})"));
  ASSERT_EQ(analytics.actions("twice").size(), 2u);
  EXPECT_EQ(analytics.actions("twice").front()["count"], 1);
  EXPECT_TRUE(analytics.actions("never").empty());
}

TEST_P(StatTest, VersionsAreKeptUntilReset) {
  stat().stat_action("first");
  // The new package has no versions. The next event still shows the old sdk_version, since the
  // first event read and kept it, but picks up the new ab_type at once.
  replace_package(R"({"os":"ios","ua":"agent","ab_type":"B"})");
  stat().stat_action("kept");
  EXPECT_TRUE(includes(analytics.action("kept"), R"({"sdk_version":"2.12.0","ab_type":"B"})"));

  // Makes the next event read the versions again; those that the package lacks become empty texts.
  stat().reset_has_init_public_params_flag();
  stat().stat_action("read_again");
  EXPECT_TRUE(includes(analytics.action("read_again"), R"({"sdk_version":"","game_version":""})"));
}

TEST_P(StatTest, AccountFollowsTheGateway) {
  const Spy listener;
  stat().register_acc_info_change_listener(listener);
  // Registering twice must not double the calls: only() below expects a single one after the first
  // change.
  stat().register_acc_info_change_listener(listener);
  const Value run_id = stat().env_info()["runId"];

  use<Topics>().publish("acquire", parse(R"({"uid":"u","pid":"p","platform":"FB"})"));
  EXPECT_EQ(show(listener.only()[0]), R"({"accountCh":"FB","accountId":"u","chUserType":"FB","chuid":"p"})");
  // Logging out clears the channel but keeps the last account id, and it still tells the listener.
  use<Topics>().publish("logout");
  EXPECT_TRUE(includes(stat().env_info()["accInfo"], R"({"accountCh":"","accountId":"u"})"));
  EXPECT_EQ(stat().env_info()["runId"], run_id);

  stat().unregister_acc_info_change_listener(listener);
  use<Init>().config("P1", map({{"overseas", true}}));
  use<Topics>().publish("scan_login", parse(R"({"uid":"v","platform":"FB"})"));
  // acc_info() hands out a copy, so this change must not reach the record checked below.
  stat().acc_info().set("accountId", "a copy");
  stat().reset_env_info();
  // The two calls are those for acquire and logout; scan_login came after the listener was
  // removed.
  EXPECT_EQ(listener.count(), 2u);
  EXPECT_TRUE(includes(stat().env_info()["accInfo"], R"({"accountCh":"998236","accountId":"v"})"));
  EXPECT_NE(stat().env_info()["runId"], run_id);
}

TEST_P(StatTest, DeviceRecordFollowsThePackagesOs) {
  DeviceProfile& profile = host().service<DeviceService>().profile();
  // Wider than high on purpose: Android reports the shorter side first, as 600*800, and Windows
  // the width first, as 800*600.
  profile.width = 800;
  profile.height = 600;
  // An empty imei counts as missing, so the second package falls back to its gaid. On iOS the type
  // is idfa even though the package gives none.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"os":"android","imei":"i","gaid":"g"})",
       R"({"deviceId":"i","deviceIdType":"imei","res":"600*800"})"},
      {R"({"os":"android","imei":"","gaid":"g"})",
       R"({"deviceId":"g","deviceIdType":"gaid","os":"android"})"},
      {R"({"os":"ios","idfv":"v","publish_area":"sg"})",
       R"({"deviceIdType":"idfa","idfv":"v","publishArea":"sg","langScript":""})"},
      {R"({"os":"windows","uuid":"u"})", R"({"uuid":"","ttDID":"","cda":{},"res":"800*600"})"},
  };
  for (const auto& [package, device] : cases) {
    replace_package(package);
    EXPECT_TRUE(includes(stat().env_info()["devInfo"], device));
  }

  replace_package(R"({"os":"linux","pzdid":""})");
  EXPECT_FALSE(stat().dev_info().has("os"));
  // Changes the current package in place. The device record must pick up the late pzdid without a
  // reset, although it was read above while the value was empty.
  use<PackageInfo>().get_pkg_info().set("pzdid", "late");
  EXPECT_EQ(stat().env_info()["devInfo"]["pzdid"], "late");
}

TEST_P(StatTest, RecordsWaitForTheUserAgentOnlyUntilTheFirstWaitEnds) {
  replace_package(R"({"os":"android"})");
  const Spy first, second, third;
  const int64_t now = use<ServerTime>().time();
  stat().get_jf_format_data("e", map(), first);
  // Starts a second wait of its own, one second into the first.
  wait(1s);
  stat().get_jf_format_data("e", map(), second);
  // At 2.4 seconds the first record is still waiting and at 2.6 it has arrived, so the wait ends
  // between the two.
  wait(1400ms);
  EXPECT_EQ(first.count(), 0u);
  wait(200ms);
  EXPECT_TRUE(first.only()[0]["envInfo"]["devInfo"]["ua"].has_text());
  // The time is that of the request, in milliseconds, not that of the delivery after the wait.
  EXPECT_EQ(first.only()[0]["time"], now * 1000);

  stat().get_jf_format_data("e", map(), third);
  // Answered inside the call, because one wait has already ended. The second record was queued
  // before that and still sits out its own wait, which is over at 3.6 seconds.
  EXPECT_EQ(third.count(), 1u);
  EXPECT_EQ(second.count(), 0u);
  wait(1s);
  EXPECT_EQ(second.count(), 1u);
}

TEST_P(StatTest, TheMonitorGetsEveryEventAndItsOwnAlone) {
  host().service<SamplePackage>().add_sdk("APM");
  use<Init>().config("P1");
  RecordingMonitor& monitor = RecordingMonitor::install(sdk());

  // Without a message the monitor is given the code as text. The call below has neither, so the
  // monitor shows "empty_msg".
  stat().stat_action_fail("both", "t", 7000008);
  stat().stat_action_fail_dorix("alone", "t", map());

  ASSERT_EQ(monitor.events.size(), 2u);
  EXPECT_TRUE(includes(monitor.events.at(0), R"({"name":"sdk.lua.action","msg":"7000008"})"));
  EXPECT_EQ(monitor.events.at(0)["trace_id"], analytics.action("both")["trace_id"]);
  EXPECT_TRUE(includes(monitor.events.at(1), R"({"msg":"empty_msg","labels":{"result":false}})"));
  EXPECT_FALSE(monitor.events.at(1)["labels"].has("trace_uptime"));
  EXPECT_TRUE(analytics.actions("alone").empty());
}

// Cloud play's fields, the action's, the public ones and the adapter's reach the analytics SDK and the
// monitor with the same values in the same order whether the debug line stands between them or they go in
// together, into the caller's record or into one of the event's own.
TEST_P(StatTest, CloudActionsCarryTheFieldsOfEachPartInTurn) {
  host().service<SamplePackage>().add_sdk("APM");
  use<Init>().config("P1");
  RecordingMonitor& monitor = RecordingMonitor::install(sdk());
  const std::string_view cases[] = {
      "null",
      R"({"msg_name":"m","is_priority_high":false,"trace_uptime":1,"sdk_version":"mine"})",
      R"({"is_upload_now":1,"is_ab_on":"on","game_session":"mine"})",
      R"({"dorix_only":true,"trace_id":"mine"})",
  };
  const Value session = 1.25, trace_id = "t", ab_flag = parse(R"({"group":"b","ids":[1,2]})");
  const auto text_of = text_without_uptime;
  for (const std::string_view params : cases) {
    SCOPED_TRACE(params);
    std::vector<std::string> texts;
    for (const bool is_log_open : {true, false}) {
      use<Log>().open_log(is_log_open);
      analytics.clear();
      monitor.events = list();
      // Parsed anew in each round because the action writes its fields into the caller's record; a
      // reused one would start with those of the round before.
      const Value record = parse(params);
      stat().stat_cloud_action(" cloud_act", "t", true, record,
                               {.game_session = session, .trace_id = trace_id, .ab_flag = ab_flag});
      const std::vector<Value> sent = analytics.actions("cloud_act");
      ASSERT_EQ(monitor.events.size(), 1u);
      const Value labels = monitor.events.at(0)["labels"];
      if (record.is_table()) {
        // The monitor receives the caller's record itself, not a copy. The "null" case has no
        // record to compare.
        EXPECT_EQ(labels.identity(), record.identity());
      }
      // An action with dorix_only does not reach analytics, so its text starts empty and just the
      // labels are compared.
      texts.push_back((sent.empty() ? "" : text_of(sent.at(0))) + " " + text_of(labels));
    }
    EXPECT_EQ(texts.at(0), texts.at(1));
    // Holds also for the case whose record says "mine": cloud play's own value replaces the
    // caller's.
    EXPECT_NE(texts.at(0).find(R"("game_session":1.25)"), std::string::npos) << texts.at(0);
  }
}

// A record of the action's own that begins with the caller's fields is held, sent and shown to the monitor
// as the caller's record of those fields would be, with the log open or shut, before the adapter's init and
// after it; so too when a field names an option or one that the statistic puts, and cannot lead.
TEST_P(StatTest, CloudActionsMayBeginARecordOfTheirOwnWithTheCallersFields) {
  host().service<SamplePackage>().add_sdk("APM");
  use<Init>().config("P1");
  RecordingMonitor& monitor = RecordingMonitor::install(sdk());
  const std::string_view cases[] = {
      R"({"msg_name":"m","send_times":2,"nested":{"a":[1]}})",
      R"({"msg_name":"m","trace_uptime":1,"sdk_version":"mine"})",
      R"({"is_upload_now":true,"msg_name":"m"})",
  };
  const Value session = "s", trace_id = "t", ab_flag;
  // The held rounds must come first, since the adapter is initialised in between and stays so.
  for (const bool is_held : {true, false}) {
    if (!is_held) use<Jf>().init(VendorOptions(map()), {});
    for (const std::string_view params : cases) {
      for (const bool is_log_open : {true, false}) {
        SCOPED_TRACE(concat(params, is_held ? " held" : " sent", is_log_open ? " log" : ""));
        use<Log>().open_log(is_log_open);
        std::vector<std::string> texts;
        for (const bool as_fields : {false, true}) {
          analytics.clear();
          monitor.events = list();
          const Value record = parse(params);
          // The fields refer to their keys by view, so the record has to outlive the call below.
          std::vector<Field> fields;
          for (const Value::Entry& entry : record.entries())
            fields.push_back({entry.key.view(), entry.value});
          // The same fields go in either as the caller's record or, with no record, as a span from
          // which the action builds its own.
          stat().stat_cloud_action("cloud_act", "t", true, as_fields ? Value() : record,
                                   {.game_session = session, .trace_id = trace_id, .ab_flag = ab_flag},
                                   as_fields ? std::span<const Field>(fields) : std::span<const Field>());
          stat().flush_cached_events();
          const std::vector<Value> sent = analytics.actions("cloud_act");
          ASSERT_EQ(sent.size(), 1u);
          ASSERT_EQ(monitor.events.size(), 1u);
          texts.push_back(text_without_uptime(sent.at(0)) + " " +
                          text_without_uptime(monitor.events.at(0)["labels"]));
        }
        EXPECT_EQ(texts.at(0), texts.at(1));
        // The caller's fields come first, as in the caller's record.
        const std::string first_key = (*parse(params).entries().begin()).key.text();
        // Checking one text is enough, as both were found equal above. In the last case the
        // leading key is an option, which must keep its place too.
        EXPECT_TRUE(texts.at(0).starts_with(concat(R"({")", first_key, R"(":)"))) << texts.at(0);
      }
    }
  }
}

// While the adapter holds its events back, a cloud action whose fields JSON cannot carry is left out of the
// held events with a warning, and those held after it still go out; the monitor gets each of them.
TEST_P(StatTest, AHeldCloudActionThatJsonCannotCarryIsLeftOutWithAWarning) {
  host().service<SamplePackage>().add_sdk("APM");
  use<Init>().config("P1");
  RecordingMonitor& monitor = RecordingMonitor::install(sdk());
  use<Log>().open_log(true);
  use<Log>().set_log_level(static_cast<int>(LogLevel::kWarn));  // The warning, without the debug line.
  // Neither NaN nor a function has a form in JSON. Each is used in a different field below.
  const Value nothing, not_a_number = std::nan(""), function = Value(Spy());
  const struct {
    const Value& session;
    const Value& ab_flag;
  } cases[] = {{not_a_number, nothing}, {nothing, function}};
  constexpr std::string_view kWarning = "commit_event skip, record cannot be encoded: sdk.lua.action";
  for (const auto& c : cases) {
    analytics.clear();
    monitor.events = list();
    // Warnings of the earlier case are still counted, so the check is for exactly one more than
    // before. It also shows that the second action adds none.
    const int warnings = logged(kWarning);
    stat().stat_cloud_action("cloud_bad", "t", true, {},
                             {.game_session = c.session, .trace_id = "t", .ab_flag = c.ab_flag});
    stat().stat_cloud_action("cloud_good", "t", true, {},
                             {.game_session = "s", .trace_id = "t", .ab_flag = nothing});
    EXPECT_EQ(logged(kWarning), warnings + 1);
    EXPECT_TRUE(analytics.actions("cloud_bad").empty());
    EXPECT_TRUE(includes(analytics.action("cloud_good"), R"({"game_session":"s","type":"t"})"));
    // The monitor takes the values without encoding them, so it gets the bad action as well as the
    // good one.
    EXPECT_EQ(monitor.events.size(), 2u);
  }
}

TEST_P(StatTest, WithoutItsVendorTheMonitorTakesOnlyLabels) {
  // Neither the APM package nor config() is set up here, so the installed monitor alone must not
  // be enough for events.
  RecordingMonitor& monitor = RecordingMonitor::install(sdk());
  use<Log>().open_log(true);
  const Spy value_of;
  use<ApmBridge>().commit_event("e");
  // A label without a name is dropped, while the named one below is passed on even though events
  // are skipped.
  use<ApmBridge>().add_dynamic_label("", value_of);
  use<ApmBridge>().add_dynamic_label("uid", value_of);

  EXPECT_TRUE(monitor.events.empty());
  EXPECT_GE(logged("commit_event skip, dorix not enabled"), 1);
  EXPECT_EQ(show(monitor.labels), R"({"uid":"function"})");
}

}  // namespace
}  // namespace vuvodez::test
