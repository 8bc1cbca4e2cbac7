#include <filesystem>

#include "sandbox/backend/download_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "sandbox/host/log_service.h"
#include "tests/files/samples.h"
#include "tests/res/download_records.h"
#include "tests/support/analytics.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/model/download_stat.h"
#include "vuvodez/res/model/http_file_task.h"
#include "vuvodez/res/model/model_base.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/state_machine.h"
#include "vuvodez/runtime/storage_guard.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez::test {
namespace {

class SingleDownloadTest : public SdkTest {
 protected:
  MivoHttpDownloadModel& model() { return use<ResModelFactory>().get_http_res_model("test"); }

  std::shared_ptr<MivoHttpDownloadTask> create(const Value& file_ext, const Value& opts = map()) {
    const MivoHttpDownloadModel::Creation created =
        model().create_task(url, file_ext, opts, states, progress);
    EXPECT_TRUE(created.task) << created.message;
    return created.task;
  }

  std::vector<std::string> state_names() const {
    std::vector<std::string> names;
    for (const Values& call : states.calls()) names.push_back(call[0].text());
    return names;
  }

  const std::string url = backend().service<DownloadService>().publish("big.bin", large_sample());
  // iOS keeps downloads below the container's Documents, Library or tmp.
  const Value file = map({{"name", "big.bin"},
                          {"dest_path", os() == Os::kIos ? "Documents/res" : "res"},
                          {"md5", kLargeSampleMd5},
                          {"size", 500000}});
  Spy states, progress;
};
VUVODEZ_ON_EVERY_OS(SingleDownloadTest);

TEST_P(SingleDownloadTest, DownloadsVerifiesAndRenamesThenIsCompleteAtCreation) {
  const auto task = create(file);
  task->start_download();
  settle();

  ASSERT_EQ(state_names().front(), "downloading");
  EXPECT_EQ(state_names().back(), "complete");
  const std::string path = task->get_download_state()["file_path"].text();
  EXPECT_EQ(disk::md5(path), kLargeSampleMd5);
  EXPECT_FALSE(disk::size(path + "_dl_bak_"));

  backend().forget_requests();
  Spy later;
  const auto again = model().create_task(url, file, map(), later, {}).task;
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get_download_state()["state"], "complete");
  again->start_download();
  settle();
  EXPECT_EQ(later.only()[0], "complete");
  EXPECT_TRUE(backend().requests("/files/*").empty());
}

TEST_P(SingleDownloadTest, ABackupFinishesAFileThatThePrimaryAndTheFirstBackupSpoil) {
  const std::string backup1 = "https://b1.example.com/files/big.bin",
                    backup2 = "https://b2.example.com/files/big.bin";
  backend().script("/files/big.bin", Response::failure(500));
  backend().script("/files/big.bin", Response::text("wrong bytes"));
  const auto task = create(map({{"name", "big.bin"},
                                {"dest_path", file["dest_path"]},
                                {"md5", kLargeSampleMd5},
                                {"size", 500000},
                                {"backup_urls", list({backup1, backup2})}}));
  task->start_download();
  settle();
  wait(1s);
  wait(1s);
  const std::vector<Request> sent = backend().requests("/files/big.bin");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].host, "b1.example.com");
  EXPECT_EQ(sent[2].host, "b2.example.com");
  EXPECT_EQ(state_names().back(), "complete");
}

// A backup that is no address, a table or a flag, gives its turn to the primary address.
TEST_P(SingleDownloadTest, ABackupThatIsNoTextOrNumberGivesItsTurnToThePrimaryAddress) {
  const std::string backup2 = "https://b2.example.com/files/big.bin";
  backend().script("/files/big.bin", Response::failure(500));
  backend().script("/files/big.bin", Response::failure(500));
  backend().script("/files/big.bin", Response::failure(500));
  const Value ext = deep_copy(file);
  ext.set("backup_urls", list({map({{"host", "b1.example.com"}}), true, backup2}));
  const auto task = create(ext);
  task->start_download();
  settle();
  for (int i = 0; i < 3; ++i) wait(1s);
  const std::vector<Request> sent = backend().requests("/files/big.bin");
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[1].host, sent[0].host);
  EXPECT_EQ(sent[2].host, sent[0].host);
  EXPECT_EQ(sent[3].host, "b2.example.com");
  EXPECT_EQ(state_names().back(), "complete");
}

// The statistics of a rename that failed name the address that the attempt fetched, a backup one included.
TEST_P(SingleDownloadTest, AFailedRenameIsCountedWithTheAddressOfItsAttempt) {
  if (os() != Os::kWindows) GTEST_SKIP() << "the Windows host renames through a function a test can replace";
  host().sync_function("renamefile", [](std::string_view, std::string_view) {
    return Values{false, 5, "the file is busy"};
  });
  const std::string backup = "https://b1.example.com/files/big.bin";
  backend().script("/files/big.bin", Response::failure(500));
  const Value ext = deep_copy(file);
  ext.set("backup_urls", list({backup}));
  Analytics analytics(*this);
  const auto task = create(ext);
  task->start_download();
  settle();
  wait(1s);
  const std::vector<Value> failed = analytics.actions("download_finish_rename_failed");
  ASSERT_FALSE(failed.empty());
  EXPECT_EQ(failed[0]["code"], backup);
  EXPECT_EQ(failed[0]["type"], task->get_download_state()["file_path"]);
}

// The warnings of a task are written under its own tag, which names the model and the task.
TEST_P(SingleDownloadTest, EveryAttemptFailingEndsInFailedWithTheLastCode) {
  use<Log>().open_log(true);
  backend().script("/files/big.bin", Response::failure(503), Backend::kAlways);
  const auto task = create(file);
  task->start_download();
  for (int i = 0; i < 5; ++i) wait(1s);
  EXPECT_EQ(backend().requests("/files/big.bin").size(), 4u);
  EXPECT_TRUE(includes(task->get_download_state(),
                       R"({"state":"failed","err_code":503,"err_msg":"download failed"})"));
  const std::string tag =
      concat("MivoHttpDownloadModel#", model().get_model_name(), "#", task->task_id(), "#");
  EXPECT_EQ(logged(tag + "download error big.bin, code:503, msg:download failed"), 4);
  EXPECT_EQ(logged(tag + "retry times reaches max times now send download failed event, code:503"), 1);
}

// A retry count that is no whole number from 0 up is the model's.
TEST_P(SingleDownloadTest, ARetryCountThatIsNoCountTakesTheModels) {
  backend().script("/files/big.bin", Response::failure(503), Backend::kAlways);
  const struct {
    Value retries;
    size_t attempts;
  } cases[] = {{1, 2}, {-1, 4}, {1.5, 4}, {0x1p63, 4}};
  for (const auto& item : cases) {
    SCOPED_TRACE(show(item.retries));
    backend().forget_requests();
    const auto task = create(file, map({{"max_retry_times", item.retries}}));
    task->start_download();
    for (int i = 0; i < 5; ++i) wait(1s);
    EXPECT_EQ(backend().requests("/files/big.bin").size(), item.attempts);
    EXPECT_EQ(task->get_download_state()["state"], "failed");
    task->remove_download();
    settle();
  }
}

