/*
 * Follows a flamegraph task from the configuration that brings it to the file that the ingester
 * receives. publish hands tasks to the configuration, Flamegraph checks them and calls the capture
 * function registered by start, and that function merely records its arguments. finish_capture
 * then plays the game's part: it writes the file and calls the recorded callback, after which the
 * file is uploaded, given to the remover and summed up in a status event. statuses takes these
 * events out of the store, so each call shows what is new since the last one. Upload rules,
 * limits, timers and the memory profile tree are tested on the same base.
 */
#include <filesystem>
#include <fstream>
#include <limits>

#include <unistd.h>

#include "sandbox/backend/config_center_service.h"
#include "sandbox/backend/ingester_service.h"
#include "sandbox/host/device_service.h"
#include "tests/apm/monitor_test.h"
#include "tests/support/fixture.h"
#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/common/vuvodez_utils.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/config/flamegraph_config.h"
#include "vuvodez/apm/label/labeler.h"
#include "vuvodez/apm/profile/flamegraph.h"
#include "vuvodez/apm/profile/mem_profiling.h"
#include "vuvodez/apm/stats/self_stats.h"
#include "vuvodez/apm/store/store.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/storage_guard.h"

namespace vuvodez::test {
namespace {

using sandbox::IngesterService;
namespace fs = std::filesystem;

// Holds what the game would own: the capture directory, the recorded capture requests and a spy in
// place of the file remover.
class FlamegraphTest : public MonitorTest {
 protected:
  FlamegraphTest() {
    // Inside the device, where a game's capture files lie.
    dir_ = fs::path(host().options().data_dir) / "flamegraph";
    fs::create_directories(dir_);
  }
  // The remover is a spy that deletes nothing, so the captures are still on disk when a test ends.
  ~FlamegraphTest() override { fs::remove_all(dir_); }

  void start() {
    // The product becomes part of the upload address, as in /demo/v1/files/flamegraph, and is
    // therefore set before the package starts.
    use<Config>().set_config(config_key::PRODUCT, "demo");
    use<Apm>().init();
    settle();
    // Throws away the log records of the start-up, so that later reads of the store begin with the
    // test's own events.
    use<ApmStore>().retrieve_data(DataType::kLog);
    // Each entry keeps the task id, the duration, the file name and the callback for the report.
    // Nothing is captured here, so a test decides when, or whether, a capture ends.
    use<Flamegraph>().register_flamegraph_fns(Callback([this](Args args) { captures_.emplace_back(args); }),
                                              removed_.callback());
  }
  Value task(std::string id, double duration = 5) {
    // By default the task is valid and starts at once, with actionMode 0. Note the units:
    // createTime is in milliseconds, while actionTimestamp is in seconds.
    return map({{"id", id},
                {"duration", duration},
                {"createTime", sdk().wall_millis()},
                {"actionMode", 0},
                {"actionTimestamp", sdk().wall_time()}});
  }
  // A task that waits `delay` seconds from now.
  Value deferred_task(std::string id, double duration, double delay) {
    const Value deferred = task(std::move(id), duration);
    deferred.set("actionMode", 1);
    deferred.set("actionTimestamp", sdk().wall_time() + delay);
    return deferred;
  }
  void publish(const Value& tasks) {
    use<FlamegraphConfig>().handle_update(
        map({{"config", map({{"flamegraph_tasks", map({{"tasks", tasks}})}})}}));
  }
  // The status events so far, as "code message" texts.
  std::vector<std::string> statuses() {
    std::vector<std::string> found;
    // Reading removes the records from the store, including those of other events, which the loop
    // skips.
    const Value logs = use<ApmStore>().retrieve_data(DataType::kLog);
    for (const Value& record : logs.items()) {
      if (record["body"]["event_name"] != "dorix_flamegraph") continue;
      found.push_back(concat(record["attributes"]["code"], " ", record["body"]["message"]));
    }
    return found;
  }
  // Writes the capture file and reports it the way a game would.
  std::string finish_capture(size_t index, bool ok = true) {
    const Values& capture = captures_.at(index);
    const std::string path = (dir_ / to_text(capture[2])).string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the callback starts the upload.
    std::ofstream(path) << "stack;frames 1\n";
    // The report consists of the task id, the outcome, the path and the game's extra labels.
    capture[3].callback()(capture[0], ok, path, map({{"scene", "battle"}}));
    return path;
  }

