/*
 * Drives the HTTP transport through a sandboxed host and backend and checks what its callbacks
 * receive on Android, iOS and Windows. A test sends a request, lets the host or a scripted handler
 * answer, runs the pending work with settle() or wait(), and then reads the spies that the fixture
 * shares. Where the timing of a reply matters, the handler keeps the reply id unanswered and the
 * test posts the reply and the progress events itself. Expectations branch on os() where the hosts
 * differ, for instance in how long a progress listener lives. Tests of one platform's behaviour
 * run in suites bound to that platform.
 */
#include "vuvodez/platform/http_transport.h"

#include "sandbox/backend/download_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "sandbox/host/log_service.h"
#include "tests/files/samples.h"
#include "tests/support/analytics.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/gzip.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kEchoUrl = "https://api.example.com/echo";

// The base decides where the tests run: SdkTest goes with the suites run on several systems,
// SdkTestOn with those fixed to one. Because the base is a template parameter, its members need
// this-> to be found at all.
template <class Base>
class WithTransport : public Base {
 protected:
  WithTransport() {
    // The echo route returns the method as a header and the body as it came, so a test can tell
    // from the response alone what was sent. Its 201 sets it apart from the 200 of a file
    // download.
    this->backend().route("/echo", [](const Request& request) {
      return Response{.status = 201, .headers = {{"x-method", request.method}}, .body = request.body};
    });
  }

  HttpTransport& http() { return this->template use<HttpTransport>(); }
  std::string target() { return this->host().template service<FileService>().files_dir() + "/new/big.bin"; }
  // An empty headers record is the least a get or post accepts; without one the call raises an
  // argument error.
  static Value request() { return map({{"headers", map()}}); }

  // Builds a new record for each call, because process_get takes the listeners out of the one it
  // is given. A record used twice would start its second download without progress, header or
  // finish listeners.
  Value download_request(std::string_view task_id = "task") {
    return map({{"headers", map()},
                {"taskId", task_id},
                {"file", target()},
                {"progress", progress},
                {"header_cb", header},
                {"finish_cb", finish}});
  }

  // The reply id of the next asynchronous call, which the host will leave unanswered.
  std::shared_ptr<int64_t> swallow_downloads() {
    // The handler overwrites this shared number at each download, so it holds the id of the latest
    // one. A test that needs an earlier id must copy it before starting the next download.
    auto id = std::make_shared<int64_t>();
    if (this->os() == Os::kAndroid) {
      this->host().async_command("HTTP_GET", [id](const Command&, Reply reply) { *id = reply.id(); });
    } else {
      this->host().async_function("http_get_file", [id](Reply reply) { *id = reply.id(); });
    }
    return id;
  }

  // Plays the host's progress event for one download, out of a total of 9. iOS passes the numbers
  // as separate values, the others as JSON text. A received of -1 stands for the end of the
  // download: it calls the finish listener and not the progress one.
  void send_progress(int64_t id, int received) {
    if (this->os() == Os::kIos) {
      this->host().post("HTTP_EVENT", {id, received, 9});
    } else {
      this->host().post("HTTP_EVENT", {id, json::encode(map({{"received", received}, {"total", 9}})), ""});
    }
    this->settle();
  }

  // Publishing while the fixture is built means that the file is there before a test body runs.
  // The backend serves it as /files/big, the path under which tests script it or count its
  // requests.
  const std::string url = this->backend().template service<DownloadService>().publish("big", large_sample());
  Spy done, progress, header, finish;
};

using HttpTransportTest = WithTransport<SdkTest>;
VUVODEZ_ON_EVERY_OS(HttpTransportTest);

TEST_P(HttpTransportTest, PostCarriesHeadersAndBytesBothWays) {
  // The length is given because the text holds a zero byte, at which a plain C string would end.
  // Together with 0xff, which is not valid UTF-8, it shows that bodies travel as bytes.
  const std::string body("a\0\xff", 3);
  http().process_post(kEchoUrl, map({{"headers", map({{"x-tag", "7"}})}}), "text/plain", body, done);
  settle();

  const Value response = done.only()[0];
  EXPECT_TRUE(includes(response, R"({"status":201,"headers":{"x-method":"POST"}})"));
  EXPECT_EQ(response["body"], body);
  EXPECT_EQ(response["http_ext_params"].has("cost"), os() == Os::kIos);
  EXPECT_EQ(backend().requests("/echo").at(0).header("x-tag"), "7");
}