// A reply whose status is no number is a reply without status: the task fails with that code, and does not
// pass for one that a command stopped (a list would wait for it for ever).
TEST_P(SingleDownloadTest, AStatusThatIsNoNumberFailsAsAMissingOne) {
  if (os() != Os::kAndroid) GTEST_SKIP() << "the Android host's reply is a record as it sends it";
  for (const Value& status : {Value("200"), Value(true), Value(200.5), Value(map())}) {
    SCOPED_TRACE(show(status));
    host().async_command("HTTP_GET", [status](const sandbox::Command&, Reply reply) {
      reply.json(map({{"status", status}}));
    });
    const auto task = create(file);
    task->start_download();
    for (int i = 0; i < 5; ++i) wait(1s);
    EXPECT_TRUE(includes(task->get_download_state(),
                         concat(R"({"state":"failed","err_code":)",
                                GLOBAL_QUARVEL_ERROR_CODE::GLOBAL_HTTP_RESPONSE_STATUS_INVALID,
                                R"(,"err_msg":"download failed"})")));
    task->remove_download();
    settle();
  }
}

// The range record of a download is made of the headers that the host reports, each taken by the first of
// its names that the headers hold. (A record that changes no etag, date or address is not stored.)
TEST_P(SingleDownloadTest, TheRangeRecordTakesEachHeaderByItsFirstName) {
  if (os() != Os::kAndroid) GTEST_SKIP() << "the Android host's events are records as it sends them";
  int64_t reply_id = 0;
  host().async_command("HTTP_GET",
                       [&reply_id](const sandbox::Command&, Reply reply) { reply_id = reply.id(); });
  const auto task = create(file);
  task->start_download();
  settle();
  const std::string task_id = task->task_id();
  struct Case {
    Value headers;
    std::string record;
  };
  const std::vector<Case> cases = {
      {map({{"ETag", "A"}, {"etag", "c"}, {"last-modified", "m"}, {"content-length", "7"}}),
       R"({"etag":"A","last_modified":"m","complete_size":7})"},
      {map({{"etag", "c"},
            {"Etag", "B"},
            {"last-modified", "m"},
            {"Last-Modified", "M"},
            {"content-length", "5"},
            {"Content-Range", "bytes 0-4/10"}}),
       R"({"etag":"B","last_modified":"M","complete_size":10})"},
      {map({{"Content-Length", 9}, {"content-length", "3"}, {"x", map({{"etag", "no"}})}}),
       R"({"complete_size":9})"},
      {map({{"etag", "c"}, {"content-range", "bytes 0-4/*"}, {"Content-Length", "9"}}),
       R"({"etag":"c","complete_size":0})"},
      {list({"etag"}), R"({"complete_size":0})"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(show(item.headers));
    host().post(
        "HTTP_EVENT",
        {reply_id, json::encode(map({{"type", "header"}, {"ext", map({{"headers", item.headers}})}})), ""});
    settle();
    const std::string expected =
        concat(item.record.substr(0, item.record.size() - 1), R"(,"url":)", *json::encode(Value(url)), "}");
    EXPECT_EQ(json::encode(model()._get_file_range_info_by_id(task_id)), expected);
  }
}

// The first progress of an attempt is told at once, a later one once the interval has passed since the last
// told: the task's own interval, else the model's, else a second.
TEST_P(SingleDownloadTest, ProgressIsToldAtTheTasksIntervalElseTheModels) {
  if (os() != Os::kAndroid) GTEST_SKIP() << "the Android host's events are records as it sends them";
  int64_t reply_id = 0;
  host().async_command("HTTP_GET",
                       [&reply_id](const sandbox::Command&, Reply reply) { reply_id = reply.id(); });
  struct Case {
    Value opts, config;
    size_t told;  // Of progress events at 0, 0.5 and 1.5 seconds.
  };
  const Value unset = map({{"progress_notify_interval_millis", 1000}});
  const std::vector<Case> cases = {
      {map(), unset, 2},
      {map(), map({{"progress_notify_interval_millis", 5000}}), 1},
      {map({{"progress_notify_interval_millis", 400}}), map({{"progress_notify_interval_millis", 5000}}), 3},
      // An option that is no number leaves the model's interval.
      {map({{"progress_notify_interval_millis", "400"}}), map({{"progress_notify_interval_millis", 5000}}),
       1},
      // One that is no duration of up to 30 days passes to the next: none stops or floods the reports.
      {map(), map({{"progress_notify_interval_millis", 1e300}}), 2},
      {map({{"progress_notify_interval_millis", std::numeric_limits<double>::quiet_NaN()}}), unset, 2},
      {map({{"progress_notify_interval_millis", -1}}), unset, 2},
  };
  int run = 0;
  for (const Case& item : cases) {
    SCOPED_TRACE(show(item.opts) + " " + show(item.config));
    model().update_download_config(item.config);
    const Value own = map({{"name", concat("p", run++, ".bin")}, {"dest_path", file["dest_path"]}});
    const auto task = create(own, item.opts);
    task->start_download();
    settle();
    progress.clear();
    for (const Seconds after : {Seconds(0), Seconds(0.5), Seconds(1)}) {
      wait(after);
      host().post("HTTP_EVENT", {reply_id, R"({"type":"progress","received":1,"total":1000})", ""});
      settle();
    }
    EXPECT_EQ(progress.calls().size(), item.told);
    task->stop_download();
    settle();
  }
  model().update_download_config(unset);
}

// What the host reports as received and total is read as sizes: the percent stays within 0 to 100.
TEST_P(SingleDownloadTest, AProgressBeyondItsTotalStaysWithinAWholeFile) {
  if (os() != Os::kAndroid) GTEST_SKIP() << "the Android host's events are records as it sends them";
  int64_t reply_id = 0;
  host().async_command("HTTP_GET",
                       [&reply_id](const sandbox::Command&, Reply reply) { reply_id = reply.id(); });
  const auto task = create(map({{"name", "p.bin"}, {"dest_path", file["dest_path"]}}));
  task->start_download();
  settle();
  const struct {
    std::string_view event;
    int64_t percent;
  } cases[] = {
      {R"({"type":"progress","received":3000,"total":1000})", 100},
      {R"({"type":"progress","received":-3000,"total":1000})", 0},
      {R"({"type":"progress","received":500,"total":1000})", 50},
  };
  for (const auto& [event, percent] : cases) {
    SCOPED_TRACE(event);
    progress.clear();
    wait(Seconds(2));
    host().post("HTTP_EVENT", {reply_id, std::string(event), ""});
    settle();
    ASSERT_FALSE(progress.calls().empty());
    EXPECT_EQ(progress.last()[0]["percent"], percent);
  }
}

// A 404 deletes the temporary file at each attempt; a file that is not there counts as removed.
TEST_P(SingleDownloadTest, ATaskWhoseFileIsGoneIsRemovedAndResetToo) {
  backend().script("/files/big.bin", Response::failure(404), Backend::kAlways);
  const auto task = create(file);
  task->start_download();
  for (int i = 0; i < 5; ++i) wait(1s);
  ASSERT_EQ(task->get_download_state()["state"], "failed");
  ASSERT_FALSE(disk::exists(task->get_download_state()["temp_file_path"].text()));
  Spy removed;
  task->remove_download(removed);
  settle();
  EXPECT_EQ(show(removed.only()), "[true]");
  EXPECT_EQ(task->get_download_state()["state"], "idle");

  backend().clear_scripts();
  const auto done = create(file);
  done->start_download();
  settle();
  ASSERT_EQ(done->get_download_state()["state"], "complete");
  ASSERT_TRUE(std::filesystem::remove(done->get_download_state()["file_path"].text()));
  backend().forget_requests();
  done->reset_download();
  settle();
  EXPECT_EQ(backend().requests("/files/big.bin").size(), 1u);
  EXPECT_EQ(done->get_download_state()["state"], "complete");
}

TEST_P(SingleDownloadTest, AStopAndAStartBetweenTwoAttemptsLeadToOneTransfer) {
  backend().script("/files/big.bin", Response::failure(500));
  const auto task = create(file);
  task->start_download();
  settle();
  Spy stopped;
  task->stop_download(stopped);
  settle();
  EXPECT_EQ(show(stopped.only()), "[true]");
  task->start_download();
  settle();
  wait(1s);
  EXPECT_EQ(backend().requests("/files/big.bin").size(),
            2u);  // The first attempt and the new stint, no retry.
  EXPECT_EQ(state_names().back(), "complete");
}

// Commands given while a transfer runs: each stops it first, on a host with or without a stop of its own.
TEST_P(SingleDownloadTest, CommandsInDownloadingStopTheTransferFirst) {
  for (const bool host_stops : {true, false}) {
    SCOPED_TRACE(host_stops);
    host().set_feature(NATIVE_SUPPORT_FUNCTION_NAMES::HTTP_STOP, host_stops);
    const struct {
      std::string_view command;
      std::vector<std::string> states;
    } cases[] = {{"stop", {"downloading", "stopped"}},
                 {"remove", {"downloading", "stopped", "idle"}},
                 {"reset", {"downloading", "stopped", "idle", "downloading", "complete"}}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.command);
      states.clear();
      Spy answered;
      backend().delay("/files/big.bin", 2s);
      const auto task = create(file);
      task->start_download();
      if (c.command == "stop") task->stop_download(answered);
      if (c.command == "remove") task->remove_download(answered);
      if (c.command == "reset") task->reset_download();
      settle();
      wait(3s);
      std::vector<std::string> moves = state_names();  // A downloading task also reports each new percent.
      moves.erase(std::unique(moves.begin(), moves.end()), moves.end());
      EXPECT_EQ(moves, c.states);
      if (c.command != "reset") {
        EXPECT_EQ(show(answered.only()), "[true]");
      }
      task->remove_download();
      settle();
    }
  }
}