  fs::path dir_;
  std::vector<Values> captures_;
  Spy removed_;
};
VUVODEZ_ON_EVERY_OS(FlamegraphTest);

TEST_P(FlamegraphTest, ACaptureIsUploadedWithRetriesRemovedAndReported) {
  start();
  // Two refusals make the third attempt the first to succeed. The retries follow after 1 s and
  // then 2 s, which the waits below step through.
  backend().script("/v1/files/flamegraph", Response::failure(503), 2);
  publish(list({task("t1", 5)}));
  ASSERT_EQ(captures_.size(), 1u);
  EXPECT_EQ(captures_[0][0], "t1");
  EXPECT_EQ(captures_[0][1], 5);
  EXPECT_EQ(captures_[0][2], "t1.txt");
  EXPECT_TRUE(use<Flamegraph>().is_running_flamegraph());
  const std::string path = finish_capture(0);
  // The flag covers the capture and not the upload, so it falls as soon as the game reports.
  EXPECT_FALSE(use<Flamegraph>().is_running_flamegraph());
  settle();
  IngesterService& ingester = backend().service<IngesterService>();
  EXPECT_TRUE(ingester.documents("flamegraph").empty());
  wait(1s);
  EXPECT_TRUE(ingester.documents("flamegraph").empty());
  // The file must stay while a retry may still need it.
  EXPECT_EQ(removed_.count(), 0u);
  wait(2s);
  const std::vector<Value> uploads = ingester.documents("flamegraph");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0]["data"], "stack;frames 1\n");
  EXPECT_EQ(uploads[0]["file_name"], "t1.txt");
  EXPECT_EQ(uploads[0]["resource"]["task_id"], "t1");
  EXPECT_EQ(uploads[0]["resource"]["scene"], "battle");
  // The task's labels go into this one upload and must not leak into the labels shared by other
  // reports.
  EXPECT_TRUE(use<Labeler>().get_resource()["task_id"].is_nil());
  EXPECT_TRUE(to_text(uploads[0]["path"]).ends_with("/demo/v1/files/flamegraph"));
  ASSERT_EQ(removed_.count(), 1u);
  EXPECT_EQ(removed_.only()[0], path);
  EXPECT_EQ(statuses(), std::vector<std::string>({"200 upload flamegraph succ"}));

  publish(list({task("t1", 5)}));
  EXPECT_EQ(statuses(), std::vector<std::string>({"400 task is already executed"}));
  // The id becomes the name of the capture file, as "t1" became "t1.txt", so one with path
  // characters is refused before a capture starts.
  publish(list({task("../t2")}));
  EXPECT_EQ(statuses(), std::vector<std::string>({"400 task fields is invalid"}));
  EXPECT_EQ(logged("id mismatch type, ignore! field:../t2"), 1);
  EXPECT_EQ(captures_.size(), 1u);
}