// The error comes out of the call itself, before anything is sent, and missing params are reported
// in the same words as missing headers.
TEST_P(HttpTransportTest, RequestWithoutHeadersIsAnArgumentError) {
  EXPECT_EQ(error_of([&] { http().process_get(url, map(), done); }), "params.headers should not be nil");
  EXPECT_EQ(error_of([&] { http().process_post(url, {}, {}, {}, done); }),
            "params.headers should not be nil");
  EXPECT_TRUE(backend().requests("/files/*").empty());
}

TEST_P(HttpTransportTest, DownloadReportsHeadersGrowingProgressAndFinish) {
  const Value params = download_request();
  params.set("checksum", kLargeSampleMd5);
  http().process_get(url, params, done);
  // Checked before settle(): the listeners leave the caller's record during the call, not when the
  // reply arrives.
  EXPECT_FALSE(params.has("progress") || params.has("header_cb") || params.has("finish_cb"));
  settle();

  EXPECT_EQ(done.only()[0]["status"], 200);
  EXPECT_EQ(header.only()[0]["content-length"], "500000");
  EXPECT_EQ(finish.count(), 1u);
  // An assertion that ends the test, since the next line reads the first two progress calls by
  // index.
  ASSERT_GT(progress.count(), 2u);
  EXPECT_LT(*progress.calls()[0][2].integer(), *progress.calls()[1][2].integer());
  EXPECT_EQ(show(progress.last()[2]) + "/" + show(progress.last()[3]), "500000/500000");
  EXPECT_EQ(progress.last()[0], url);
  EXPECT_EQ(progress.last()[1], target());
  // Values are url, path, received and total; Android adds the response headers as a fifth.
  EXPECT_EQ(progress.last().size(), os() == Os::kAndroid ? 5u : 4u);
  EXPECT_EQ(disk::md5(target()), kLargeSampleMd5);
}

// Whatever case the host's header names come in, the response has them in lower case, a boolean as its
// text; a value that is a record is logged.
TEST_P(HttpTransportTest, ResponseHeadersHaveLowerCaseNamesAndTextsForBooleans) {
  if (os() == Os::kIos) GTEST_SKIP() << "the iOS host hands its headers over as values of a call";
  // Numbers stay numbers, so a content-length of 4 is not turned into text as true is. A list
  // becomes a record with its positions from 1 as names, and an empty list an empty record.
  const std::pair<Value, std::string> cases[] = {
      {map({{"etag", "e"}, {"content-length", 4}}), R"({"etag":"e","content-length":4})"},
      {map({{"X-Up", "1"}, {"etag", "e"}}), R"({"x-up":"1","etag":"e"})"},
      {map({{"cached", true}, {"etag", "e"}}), R"({"cached":"true","etag":"e"})"},
      {map({{"odd", map({{"a", 1}})}}), R"({"odd":{"a":1}})"},
      {list({"a"}), R"({"1":"a"})"},
      {list(), "{}"},
  };
  for (const auto& [given, expected] : cases) {
    // The copy under a new name is needed because a structured binding cannot be captured by its
    // own name before C++20.
    const auto answer = [headers = given](Reply reply) {
      reply.json(map({{"status", 200}, {"headers", headers}}), "body");
    };
    if (os() == Os::kAndroid) {
      host().async_command("HTTP_GET", [answer](const Command&, Reply reply) { answer(reply); });
    } else {
      host().async_function("http_get", answer);
    }
    Spy answered;
    http().process_get(kEchoUrl, request(), answered);
    settle();
    const Value response = answered.only()[0];
    EXPECT_EQ(json::encode(response["headers"], json::EmptyTables::kByKind), expected) << show(given);
    EXPECT_EQ(response["body"], "body");
  }
  // Logging does not remove the value: the case with the key odd expects its record in the
  // response as well.
  EXPECT_EQ(logged("http#headers value error, type:table, key:odd"), 1);
}