// A storage type that names no storage has no root for a relative folder: it would land wherever the process
// runs.
TEST_P(SingleDownloadTest, NamesAndFoldersThatLeaveTheStorageRootAreRefused) {
  const struct {
    Value ext, opts;
  } cases[] = {{map({{"name", ".."}}), map()},
               {map({{"name", "a\\..\\b"}}), map()},
               {map({{"name", "ok"}, {"dest_path", "x/../../y"}}), map()},
               {map({{"name", "ok"}, {"dest_path", "/../etc"}}), map()},
               {map({{"name", "ok"}, {"dest_path", file["dest_path"]}}), map({{"storage_type", "internal"}})},
               {map({{"name", "ok"}}), map({{"storage_type", "sdcard"}})}};
  for (const auto& [ext, opts] : cases) {
    const MivoHttpDownloadModel::Creation created = model().create_task(url, ext, opts, {});
    EXPECT_FALSE(created.task) << show(ext) << show(opts);
    EXPECT_EQ(created.code, DOWNLOAD_ERROR_CODES::INVALID_PARAMS);
    EXPECT_EQ(created.message, "invalid file name or dest_path");
  }
}

// A tag given again to another file goes with it: the first file is then found, read and removed as its own,
// and a new task for it is no second download of the other one.
TEST_P(SingleDownloadTest, ATagGivenToAnotherFileLeavesTheFirstFileItsOwn) {
  const std::string other_url = backend().service<DownloadService>().publish("other.bin", "other bytes");
  const Value dest = file["dest_path"];
  const auto first = create(map({{"name", "big.bin"}, {"dest_path", dest}, {"tag", "shared"}}));
  first->start_download();
  settle();
  backend().delay("/files/other.bin", 5s);
  const auto second =
      model()
          .create_task(other_url, map({{"name", "other.bin"}, {"dest_path", dest}, {"tag", "shared"}}), map(),
                       {})
          .task;
  ASSERT_TRUE(second);
  second->start_download();
  settle();
  ASSERT_TRUE(second->is_downloading());
  const MivoHttpDownloadModel::Creation mine =
      model().create_task(url, map({{"name", "big.bin"}, {"dest_path", dest}, {"tag", "mine"}}), map(), {});
  EXPECT_TRUE(mine.task) << mine.message;
  EXPECT_NE(mine.task, second);
  wait(5s);
  const std::string first_path = first->get_download_state()["file_path"].text();
  const std::string second_path = second->get_download_state()["file_path"].text();
  ASSERT_EQ(disk::read(second_path), "other bytes");

  model().create_task(url, map({{"name", "big.bin"}, {"dest_path", dest}, {"tag", "shared"}}), map(), {});
  model().create_task(other_url, map({{"name", "other.bin"}, {"dest_path", dest}, {"tag", "shared"}}), map(),
                      {});
  EXPECT_NE(model().query_runtime_task(url, dest, "big.bin", {}).task, second);
  const Value state = model().get_download_state(url, dest, "big.bin", {});
  EXPECT_EQ(state["file_path"], first_path);
  EXPECT_EQ(state["state"], "complete");
  Spy removed;
  model().remove_download(url, dest, "big.bin", {}, removed);
  settle();
  EXPECT_EQ(show(removed.only()), "[true]");
  EXPECT_FALSE(disk::exists(first_path));
  EXPECT_EQ(disk::read(second_path), "other bytes");
}

// The init params of a file are its destination record, its paths and id, and where its temporary file lies:
// below the root without the relative path's leading separators, or beside an external file. A file whose
// id the host hashes while another file's params are worked out gets its own.
TEST_P(SingleDownloadTest, TheInitParamsHoldTheDestinationAndTheTemporaryPaths) {
  const std::string in = os() == Os::kIos ? "Documents/" : "";
  const std::string root =
      MivoResModelBase::static_get_storage_path_by_type(sdk(), "internal_app_private").value();
  const std::string outside = root + "/" + in + "ext/";
  const struct {
    Value ext, opts;
    std::string temp_rela, temp_path;
  } cases[] = {
      {map({{"name", "a.bin"}, {"dest_path", "/" + in + "lead"}}), map(), in + "lead/a.bin_dl_bak_",
       root + "/" + in + "lead/a.bin_dl_bak_"},
      {map({{"dest_path", in + "res/"}}), map(), in + "res/big.bin_dl_bak_",
       root + "/" + in + "res/big.bin_dl_bak_"},
      {map({{"name", "b.bin"}, {"dest_path", outside}}), map({{"storage_type", "external_other"}}),
       outside + "b.bin_dl_bak_", outside + "b.bin_dl_bak_"},
  };
  for (const auto& [ext, opts, temp_rela, temp_path] : cases) {
    const MivoHttpDownloadModel::TaskId id = MivoHttpDownloadModel::static_get_task_id(sdk(), url, ext, opts);
    const Value info = id.file_dest_info;
    const Value expected = map({{"dest_file_path", info["dest_file_path"]},
                                {"file_rela_path", info["dest_file_rela_path"]},
                                {"storage_path", info["storage_path"]},
                                {"task_id", id.task_id},
                                {"file_dest_info", info},
                                {"temp_rela_path", temp_rela},
                                {"file_temp_path", temp_path}});
    EXPECT_EQ(show(model().get_task_init_params(url, ext, opts)), show(expected)) << show(ext);
  }
  // Files that share a folder share its checked form, but not across storage roots.
  for (const std::string_view type :
       {"internal_app_private", "external_app_private", "internal_app_private"}) {
    const Value ext = map({{"name", "c.bin"}, {"dest_path", in + "shared"}});
    const Value opts = map({{"storage_type", type}});
    const MivoHttpDownloadModel::TaskId id = MivoHttpDownloadModel::static_get_task_id(sdk(), url, ext, opts);
    const Value params = model().get_task_init_params(url, ext, opts);
    EXPECT_EQ(params["task_id"], id.task_id) << type;
    EXPECT_EQ(show(params["file_dest_info"]), show(id.file_dest_info)) << type;
  }

  const Value inner_ext = map({{"name", "inner.bin"}, {"dest_path", in + "res"}});
  const std::string inner_id =
      MivoHttpDownloadModel::static_get_task_id(sdk(), url, inner_ext, map()).task_id;
  Value inner;
  const Callback hashkey = host().function("crypt.hashkey");
  host().define("crypt.hashkey", [&](Args values) {
    if (inner.is_nil()) {
      inner = map();
      inner = model().get_task_init_params(url, inner_ext, map());
    }
    return hashkey.apply(values);
  });
  const Value outer = model().get_task_init_params(url, file, map());
  EXPECT_EQ(outer["dest_file_path"], concat(root, "/", in, "res/big.bin"));
  EXPECT_EQ(outer["file_dest_info"]["name"], "big.bin");
  EXPECT_EQ(inner["dest_file_path"], concat(root, "/", in, "res/inner.bin"));
  EXPECT_EQ(inner["task_id"], inner_id);
  EXPECT_NE(outer["task_id"], inner_id);
}