TEST_P(FlamegraphTest, AnUploadOnTheBridgeWithoutACallbackDoesNothingAndOneWithoutAnAddressFails) {
  start();
  const std::string path = (dir_ / "bridge.txt").string();
  std::ofstream(path) << "frames";
  const std::string url = concat(sdk().settings().apm_ingester_url, "/demo/v1/files/flamegraph");
  const Value params = map({{"form_header", map({{"k", "v"}})}});
  // Without a callback to answer, the call sends no request at all.
  call("apm.common.vuvodez_utils", "upload_file_to_dorix", {url, params, path, map()});
  settle();
  IngesterService& ingester = backend().service<IngesterService>();
  EXPECT_TRUE(ingester.documents("flamegraph").empty());
  Spy done;
  call("apm.common.vuvodez_utils", "upload_file_to_dorix", {url, params, path, map(), done});
  settle();
  EXPECT_EQ(ingester.documents("flamegraph").size(), 1u);
  ASSERT_EQ(done.count(), 1u);
  EXPECT_EQ(done.only()[0], true);

  // Arguments of the wrong kind: a callback that is none does nothing, an address that is none fails under
  // the protection, counts and still answers, and a path that is none has no file name.
  call("apm.common.vuvodez_utils", "upload_file_to_dorix", {url, params, path, map(), "done"});
  EXPECT_EQ(use<SelfStats>().value("exception_times"), 0);
  call("apm.common.vuvodez_utils", "upload_file_to_dorix", {Value(), params, path, map(), done});
  EXPECT_EQ(use<SelfStats>().value("exception_times"), 1);
  ASSERT_EQ(done.count(), 2u);
  EXPECT_EQ(done.last()[0], false);
  EXPECT_EQ(done.last()[1], CODE_ERROR_PARAMS);
  call("apm.common.vuvodez_utils", "upload_file_to_dorix", {url, params, 5, map(), done});
  ASSERT_EQ(done.count(), 3u);
  EXPECT_EQ(done.last()[1], CODE_ERROR_PARAMS);
  EXPECT_EQ(done.last()[2], "file_name should not be nil");
  settle();
  EXPECT_EQ(ingester.documents("flamegraph").size(), 1u);

  // A callback that fails on its answer is counted and not called again.
  int answers = 0;
  // The path "x" has no directory part and yields no file name, so the callback is answered before
  // a request is sent. Its own throw must not lead to a second answer.
  use<ApmHostUtils>().upload_file_to_dorix(url, params, "x", map(),
                                           [&](bool, const Value&, const std::string&) {
                                             ++answers;
                                             throw Error("the game's handler failed");
                                           });
  EXPECT_EQ(answers, 1);
  // The two are the missing address and this throw. The bad path in between was answered without
  // an exception.
  EXPECT_EQ(use<SelfStats>().value("exception_times"), 2);

  // A count of retries that is no finite number allows no retry.
  backend().script("/v1/files/flamegraph", Response::failure(503));
  // Comparisons with NaN are false, so a bare test of the count against the budget could let
  // retries through. The 503, which is otherwise retried, is answered at once here.
  const Value odd = map({{"retry_budget", 3}, {"retried_count", std::numeric_limits<double>::quiet_NaN()}});
  call("apm.common.vuvodez_utils", "upload_file_to_dorix", {url, params, path, odd, done});
  settle();
  ASSERT_EQ(done.count(), 4u);
  EXPECT_EQ(done.last()[0], false);
  EXPECT_EQ(done.last()[1], 503);
}

TEST_P(FlamegraphTest, TheGamesExtraLabelsJoinTheFormButNotTheAddress) {
  start();
  publish(list({task("t1", 5)}));
  const Values& capture = captures_.at(0);
  const std::string path = (dir_ / "t1.txt").string();
  std::ofstream(path) << "frames";
  // The label holds a step up in a path, so it would show in the address if the address were built
  // from the form's labels. It must arrive unchanged in the form.
  capture[3].callback()(capture[0], true, path, map({{"env", "../other"}}));
  settle();
  const std::vector<Value> uploads = backend().service<IngesterService>().documents("flamegraph");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_TRUE(to_text(uploads[0]["path"]).ends_with("/demo/v1/files/flamegraph"));
  EXPECT_EQ(uploads[0]["resource"]["env"], "../other");
}

TEST_P(FlamegraphTest, APlainTextServerServesOnlyTheReportersNotTheUpload) {
  start();
  use<Configurator>().set(CATEGORY_REPORT, "ingester_server", "https://plain.example");
  publish(list({task("t1", 5)}));
  const std::string path = finish_capture(0);
  wait(10s);
  EXPECT_TRUE(backend().service<IngesterService>().documents("flamegraph").empty());
  // The file is handed to the remover even though no upload took place, so a failed task does not
  // leave captures behind.
  ASSERT_EQ(removed_.count(), 1u);
  EXPECT_EQ(removed_.only()[0], path);
  EXPECT_EQ(statuses(), std::vector<std::string>({"-1 no address or file for the flamegraph upload"}));
}