// A download whose progress listener reads no headers still reports them to its header listener, and its
// progress without them.
TEST_P(HttpTransportTest, ADownloadWhoseProgressReadsNoHeadersReportsTheRest) {
  http().process_download(url, download_request(), done);
  settle();
  EXPECT_EQ(done.only()[0]["status"], 200);
  EXPECT_EQ(header.only()[0]["content-length"], "500000");
  EXPECT_EQ(finish.count(), 1u);
  ASSERT_GT(progress.count(), 2u);
  // Four values on every system here, Android included, where process_get would have added the
  // headers.
  EXPECT_EQ(show(progress.last()), show(Values{url, target(), 500000, 500000}));

  Spy again;
  http().process_get(url, download_request("other"), again);
  settle();
  EXPECT_EQ(progress.last().size(), os() == Os::kAndroid ? 5u : 4u);  // The next download reads them again.
}

// A download given as fields hands the host the very text of the record made of them, and reports to the
// listeners given beside it.
TEST_P(HttpTransportTest, ADownloadOfFieldsSendsTheTextOfItsRecord) {
  if (os() != Os::kAndroid) GTEST_SKIP() << "only Android writes the record's text from the fields";
  std::vector<std::string> texts;
  host().async_command("HTTP_GET", [&texts](const Command& command, Reply reply) {
    texts.emplace_back(command.params_text);
    reply.json(map({{"status", 200}, {"headers", map({{"etag", "e"}})}}));
  });
  const Value headers = map({{"range", "bytes=3-"}});
  // The quote, the empty checksum, the accented letter, the slash, the backslash and the line
  // break are there to bring out differences in escaping between the two ways of writing the text.
  http().process_download(url,
                          {{"taskId", "t\"1"},
                           {"file", target()},
                           {"checksum", Value()},
                           {"count", 3},
                           {"on", true},
                           {"headers", headers},
                           {"odd", "\u00e9/\\\n"}},
                          {.progress = progress, .header_cb = header}, done);
  Spy again;
  // This call has no listeners while the one above has two, so equal texts also show that
  // listeners leave no trace in what the host is sent.
  http().process_get(url,
                     map({{"taskId", "t\"1"},
                          {"file", target()},
                          {"checksum", Value()},
                          {"count", 3},
                          {"on", true},
                          {"headers", headers},
                          {"odd", "\u00e9/\\\n"}}),
                     again);
  settle();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], texts[1]);
  EXPECT_EQ(show(done.only()), show(again.only()));
}

// A field nested as deeply as a document may be, or one level deeper, counts from the whole command on
// both roads: the deeper one never reaches the host from either.
TEST_P(HttpTransportTest, ADownloadOfFieldsNestsAsDeeplyAsItsRecord) {
  if (os() != Os::kAndroid) GTEST_SKIP() << "only Android writes the record's text from the fields";
  std::vector<std::string> texts;
  host().async_command("HTTP_GET", [&texts](const Command& command, Reply reply) {
    texts.emplace_back(command.params_text);
    reply.json(map({{"status", 200}}));
  });
  for (const int levels : {kMaxDepth - 2, kMaxDepth - 1}) {
    SCOPED_TRACE(levels);
    texts.clear();
    Value deep = map();
    // The innermost record is level one and each turn wraps it once more: levels = 3 gives
    // {"in":{"in":{}}}. At kMaxDepth - 2 the request still goes out, which leaves two levels for
    // what encloses the field.
    for (int level = 1; level < levels; ++level) deep = map({{"in", deep}});
    Spy fields, record;
    http().process_download(url, {{"taskId", "t"}, {"checksum", deep}, {"headers", map()}}, {}, fields);
    http().process_get(url, map({{"taskId", "t"}, {"checksum", deep}, {"headers", map()}}), record);
    settle();
    // Either both calls reach the host or neither does. The callbacks are compared in both cases,
    // so a refused download must also be answered alike on the two roads.
    EXPECT_EQ(texts.size(), levels < kMaxDepth - 1 ? 2u : 0u);
    if (texts.size() == 2) {
      EXPECT_EQ(texts[0], texts[1]);
    }
    EXPECT_EQ(show(fields.only()), show(record.only()));
  }
}

