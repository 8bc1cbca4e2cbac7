#include "sandbox/backend/ads/ad_services.h"
#include "sandbox/backend/config_center_service.h"
#include "sandbox/host/error_report_service.h"
#include "sandbox/host/web_view_service.h"
#include "tests/ads/ads_fixture.h"
#include "tests/log/recording_monitor.h"
#include "tests/support/page.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/custom/custom_service.h"
#include "vuvodez/vendors/services/apm.h"
#include "vuvodez/vendors/services/crashsdk.h"
#include "vuvodez/vendors/services/help_sdks.h"

namespace vuvodez::test {
namespace {

// The diagnostics among what the monitor was given.
Value reports(const RecordingMonitor& monitor) {
  Value found = list();
  for (const Value& event : monitor.events.items()) {
    if (event["name"] == "apm.net.netanalysis") found.push(event);
  }
  return found;
}

class NetworkDiagnosticsTest : public GameTest {
 protected:
  NetworkDiagnosticsTest() {
    package_vendors(game(), host(), {"APM"});
    backend().service<ConfigCenterService>().publish(
        "network",
        parse(R"({"net_any":{"domains":["a.probe.example","b.probe.example","a.probe.example"]}})"));
    channel(host(), "APM").on_async("CAST_NETWORK_PING", [](const ChannelCall& call, ChannelReply reply) {
      Value items = list();
      for (const Value& target : call.params["params"].items()) {
        items.push(map({{"target", target}, {"status", "ok"}, {"code", 0}, {"data", R"({"avg_delay":12})"}}));
      }
      reply(0, map({{"data", items}}));
    });
    channel(host(), "APM")
        .on_async("CAST_NETWORK_TRACEROUTE", [this](const ChannelCall& call, ChannelReply reply) {
          Value items = list();
          for (const Value& target : call.params["params"].items()) {
            const bool resolves = target != gateway_host();
            items.push(
                map({{"target", target}, {"status", "x"}, {"code", resolves ? 0 : 5}, {"data", "1 hop"}}));
          }
          reply(0, map({{"data", items}}));
        });
  }
  std::string gateway_host() {
    std::string base = to_text(use<Config>().get_config("quarvel"));
    return base.substr(base.find("://") + 3);
  }
  std::vector<Value> pinged() { return sent(host(), "APM", "CAST_NETWORK_PING"); }
};
VUVODEZ_ON_MOBILE(NetworkDiagnosticsTest);

TEST_P(NetworkDiagnosticsTest, ProbesAtStartAndEveryPeriodAndDropsAnUnresolvableHost) {
  RecordingMonitor& monitor = RecordingMonitor::install(sdk());
  game().init();
  EXPECT_TRUE(pinged().empty());
  wait(5s);
  ASSERT_EQ(pinged().size(), 1u);
  // The chat server is probed beside the gateway once chat knows its address.
  const std::string chat_host = use<ChatServer>().get_server_addr().text_or("");
  EXPECT_EQ(show(pinged()[0]["params"]), concat(R"([")", gateway_host(), R"(",")", chat_host,
                                                R"(","a.probe.example","b.probe.example"])"));
  const Value events = reports(monitor);
  ASSERT_EQ(events.size(), 8u);
  EXPECT_TRUE(
      includes(events.at(0), concat(R"j({"name":"apm.net.netanalysis","msg":"ok(0)","labels":{"target":")j",
                                    gateway_host(), R"(","cmd":"apm.net.ping","target_ip":""},
                                                    "stats":{"avg_delay":12,"loss":-1,"count":-1},"trace_id":0})")));
  EXPECT_TRUE(includes(events.at(4), R"({"msg":"1 hop","labels":{"cmd":"apm.net.traceroute"}})"));