TEST_P(FlamegraphTest, ACaptureThatTheStorageGuardKeepsIsNotHandedToTheRemover) {
  start();
  // With this server the upload fails, as in the test before, and that would normally end in a
  // call of the remover.
  use<Configurator>().set(CATEGORY_REPORT, "ingester_server", "https://plain.example");
  use<StorageGuard>().keep("test", dir_.string());
  publish(list({task("t1", 5)}));
  const std::string path = finish_capture(0);
  wait(10s);
  EXPECT_EQ(removed_.count(), 0u);
  EXPECT_TRUE(fs::exists(path));
}

TEST_P(FlamegraphTest, TheUploadAnswersItsArgumentFaultsAndRetriesOnlyWithinItsRules) {
  start();
  const std::string path = (dir_ / "up.txt").string();
  std::ofstream(path) << "frames";
  const std::string url = concat(sdk().settings().apm_ingester_url, "/demo/v1/files/flamegraph");
  const Value params = map({{"form_header", map({{"k", "v"}})}});
  std::vector<std::string> answers;
  // Records each answer as one text, so the tests below can compare the number of answers together
  // with their content.
  const auto upload = [&](const Value& form, const std::string& file, const Value& options) {
    use<ApmHostUtils>().upload_file_to_dorix(url, form, file, options,
                                             [&](bool ok, const Value& result, const std::string& message) {
                                               answers.push_back(concat(ok, " ", result, " ", message));
                                             });
  };
  // A bare file name has no directory, so no name can be taken from it. The second call has a
  // proper path but a form_header that is no table.
  upload(params, "up.txt", map());
  upload(map({{"form_header", "x"}}), path, map());
  EXPECT_EQ(answers, std::vector<std::string>({"false 7014101 file_name should not be nil",
                                               "false 7014101 miss form_header or form_header is "
                                               "invalid,won't upload file."}));
  answers.clear();

  backend().script("/v1/files/flamegraph", Response::failure(400));
  upload(params, path, map({{"retry_budget", 3}}));
  settle();
  EXPECT_EQ(answers, std::vector<std::string>({"false 400 "}));  // Not retryable.
  answers.clear();

  // More refusals are scripted than attempts can be made, so the upload ends because its budget is
  // used up.
  backend().script("/v1/files/flamegraph", Response::failure(503), 100);
  const Value options = map({{"retry_budget", 20}});
  // The refused upload above went to the same address, so its request has to be subtracted later.
  const size_t before = backend().requests("/v1/files/flamegraph").size();
  upload(params, path, options);
  settle();
  EXPECT_EQ(options["retry_budget"], 10);  // Lowered before the first retry, and written back.
  int seconds = 0;
  // The pauses double from 1 s to 512 s and add up to 1023 s. The bound of 2000 lies well above
  // that and ends the loop if no answer comes.
  while (answers.empty() && seconds < 2000) {
    wait(1s);
    ++seconds;
  }
  // Eleven attempts, the last 512 s after the tenth; then the status and the body.
  EXPECT_EQ(seconds, 1 + 2 + 4 + 8 + 16 + 32 + 64 + 128 + 256 + 512);
  // One first attempt and the ten retries that the lowered budget allows.
  EXPECT_EQ(backend().requests("/v1/files/flamegraph").size() - before, 11u);
  EXPECT_EQ(answers, std::vector<std::string>({"false 503 "}));
}

// A status beyond what an int holds is no status: the upload fails with none, as without an answer.
TEST_P(FlamegraphTest, AnUploadStatusBeyondAnIntIsNone) {
  if (os() != Os::kIos) GTEST_SKIP() << "iOS answers with the status as it stands";
  start();
  const std::string path = (dir_ / "up.txt").string();
  std::ofstream(path) << "frames";
  // 4294967796 is 2 to the power of 32 plus 500, so cutting it to 32 bits would turn it into a
  // believable 500. A status given as text does not count as a number.
  const struct {
    Value status;
    std::string answer;
  } cases[] = {{4294967796.0, "false -1 "}, {-1e300, "false -1 "}, {"503", "false -1 "}, {400, "false 400 "}};
  for (const auto& c : cases) {
    // Replaces the host's own request function, so the status reaches the SDK with the type and
    // value given here.
    host().async_function("http_post", [&](sandbox::Reply reply, std::string_view, const Value&, const Value&,
                                           const Value&, std::string_view) {
      reply.values({c.status, map(), "", "{}"});
    });
    std::vector<std::string> answers;
    use<ApmHostUtils>().upload_file_to_dorix(
        "http://example.com/up", map({{"form_header", map({{"k", "v"}})}}), path, map({{"retry_budget", 3}}),
        [&](bool ok, const Value& result, const std::string& message) {
          answers.push_back(concat(ok, " ", result, " ", message));
        });
    // No time is waited for, so each answer has to come from the first attempt, in spite of the
    // budget of 3.
    settle();
    EXPECT_EQ(answers, std::vector<std::string>({c.answer})) << show(c.status);
  }
}