// A download whose caller reads only the status is given the status that the whole response would hold,
// whatever the host replies, with the same listeners and the same text for the host.
TEST_P(HttpTransportTest, ADownloadReadForItsStatusGetsTheStatusOfItsResponse) {
  // The two downloads need separate header spies, so that the headers reported by one can be
  // compared with those reported by the other.
  Spy status, header_only;
  http().process_download_status(url, {{"taskId", "s"}, {"file", target()}, {"headers", map()}},
                                 {.progress = progress, .header_cb = header_only}, status);
  http().process_get(url, download_request("r"), done);
  settle();
  EXPECT_EQ(show(status.only()), show(Values{done.only()[0]["status"]}));
  EXPECT_EQ(status.only()[0], 200);
  EXPECT_EQ(show(header_only.only()), show(header.only()));
  if (os() != Os::kAndroid) return;

  // The replies try the places where a quick read for the status could part from a full parse:
  // status after the headers, as text, as a fraction, given twice, inside a list, null or absent.
  // In the fifth the backslash escapes the closing quote, so its string never ends and the JSON is
  // broken.
  const std::vector<std::string> replies = {R"({"status":404,"headers":{"etag":"e","x":[1,{"y":null}]}})",
                                            R"({"headers":{},"status":"200"})",
                                            R"({"status":206.5})",
                                            R"({"status":1,"status":204})",
                                            R"({"status":200,"headers":{"a":"\u00e9\"})",
                                            R"([{"status":200}])",
                                            "<html>",
                                            "",
                                            R"({"status":null})"};
  std::vector<std::string> texts;
  size_t next = 0;
  host().async_command("HTTP_GET", [&](const Command& command, Reply reply) {
    texts.emplace_back(command.params_text);
    // Each reply serves two requests in a row, one for either road: requests 0 and 1 get reply 0,
    // requests 2 and 3 get reply 1. A round that sent one request more or less would shift the
    // replies of the rounds after it.
    reply.values({replies.at(next++ / 2), ""});
  });
  for (const std::string& reply : replies) {
    SCOPED_TRACE(reply);
    texts.clear();
    Spy read, whole;
    http().process_download_status(url, {{"taskId", "t"}, {"file", target()}, {"headers", map()}}, {}, read);
    http().process_get(url, map({{"taskId", "t"}, {"file", target()}, {"headers", map()}}), whole);
    settle();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_EQ(show(read.only()), show(Values{whole.only()[0]["status"]}));
  }
}