// The class-level destination functions and the tables of the models' base reach a game by name.
TEST_P(SingleDownloadTest, TheDestinationFunctionsReachAGameByName) {
  constexpr std::string_view kModule = "res.mivo_http_download_model";
  const Value params = model().get_task_init_params(url, file, map());
  const Values found = call(kModule, "static_get_task_id", {url, file, map()});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], params["task_id"]);
  EXPECT_EQ(found[1]["dest_file_path"], params["dest_file_path"]);
  EXPECT_EQ(call(kModule, "find_task_id", {url, file["dest_path"], "big.bin", Value()})[0],
            params["task_id"]);
  EXPECT_EQ(call(kModule, "get_file_dest_info", {url, file, map()})[0]["dest_file_path"],
            params["dest_file_path"]);
  const std::string refused =
      concat("[null,", DOWNLOAD_ERROR_CODES::INVALID_PARAMS, R"(,"invalid file name or dest_path"])");
  EXPECT_EQ(show(call(kModule, "static_get_task_id", {url, map({{"name", ".."}}), map()})), refused);
  EXPECT_EQ(show(call(kModule, "find_task_id", {url, "../..", "big.bin", Value()})), refused);
  EXPECT_EQ(show(call(kModule, "get_file_dest_info", {url, map({{"name", ".."}}), map()})), refused);
  EXPECT_EQ(call(kModule, "static_get_global_download_config")[0]["limit_interval"], 0.2);
  EXPECT_EQ(variable(kModule, "STORAGE_TYPE")["EXTERNAL_OTHER"], "external_other");
  EXPECT_EQ(variable(kModule, "LOCAL_FILE_STATUS")["DOWNLOADING"], "downloading");
  EXPECT_EQ(variable(kModule, "INNER_LOG_LEVEL")["WARN"], 2);
}

// What the models hand the host downloader, in each dialect's own form.
std::vector<std::string> pushed_limits(SandboxHost& host) {
  const std::string_view name = host.os() == Os::kAndroid ? "HTTP_UPDATE_CONFIG"
                                : host.os() == Os::kIos   ? "http_update_config"
                                                          : "http_update_download_config";
  std::vector<std::string> shown;
  for (const Values& call : host.calls(name)) shown.push_back(show(json::decode_if_text(call[0])));
  return shown;
}

// A configured log level that no int holds is no level, not the one its low bits spell.
TEST_P(SingleDownloadTest, ALogLevelBeyondAnIntIsNoLevel) {
  model().update_download_config(map({{"log_output_level", int64_t(4294967297)}}));
  EXPECT_EQ(model().get_log_output_level(), std::nullopt);
  model().update_download_config(map({{"log_output_level", 2}}));
  EXPECT_EQ(model().get_log_output_level(), 2);
}

// Limits are pushed only when one of the three changes; keys apply only with a value of their kind.
TEST_P(SingleDownloadTest, AConfigurationUpdateAppliesKeysOfTheirKindAndPushesOnlyChangedLimits) {
  MivoHttpDownloadModel& first = model();
  host().forget_calls();
  MivoHttpDownloadModel& second = use<ResModelFactory>().get_http_res_model("second");
  EXPECT_TRUE(pushed_limits(host()).empty());

  first.update_download_config(map({{"max_bandwidth_kbytes_per_sec", 100},
                                    {"max_retry_times", false},
                                    {"debug_enable", "yes"},
                                    {"log_output_level", "1"}}));
  EXPECT_TRUE(pushed_limits(host()).empty());
  EXPECT_TRUE(
      includes(first.get_global_config(), R"({"max_bandwidth_kbytes_per_sec":-1,"max_retry_times":3})"));
  EXPECT_TRUE(first.get_global_config()["debug_enable"].is_nil());
  EXPECT_EQ(first.get_global_config()["log_output_level"], 0);

  first.update_download_config(map({{"max_band_width_kbytes_per_sec", 100},
                                    {"max_retry_times", 0},
                                    {"log_output_level", 1},
                                    {"temp_download_dir", ""}}));
  first.update_download_config(map({{"max_band_width_kbytes_per_sec", 100}}));
  EXPECT_TRUE(includes(first.get_global_config(),
                       R"({"max_bandwidth_kbytes_per_sec":100,"max_retry_times":0,"log_output_level":1,)"
                       R"("temp_download_dir":""})"));
  const std::string limits =
      R"({"limit_interval":0.2,"limit_speed":100,"progress_notify_interval":1000,"read_buffer_size_bytes":16384})";
  EXPECT_EQ(pushed_limits(host()), std::vector<std::string>{limits});
  EXPECT_EQ(show(MivoHttpDownloadModel::static_get_global_download_config(sdk())), limits);
  // The temporary folder of tasks without init params: the configured one unless it is "", less one "/".
  using Paths = std::pair<std::string, std::string>;
  EXPECT_EQ(first._get_download_temp_file_path("/d/", "n"), Paths("/d/n_dl_bak_", "/d"));
  first.update_download_config(map({{"temp_download_dir", "/t//"}}));
  EXPECT_EQ(first._get_download_temp_file_path("/d/", "n"), Paths("/t//n_dl_bak_", "/t/"));
  EXPECT_EQ(HttpFileTask::static_get_download_temp_file_path(first, "/d/", "n"), "/t//n_dl_bak_");
  // The pushed values are the process's: another model that leaves them as they are pushes nothing.
  second.update_download_config(map({{"max_band_width_kbytes_per_sec", 100}}));
  EXPECT_EQ(pushed_limits(host()).size(), 1u);
}