TEST_P(FlamegraphTest, AnUploadNeedsAHostWithStructuredLogsOrOnWindowsANativeSdkOfAtLeastTwoTwoFour) {
  host().service<DeviceService>().profile().sdk_versions["VUVODEZ"] = "2.2.3";  // Read once, at the start.
  start();
  const std::string path = (dir_ / "up.txt").string();
  std::ofstream(path) << "frames";
  std::vector<std::string> answers;
  const auto upload = [&](const std::string& file) {
    use<ApmHostUtils>().upload_file_to_dorix("https://apm.example.com/demo/v1/files/flamegraph",
                                             map({{"form_header", map()}}), file, map(),
                                             [&](bool ok, const Value& result, const std::string& message) {
                                               answers.push_back(concat(ok, " ", result, " ", message));
                                             });
  };
  if (GetParam() == Os::kWindows) {
    upload(path);
    upload((dir_ / "missing.txt").string());  // The version is tested before the file is read.
    EXPECT_EQ(answers,
              std::vector<std::string>(2, "false 7014100 expect vuvodez_ver above v2.2.4 but got2.2.3"));
  } else {
    // On the other systems the host's JSON binding decides. Taking it away makes the upload fail
    // whatever the version is.
    host().remove(host_names::kJsonBinding);
    upload(path);
    EXPECT_EQ(answers, std::vector<std::string>({"false 7014100 sdk(native) version not support"}));
  }
}

TEST_P(FlamegraphTest, AnUpdateCallbackSetOnTheBridgeTakesTheChangedKeys) {
  start();
  Spy changed;
  call("apm.config.flamegraph_config", "set_update_callback", {"flamegraph_tasks", changed});
  use<FlamegraphConfig>().handle_update(map({{"config", map({{"flamegraph_tasks", map({{"ttl", 5}})}})}}));
  // The callback is registered for the category but is told about single keys, here the one that
  // the update contains.
  ASSERT_EQ(changed.count(), 1u);
  EXPECT_EQ(changed.only()[0], "ttl");
  EXPECT_EQ(changed.only()[1], 5);
  EXPECT_EQ(call("apm.config.flamegraph_config", "get", {"flamegraph_tasks", "ttl"}).first(), 5);
  // As the configuration's reader: no key gives the whole category, a missing one the default.
  EXPECT_EQ(call("apm.config.flamegraph_config", "get", {"flamegraph_tasks"}).first()["max_duration"], 300);
  EXPECT_EQ(call("apm.config.flamegraph_config", "get", {"flamegraph_tasks", "none", 7}).first(), 7);
}

TEST_P(FlamegraphTest, TasksArriveByTheCentresPollOfTheirNamespace) {
  // This test goes through the real delivery path, so the centre is started here, and the task is
  // published at the service instead of through the fixture's publish.
  use<ConfigCenter>().init();
  start();
  settle();
  backend().service<sandbox::ConfigCenterService>().publish(
      FLAMEGRAPH_NAMESPACE, map({{"flamegraph_tasks", map({{"tasks", list({task("polled", 1)})}})}}));
  // Long enough for a poll to fall into it, and short enough that the task does not pass its time
  // limit of 300 s before it arrives.
  wait(130s);
  ASSERT_EQ(captures_.size(), 1u);
  EXPECT_EQ(captures_[0][0], "polled");
}