// A download read for its status logs the header values of its reply that are tables, as the whole response
// does, and before its callback runs.
TEST_P(HttpTransportTest, ADownloadReadForItsStatusLogsHeaderValuesThatAreTablesAsItsResponseDoes) {
  if (os() != Os::kAndroid) GTEST_SKIP() << "elsewhere the status is read of the whole response";
  // Some replies carry braces inside strings, tables outside the headers, a status inside the
  // headers, or text after the document ends. A reader that merely counted brackets or searched
  // for names would log differently from the full parse.
  const std::vector<std::string> replies = {
      R"({"status":200,"headers":{"etag":"e","x":[1,{"y":null}],"z":{}}})",
      R"({"status":200,"headers":[{"a":1},"b"]})",
      R"({"headers":{"Odd":{"a":[]}},"status":404})",
      R"({"status":200,"headers":{"etag":"{[x]}","Up":"1"}})",
      R"({"status":200,"headers":{"etag":"e"},"more":{"a":{}}})",
      R"({"status":200,"headers":{"x":{}}},)",
      R"([{"status":200,"headers":{"x":{}}}])",
      R"({"headers":{"status":500},"status":201})",
      R"({"headers":{"status":500}})",
      R"({"status":{"a":1}})",
      R"({"status":200,"headers":{"x":"}"}})",
      R"({"status":200,"headers":{"a":"b"}} {)"};
  size_t next = 0;
  host().async_command("HTTP_GET", [&](const Command&, Reply reply) {
    reply.values({replies.at(next++ / 2), ""});
  });
  // The log outlives the test's lines, which it is given only while they are read.
  const auto seen = std::make_shared<std::vector<std::string>*>(nullptr);
  // The handler shares ownership of the pointer, so it may still run after the test body. Setting
  // the pointer to null between rounds makes it ignore lines that belong to neither list.
  host().service<LogService>().on_line([seen](const LogService::Line& line) {
    if (*seen && line.text.find("http#headers") != std::string::npos) (*seen)->push_back(line.text);
  });
  for (const std::string& reply : replies) {
    SCOPED_TRACE(reply);
    std::vector<std::string> read, whole;
    *seen = &read;
    // The callback writes into the same list as the log handler, so comparing the lists compares
    // the order too: a line logged after the callback would fail the test.
    http().process_download_status(
        url, {{"taskId", "t"}, {"file", target()}, {"headers", map()}}, {},
        [&read](const Value& status) { read.push_back("status " + show(status)); });
    settle();
    *seen = &whole;
    http().process_get(
        url, map({{"taskId", "t"}, {"file", target()}, {"headers", map()}}),
        [&whole](const Value& response) { whole.push_back("status " + show(response["status"])); });
    settle();
    *seen = nullptr;
    EXPECT_EQ(read, whole);
  }
  // Both lines come from the first reply, one from each road. The replies with an x table in
  // broken JSON or inside an outer list add none.
  EXPECT_EQ(logged("http#headers value error, type:table, key:x"), 2);
}

// A request that JSON cannot carry never reaches the Android host: it is logged as refused and answered as
// a response without a status, after the call has returned.
TEST_P(HttpTransportTest, ARequestThatJsonCannotCarryIsRefusedOnAndroid) {
  if (os() != Os::kAndroid) GTEST_SKIP() << "only Android writes the whole request as JSON";
  use<Log>().open_log(true);
  int sent = 0;
  host().async_command("HTTP_GET", [&sent](const Command&, Reply) { ++sent; });
  const Value params = request();
  // A callback has no JSON form, and under this name it is not one of the listeners that the
  // transport takes out.
  params.set("extra", Callback([] {}));
  http().process_get(kEchoUrl, params, done);
  EXPECT_EQ(done.count(), 0u);
  settle();
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(show(done.only()), R"([{"headers":{}}])");
  EXPECT_EQ(logged("HTTP_GET refused: JSON cannot carry its parameters"), 1);
  // The task id has been written into the caller's record although the request was refused.
  EXPECT_TRUE(params["taskId"].has_text());
}

TEST_P(HttpTransportTest, WrongContentFailsTheChecksumExceptOnPcs) {
  const Value params = download_request();
  params.set("checksum", kLargeSampleMd5);
  // The server answers with success but with other bytes than the checksum describes, so a status
  // other than 200 can come only from the comparison on the client.
  backend().script("/files/big", Response::text("something else"));
  http().process_get(url, params, done);
  settle();
  EXPECT_EQ(done.only()[0]["status"],
            os() == Os::kWindows ? 200 : VUVODEZ_ERROR_CODES::RES_DOWNLOAD_MD5_MISMATCH);
}

TEST_P(HttpTransportTest, TimeOutAnswersOnceAndDropsTheLateReply) {
  backend().delay("/echo", 6s);
  http().process_get(kEchoUrl, map({{"headers", map()}, {"timeout", 5}}), done);
  // The first wait stops just short of the 5 second limit. The second ends at 9.9 seconds, past
  // both the limit and the server's reply at 6, so a late reply would show up as a second call.
  wait(4.9s);
  EXPECT_EQ(done.count(), 0u);
  wait(5s);
  EXPECT_EQ(show(done.only()), R"([{"status":0}])");
}

