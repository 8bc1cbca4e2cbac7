/*
 * Checks the rolling, zipping, uploading and deleting of the host's log files, on a simulated disk
 * and against two receivers: the log collector, which gets zips, and the performance monitor's
 * ingester, which gets raw files. A file may be deleted once it was sent, but not while the host
 * still writes it or another upload still needs it. Many tests therefore check which files are
 * left as well as what the callbacks heard. Most uploads are asynchronous, so settle or wait has
 * to run before an answer is read.
 */
#include "vuvodez/log/log_file.h"

#include "sandbox/backend/config_center_service.h"
#include "sandbox/backend/log_collector_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "sandbox/host/log_file_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/game.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class LogFileTest : public GameTest {
 protected:
  LogFileService& files() { return host().service<LogFileService>(); }
  const std::vector<LogCollectorService::Upload>& uploads() {
    return backend().service<LogCollectorService>().uploads();
  }

  std::string write_file(std::string_view name, std::string_view content = "lines") {
    // Names are resolved against the log directory, so "../save.dat" lands beside it.
    disk::write(files().path_of(name), content);
    return files().path_of(name);
  }

  // Sets both the package flag and the marker file. It is called before LogFile's init, because
  // opening the log after init starts no checks.
  void turn_debug_mode_on() {
    files().is_debugable = true;
    disk::write(host().service<FileService>().files_dir() + "/vuvodez.debug", "");
  }

  // Each upload asks for deletion afterwards, so a file that stays was kept by LogFile's own
  // rules. Without a path, the name is looked up in the log directory.
  void start_sending_to_ingester(const Value& name, const Value& path, const Spy& answer) {
    use<LogFile>().upload_log_to_dorix(
        "https://apm.example.com/v1/files",
        parse(R"({"form_header":{"app":"a"},"http_header":{"content-type":"text/plain"}})"),
        path.or_else(files().path_of(name.text())), name, map({{"delete_after_upload", true}}), answer);
  }

  Values send_to_ingester(const Value& name, const Value& path = {}) {
    const Spy answer;
    start_sending_to_ingester(name, path, answer);
    settle();
    return answer.only();
  }

  // The host answers which file is current with `answer` (nil: no answer text at all).
  void answer_current_file(std::function<void(sandbox::Reply)> answer) {
    // The two platforms ask through different host interfaces, so the stub has to replace the one
    // in use.
    if (os() == Os::kAndroid) {
      host().async_command("GET_CURRENT_LOG_FILE",
                           [answer](const sandbox::Command&, sandbox::Reply reply) { answer(reply); });
    } else {
      host().async_function("get_current_log_file",
                            [answer](sandbox::Reply reply, std::string_view) { answer(reply); });
    }
  }

  void reply_record(const sandbox::Reply& reply, const Value& record) {
    if (os() == Os::kAndroid) return reply.json(record);
    // Off Android the record travels as JSON text, and nil is an answer with no values at all.
    record.is_nil() ? reply.values() : reply.values({json::encode(record)});
  }
};
VUVODEZ_ON_MOBILE(LogFileTest);

TEST_P(LogFileTest, TheCurrentFileIsRolledOnceItIsTooLarge) {
  constexpr size_t kLimit = 2 * 1024 * 1024;
  turn_debug_mode_on();
  use<LogFile>().init();
  // The repeated init is refused with a log line.
  use<LogFile>().init();
  EXPECT_EQ(logged("already inited"), 1);

  const std::string first = files().current_name();
  // Exactly 2 MiB is still allowed; the single byte added below makes the next check roll the
  // file.
  write_file(first, std::string(kLimit, 'x'));
  wait(121s);
  EXPECT_EQ(files().current_name(), first);
  write_file(first, std::string(kLimit + 1, 'x'));
  wait(120s);
  EXPECT_NE(files().current_name(), first);
}

