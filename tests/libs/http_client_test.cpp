#include "vuvodez/libs/http_client.h"

#include "sandbox/backend/dns_service.h"
#include "sandbox/backend/download_service.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/log/recording_monitor.h"
#include "tests/support/game.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/http_dns.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class HttpClientTest : public GameTest {
 protected:
  HttpClientTest() {
    backend().route("/x", [](const Request& request) { return Response::text(request.host); });
  }

  Value get(std::string_view url, const Value& params = {}, const Value& opts = {}) {
    const Spy answer;
    call("vuvodez", "HTTP.get", {url, params, answer, opts});
    settle();
    return answer.only()[0];
  }

  void retry_on(const Value& status, std::string_view host_map) {
    use<HttpClient>().set_http_retry_list(
        map({{name_of(os()), list({map({{"status", status}, {"host_map", parse(host_map)}})})}}));
  }

  Request last_request() { return backend().requests("/x").back(); }
  std::string files_dir() { return host().service<FileService>().files_dir(); }
};
VUVODEZ_ON_EVERY_OS(HttpClientTest);

TEST_P(HttpClientTest, CompletesTheHeaders) {
  get("https://a.example/x", parse(R"({"headers":{"X-Flag":true,"NET-TYPE":"mine","user-agent":"UA"}})"));
  const Request request = last_request();
  EXPECT_EQ(request.header("x-flag"), "true");
  EXPECT_EQ(request.header("net-type"), "wifi");
  EXPECT_EQ(request.header("user-agent"), "UA");
  EXPECT_EQ(request.header("accept-charset"), "UTF-8");
  EXPECT_EQ(request.header("trace-id"),
            concat(host().service<DeviceService>().profile().pzdid, '-', sdk().wall_time()));

  get("https://a.example/x", parse(R"({"headers":{"Trace-Id":"given"}})"));
  EXPECT_EQ(last_request().header("trace-id"), "given");
}

TEST_P(HttpClientTest, ArgumentErrorsSendNothing) {
  HttpClient& http = use<HttpClient>();
  const Value contradicting = parse(R"({"headers":{"content-type":"text/plain"}})");
  EXPECT_THROW(http.get("https://a.example/x", {}, {}), Error);
  EXPECT_THROW(http.post("https://a.example/x", contradicting, CT_JSON, "", Spy()), Error);
  // A body that JSON cannot carry may come from a step long after the game's call, so it fails the request.
  const Spy unwritable;
  http.post("https://a.example/x", {}, CT_JSON, map({{"f", Spy()}}), unwritable);
  // Also with a look-up in between: `tick` has nobody to raise them to.
  EXPECT_THROW(http.post("https://a.example/x", map({{"httpdns", true}}), "text/plain", map(), Spy()), Error);
  EXPECT_THROW(use<HttpDns>().post("https://a.example/x", contradicting, CT_JSON, "", Spy()), Error);
  settle();
  EXPECT_TRUE(backend().requests("/x").empty());
  EXPECT_EQ(unwritable.only()[0]["status"], -1);
}

TEST_P(HttpClientTest, TheSendLogCanBeTurnedOffAndHoldsNoToken) {
  use<Log>().open_log(true);
  get("https://a.example/x?n=1", parse(R"({"_log_config":{"disable":true}})"));
  EXPECT_EQ(logged("http#GET"), 0);
  EXPECT_EQ(logged("http#get#resp: url = https://a.example/x?n=1, status = 200"), 1);

  get("https://a.example/x?token=hush");
  EXPECT_EQ(logged("http#GET: url = https://a.example/x?token="), 1);
  EXPECT_EQ(logged("rpc_req"), 1);
  EXPECT_EQ(logged("hush"), 0);
}