TEST_P(HttpTransportTest, StoppedDownloadResumesByRangeUnlessTheFileHasChanged) {
  http().update_with_config(map({{"limit_speed", 100}, {"limit_interval", 1}}));
  const Value limited = download_request();
  limited.set("enable_limit_speed", true);
  http().process_get(url, limited, done);
  wait(1.5s);
  Spy stopped;
  http().process_stop(list({"task"}), map(), stopped);
  wait(10s);
  EXPECT_EQ(stopped.only()[0], true);
  EXPECT_EQ(done.only()[0]["status"], DOWNLOAD_ERROR_CODES::CANCELLED);
  // The size must be exact, because the resumed request starts at this byte: 204800 is 2 × 100 ×
  // 1024. It also shows that a stopped download leaves its partial file in place.
  ASSERT_EQ(disk::size(target()), 204800);

  // The etag is read once, when the lambda is made. Both resumes therefore send the tag of the
  // first download, even after later responses have reached the header spy.
  const auto resume = [&, etag = header.last()[0]["etag"]] {
    const Value params = download_request();
    params["headers"].set("range", "bytes=204800-");
    params.update(map({{"enable_download_range", true}, {"param_if_range", etag}}));
    http().process_get(url, params, done);
    settle();
    return done.last()[0]["status"];
  };
  EXPECT_EQ(resume(), 206);
  EXPECT_EQ(disk::md5(target()), kLargeSampleMd5);
  // Progress of a resumed download counts the whole file, not the 295200 bytes that were still
  // missing.
  EXPECT_EQ(progress.last()[2], 500000);

  // New content no longer matches the old etag, so the server sends the whole file with 200. It
  // must replace the partial data; appending it would leave the old bytes in front.
  backend().service<DownloadService>().publish("big", "newer");
  EXPECT_EQ(resume(), 200);
  EXPECT_EQ(disk::read(target()), "newer");
}

TEST_P(HttpTransportTest, StopWithoutTasksFailsAtOnce) {
  // There is no settle() before the check, so the callback has to run inside the call.
  http().process_stop(list(), {}, done);
  EXPECT_EQ(show(done.only()), "[false,{}]");
}

TEST_P(HttpTransportTest, ListenerOutlivesTheReplyExceptOnAndroidAndEndsWithTheFinish) {
  const auto id = swallow_downloads();
  http().process_get(url, download_request(), done);
  // The reply is posted by hand and cannot be decoded, yet the caller still gets a table. On
  // Android this reply also ends the listener, which is why the progress sent next is not reported
  // there.
  host().post("ASYNC_CALL", {*id, "not json", ""});
  send_progress(*id, 4);
  EXPECT_TRUE(done.only()[0].is_table());
  EXPECT_EQ(progress.count(), os() == Os::kAndroid ? 0u : 1u);

  progress.clear();
  finish.clear();
  // This second download gets no reply, so its listener is alive on Android too and the checks
  // below need no branch.
  http().process_get(url, download_request(), done);
  // An event that cannot be read must leave the listener in place, or the finish after it would be
  // lost. Once the first -1 has ended the listener, the 5 and the second -1 find nobody.
  host().post("HTTP_EVENT", {*id, "not json"});
  send_progress(*id, -1);
  send_progress(*id, 5);
  send_progress(*id, -1);
  EXPECT_EQ(progress.count(), 0u);
  EXPECT_EQ(finish.count(), 1u);
}

TEST_P(HttpTransportTest, FailedDownloadLetsGoOfItsListener) {
  const Value params = download_request();
  auto captured = std::make_shared<int>();
  const std::weak_ptr<int> watch = captured;
  // Moving the pointer in leaves the callback as its sole owner. The weak pointer therefore
  // expires only when the transport has let go of the callback and the params record, still alive
  // here, no longer holds it either.
  params.set("progress", Callback([captured = std::move(captured)] {}));
  backend().service<DownloadService>().cut("big", 1000);
  http().process_get(url, params, done);
  settle();

  EXPECT_EQ(done.only()[0]["status"], -1);
  EXPECT_EQ(finish.count(), 0u);
  EXPECT_TRUE(watch.expired());
}

