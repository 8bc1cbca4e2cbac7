/*
 * Feeds the quality log through direct calls, published topics and HTTP requests, and checks the
 * analytics events and, in some tests, what a recording monitor received. A trace start hands out
 * an id, and the matching end repeats it with the time that passed. The last test covers the
 * function that splits a URL into the domain and path under which API calls are counted.
 */
#include "vuvodez/log/quality_log.h"

#include "sandbox/host/sample_package.h"
#include "tests/log/recording_monitor.h"
#include "tests/support/analytics.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/log/api_address.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

class QualityLogTest : public SdkTest {
 protected:
  QualityLog& quality() { return use<QualityLog>(); }
  Value sub_params(std::string_view event) { return analytics.event(event)["sub_params"]; }
  // The vendor is added and configured before the monitor goes in; without these steps the bridge
  // skips events even if a monitor is installed.
  RecordingMonitor& monitor_run() {
    host().service<SamplePackage>().add_sdk("APM").set("version", "1.2");
    use<Init>().config("P1");
    return RecordingMonitor::install(sdk());
  }

  Analytics analytics{*this};
};
VUVODEZ_ON_EVERY_OS(QualityLogTest);

TEST_P(QualityLogTest, OnlyATraceStartGetsThroughBeforeInit) {
  // No init() has run, so the plain event, the action and the login end are dropped, while the
  // login start below gets through.
  quality().commit_event("sdk.early");
  quality().commit_action_succ_main("early");
  quality().log_login();
  EXPECT_TRUE(analytics.events("sdk.early").empty());
  EXPECT_TRUE(analytics.actions("early").empty());
  EXPECT_TRUE(analytics.events("sdk.login.end").empty());

  quality().log_login_invoke();
  EXPECT_TRUE(includes(analytics.event("sdk.login.invoke"),
                       R"({"sdk_version":"2.12.0","lua_vesion":"2.23.37.3","is_priority_high":"true"})"));
}

TEST_P(QualityLogTest, AnEndMeasuresFromTheLatestStart) {
  quality().log_login_invoke();
  wait(1s);
  // Replaces the open trace. The end must report 250 ms from here, not 1250 ms from the first
  // start.
  quality().log_login_invoke();
  wait(250ms);
  quality().log_login();
  // The success above closed the trace, so this end finds none: it is still sent, but with time 0
  // and an empty trace id.
  quality().log_login_failed({}, {});

  const std::vector<Value> ends = analytics.events("sdk.login.end");
  ASSERT_EQ(ends.size(), 2u);
  const Value trace_id = analytics.events("sdk.login.invoke").at(1)["sub_params"]["trace_id"];
  EXPECT_EQ(trace_id.text().size(), 32u);
  // The warning about the unfinished login carries the id of the second start, not of the one it
  // replaced.
  EXPECT_EQ(logged("trace login not finish, trace id = " + trace_id.text()), 1);
  EXPECT_EQ(ends[0]["sub_params"]["trace_id"], trace_id);
  EXPECT_NEAR(ends[0]["sub_params"]["trace_consuming_time"].number_or(0), 250, 1);
  EXPECT_EQ(show(ends[1]["sub_params"]),
            R"({"code":"nil","msg":"nil","success":false,"trace_consuming_time":0,"trace_id":""})");
  EXPECT_EQ(logged("trace login not start"), 1);
}

TEST_P(QualityLogTest, FollowsTheTopics) {
  quality().init();
  Topics& topics = use<Topics>();
  // Stays in the test's hands because the end of the trace writes the trace id into the published
  // map, which is checked below.
  const Value payment = map({{"code", 3}});
  topics.publish("quarvel_initstart");
  // The event's msg takes the number, not the text that follows it.
  topics.publish("quarvel_inited", false, 7000007, "too old");
  topics.publish("pay_invoke");
  topics.publish("pay_failed", payment);
  topics.publish("analytics_register", map({{"uid", "u"}}));

  EXPECT_TRUE(includes(sub_params("sdk.init.end"), R"({"success":false,"msg":7000007})"));
  EXPECT_TRUE(includes(sub_params("sdk.pay.end"), R"({"success":false,"code":3})"));
  EXPECT_EQ(payment["trace_id"], sub_params("sdk.pay.invoke")["trace_id"]);
  EXPECT_FALSE(analytics.event("sdk.register.succ").has("sub_params"));
}