TEST_P(FlamegraphTest, OneCaptureAtATimeAndTheListLimit) {
  start();
  // One task over the limit rejects the list as a whole: there is a single event and no capture.
  Value eleven = list();
  for (int i = 0; i < 11; ++i) eleven.push(task(concat("x", i)));
  publish(eleven);
  EXPECT_EQ(statuses(),
            std::vector<std::string>({"429 the number[11] of tasks exceed max_concurrent_tasks[10]"}));
  Value ten = list();
  for (int i = 0; i < 10; ++i) ten.push(task(concat("y", i)));
  publish(ten);
  EXPECT_EQ(captures_.size(), 1u);
  // The first task starts and holds the flag, so the other nine are dropped with one event each.
  EXPECT_EQ(statuses().size(), 9u);
  publish(ten);
  // The dropped nine count as executed too, so publishing the same ids again does not give them
  // another chance.
  EXPECT_EQ(statuses(), std::vector<std::string>(10, "400 task is already executed"));
  // A table with keys but no list items is passed over in silence, whereas an empty list is
  // reported.
  publish(map({{"only", "map keys"}}));
  EXPECT_TRUE(statuses().empty());
  publish(list());
  EXPECT_EQ(statuses(), std::vector<std::string>({"400 flamegraph' tasks empty"}));
}

TEST_P(FlamegraphTest, TaskChecksInTheirOrder) {
  start();
  // Asking for 600 does not lift the limit: the task of 301 s below is still refused.
  use<Flamegraph>().handle_config_update("max_duration", 600);
  Value old_task = task("old");
  // One millisecond past the limit of 300000 expires, while the edge task, at exactly the limit,
  // is accepted.
  old_task.set("createTime", sdk().wall_millis() - 300001);
  Value edge_task = task("edge", 0);
  edge_task.set("createTime", sdk().wall_millis() - 300000);
  Value odd_mode = task("odd");
  odd_mode.set("actionMode", 2);
  Value early = task("early");
  early.set("actionMode", 1);
  early.set("actionTimestamp", sdk().wall_time() - 1);
  Value numeric_id = task("n");
  numeric_id.set("id", 7);
  // Each of the five faulty tasks gives one event, in the order of the list. The edge task starts
  // a capture and therefore has none yet.
  publish(list({task("long", 301), numeric_id, old_task, odd_mode, early, edge_task}));
  EXPECT_EQ(statuses(), std::vector<std::string>({"400 task fields is invalid", "400 task fields is invalid",
                                                  "400 task exceeds ttl", "400 unsupported actionMode :2",
                                                  "400 actionTimestamp is is too early"}));
  EXPECT_EQ(captures_.size(), 1u);  // The edge task.
  settle();                         // The edge task's fallback of 0 s ends its capture.
  // Figures that are no finite number, as a game may pass them, are mistyped fields.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const std::string_view field : {"duration", "createTime", "actionTimestamp"}) {
    Value odd = task(concat("nan_", field));
    odd.set(field, nan);
    odd.set("actionMode", 1);
    use<Flamegraph>().handle_config_update("tasks", list({odd}));
    EXPECT_EQ(logged(concat(field, " mismatch type, ignore!")), 1) << field;
  }
  EXPECT_EQ(statuses(), std::vector<std::string>(3, "400 task fields is invalid"));
  // The direct call has to refuse such a duration as well, and must not leave the flag set behind
  // it.
  EXPECT_FALSE(use<Flamegraph>().generate_flamegraph("t", nan, "", Callback([] {})));
  EXPECT_FALSE(use<Flamegraph>().is_running_flamegraph());
  publish(list({task("")}));  // An empty id is a text: the capture, not the check, refuses it.
  EXPECT_EQ(statuses(), std::vector<std::string>({"500 generate flamegraph failed"}));
  EXPECT_EQ(logged("task_id is invalid!"), 1);
}

TEST_P(FlamegraphTest, ADeferredTaskStartsAtItsTimeAndALateFallbackSparesALaterCapture) {
  start();
  // The first capture may run until second 40. The second one starts at 30 and may run until 50,
  // so the first one's fallback falls into its time.
  publish(list({task("first", 40), deferred_task("later", 20, 30)}));
  ASSERT_EQ(captures_.size(), 1u);
  // The first capture ends early with a failure, which frees the flag for the later one but leaves
  // its fallback timer pending.
  finish_capture(0, false);
  EXPECT_EQ(statuses(), std::vector<std::string>({"500 generate flamegraph file failed"}));
  wait(30s);
  ASSERT_EQ(captures_.size(), 2u);
  EXPECT_TRUE(use<Flamegraph>().is_running_flamegraph());
  wait(10s);  // The first capture's fallback comes due; the later capture still runs.
  EXPECT_TRUE(use<Flamegraph>().is_running_flamegraph());
  wait(10s);
  EXPECT_FALSE(use<Flamegraph>().is_running_flamegraph());
}