// Digests of finished files live beside them, one file per folder and first letter of the id, written at most
// once a second; marking a file incomplete drops its digest from that file at once, also after a restart.
TEST_P(SingleDownloadTest, TheDigestCacheKeepsOneFilePerFolderAndLetter) {
  const Value params = model().get_task_init_params(url, file, map());
  const std::string id = params["task_id"].text(), path = params["dest_file_path"].text();
  const std::string bucket =
      concat(params["file_dest_info"]["dest_file_dir"], "/_dl_finish_md5@", id.front(), ".json");
  const std::string neighbour = id.substr(0, 1) + "neighbour";
  const auto written = [&] { return json::decode(disk::read(bucket).value_or("")); };
  ASSERT_TRUE(disk::write(path, "x"));
  wait(1100ms);  // The clock counts from the app's start, and the last write from 0.
  model()._update_complete_file_md5(id, path, "d1");
  model()._update_complete_file_md5(neighbour, path, "d2");
  EXPECT_EQ(show(written()), concat(R"({")", id, R"(":"d1"})"));
  EXPECT_EQ(model()._get_complete_file_md5_cache(neighbour, path), "d2");
  model()._update_complete_file_md5(id, path, "");

  restart();
  EXPECT_EQ(model()._get_complete_file_md5_cache(id, path), "d1");
  model()._mark_file_incomplete(id, path);
  EXPECT_EQ(show(written()), "{}");
  EXPECT_EQ(model()._get_complete_file_md5_cache(id, path), std::nullopt);

  // A bucket cut short is logged as corrupt and holds no digest.
  restart();
  use<Log>().open_log(true);
  ASSERT_TRUE(disk::write(bucket, concat(R"({")", id, R"(":"d)")));
  EXPECT_EQ(model()._get_complete_file_md5_cache(id, path), std::nullopt);
  EXPECT_EQ(logged(concat("record file is corrupt: ", bucket)), 1);

  restart();
  // iOS tells its features by the functions it has.
  os() == Os::kIos ? host().remove("make_dirs")
                   : host().set_feature(NATIVE_SUPPORT_FUNCTION_NAMES::MAKE_DIRS, false);
  ASSERT_TRUE(disk::write(bucket, concat(R"({")", id, R"(":"d1"})")));
  EXPECT_EQ(model()._get_complete_file_md5_cache(id, path), std::nullopt);
}

// The destination record: one trailing "/" of the folder goes, leading ones stay in the relative path only,
// a name missing is guessed from the URL without its query, and the id follows the path alone.
TEST_P(SingleDownloadTest, TheDestinationFollowsTheFolderTheNameAndTheStorage) {
  const bool ios = os() == Os::kIos;
  const std::string in = ios ? "Documents/" : "";
  const std::string root =
      MivoResModelBase::static_get_storage_path_by_type(sdk(), "internal_app_private").value();
  const auto dest = [&](std::string_view address, const Value& ext, const Value& opts = map()) {
    return MivoHttpDownloadModel::static_get_task_id(sdk(), address, ext, opts);
  };
  const struct {
    Value ext;
    std::string rela, dir;
  } cases[] = {
      {map({{"name", "a.bin"}, {"dest_path", in + "res//"}}), in + "res//a.bin", root + "/" + in + "res/"},
      {map({{"name", "a.bin"}, {"dest_path", "/" + in + "lead"}}), "/" + in + "lead/a.bin",
       root + "/" + in + "lead"},
      {map({{"name", "a.bin"}}), in + "mivo_download_temp/a.bin", root + "/" + in + "mivo_download_temp"},
  };
  for (const auto& [ext, rela, dir] : cases) {
    const MivoHttpDownloadModel::TaskId id = dest(url, ext);
    EXPECT_EQ(id.file_dest_info["dest_file_rela_path"], rela) << show(ext);
    EXPECT_EQ(id.file_dest_info["dest_file_dir"], dir) << show(ext);
    EXPECT_EQ(id.file_dest_info["dest_file_path"], dir + "/a.bin") << show(ext);
    EXPECT_EQ(id.file_dest_info["storage_path"], root);
    EXPECT_EQ(id.file_dest_info["dest_file_path_ios_no_application"].is_nil(), !ios);
    if (ios) {
      EXPECT_EQ(id.file_dest_info["dest_file_path_ios_no_application"],
                MivoResModelBase::get_parent_folder(root) + rela);
    }
  }
  const Value guessed = map({{"dest_path", in + "res"}});
  const MivoHttpDownloadModel::TaskId first = dest("https://h.example.com/p/file.zip?v=1", guessed);
  EXPECT_EQ(first.file_dest_info["name"], "file.zip");
  EXPECT_EQ(dest("https://h.example.com/q/file.zip?v=2", guessed).task_id, first.task_id);
  EXPECT_EQ(dest(url, map({{"name", "file.zip"}, {"dest_path", in + "res"}})).task_id, first.task_id);

  const std::string outside = ios ? root + "/Documents/ext/" : root + "/ext/";
  const MivoHttpDownloadModel::TaskId external =
      dest(url, map({{"name", "a.bin"}, {"dest_path", outside}}), map({{"storage_type", "external_other"}}));
  EXPECT_EQ(external.file_dest_info["dest_file_path"], outside + "a.bin");
  EXPECT_TRUE(external.file_dest_info["storage_path"].is_nil());
  EXPECT_TRUE(external.file_dest_info["dest_file_path_ios_no_application"].is_nil());
  const auto assertion = [&](const Value& ext, const Value& opts) -> std::string {
    try {
      dest(url, ext, opts);
    } catch (const Error& error) {
      return error.what();
    }
    return "";
  };
  EXPECT_EQ(assertion(map({{"name", "a.bin"}}), map({{"storage_type", "external_other"}})),
            "storage is set to external_other, so dest_path should NOT be nil!!!, storage:external_other, "
            "path:nil");
  EXPECT_EQ(assertion(map({{"name", "a.bin"}, {"dest_path", "res"}}), map()),
            ios ? "dest_path in ios inner storage directory should begin with 'Documents', 'Library', 'tmp', "
                  "current storage type:internal_app_private, path:res"
                : "");
}

// While a file downloads, the same URL gets the running task without the new listeners, another URL a
// refusal.
TEST_P(SingleDownloadTest, ARunningDownloadIsSharedByItsUrlAndRefusedToAnother) {
  backend().delay("/files/big.bin", 5s);
  const auto running = create(file);
  running->start_download();
  settle();
  Spy later;
  EXPECT_EQ(model().create_task(url, file, map(), later).task, running);
  const std::string id = running->task_id();
  const std::string other = "https://cdn.example.com/files/other.bin";
  const MivoHttpDownloadModel::Creation refused = model().create_task(other, file, map(), {});
  const Value tagged = shallow_copy(file);
  tagged.set("tag", "other");
  const MivoHttpDownloadModel::Creation named = model().create_task(other, tagged, map(), {});
  EXPECT_EQ(
      show(Values{refused.task != nullptr, refused.code, refused.message, named.task != nullptr, named.code,
                  named.message}),
      concat("[false,", DOWNLOAD_ERROR_CODES::TASK_ALREADY_RUNNING, R"(,"downloading task already exists",)",
             "false,", DOWNLOAD_ERROR_CODES::TASK_ALREADY_RUNNING,
             R"(,"downloading task already exists for task_id:)", id, ", tag:", id, R"(, new tag:other"])"));
  wait(5s);
  EXPECT_EQ(state_names().back(), "complete");
  EXPECT_EQ(later.count(), 0u);
  EXPECT_EQ(model().query_runtime_task_with_tag(id).task, running);
  EXPECT_EQ(model().query_runtime_task(url, file["dest_path"], "big.bin", {}).task, running);
  Spy unknown;
  model().remove_download_by_tag("nobody", unknown);
  EXPECT_EQ(show(unknown.only()),
            concat("[false,", DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, R"(,"unknown task tag:nobody"])"));
  EXPECT_EQ(show(model().get_download_state_by_tag("nobody")),
            concat("[null,", DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, R"(,"unknown task tag:nobody"])"));
  EXPECT_EQ(model().query_runtime_task_with_tag("").message, "tag is nil");
}

// The id's debug line follows the download log level as it stands once the id is made, even where the
// host's own hash changes that level.
TEST_P(SingleDownloadTest, TheIdsLineFollowsALevelTheHostSetsWhileHashing) {
  use<Log>().open_log(true);
  use<Log>().set_log_level(static_cast<int>(LogLevel::kDebug));
  use<HttpDownloadStat>().set_log_level(INNER_LOG_LEVEL::WARN);
  host().define("crypt.hashkey", [this](const std::string&) {
    use<HttpDownloadStat>().set_log_level(INNER_LOG_LEVEL::DEBUG);
    return std::string("12345678");
  });
  const int before = logged("gen_task_id for url:");
  const Value params = model().get_task_init_params(url, file, map());
  EXPECT_EQ(params["task_id"], "3132333435363738");
  EXPECT_EQ(logged("gen_task_id for url:") - before, 1);
}

// A destination without a live task is answered from the disk; a task its caller keeps is found by no query,
// and is still removed by its id.
TEST_P(SingleDownloadTest, ADestinationWithoutALiveTaskIsAnsweredFromTheDisk) {
  const Value dest = file["dest_path"];
  const Value ext = map({{"name", "big.bin"}, {"dest_path", dest}});
  const Value params = model().get_task_init_params(url, ext, map());
  const std::string id = params["task_id"].text(), path = params["dest_file_path"].text();
  ASSERT_TRUE(disk::write(path, "bytes"));
  use<Log>().open_log(true);
  use<Log>().set_log_level(static_cast<int>(LogLevel::kDebug));
  const int ids_before = logged("gen_task_id for url:");
  Value state = model().get_download_state(url, dest, "big.bin", {});
  EXPECT_TRUE(includes(state, concat(R"({"state":"complete","tag":")", id, R"("})")));
  EXPECT_EQ(logged("gen_task_id for url:") - ids_before, 1);  // The destination is worked out once.

  params.set("local_info", map({{"fin_exists", true}, {"fin_size", 5}}));
  params.set("checked_init_state", DOWNLOAD_CHECK_STATE::COMPLETE_FILE_VALID);
  const auto kept = model()
                        .create_task_with_init_params(url, ext, map({{"disable_cache_task_instance", true}}),
                                                      {}, {}, params)
                        .task;
  ASSERT_TRUE(kept);
  EXPECT_EQ(model().query_runtime_task_with_tag(id).code, DOWNLOAD_ERROR_CODES::UNKNOWN_TASK);
  EXPECT_EQ(model().get_download_state_by_tag(id)[0]["state"], "complete");
  Spy removed;
  model().remove_download_by_tag(id, removed);
  settle();
  EXPECT_EQ(show(removed.only()), "[true]");
  EXPECT_FALSE(disk::exists(path));
  ASSERT_TRUE(disk::write(path, "bytes"));
  const int ids_at_removal = logged("gen_task_id for url:");
  model().remove_download(url, dest, "big.bin", {}, removed);
  settle();
  EXPECT_EQ(logged("gen_task_id for url:") - ids_at_removal, 1);
  EXPECT_FALSE(disk::exists(path));

  // Without ranges a temporary file cannot be resumed: the check from the disk deletes it.
  ASSERT_TRUE(disk::write(path + "_dl_bak_", "part"));
  state = model().get_download_state(url, dest, "big.bin", {});
  EXPECT_EQ(state["state"], "idle");
  EXPECT_FALSE(disk::exists(path + "_dl_bak_"));
}

// On iOS the id of a file below the storage root leaves out the app container's own folder, which an update
// of the app may rename; a full folder of external storage keeps its whole path.
class IosDestinationTest : public SdkTestOn<Os::kIos> {};

TEST_F(IosDestinationTest, AnotherContainerFolderKeepsTheIdsOfTheFilesInside) {
  const Value ext = map({{"name", "a.bin"}, {"dest_path", "Documents/res"}});
  const std::string url = "https://cdn.example.com/files/a.bin";
  const auto id_of = [&](const Value& file_ext, const Value& opts) {
    return MivoHttpDownloadModel::static_get_task_id(sdk(), url, file_ext, opts);
  };
  const MivoHttpDownloadModel::TaskId before = id_of(ext, map());
  const std::string documents = host().service<FileService>().files_dir();
  const std::string outside = documents + "/ext";
  const std::string external_id =
      id_of(map({{"name", "a.bin"}, {"dest_path", outside}}), map({{"storage_type", "external_other"}}))
          .task_id;

  const std::string moved = std::filesystem::path(documents).parent_path().parent_path() / "moved/Documents";
  host().sync_function("sysinfo_paths", [moved] { return map({{"document_path", moved}}); });
  restart();
  const MivoHttpDownloadModel::TaskId after = id_of(ext, map());
  EXPECT_NE(after.file_dest_info["dest_file_path"], before.file_dest_info["dest_file_path"]);
  EXPECT_EQ(after.task_id, before.task_id);
  EXPECT_EQ(after.file_dest_info["dest_file_path_ios_no_application"],
            before.file_dest_info["dest_file_path_ios_no_application"]);
  EXPECT_NE(id_of(map({{"name", "a.bin"}, {"dest_path", moved + "/ext"}}),
                  map({{"storage_type", "external_other"}}))
                .task_id,
            external_id);
}

// What the caller's batch query found stands for the file: a size above 0 that it gave is not looked up
// again; none, or 0, is.
TEST_P(SingleDownloadTest, TheCheckTakesTheCallersFactsOverTheFileOnDisk) {
  const Value ext = map({{"name", "five.bin"}, {"dest_path", file["dest_path"]}});
  const Value params = model().get_task_init_params(url, ext, map());
  ASSERT_TRUE(disk::write(params["dest_file_path"].text(), "12345"));
  const struct {
    Value local_info;
    int64_t real_size;
  } cases[] = {{map({{"fin_exists", true}, {"fin_size", 0}}), 5},
               {map({{"fin_exists", true}, {"fin_size", 3}}), 3},
               {map({{"fin_exists", true}}), 5}};
  for (const auto& [local_info, real_size] : cases) {
    params.set("local_info", local_info);
    const MivoHttpDownloadModel::CheckedFile checked = model().check_file_state(url, ext, map(), params);
    EXPECT_EQ(checked.check_state, DOWNLOAD_CHECK_STATE::COMPLETE_FILE_VALID) << show(local_info);
    EXPECT_EQ(checked.state_info["real_size"], real_size) << show(local_info);
  }
}

// A temporary file longer than the file's known size is no beginning of it: it is not resumed (and shows no
// percent above 100), but deleted.
TEST_P(SingleDownloadTest, ATemporaryFileLongerThanTheFileIsNotResumed) {
  const Value params = model().get_task_init_params(url, file, map());
  const std::string temp = params["file_temp_path"].text();
  ASSERT_TRUE(disk::write(temp, std::string(600000, 't')));
  model()._update_file_range_info(params["task_id"].text(), map({{"url", url}, {"etag", "e"}}));
  const auto task = create(file);
  EXPECT_TRUE(includes(task->get_download_state(), R"({"state":"idle","recv_bytes":0})"));
  EXPECT_FALSE(disk::exists(temp));
}

// A file whose digest cannot be read is kept, complete or waiting for its rename, and the task waits in idle:
// a start downloads it again and the verified download takes its place.
TEST_P(SingleDownloadTest, AFileWhoseDigestCannotBeReadIsKeptUntilADownloadReplacesIt) {
  const Value params = model().get_task_init_params(url, file, map());
  const std::string dest = params["dest_file_path"].text(), temp = params["file_temp_path"].text();
  const Callback finish = host().function("crypt.md5.finish_md5c");
  for (const bool complete : {true, false}) {
    SCOPED_TRACE(complete ? "complete" : "waiting for its rename");
    std::filesystem::remove(dest);
    std::filesystem::remove(temp);
    ASSERT_TRUE(disk::write(complete ? dest : temp, large_sample()));
    model()._update_file_range_info(params["task_id"].text(), map({{"url", url}, {"etag", "e"}}));
    host().define("crypt.md5.finish_md5c", [](const Value&) { return Value(); });
    const auto task = model().create_task(url, file, map(), states, progress).task;
    ASSERT_TRUE(task);
    EXPECT_EQ(task->get_download_state()["state"], "idle");
    EXPECT_EQ(disk::md5(complete ? dest : temp), kLargeSampleMd5);

    host().define("crypt.md5.finish_md5c", finish);
    task->start_download();
    settle();
    EXPECT_EQ(task->get_download_state()["state"], "complete");
    EXPECT_EQ(disk::md5(dest), kLargeSampleMd5);
  }
}

// A file that another owner keeps is neither removed as spoilt, nor replaced by a download, nor removed on
// request; once it is let go, the download replaces it.
TEST_P(SingleDownloadTest, AFileThatAnotherOwnerKeepsIsNeitherRemovedNorReplaced) {
  const std::string dest = model().get_task_init_params(url, file, map())["dest_file_path"].text();
  ASSERT_TRUE(disk::write(dest, "spoilt"));
  StorageGuard& guard = use<StorageGuard>();
  guard.keep("game", dest);
  const auto task = create(file, map({{"max_retry_times", 0}}));
  EXPECT_EQ(disk::read(dest), "spoilt");
  task->start_download();
  settle();
  EXPECT_EQ(task->get_download_state()["state"], "failed");
  EXPECT_EQ(task->get_download_state()["err_code"], VUVODEZ_ERROR_CODES::RES_DOWNLOAD_RENAME_FAILED);
  EXPECT_EQ(disk::read(dest), "spoilt");

  guard.release("game", dest);
  const auto again = create(file);
  again->start_download();
  settle();
  ASSERT_EQ(again->get_download_state()["state"], "complete");
  EXPECT_EQ(disk::md5(dest), kLargeSampleMd5);
  guard.keep("game", dest);
  Spy removed;
  again->remove_download(removed);
  settle();
  EXPECT_EQ(removed.only()[0], false);
  EXPECT_EQ(removed.only()[1], DOWNLOAD_ERROR_CODES::REMOVE_FILE_FAILED);
  EXPECT_EQ(disk::md5(dest), kLargeSampleMd5);
}

// On the PC a file that only the host reaches, and whose size the host cannot tell, is kept: a size that was
// never read says nothing against the file.
class HostReadTest : public SingleDownloadTest {};
VUVODEZ_ON(HostReadTest, ::vuvodez::Os::kWindows);

TEST_P(HostReadTest, AFileWhoseSizeCannotBeReadIsKept) {
  const Value ext = map({{"name", "five.bin"}, {"dest_path", "C:/games/res"}, {"size", 5}});
  const Value opts = map({{"storage_type", "external_other"}});
  const Value params = model().get_task_init_params(url, ext, opts);
  const std::string local = host().device().local(params["dest_file_path"].text()).string();
  ASSERT_TRUE(disk::write(local, "12345"));
  for (const Value& length : {Value(-1), Value()}) {
    SCOPED_TRACE(show(length));
    host().sync_function("file_length", [length](std::string_view) { return length; });
    EXPECT_EQ(model().check_file_state(url, ext, opts, params).check_state, DOWNLOAD_CHECK_STATE::UNKNOWN);
    const Value own = map({{"storage_type", "external_other"}, {"disable_cache_task_instance", true}});
    const auto task = model().create_task(url, ext, own, states, progress).task;
    ASSERT_TRUE(task);
    EXPECT_EQ(task->get_download_state()["state"], "idle");
    EXPECT_EQ(disk::read(local), "12345");
  }
}

// The resume record outlives the process in the preferences store, which a PC does not have.
class ResumeTest : public SingleDownloadTest {};
VUVODEZ_ON_MOBILE(ResumeTest);

TEST_P(ResumeTest, ACutDownloadResumesAfterARestartUnlessTheFileChanged) {
  const Value ranged = map({{"enable_download_range", true}});
  backend().service<DownloadService>().cut("big.bin", 3000, 4);
  const auto first =
      create(map({{"name", "big.bin"}, {"dest_path", file["dest_path"]}, {"size", 500000}}), ranged);
  first->start_download();
  for (int i = 0; i < 5; ++i) wait(1s);
  ASSERT_EQ(first->get_download_state()["state"], "failed");
  const std::string temp = first->get_download_state()["temp_file_path"].text();
  const int64_t partial = disk::size(temp).value_or(0);
  ASSERT_GT(partial, 5000);

  restart();
  backend().forget_requests();
  const auto resumed =
      create(map({{"name", "big.bin"}, {"dest_path", file["dest_path"]}, {"size", 500000}}), ranged);
  EXPECT_TRUE(
      includes(resumed->get_download_state(), concat(R"({"state":"stopped","recv_bytes":)", partial, "}")));
  resumed->start_download();
  settle();
  const Request sent = backend().requests("/files/big.bin").at(0);
  EXPECT_EQ(sent.header("range"), concat("bytes=", partial, "-"));
  EXPECT_FALSE(sent.header("if-range").empty());
  EXPECT_EQ(disk::md5(resumed->get_download_state()["file_path"].text()), kLargeSampleMd5);
}

// A changed resume record is saved when it is large or a second has passed; the rest waits for the next save.
TEST_P(ResumeTest, AResumeRecordIsSavedWhenLargeOrWhenASecondHasPassed) {
  MivoHttpDownloadModel& m = model();
  const SPKeyStore store(sdk(), "download_range_info_cache", m.get_model_name());
  ASSERT_TRUE(store.set("not json"));
  const auto record = [](std::string_view etag, int64_t size) {
    return map({{"etag", etag}, {"last_modified", "x"}, {"url", "u"}, {"complete_size", size}});
  };
  const auto stored = [&] { return json::decode(store.get().text_or("")); };
  EXPECT_TRUE(m._get_file_range_info_by_id("a").is_nil());
  wait(1100ms);  // The clock counts from the app's start, and the last save from 0.
  m._update_file_range_info("a", record("1", 4000));
  EXPECT_EQ(stored()["a"]["etag"], "1");  // The first save replaces what could not be read.
  m._update_file_range_info("a", record("2", 4000));
  m._update_file_range_info("b", record("1", 100));
  EXPECT_EQ(stored()["a"]["etag"], "1");
  EXPECT_EQ(m._get_file_range_info_by_id("a")["etag"], "2");
  m._update_file_range_info("a", record("2", 6000));  // Only the size differs: no change.
  EXPECT_EQ(stored()["a"]["etag"], "1");
  m._update_file_range_info("a", record("3", 6000));
  EXPECT_EQ(stored()["a"]["etag"], "3");
  EXPECT_EQ(stored()["b"]["etag"], "1");
  m._update_file_range_info("b", Value());
  EXPECT_FALSE(stored()["b"].is_nil());
  wait(1100ms);
  m._update_file_range_info("c", record("1", 10));
  EXPECT_TRUE(stored()["b"].is_nil());
  EXPECT_EQ(stored()["c"]["etag"], "1");
  // A resumed download trusts the record: Android writes it before the call returns, not after.
  for (const Values& call : host().calls("KEYSTORE_SET"))
    EXPECT_FALSE(call[0]["apply"].truthy()) << show(call);
}

TEST_P(ResumeTest, AChangedFileStartsAgainFromTheFirstByte) {
  const Value ranged = map({{"enable_download_range", true}});
  const Value ext = map({{"name", "big.bin"}, {"dest_path", file["dest_path"]}, {"size", 500000}});
  backend().service<DownloadService>().cut("big.bin", 3000, 4);
  create(ext, ranged)->start_download();
  for (int i = 0; i < 5; ++i) wait(1s);
  restart();
  const std::string newer(500000, 'n');
  backend().service<DownloadService>().publish("big.bin", newer);
  const auto resumed = create(ext, ranged);
  resumed->start_download();
  settle();
  EXPECT_EQ(disk::read(resumed->get_download_state()["file_path"].text()), newer);
}

// Each switch that a transfer hands to the host is the task's own option where that is a boolean, else the
// model's setting; iOS hosts receive the whole request as JSON.
class TransferSwitchTest : public SingleDownloadTest {};
VUVODEZ_ON(TransferSwitchTest, ::vuvodez::Os::kIos);

TEST_P(TransferSwitchTest, EachSwitchIsTheTasksBooleanElseTheModelsSetting) {
  model().update_download_config(
      map({{"enable_download_range", false}, {"use_independent_pool", true}, {"enable_limit_speed", false}}));
  struct Case {
    std::string_view name;
    Value opts;
    std::string_view sent;
  };
  const Case cases[] = {
      {"a.bin", map(),
       R"({"enable_download_range":false,"use_independent_pool":true,"enable_limit_speed":false})"},
      {"b.bin",
       map({{"enable_download_range", true}, {"use_independent_pool", "x"}, {"enable_limit_speed", true}}),
       R"({"enable_download_range":true,"use_independent_pool":true,"enable_limit_speed":true})"},
      {"c.bin",
       map({{"enable_download_range", "yes"}, {"use_independent_pool", false}, {"enable_limit_speed", 1}}),
       R"({"enable_download_range":false,"use_independent_pool":false,"enable_limit_speed":false})"},
  };
  for (const Case& c : cases) {
    host().forget_calls();
    create(map({{"name", c.name}, {"dest_path", file["dest_path"]}}), c.opts)->start_download();
    settle();
    std::vector<Values> sent;
    for (const std::string_view function :
         {"http_get_file", "http_get_file_range", "http_get_file_limit_speed"})
      for (const Values& call : host().calls(function)) sent.push_back(call);
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_TRUE(includes(json::decode(sent[0][3].text_or("")), c.sent)) << c.name << " " << show(sent[0]);
  }
}

// Every record that a game sees of a task, at each step of its life, in the order of its fields: the
// listeners' (which the topics hear too), the state asked for, and a live record that follows the task.
TEST_P(SingleDownloadTest, EachRecordOfATaskHoldsItsFieldsInTheirOrderAtEveryStep) {
  std::string heard;
  const auto note = [&heard](std::string_view what, const Value& record) {
    heard += concat(what, " ", json::encode(record).value_or("?"), "\n");
  };
  const Callback on_state = [&](const Value& state, const Value& record) {
    note(concat("state ", state), record);
  };
  const Callback on_progress = [&](const Value& record) { note("progress", record); };
  const auto created = [&](const Value& opts) {
    const auto task = model().create_task(url, file, opts, on_state, on_progress).task;
    EXPECT_TRUE(task);
    if (task) note("created", task->get_download_state());
    return task;
  };

  // Runs one command of a task, lets it settle, and notes the state it leaves.
  using Task = std::shared_ptr<MivoHttpDownloadTask>;
  const auto step = [&](const Task& task, void (*command)(MivoHttpDownloadTask&), std::string_view what) {
    command(*task);
    settle();
    note(what, task->get_download_state());
  };
  const auto start = [](MivoHttpDownloadTask& task) { task.start_download(); };
  const auto reset = [](MivoHttpDownloadTask& task) { task.reset_download(); };
  const auto remove = [](MivoHttpDownloadTask& task) { task.remove_download(); };

  // An attempt that fails and a retry that finishes; a reset that downloads again; a removal.
  backend().script("/files/big.bin", Response::failure(500));
  const auto task = created(map());
  step(task, start, "failed once");
  wait(1s);
  note("info", task->task_info());
  step(task, reset, "reset");
  step(task, remove, "removed");

  // The last attempt failing leaves its code and message; a start downloads again.
  backend().script("/files/big.bin", Response::failure(503));
  const auto failing = created(map({{"max_retry_times", 0}}));
  step(failing, start, "failed");
  step(failing, start, "started again");
  failing->remove_download();
  settle();

  // A live record follows its task through a transfer that is cut short; the next task finds the bytes that
  // it left, starts stopped and finishes.
  backend().service<DownloadService>().cut("big.bin", 3000);
  const auto cut = created(map({{"disable_deepcopy_result", true}, {"max_retry_times", 0}}));
  const Value live = cut->get_download_state(true);
  cut->start_download();
  for (int i = 0; i < 5; ++i) wait(1s);
  note("live", live);
  note("cut", cut->get_download_state());
  step(created(map()), start, "resumed");
  // The folders of a test's device and the ids made of them differ from one run to the next.
  const std::string root =
      *MivoResModelBase::static_get_storage_path_by_type(sdk(), STORAGE_TYPE::INTERNAL_APP_PRIVATE);
  heard = replace_all(replace_all(heard, concat(root, "/", file["dest_path"].text()), "<folder>"),
                      task->task_id(), "<id>");
  EXPECT_EQ(heard, kTaskRecords);
}

// With the machine log on, a task's events are logged as they are queued, begun, finished and refused.
TEST_P(SingleDownloadTest, TheMachineLogFollowsEveryEventOfATask) {
  use<StateMachineLog>().set_global_log_enable(true);
  host().service<LogService>().forget_lines();
  const auto task = create(file);
  task->start_download();
  Spy stopped;
  task->stop_download(stopped);  // Waits for the host to stop the transfer; the start waits behind it.
  task->start_download();
  settle();
  EXPECT_EQ(stopped.only()[0], true);
  ASSERT_EQ(task->get_download_state()["state"], "complete");
  task->_fsm_transition_to("", "failed");  // A state that allows nothing.
  task->start_download();
  std::string events;
  for (const LogService::Line& line : host().service<LogService>().lines()) {
    for (const std::string_view mark : {"enqueue_event", "on_event_", "event check", "not support event"}) {
      const size_t at = line.text.find(mark);
      if (at == std::string::npos) continue;
      events += line.text.substr(at) + "\n";
      break;
    }
  }
  EXPECT_EQ(events, R"(enqueue_event, current_event:nil, enqueue event:init
enqueue_event at queue front:init
enqueue_event no current event, try pick event from queue head
on_event_finish：nil
on_event_finish process event:init
on_event_begin: init
enqueue_event, current_event:init, enqueue event:init_succ
enqueue_event at queue front:init_succ
enqueue_event has current event, wait for current event finish:init
on_event_finish：init
on_event_finish process event:init_succ
on_event_begin: init_succ
on_event_finish：init_succ
enqueue_event, current_event:nil, enqueue event:start_download
enqueue_event at queue tail:start_download
enqueue_event no current event, try pick event from queue head
on_event_finish：nil
on_event_finish process event:start_download
on_event_begin: start_download
on_event_finish：start_download
enqueue_event, current_event:nil, enqueue event:stop_download
enqueue_event at queue tail:stop_download
enqueue_event no current event, try pick event from queue head
on_event_finish：nil
on_event_finish process event:stop_download
on_event_begin: stop_download
enqueue_event, current_event:stop_download, enqueue event:start_download
enqueue_event at queue tail:start_download
enqueue_event has current event, wait for current event finish:stop_download
enqueue_event, current_event:stop_download, enqueue event:stop_download
enqueue_event at queue front:stop_download
enqueue_event has current event, wait for current event finish:stop_download
on_event_finish：stop_download
on_event_finish process event:stop_download
on_event_begin: stop_download
on_event_finish：stop_download
on_event_finish process event:start_download
on_event_begin: start_download
on_event_finish：start_download
enqueue_event, current_event:nil, enqueue event:start_download
enqueue_event at queue tail:start_download
enqueue_event no current event, try pick event from queue head
on_event_finish：nil
event check false, current:failed, event:start_download
on_event_finish cannot process event, remove it:start_download
)");
}

}  // namespace
}  // namespace vuvodez::test