// The file that the host writes now is kept: zipped and sent by the caller's choice, it stays, before any
// check has named it, after one has, and just after the host rolled on to it. Once the host rolls on, it may
// go.
TEST_P(LogFileTest, TheCurrentFileStaysWhenItsZipIsSent) {
  turn_debug_mode_on();
  game().acquire();
  use<LogFile>().init();
  const auto send = [&](const std::string& name) {
    const Spy zipped;
    use<LogFile>().compress_log_file(files().path_of(name), name, 1, zipped);
    // Settling also lets the upload and any deletion after it finish, so the caller can look at
    // the disk at once.
    settle();
    return zipped.only()[0].is_true();
  };
  const std::string first = files().current_name(), path = write_file(first, "raw");
  EXPECT_TRUE(send(first));
  EXPECT_TRUE(disk::exists(path));
  // Long enough for a check to run and learn the current file's name from the host.
  wait(121s);
  EXPECT_TRUE(send(first));
  EXPECT_TRUE(disk::exists(path));

  use<LogFile>().scroll_file_name();
  // No check has run since the roll, so the new current file must be recognised without one.
  const std::string next = files().current_name(), next_path = write_file(next, "raw");
  EXPECT_TRUE(send(next));
  EXPECT_TRUE(disk::exists(next_path));
  // The same call that kept this file twice now deletes it with its zip, because the host has
  // moved on.
  EXPECT_TRUE(send(first));
  EXPECT_FALSE(disk::exists(path) || disk::exists(path + ".zip"));
}

TEST_P(LogFileTest, NoCheckRunsWhenTheLogWasClosedAtTheStart) {
  use<LogFile>().init();
  // Opening the log after init comes too late to start the checks, even over 300 seconds.
  use<Log>().open_log(true);
  wait(300s);
  EXPECT_TRUE(host().calls(os() == Os::kAndroid ? "GET_CURRENT_LOG_FILE" : "get_current_log_file").empty());
}

TEST_P(LogFileTest, TheCachedRemoteSwitchOpensTheLogAtTheNextStart) {
  backend().service<ConfigCenterService>().publish("vuvodez_core", parse(R"({"elog":{"is_save":true}})"));
  // This start fetches the switch and caches it for the next one.
  game().init();
  game().restart();
  game().configure();
  // Configuring alone leaves the log closed; it is LogFile's init that applies the cached switch.
  ASSERT_FALSE(use<Log>().is_log_open());
  use<LogFile>().init();
  EXPECT_TRUE(use<Log>().is_log_open());
}

TEST_P(LogFileTest, TenFilesGoUpASecondApartAndRefusedOnesStay) {
  game().acquire();
  // Twelve files, days 10 to 21, so that two exceed the ten a batch takes.
  for (int i = 10; i < 22; ++i) write_file(concat("2001-01-", i, ".log"));
  backend().script("/client_api/upload_log", Response::failure(500));
  // The first two uploads are refused in different ways, by HTTP status and by a code in the body.
  // Both count as finished but not as successful, which gives 10 and 8 below.
  backend().script("/client_api/upload_log", Response::json(map({{"code", 5}})));
  const std::string current = files().current_name();

  const Spy answer;
  call("vuvodez_log_file", "upload_all_logs", {answer});
  wait(3.5s);
  // The batch makes the host roll on to a new file.
  EXPECT_NE(files().current_name(), current);
  EXPECT_EQ(backend().requests("/client_api/upload_log").size(), 3u);
  // The callback waits for the whole batch and hears nothing in between.
  EXPECT_EQ(answer.count(), 0u);
  wait(7s);

  EXPECT_EQ(show(answer.only()), R"([true,{"finish_count":10,"suc_count":8}])");
  EXPECT_EQ(disk::listing(files().path_of(""), false).size(), 6u);  // Two with their zips, and two not tried.
  EXPECT_TRUE(disk::exists(files().path_of("2001-01-11.log")));
  ASSERT_EQ(uploads().size(), 8u);
  EXPECT_TRUE(uploads()[0].bytes.starts_with("PK"));
  // The index counts attempts. The first two were refused, so the first upload to arrive is number
  // 3.
  EXPECT_TRUE(
      includes(uploads()[0].record["ext"],
               R"({"from_info":"mivo.sdk","log_package_index":3,"account_info":{"accountId":"10001"}})"));
  // Each file is a package of its own, with its own id.
  EXPECT_NE(uploads()[0].record["ext"]["log_package_id"], uploads()[1].record["ext"]["log_package_id"]);
}