TEST_P(HttpTransportTest, ADownloadLongerThanAMinuteReportsUntilItsFinishOrItsStop) {
  const auto id = swallow_downloads();
  http().process_get(url, download_request(), done);
  const int64_t first = *id;
  host().post("ASYNC_CALL", {first, "not json", ""});
  wait(10min);
  send_progress(first, 4);
  send_progress(first, -1);
  EXPECT_EQ(progress.count(), os() == Os::kAndroid ? 0u : 1u);
  EXPECT_EQ(finish.count(), os() == Os::kAndroid ? 0u : 1u);

  progress.clear();
  http().process_get(url, download_request("stopped"), done);
  // Stopping drops the listener on every system, although the host has not answered this download.
  http().process_stop(list({"stopped"}), map(), {});
  send_progress(*id, 5);
  EXPECT_EQ(progress.count(), 0u);
}

TEST_P(HttpTransportTest, ListenersWithoutAFinishEventAreBoundedInNumber) {
  const auto id = swallow_downloads();
  http().process_get(url, download_request("oldest"), done);
  const int64_t oldest = *id;
  host().post("ASYNC_CALL", {oldest, "not json", ""});
  // With the first download this makes 65 listeners that had a reply but no finish. One progress
  // event goes to the oldest and one to the newest, and a count of 1 means that one of them has
  // been dropped.
  for (int i = 0; i < 64; ++i) {
    http().process_get(url, download_request(concat("task", i)), done);
    host().post("ASYNC_CALL", {*id, "not json", ""});
  }
  settle();
  send_progress(oldest, 1);
  send_progress(*id, 1);
  EXPECT_EQ(progress.count(), os() == Os::kAndroid ? 0u : 1u);
}

TEST_P(HttpTransportTest, TaskIdLeadsToItsLatestDownload) {
  const auto id = swallow_downloads();
  http().process_get(url, download_request(), done);
  const int64_t first = *id;
  http().process_get(url, download_request(), done);
  // A missing or unknown task id must change nothing: the progress sent next still arrives.
  http().unregister_progress_cb({});
  http().unregister_progress_cb("unknown");
  send_progress(*id, 1);
  EXPECT_EQ(progress.count(), 1u);

  http().unregister_progress_cb("task");
  send_progress(*id, 2);
  EXPECT_EQ(progress.count(), 1u);
  // Both downloads share the task id, and unregistering it removed the later listener. The first
  // one still reports outside Android.
  send_progress(first, 3);
  EXPECT_EQ(progress.count(), os() == Os::kAndroid ? 1u : 2u);
}

// Only a PC pins a key; a phone answers that it did not.
TEST_P(HttpTransportTest, CertificatesAndPinsAnswerEverywhere) {
  Spy pinned;
  call("vuvodez", "HTTP.add_cert", {"root", "bytes", done});
  // Empty certificate bytes are answered with false through the callback rather than raised as an
  // error.
  call("vuvodez", "HTTP.add_cert", {"root", "", done});
  call("vuvodez", "HTTP.add_cert_pin", {"*.example.com", "key", "bytes", pinned});
  settle();
  EXPECT_EQ(show(done.calls().at(0)) + show(done.calls().at(1)), "[true][false]");
  ASSERT_EQ(pinned.count(), 1u);
  if (os() != Os::kWindows) {
    EXPECT_EQ(show(pinned.only()), "[false]");
  }
}

// Inherits the route, the file and the spies, but is a suite of its own, so that its tests run on
// the mobile hosts alone.
class MobileTransportTest : public HttpTransportTest {};
VUVODEZ_ON_MOBILE(MobileTransportTest);

TEST_P(MobileTransportTest, HostsAssembleAndCompressForms) {
  disk::write(target(), "line");
  const Value params = request();
  params.set("use_gzip", true);
  // The form names a file on disk and the host reads it, so the file has to be written before the
  // request is sent.
  params.set("safe_formdata", list({map({{"type", "file"},
                                         {"name", "log"},
                                         {"file_name", "a.log"},
                                         {"content_type", "text/plain"},
                                         {"file_path", target()}})}));
  http().process_post(kEchoUrl, params, "application/json", "{}", done);
  Spy headers;
  // Unlike get and post, this call accepts params without headers. It comes after the post because
  // the check below takes the first /echo request to be the form.
  http().get_headers(kEchoUrl, {}, headers);
  settle();

  // A body that is not valid gzip becomes an empty text here, so the next check fails and prints
  // it instead of reading a missing value.
  const std::string form = un_gzip_data(backend().requests("/echo").at(0).body).value_or("");
  EXPECT_TRUE(contains_text(form, "filename=\"a.log\"\r\nContent-Type: text/plain\r\n\r\nline\r\n")) << form;
  EXPECT_EQ(headers.only()[0]["headers"]["x-method"], "HEAD");
}