// A start further off than any timer may wait is waited for by timers no host refuses, not run at once.
TEST_P(FlamegraphTest, ADeferredTaskFurtherOffThanAnyTimerDoesNotStartEarly) {
  start();
  publish(list({deferred_task("aeon", 5, 1e14), deferred_task("soon", 5, 30)}));
  wait(1s);
  EXPECT_TRUE(captures_.empty());
  // No single timer may exceed 30 days, so a start 1e14 s away has to be waited for in pieces.
  EXPECT_LE(longest_timer(), 30 * 24 * 3600);
  wait(30s);
  // At 31 s the near task has started. The far one has not, although its delay is beyond what one
  // timer holds.
  ASSERT_EQ(captures_.size(), 1u);
  EXPECT_EQ(captures_[0][0], "soon");
}

TEST_P(FlamegraphTest, ACaptureFunctionThatFailsAtADeferredStartGoesToThePackagesHandler) {
  start();
  // Replaces the recording function from start with one that throws when the timer calls it.
  use<Flamegraph>().register_flamegraph_fns(Callback([] { throw Error("no profiler"); }),
                                            removed_.callback());
  publish(list({deferred_task("later", 20, 30)}));
  wait(30s);
  EXPECT_EQ(logged("Executing function error. Error: no profiler"), 1);
  EXPECT_EQ(logged("the handler of "), 0);
}

// A game that reports a capture after its fallback has run reports on a capture that is over: a later
// capture keeps the flag, and the late file still goes up.
TEST_P(FlamegraphTest, ALateReportOfAnEarlierCaptureSparesALaterCapture) {
  start();
  // The first capture's fallback is due after 10 s, and the later one runs from second 20 for up
  // to 60 s.
  publish(list({task("first", 10), deferred_task("later", 60, 20)}));
  wait(20s);  // The first capture's fallback has run; the later capture starts.
  ASSERT_EQ(captures_.size(), 2u);
  // Discards the events so far, so that the comparison below sees those of the late report and the
  // third task alone.
  statuses();
  finish_capture(0);
  EXPECT_TRUE(use<Flamegraph>().is_running_flamegraph());
  publish(list({task("third")}));
  EXPECT_EQ(captures_.size(), 2u);
  settle();
  // The refusal is immediate, while the upload finishes during settle, which fixes this order.
  EXPECT_EQ(statuses(),
            std::vector<std::string>({"429 another flamegraph task is still running, drop this task.",
                                      "200 upload flamegraph succ"}));
  finish_capture(1);
  EXPECT_FALSE(use<Flamegraph>().is_running_flamegraph());
}

// The game reports a capture again, or hands back a task id that is no text: the file goes up and is
// removed once, under the task's own id.
TEST_P(FlamegraphTest, ACaptureReportedAgainIsHandledOnceUnderTheTasksOwnId) {
  start();
  publish(list({task("t1", 5)}));
  statuses();
  ASSERT_EQ(captures_.size(), 1u);
  // The file is written by hand because finish_capture would report the id as the text it was
  // given.
  const std::string path = (dir_ / "t1.txt").string();
  std::ofstream(path) << "stack;frames 1\n";
  const Callback report = captures_[0][3].callback();
  // The first report counts even though its id is a table. The second has the proper id but comes
  // too late to be handled.
  report(map({{"id", "t1"}}), true, path, map());
  report("t1", true, path, map());
  wait(10s);
  const std::vector<Value> uploads = backend().service<IngesterService>().documents("flamegraph");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0]["resource"]["task_id"], "t1");
  EXPECT_EQ(removed_.count(), 1u);
  EXPECT_EQ(statuses(), std::vector<std::string>({"200 upload flamegraph succ"}));
}