  wait(900s);
  ASSERT_EQ(pinged().size(), 2u);
  EXPECT_EQ(show(pinged()[1]["params"]),
            concat(R"([")", chat_host, R"(","a.probe.example","b.probe.example"])"));
  EXPECT_EQ(sent(host(), "APM", "CAST_NETWORK_TRACEROUTE").size(), 2u);
  EXPECT_TRUE(monitor.labels.has("acc_account_id"));
  EXPECT_EQ(monitor.inits, 1);
}

// The configuration centre's domains are texts: one of another kind is never probed under its address.
TEST_P(NetworkDiagnosticsTest, ADomainThatIsNoTextIsNotProbed) {
  backend().service<ConfigCenterService>().publish(
      "network", parse(R"({"net_any":{"domains":[{"a":1},["b"],7,"c.probe.example"]}})"));
  game().init();
  wait(5s);
  ASSERT_EQ(pinged().size(), 1u);
  const Value targets = pinged()[0]["params"];
  EXPECT_EQ(show(targets.at(targets.size() - 1)), R"("c.probe.example")");
  for (const Value& target : targets.items()) {
    EXPECT_TRUE(target.is_text() && !contains_text(target.text(), "0x") && target != "7") << show(target);
  }
}

// A probe's status or code from the host that is no text or number is left out of the report's message.
TEST_P(NetworkDiagnosticsTest, AProbeStatusOfAnotherKindIsLeftOutOfTheMessage) {
  channel(host(), "APM").on_async("CAST_NETWORK_PING", [](const ChannelCall& call, ChannelReply reply) {
    Value items = list();
    for (const Value& target : call.params["params"].items()) {
      items.push(map({{"target", target}, {"status", map({{"k", 1}})}, {"code", list({5})}}));
    }
    reply(0, map({{"data", items}}));
  });
  RecordingMonitor& monitor = RecordingMonitor::install(sdk());
  game().init();
  wait(5s);
  const Value events = reports(monitor);
  ASSERT_GE(events.size(), 1u);
  EXPECT_EQ(events.at(0)["msg"], "()");
}

TEST_P(NetworkDiagnosticsTest, OnlyTheFirstNetworkChangeMayProbe) {
  game().init();
  wait(5s);
  wait(200s);
  use<Topics>().publish(topic::quarvel::NETWORK_STATE_CHANGE, map({{"type", 1}, {"state", 2}}));
  wait(200s);
  use<Topics>().publish(topic::quarvel::NETWORK_STATE_CHANGE, map({{"type", 2}, {"state", 2}}));
  EXPECT_EQ(pinged().size(), 1u);
}

TEST_P(NetworkDiagnosticsTest, TheSwitchStopsTheScheduleAndADirectDetection) {
  game().init();
  use<NetworkDiagnostics>().set_frequnce_enable(false);
  wait(2000s);
  use<NetworkDiagnostics>().start_detect();
  EXPECT_TRUE(pinged().empty());
}

TEST_P(NetworkDiagnosticsTest, ProbesAnswerTheirCaller) {
  game().init();
  using Probe = void (NetworkDiagnostics::*)(const Value&, Callback);
  for (const auto& [command, probe] :
       {std::pair<std::string_view, Probe>{"CAST_NETWORK_PING", &NetworkDiagnostics::ping},
        {"CAST_NETWORK_TRACEROUTE", &NetworkDiagnostics::traceroute}}) {
    SCOPED_TRACE(command);
    int answer = 0;
    channel(host(), "APM").on_async(command, [&answer](const ChannelCall&, ChannelReply reply) {
      ++answer == 1 ? reply(0, Value()) : reply(7, map({{"msg", "busy"}}));
    });
    Spy done, failed;
    (use<NetworkDiagnostics>().*probe)({}, done);
    (use<NetworkDiagnostics>().*probe)(list({"h"}), failed);
    settle();
    EXPECT_EQ(show(done.only()), "[true,[]]") << "a success without a body";
    EXPECT_EQ(show(failed.only()), R"([false,"7","busy"])");
    EXPECT_EQ(show(sent(host(), "APM", command).front()), R"({"params":[]})");
  }
}