TEST_P(LogFileTest, SavedLinesGoUpWithTodaysFiles) {
  game().configure();
  write_file("2001-01-01.log");
  const Spy nothing_yet, answer;
  use<LogFile>().upload_files_today(nothing_yet);
  settle();
  // A file of another day is skipped, and having nothing to send still answers as a success.
  EXPECT_EQ(show(nothing_yet.only()), R"([true,{"finish_count":0,"suc_count":0}])");

  // Saving must be on before the line is logged, or there would be no file of today to send.
  use<Log>().open_log_with_config(map({{"is_save", true}}));
  use<Log>().info("base#game", "a line");
  use<LogFile>().upload_files_today(answer);
  wait(2s);
  EXPECT_EQ(show(answer.only()), R"([true,{"finish_count":1,"suc_count":1}])");
}

TEST_P(LogFileTest, BadNamesAndPathsHarmNothing) {
  const std::string outside = write_file("../save.dat"), kept = write_file("kept.log");
  // These would name a file outside the log directory, or the directory itself. Deleting must
  // leave both files alone.
  for (const char* name : {"../save.dat", "", "."}) use<LogFile>().del_log_file(name);
  EXPECT_TRUE(disk::exists(outside) && disk::exists(kept));

  // An empty path and a path to nothing get the same answer, which names the index that was passed
  // in.
  for (const std::string& path : {std::string(), files().path_of("missing.log")}) {
    const Spy answer;
    use<LogFile>().compress_log_file(path, "missing.log", 2, answer);
    settle();
    EXPECT_EQ(show(answer.only()), R"([false,-1,"compress_log_file fail, index:2"])");
  }
  const Spy answer;
  call("vuvodez_log_file", "upload_file", {{}, {}, 3, answer});
  EXPECT_EQ(answer.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(show(answer.only()), R"([false,-1,"upload_client_log fail path is nil:3"])");
}

TEST_P(LogFileTest, TheIngesterGetsARawFileThatIsNoLongerWritten) {
  // Without the APM package the upload is refused as unsupported, so the package is added for the
  // new start below.
  EXPECT_EQ(send_to_ingester("a.log")[1], DORIX_ERROR::CODE_NOT_SUPPORT);
  restart();
  host().service<SamplePackage>().add_sdk("APM");
  game().configure();
  // With the package present, a missing name is a parameter error.
  EXPECT_EQ(send_to_ingester({})[1], DORIX_ERROR::CODE_ERROR_PARAMS);

  const std::string current = files().current_name();
  const std::string older = write_file("older.log"), path = write_file(current, "raw");
  backend().script(LogCollectorService::kIngesterPath, Response::text("busy", 503));
  // The status and the body of the refusal reach the callback, and the file stays although
  // deletion was requested.
  EXPECT_EQ(show(send_to_ingester("older.log")), R"([false,503,"busy"])");
  EXPECT_TRUE(disk::exists(older));
  // Sending an older file gives no reason to roll the current one.
  EXPECT_EQ(files().current_name(), current);

  EXPECT_EQ(send_to_ingester(current)[1]["log_file_path"], path);
  // The current file is rolled before it is sent, and that is what allows its deletion.
  EXPECT_NE(files().current_name(), current);
  EXPECT_FALSE(disk::exists(path));
  EXPECT_EQ(uploads().at(0).bytes, "raw");
  EXPECT_EQ(show(uploads().at(0).record), R"({"app":"a"})");

  // A host that does not roll on goes on writing the file it was asked to roll: that file stays.
  if (os() == Os::kAndroid) {
    host().sync_command("SCROLL_LOG_FILE", [](const sandbox::Command&) { return Value(); });
  } else {
    host().sync_function("scroll_log_file", [](std::string_view) {});
  }
  const std::string unrolled = files().current_name(), unrolled_path = write_file(unrolled, "raw");
  EXPECT_EQ(send_to_ingester(unrolled)[0], true);
  EXPECT_EQ(files().current_name(), unrolled);
  EXPECT_TRUE(disk::exists(unrolled_path));
}

TEST_P(LogFileTest, AnUploadDeletesOnlyTheLogFileThatItSent) {
  game().acquire();
  const std::string saved = write_file("2001-01-01.log", "saved");
  // Same file name as the saved log but another directory: a deletion that went by name alone
  // would hit the wrong file.
  const std::string report = host().service<FileService>().files_dir() + "/report/2001-01-01.log";
  disk::write(report, "report");
  const Spy zipped, sent;
  use<LogFile>().compress_log_file(report, "2001-01-01.log", 1, zipped);
  call("vuvodez_log_file", "upload_file", {report + ".zip", "2001-01-01.log", 2, sent});
  settle();
  EXPECT_EQ(show(list({zipped.only()[0], sent.only()[0]})), "[true,true]");
  EXPECT_TRUE(disk::exists(saved));
  EXPECT_TRUE(disk::exists(report));

  const Spy own;
  // The detour through sub/.. still leads into the log directory, so this time the file and its
  // zip are deleted.
  use<LogFile>().compress_log_file(files().path_of("sub/../2001-01-01.log"), "2001-01-01.log", 3, own);
  settle();
  EXPECT_TRUE(own.only()[0].is_true());
  EXPECT_FALSE(disk::exists(saved) || disk::exists(saved + ".zip"));
}

// The performance monitor's uploads delete what they send; a file that a batch upload has listed stays
// until the batch has zipped and sent it, so that the log collector still gets it.
TEST_P(LogFileTest, AFileListedForTheCollectorStaysUntilTheBatchHasSentIt) {
  host().service<SamplePackage>().add_sdk("APM");
  game().acquire();
  const std::string first = write_file("2001-01-01.log", "first"),
                    second = write_file("2001-01-02.log", "second");
  const Spy answer;
  call("vuvodez_log_file", "upload_all_logs", {answer});
  // Gives the batch time to list both files, but not to reach the second, as files go up a second
  // apart.
  settle();
  EXPECT_TRUE(send_to_ingester("2001-01-02.log")[0].is_true());
  EXPECT_TRUE(disk::exists(second)) << "listed by the batch";
  // Time for both files of the batch. The second is then deleted, since nothing needs it any
  // longer.
  wait(4s);
  EXPECT_EQ(show(answer.only()), R"([true,{"finish_count":2,"suc_count":2}])");
  EXPECT_EQ(uploads().size(), 3u) << "the ingester's, then the collector's two";
  EXPECT_FALSE(disk::exists(first) || disk::exists(second));
}

// The reverse road: a file that the performance monitor has set out to send stays until it is sent, though
// the batch upload has sent it too and deletes what it sent.
TEST_P(LogFileTest, AFileOnItsWayToTheIngesterStaysUntilItIsSent) {
  host().service<SamplePackage>().add_sdk("APM");
  game().acquire();
  const std::string path = write_file("2001-01-01.log", "first");
  std::vector<Reply> held;
  // Holding the replies stops both uploads at the question of which file is current, so the test
  // decides how they overlap.
  answer_current_file([&held](const Reply& reply) { held.push_back(reply); });
  const Spy batch, ingester;
  call("vuvodez_log_file", "upload_all_logs", {batch});
  wait(2s);
  ASSERT_EQ(held.size(), 1u) << "the batch has sent the file and asks which one is current";
  start_sending_to_ingester("2001-01-01.log", {}, ingester);
  settle();
  // The ingester's upload is now under way and waits for its own answer.
  ASSERT_EQ(held.size(), 2u);
  // Names a different file as current, so that reason to keep the sent one is ruled out.
  const Value current = map({{"file_name", "current.log"}, {"file_path", files().path_of("current.log")}});
  // The replies are moved out first, because answering can bring new questions that would be added
  // to the vector during the loop. The second round answers those.
  for (const Reply& reply : std::exchange(held, {})) reply_record(reply, current);
  settle();
  for (const Reply& reply : std::exchange(held, {})) reply_record(reply, current);
  settle();
  EXPECT_EQ(show(batch.only()), R"([true,{"finish_count":1,"suc_count":1}])");
  EXPECT_TRUE(ingester.only()[0].is_true());
  ASSERT_EQ(uploads().size(), 2u);
  // The batch sent its zip first, so the second upload is the raw content, read while the file was
  // still on disk.
  EXPECT_EQ(uploads()[1].bytes, "first") << "the ingester's";
  EXPECT_FALSE(disk::exists(path));
}

TEST_P(LogFileTest, TheIngesterDeletesOnlyTheLogFileThatItSent) {
  host().service<SamplePackage>().add_sdk("APM");
  game().configure();
  const std::string files_dir = host().service<FileService>().files_dir();
  const std::string saved = write_file("2001-01-01.log", "saved"),
                    report = files_dir + "/report/2001-01-01.log";
  disk::write(report, "report");
  // The name matches a saved log but the path lies outside the log directory, so neither file may
  // be deleted.
  EXPECT_TRUE(send_to_ingester("2001-01-01.log", report)[0].is_true());
  EXPECT_TRUE(disk::exists(saved));
  EXPECT_TRUE(disk::exists(report));  // Not a log file of the host's.

  const std::string older = write_file("older.log");
  // The path decides and not the name: "sent.log" does not exist, and older.log is what gets sent
  // and deleted.
  EXPECT_TRUE(send_to_ingester("sent.log", files_dir + "/mivosdklogv1/sub/../older.log")[0].is_true());
  EXPECT_FALSE(disk::exists(older));

  // The current file, named in another spelling, is rolled before it is sent, and so may go.
  const std::string current = files().current_name(), path = write_file(current, "raw");
  // The doubled slash must still be recognised as the current file, or it would be sent without a
  // roll.
  EXPECT_TRUE(send_to_ingester(current, files_dir + "/mivosdklogv1//" + current)[0].is_true());
  EXPECT_NE(files().current_name(), current);
  EXPECT_FALSE(disk::exists(path));

  // An empty current file is not rolled, so the host may still write into it after it was sent.
  const std::string empty = write_file(files().current_name(), "");
  EXPECT_TRUE(send_to_ingester(files().current_name())[0].is_true());
  EXPECT_TRUE(disk::exists(empty));

  // A host that cannot say which file is current, by no answer or by a record that names no path, leaves
  // the one sent in doubt, so it stays.
  const std::string written = write_file(files().current_name(), "raw");
  // No record, an empty one, a path that is a number and an empty path: none says which file is
  // being written.
  for (const Value& answer : {Value(), map(), parse(R"({"file_name":"x.log","file_path":5,"sizes":3})"),
                              parse(R"({"file_name":"x.log","file_path":"","sizes":3})")}) {
    SCOPED_TRACE(show(answer));
    answer_current_file([this, answer](const Reply& reply) { reply_record(reply, answer); });
    // The doubt affects the deletion alone; the upload itself still succeeds.
    EXPECT_TRUE(send_to_ingester(files().current_name())[0].is_true());
    EXPECT_TRUE(disk::exists(written));
  }
}

}  // namespace
}  // namespace vuvodez::test