TEST_P(HttpClientTest, APostIsRetriedOnTheBackupHostWithItsTokenAndNonce) {
  retry_on(
      502,
      R"([{"original":"https://z.example","new":"https://y.example"},{"original":"https://a.example","new":"https://b.example"}])");
  backend().script("/x", Response::failure(502));
  const Spy answer;
  const Value params =
      parse(R"({"headers":{"Mivo-Token":"t"},"enable_sign_headers_for_request":true,"httpdns":true})");
  const Value body = map({{"n", 1}});
  use<HttpClient>().post("https://a.example/x?y=1", params, CT_JSON, body, answer);
  body.set("n", 2);
  settle();

  EXPECT_EQ(answer.only()[0]["body"], "b.example");
  const std::vector<Request> requests = backend().requests("/x");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].url, "https://b.example/x?y=1");
  EXPECT_EQ(requests[1].body, R"({"n":1})");
  EXPECT_EQ(requests[1].header("mivo-token"), "t");
  EXPECT_EQ(requests[1].header("ag-nonce"), requests[0].header("ag-nonce"));
}

TEST_P(HttpClientTest, TheRetrysLineHoldsNoToken) {
  use<Log>().open_log(true);
  retry_on(502, R"([{"original":"https://a.example","new":"https://b.example"}])");
  backend().script("/x", Response::failure(502));
  get("https://a.example/x?token=hush");
  EXPECT_EQ(logged("old url is https://a.example/x?token=***"), 1);
  EXPECT_EQ(logged("new url is https://b.example/x?token=***"), 1);
  EXPECT_EQ(logged("hush"), 0);
}

TEST_P(HttpClientTest, RetriesFollowTheRulesAndComeToAnEnd) {
  constexpr auto kThereAndBack =
      R"([{"original":"https://a.example","new":"https://b.example"},{"original":"https://b.example","new":"https://a.example"}])";
  const struct {
    Value status;
    const char* host_map;
    size_t attempts;
  } cases[] = {
      {500, kThereAndBack, 2},
      {"500", kThereAndBack, 1},
      {502, kThereAndBack, 1},
      {500, R"([{"original":"https://a.example","new":"https://a.example/v"}])", 10},
      {500, R"([5,{"original":"https://a.example"}])", 1},
      // A backup host never takes TLS away: the request carries its tokens and signatures.
      {500,
       R"([{"original":"https://a.example","new":"http://b.example"},{"original":"https://","new":"HTTP://"}])",
       1}};
  backend().script("/x", Response::failure(500), Backend::kAlways);
  for (const auto& c : cases) {
    backend().forget_requests();
    retry_on(c.status, c.host_map);
    EXPECT_EQ(get("https://a.example/x")["status"], 500);
    EXPECT_EQ(backend().requests("/x").size(), c.attempts) << c.host_map;
  }
}

TEST_P(HttpClientTest, ATimeOutThatIsNoDurationLeavesTheRequestToTheHost) {
  for (const Value& timeout : {Value("1e999"), Value(-1), Value(map())}) {
    EXPECT_EQ(get("https://a.example/x", map({{"timeout", timeout}}))["status"], 200) << show(timeout);
  }
  backend().delay("/x", 5s);
  const Spy answer;
  use<HttpClient>().get("https://a.example/x", map({{"timeout", "2"}}), answer);
  wait(2s);
  EXPECT_EQ(answer.only()[0]["status"], 0) << "a time-out that reads as one still holds";
}

TEST_P(HttpClientTest, ABackupRuleMatchesAWholeHostOnly) {
  // Only the hosts of the originals fail; any other answers with the URL it was sent.
  backend().add_filter([](const Request& request, const Backend::Handler&) {
    return request.host.starts_with("a.") ? Response::failure(500) : Response::text(request.url);
  });
  const struct {
    const char* original;
    const char* url;
    const char* answered;  // By the backup host; "" for no retry.
  } cases[] = {
      {"https://a.example", "https://a.example/x?t=1", "https://b.example/x?t=1"},
      {"https://a.example", "https://a.example:443/x", "https://b.example:443/x"},
      {"https://a.example", "https://a.example?t=1#x", "https://b.example?t=1#x"},
      {"https://a.example", "https://a.example#x", "https://b.example#x"},
      {"https://a.example", "https://a.example", "https://b.example"},
      {"https://a.example/", "https://a.example/x", "https://b.example/x"},
      {"https://a.example", "https://a.example.cn/x", ""},
      {"https://a.example", "https://a.examplex/x", ""},
      {"https://a.example", "https://a.example-cdn.cn/x", ""},
  };
  for (const auto& c : cases) {
    const std::string_view fresh =
        std::string_view(c.original).ends_with('/') ? "https://b.example/" : "https://b.example";
    retry_on(500, concat(R"([{"original":")", c.original, R"(","new":")", fresh, R"("}])"));
    const Value answer = get(c.url);
    EXPECT_EQ(answer["status"], *c.answered ? 200 : 500) << c.url << show(answer);
    if (*c.answered) {
      EXPECT_EQ(answer["body"], c.answered) << c.url;
    }
  }
}

TEST_P(HttpClientTest, ACutDownloadResumesOnTheBackupHost) {
  std::string content;
  for (int i = 0; i < 1000; ++i) content += concat(i, ',');
  backend().service<DownloadService>().publish("pack", content);
  backend().service<DownloadService>().cut("pack", 1000);
  const std::string path = files_dir() + "/pack";
  disk::write(path, content.substr(0, 512));
  retry_on(-1, R"([{"original":"https://a.example","new":"https://b.example"}])");

  const Spy progress;
  const Value response = get("https://a.example/files/pack", map({{"file", path}, {"progress", progress}}),
                             map({{"enable_download_range", true}}));

  EXPECT_EQ(response["status"], 206);
  EXPECT_EQ(disk::read(path), content);
  const std::vector<Request> requests = backend().requests("/files/*");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("range"), "bytes=512-");
  EXPECT_EQ(requests[1].header("range"), "bytes=1512-");
  EXPECT_EQ(progress.last()[0], "https://b.example/files/pack");
  if (os() == Os::kIos) {
    EXPECT_EQ(host().calls(NATIVE_SUPPORT_FUNCTION_NAMES::HTTP_DOWNLOAD_RANGE).size(), 2u);
  }
}

TEST_P(HttpClientTest, HttpDnsAsksOnceAndReplacesOnlyTheHost) {
  backend().service<DnsService>().addresses["h"] = {"evil.example/", " 192.0.2.1\n", "999.1.1.1",
                                                    "2001:db8::2"};
  use<Config>().set_config("http_dns", true);
  get("http://h:81/x?h");
  get("http://h@h/x");

  const std::vector<Request> requests = backend().requests("/x");
  EXPECT_EQ(requests.at(0).url, "http://192.0.2.1:81/x?h");
  EXPECT_EQ(requests.at(0).header("host"), "h:81");
  EXPECT_EQ(requests.at(1).url, "http://h@192.0.2.1/x");
  const Spy addresses;
  call("vuvodez", "HttpDns.gethostbyname", {"h", addresses, true});
  EXPECT_EQ(show(addresses.only()), R"([["192.0.2.1","2001:db8::2"]])");
  EXPECT_EQ(backend().requests("/d").size(), 1u);
  EXPECT_TRUE(backend().requests("/d").at(0).url.starts_with("https://"))
      << backend().requests("/d").at(0).url;
}

TEST_P(HttpClientTest, AFailedLookUpGoesToTheNameAndIsNotKept) {
  for (const Response& reply : {Response::text("<html>;login</html>"), Response::text("192.0.2.1", 500)}) {
    backend().script("/d", reply);
    get("https://a.example/x", map({{"httpdns", true}}));
    EXPECT_EQ(last_request().url, "https://a.example/x");
    EXPECT_EQ(last_request().header("host"), "");
  }
  EXPECT_EQ(backend().requests("/d").size(), 2u);
}

TEST_P(HttpClientTest, PreloadAsksFromTheLastDomain) {
  const Spy done, address;
  use<HttpDns>().preload({"a", "b"}, done);
  settle();
  use<HttpDns>().gethostbyname("a", address);

  EXPECT_EQ(done.count(), 1u);
  EXPECT_EQ(address.only()[0], "127.0.0.1");
  EXPECT_EQ(backend().requests("/d").at(0).query_text, "dn=b");
}

TEST_P(HttpClientTest, TheRequestsOfAFlowShareOneTrace) {
  host().service<SamplePackage>().add_sdk("APM");
  game().configure();
  RecordingMonitor& monitor = RecordingMonitor::install(sdk());
  const auto trace = [this](const Value& reference, const Value& opts = {}) {
    get("https://a.example/x", map({{"opentracing", map({{"span_buz", "flow"}, {"reference", reference}})}}),
        opts);
    EXPECT_EQ(last_request().header("_http_trace_id"), "");
    return split(last_request().header("uber-trace-id"), ':');
  };
  const auto root = trace({}), aside = trace("follows_from"), child = trace("child_of");
  const auto grandchild = trace("child_of", map({{"disable_http_log", true}}));

  ASSERT_EQ(root.size(), 4u);
  EXPECT_EQ(root[2], "0");
  EXPECT_EQ(aside, (std::vector<std::string>{root[0], aside.at(1), root[1], "1"}));
  EXPECT_EQ(child, (std::vector<std::string>{root[0], child.at(1), root[1], "1"}));
  EXPECT_EQ(grandchild.at(2), child[1]);
  trace({}, map({{"enable_opentracing", false}}));
  EXPECT_EQ(last_request().header("uber-trace-id"), "");
  EXPECT_EQ(show(monitor.spans), R"(["flow","flow","flow","flow"])");
}

TEST_P(HttpClientTest, NoSpanWithoutTheVendor) {
  game().configure();
  get("https://a.example/x", parse(R"({"opentracing":{"span_buz":"flow"}})"));
  EXPECT_EQ(last_request().header("uber-trace-id"), "");
  EXPECT_EQ(call("vuvodez", "has_dorix_vendor").first(), false);
}

TEST_P(HttpClientTest, DownloadFileReportsThePathAndTheDigest) {
  const std::string url = backend().service<DownloadService>().publish("a.bin", "abc");
  const auto download = [this](const Value& from, std::string_view options = "null") {
    const Spy answer;
    call("vuvodez_file", "download_file", {from, parse(options), answer});
    settle();
    return answer.only();
  };

  const Value result = download(url, R"({"loadBinData":true})")[1];
  EXPECT_TRUE(includes(result, R"({"md5":"900150983cd24fb0d6963f7d28e17f72","fileData":"abc"})"));
  EXPECT_EQ(disk::read(disk::local_path(os(), result["fileLocalPath"].text())), "abc");
  EXPECT_FALSE(download(url, R"({"loadBinData":true,"isNativeCall":true})")[1].has("fileData"));
  EXPECT_EQ(show(download(url + "x")), R"([false,0,"download fail"])");

  // Fetched, but the file cannot be read back.
  const std::string reader = os() == Os::kIos ? "read_file" : "lread";
  host().define(reader, [read_other = host().function(reader)](Args args) -> Values {
    if (args[0].is_text() && args[0].text().ends_with("/a.bin")) return {Value()};
    return read_other.apply(args);
  });
  EXPECT_EQ(show(download(url)), R"([false,0,"download fail"])");

  backend().forget_requests();
  EXPECT_EQ(show(download("HTTP://h/a")), R"([false,0,"not http protocol"])");
  for (const Value& bad : list({5, "http://h/", "http://h/.", "http://h/..", "http://h/..\\..\\a",
                                std::string("http://h/a\0b", 12)})
                              .items()) {
    EXPECT_EQ(show(download(bad)), R"([false,0,"url invalid"])");
  }
  EXPECT_TRUE(backend().requests().empty());
}

}  // namespace
}  // namespace vuvodez::test