class WindowsNetworkDiagnosticsTest : public GameTestOn<Os::kWindows> {};

TEST_F(WindowsNetworkDiagnosticsTest, ReportsNothing) {
  RecordingMonitor& monitor = RecordingMonitor::install(sdk());
  package_vendors(game(), host(), {"APM"});
  game().init();
  wait(1000s);
  EXPECT_TRUE(reports(monitor).empty());
}

class CrashSdkTest : public GameTest {};
VUVODEZ_ON_EVERY_OS(CrashSdkTest);

TEST_P(CrashSdkTest, FollowsTheAccountAndStopsAtExit) {
  package_vendors(game(), host(), {"CRASH_SDK"});
  game().login();
  const std::vector<Value> updates = sent(host(), "CRASH_SDK", "CAST_CRASH_SDK_UPDATE_DATA");
  EXPECT_EQ(updates.back()["uid"], use<Gateway>().user_info()["uid"]);
  PackageMeta& package = use<PackageMeta>();
  ASSERT_TRUE(package.get_game_id().truthy());
  EXPECT_TRUE(
      includes(sent(host(), "CRASH_SDK", "CAST_INIT_CRASH_SDK").at(0),
               show(map({{"channel_id", package.get_channel()}, {"game_id", package.get_game_id()}}))));
  use<Gateway>().logout(false);
  settle();
  EXPECT_EQ(sent(host(), "CRASH_SDK", "CAST_CRASH_SDK_UPDATE_DATA").back()["uid"], "");
  use<Topics>().publish(topic::quarvel::EXIT);
  EXPECT_EQ(channel(host(), "CRASH_SDK").calls("exit").size(), os() == Os::kWindows ? 0u : 1u);
}

TEST_P(CrashSdkTest, CustomLogsAndFields) {
  package_vendors(game(), host(), {"CRASH_SDK"});
  game().init();
  CrashSdk& crash = use<CrashSdk>();
  crash.create_custom_log_with_checkutf8("error", "caf\xe9", "trace", "hash", {});
  const Value expected =
      parse(R"({"logType":"vuvodez","logLevel":"error","errMsg":"caf?","stackTrace":"trace",
                                   "stackHash":"hash"})");
  if (os() == Os::kWindows) {
    EXPECT_TRUE(includes(host().service<ErrorReportService>().reports.at(0), show(expected)));
    EXPECT_TRUE(sent(host(), "CRASH_SDK", "CAST_CREATE_CUSTOM_LOG").empty());
  } else {
    EXPECT_TRUE(includes(sent(host(), "CRASH_SDK", "CAST_CREATE_CUSTOM_LOG").at(0), show(expected)));
  }
  crash.add_header_info("cloud_mode", "mobile");
  EXPECT_EQ(show(sent(host(), "CRASH_SDK", "CAST_ADD_HEADER_INFO").at(0)),
            R"({"key":"cloud_mode","value":"mobile"})");
  EXPECT_EQ(error_of([&] { crash.add_cached_info("k", 3); }), "value must be string");
  EXPECT_TRUE(sent(host(), "CRASH_SDK", "CAST_ADD_CACHED_INFO").empty());
}

class HelpCentreTest : public GameTest {
 protected:
  HelpCentreTest() { package_vendors(game(), host(), {"HELVIX"}); }
};
VUVODEZ_ON_EVERY_OS(HelpCentreTest);