using AndroidTransportTest = WithTransport<SdkTestOn<Os::kAndroid>>;

TEST_F(AndroidTransportTest, GeneratesConsecutiveTaskIds) {
  // Two records are needed because the generated id is written into the one passed in. Get and
  // post draw on the same counter: after mivo_http_7 comes mivo_http_8.
  const Value first = request(), second = request();
  http().process_get(kEchoUrl, first, done);
  http().process_post(kEchoUrl, second, {}, {}, done);
  const int number = std::stoi(first["taskId"].text().substr(std::string_view("mivo_http_").size()));
  EXPECT_EQ(second["taskId"], concat("mivo_http_", number + 1));
}

TEST_F(AndroidTransportTest, UnansweredStopTimesOut) {
  // With the command gone nobody replies, so the answer has to come from the 2 second timeout. It
  // has the same form as that of a stop without tasks.
  host().remove_command("HTTP_STOP");
  http().process_stop(list({"a", "b"}), map({{"timeout", 2}}), done);
  wait(2s);
  EXPECT_EQ(show(done.only()), "[false,{}]");
}

using IosTransportTest = WithTransport<SdkTestOn<Os::kIos>>;

TEST_F(IosTransportTest, ChoosesTheDownloadFunctionByWhatTheHostHas) {
  // Ordered from the most to the least capable. Each round removes the function just used and
  // restarts, so the next name must be chosen; the plain download is used in the end even though
  // both options are still on.
  for (const std::string_view best : {"http_get_file_range", "http_get_file_limit_speed", "http_get_file"}) {
    const Value params = download_request();
    params.update(map({{"enable_limit_speed", true}, {"enable_download_range", true}}));
    http().process_get(url, params, done);
    EXPECT_EQ(host().calls(best).size(), 1u) << best;
    host().remove(best);
    restart();
  }
}

TEST_F(IosTransportTest, PostSendsOnlyItsSafeFields) {
  // Of these fields just safe_x reaches the JSON argument: safe_cb has the prefix but is a
  // callback, and the other two lack the prefix. The use_gzip flag is added although the caller
  // did not set it.
  const Value params = map({{"headers", map()}, {"safe_x", 1}, {"safe_cb", done}, {"acceptable", "json"}});
  http().process_post(kEchoUrl, params, "text/plain", "", done);
  EXPECT_EQ(show(parse(host().calls("http_post").back()[4].text())), R"({"safe_x":1,"use_gzip":false})");
}

TEST_F(IosTransportTest, UndecodableCertificateReplyFailsAndIsReported) {
  // Set up before the call so that the report is recorded; the report has to contain the host's
  // raw reply.
  Analytics analytics(*this);
  host().async_function("http_add_cert", [](Reply reply) { reply.values({"<html>"}); });
  http().add_cert("root", "bytes", done);
  settle();
  EXPECT_EQ(show(done.only()), "[false]");
  EXPECT_TRUE(contains_text(show(analytics.action("ios_add_cert")), "<html>"));
}

using WindowsTransportTest = WithTransport<SdkTestOn<Os::kWindows>>;

TEST_F(WindowsTransportTest, LogsTheUrlWithoutItsSecrets) {
  http().process_get("https://api.example.com/echo?token=hush", request(), done);
  // The logged address ends before the question mark. The second check looks for the token's value
  // in the whole log, so it may not turn up in some other line either.
  EXPECT_EQ(logged("HTTP GET: https://api.example.com/echo"), 1);
  EXPECT_EQ(logged("hush"), 0);
}

}  // namespace
}  // namespace vuvodez::test