TEST_P(FlamegraphTest, CachedLimitsThatAreNoPositiveNumberKeepTheirDefaults) {
  FlamegraphConfig& config = use<FlamegraphConfig>();
  // The limits are put into the configuration before the package starts, so it is the start that
  // meets them and logs them as invalid.
  config.init();
  config.handle_update(
      map({{"config", map({{"flamegraph_tasks", map({{"ttl", 0}, {"max_concurrent_tasks", -1}})}})}}));
  start();
  EXPECT_EQ(logged("invalid ttl ,type:number,value:0"), 1);
  EXPECT_EQ(logged("invalid max_concurrent_tasks ,type:number,value:-1"), 1);
  publish(list({task("fresh")}));
  EXPECT_TRUE(statuses().empty());
  // With the bad limits in force the task would have expired at once or exceeded the count of -1.
  // A running capture shows that the defaults apply.
  EXPECT_EQ(captures_.size(), 1u);
}

TEST_P(FlamegraphTest, WithoutTheGamesFunctionsEveryTaskFails) {
  // start is not used here because it would register working functions.
  use<Apm>().init();
  settle();
  use<ApmStore>().retrieve_data(DataType::kLog);
  // A remover that is no function rejects the pair, so the valid capture function is not used
  // either and the task below fails.
  use<Flamegraph>().register_flamegraph_fns(Callback([] {}), 5);
  EXPECT_EQ(logged("register_flamegraph_fns failed,remove_file_fn expects a param of function, but got a "
                   "param of number"),
            1);
  publish(list({task("a")}));
  EXPECT_EQ(statuses(), std::vector<std::string>({"500 generate flamegraph failed"}));
  EXPECT_FALSE(use<Flamegraph>().is_running_flamegraph());
}

TEST(MemTreeTest, NamesValuesDepthAndTablesThatHoldThemselves) {
  // Numbers become the value v of a leaf. A text counts as 0, and an inner node also has 0, not
  // the sum of its children.
  const Value tree =
      MemProfiling::build_tree(map({{"textures", map({{"a", 1024}, {"b", "x"}})}, {"scripts", 300}}));
  EXPECT_EQ(
      json::encode(tree),
      R"({"v":0,"n":"root","c":[{"v":0,"n":"textures","c":[{"v":1024,"n":"a","c":{}},{"v":0,"n":"b","c":{}}]},)"
      R"({"v":300,"n":"scripts","c":{}}]})");
  const Value twice = map();
  twice.set("x", twice);
  twice.set("y", twice);
  // The table holds itself under two names, so following it would double the nodes at each level.
  // Both children are listed, but a table already being walked gets no children of its own.
  const Value cut = MemProfiling::build_tree(twice);
  EXPECT_EQ(cut["c"].size(), 2u);
  EXPECT_TRUE(cut["c"].at(0)["c"].empty());
  twice.clear();
  Value deep = map();
  const Value top = deep;
  // Builds a chain of 1006 tables. top keeps hold of the first while deep moves down to the last.
  for (int i = 0; i < 1005; ++i) {
    const Value next = map();
    deep.set("d", next);
    deep = next;
  }
  Value node = MemProfiling::build_tree(top);
  int level = 1;
  while (!node["c"].empty()) {
    node = node["c"].at(0);
    ++level;
  }
  // Uncut, the chain would give 1006 levels. The depth limit leaves the root and 1000 levels below
  // it.
  EXPECT_EQ(level, 1001);
}

TEST_P(FlamegraphTest, AMemoryProfileIsPostedAsOneEvent) {
  use<Apm>().init();
  settle();
  use<ApmStore>().retrieve_data(DataType::kLog);
  // A number is no profile and posts nothing, which is why a single record is expected after the
  // two calls.
  use<MemProfiling>().collect_mem_profiling(5);
  use<MemProfiling>().collect_mem_profiling(map({{"scripts", 300}}));
  const Value logs = use<ApmStore>().retrieve_data(DataType::kLog);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs.at(0)["body"]["event_name"], "mem_profiling");
  // The message is the tree as JSON text, so it is decoded first. The first child of the root is
  // the "scripts" entry.
  EXPECT_EQ(json::decode(to_text(logs.at(0)["body"]["message"]))["c"].at(0)["v"], 300);
}

}  // namespace
}  // namespace vuvodez::test