TEST_P(HelpCentreTest, TheSignedRequestOpensThePageWithTheRole) {
  game().enter();
  Spy cb;
  use<CustomService>().show_custom_service(map(), cb);
  settle();
  EXPECT_EQ(show(cb.only()), "[true]");
  const Request request = backend().requests(HelpCenter::kPath).at(0);
  EXPECT_TRUE(
      includes(request.json(), R"({"appCode":"sdk","loginType":3,"roleId":"7001","roleName":"Ada"})"));
  Page page(*this);
  EXPECT_TRUE(includes(page.startup_data(), R"({"roleId":"7001","roleName":"Ada","serverId":"s1"})"));
  EXPECT_FALSE(page.startup_data().has("appCode"));
  EXPECT_TRUE(includes(page->option(),
                       R"({"closeEventData":"helvix_webview_close","screen_orientation":"portrait"})"));
}

TEST_P(HelpCentreTest, FailuresReachTheCaller) {
  game().init();
  struct Case {
    Response reply;
    std::string_view expected;
  };
  for (const Case& c :
       {Case{Response::failure(502), R"([false,502,"http error"])"},
        Case{Response::json(parse(R"({"state":{"code":4001,"msg":"no"}})")), R"([false,"4001","no"])"},
        Case{Response::json(parse(R"({"state":{"code":2000000},"result":{"helpCenterDomain":7}})")),
             R"([false,200,"http error"])"},
        Case{Response::json(parse(R"({"state":{"code":2000000},"result":{"helpCenterDomain":""}})")),
             R"([false,200,"http error"])"}}) {
    backend().script(HelpCenter::kPath, c.reply);
    Spy cb;
    use<CustomService>().show_custom_service(map(), cb);
    settle();
    EXPECT_EQ(show(cb.only()), c.expected);
  }
  EXPECT_TRUE(host().service<WebViewService>().pages().empty());
}

TEST_P(HelpCentreTest, ThePackageMayNameTheAddressService) {
  for (const Value& entry : host().service<SamplePackage>().meta()["sdks"].items()) {
    if (entry["name"] == "HELVIX")
      entry.set("meta", map({{"url", "https://help.studio.example/login/helpCenterDomain"}}));
  }
  game().init();
  use<CustomService>().show_custom_service(map(), {});
  settle();
  EXPECT_EQ(backend().requests(HelpCenter::kPath).at(0).host, "help.studio.example");
  Page page(*this);
  EXPECT_TRUE(page->injection().has("help.studio.example"));
}

TEST_P(HelpCentreTest, BeforeLoginTheRequestNamesNobodyAndNoncesDiffer) {
  game().init();
  use<CustomService>().show_custom_service(map(), {});
  use<CustomService>().show_custom_service(map(), {});
  settle();
  const std::vector<Request> requests = backend().requests(HelpCenter::kPath);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(includes(requests[0].json(), R"({"loginType":1,"accountToken":"","roleId":"","serverId":""})"));
  EXPECT_NE(requests[0].header("signature"), requests[1].header("signature"));
}

class HelpSdksTest : public GameTest {};
VUVODEZ_ON_MOBILE(HelpSdksTest);

TEST_P(HelpSdksTest, EachCallIsOneCommand) {
  package_vendors(game(), host(), {"HELPSHIFT"});
  game().login();
  EXPECT_EQ(sent(host(), "HELPSHIFT", "CAST_LOGIN_SUCCESS").at(0)["uid"], use<Gateway>().user_info()["uid"]);
  Spy cb;
  use<CustomService>().show_custom_service({}, cb);
  EXPECT_EQ(show(cb.only()), "[true]");
  EXPECT_EQ(show(sent(host(), "HELPSHIFT", "CAST_SHOW_FAQ").at(0)), "{}");

  use<Cafe>().show_cafe_widget_button({});
  EXPECT_EQ(show(sent(host(), "CAFE", "CAST_SHOW_CAFE_WIDGET_BUTTON").at(0)), "{}");
  call("vendors.naver_game", "show_feed_page", {"f-1", true});
  EXPECT_EQ(show(sent(host(), "NAVER_GAME", "CAST_SHOW_FEED_PAGE").at(0)),
            R"({"feed_id":"f-1","is_temp_feed_id":true})");
}

}  // namespace
}  // namespace vuvodez::test