TEST_P(QualityLogTest, TheMonitorGetsSubParamsAndEachMainActionTwice) {
  // A version of another kind from the host is none, never the table's address.
  host().service<SamplePackage>().add_sdk("FB").set("version", map({{"v", 1}}));
  RecordingMonitor& monitor = monitor_run();
  quality().init();
  quality().log_acquire_http_data(map());
  quality().log_acquire("FB");
  quality().commit_event("sdk.bare");
  // The entries of sub_params are lifted into the action itself, so id arrives at the top level,
  // and the rest of the map, here outer, is left out.
  quality().commit_action_fail_main("update", "res", 5, "full",
                                    parse(R"({"sub_params":{"id":1},"outer":1})"));

  // An event with sub_params shows those as its labels. The bare event has none, so its labels are
  // its own fields, such as lua_vesion.
  EXPECT_TRUE(includes(monitor.events, R"([
      {"name":"sdk.acquire.end","labels":{"type":"FB"}},
      {"name":"sdk.bare","labels":{"lua_vesion":"2.23.37.3"}},
      {"name":"sdk.lua.action","msg":"full"},{"name":"sdk.lua.action","msg":"full"}])"));
  const Value acquire_end = analytics.event("sdk.acquire.end");
  EXPECT_EQ(acquire_end["channel_cloud_game"], false);
  EXPECT_TRUE(includes(parse(acquire_end["sdk_plugin_versions"].text()), R"({"APM":"1.2","FB":""})"))
      << acquire_end["sdk_plugin_versions"].text();
  EXPECT_TRUE(includes(analytics.action("update"),
                       R"({"id":1,"code":5,"msg":"full","result":"false","is_priority_high":"true"})"));
  EXPECT_FALSE(analytics.action("update").has("outer"));
}

TEST_P(QualityLogTest, AFlaggedRequestIsTracedWithoutItsToken) {
  backend().route("/ping",
                  [](const Request&) { return Response::json(parse(R"({"code":4,"message":"no"})")); });
  const Spy done;
  use<HttpClient>().get("https://api.example.com/ping?token=hush",
                        map({{"trace", true}, {"acceptable", CT_JSON}}), done);
  settle();

  EXPECT_EQ(done.only()[0]["status"], 200);
  const Value finish = sub_params("sdk.http.finish");
  EXPECT_TRUE(includes(finish, R"({"is_post":false,"status":200,"code":4,"msg":"no"})"));
  EXPECT_EQ(finish["trace_id"], sub_params("sdk.http.invoke")["trace_id"]);
  EXPECT_FALSE(contains_text(show(analytics.all()), "hush"));
  // The request carries an id of its own in the header, and the traced events share a different
  // one.
  const std::string header = backend().requests("/ping").at(0).header("trace-id");
  EXPECT_EQ(header.size(), 32u);
  EXPECT_NE(finish["trace_id"], header);
}

TEST_P(QualityLogTest, CountsApiCallsAtTheHostsCostWhenItGivesOne) {
  RecordingMonitor& monitor = monitor_run();
  const Callback cb = [] { return 7; };
  // Puts the start 40 ms in the past, which is the cost reported when the response names none.
  const double start = use<ServerTime>().system_clock() - 40;
  const auto wrap = [&](bool is_post, bool collects) {
    return quality().make_log_http_callback("https://a.b.c/v1/x?y", is_post, map(), cb, start, collects);
  };

  // With collecting off, the caller's callback comes back unwrapped. With it on, the wrapper still
  // returns the callback's result, here 7.
  EXPECT_TRUE(wrap(false, false) == cb);
  EXPECT_EQ(wrap(false, true)(parse(R"({"status":200})")).first(), 7);
  wrap(true, true)(parse(R"({"status":500,"http_ext_params":{"cost":9}})"));
  // The second call gives the cost 9 from http_ext_params instead of the measured 40. The last
  // number is the method, 1 for the first call and 2 for the post; the query "?y" is not part of
  // the path.
  EXPECT_TRUE(includes(monitor.api_calls, R"([["a.b.c","v1/x",200,40,1],["a.b.c","v1/x",500,9,2]])"));
}

TEST_P(QualityLogTest, ChatStatesOpenAndCloseOneTrace) {
  // The first state opens the trace and the error closes it with the same id; the unknown state
  // between them is logged without sub_params and leaves the trace open.
  for (const char* state : {"connect_start", "idle", "error"}) quality().socket_connect_statistics(state);

  const std::vector<Value> events = analytics.events("sdk.chat.connect");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1]["detail_msg"], "");
  EXPECT_FALSE(events[1].has("sub_params"));
  EXPECT_EQ(events[2]["sub_params"]["action"], "connect_readwrite_error");
  EXPECT_EQ(events[2]["sub_params"]["trace_id"], events[0]["sub_params"]["trace_id"]);
}

TEST(ApiAddressTest, FindsTheFirstDomainBeforeASlash) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"https://x-1.api.example.com/v1/a?b=/c", "x-1.api.example.com v1/a"},
      {"http://user@a.b.c/#top", "a.b.c "},
      {"http://a.b.c:80/v1.2.3/get", "v1.2.3 get"},
      {"http://a.b.c:80/get", "none"},
      {"http://example.com/get", "none"},
      {"http://a..c/get", "none"},
      {"http://.b.c/get", "none"},
      {"http://x/.b.c/a.b.c/get", "a.b.c get"},
      {"http://a.b.c-d/get", "none"},
      {"http://a.b.c", "none"},
  };
  for (const auto& [url, expected] : cases) {
    const std::optional<ApiAddress> found = find_api_address(url);
    EXPECT_EQ(found ? concat(found->domain, ' ', found->path) : "none", expected) << url;
  }
}

}  // namespace
}  // namespace vuvodez::test
