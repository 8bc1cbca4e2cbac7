#include "sandbox/backend/download_service.h"
#include "sandbox/host/disk.h"
#include "tests/files/samples.h"
#include "tests/support/analytics.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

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

TEST_P(SingleDownloadTest, NamesAndFoldersThatLeaveTheStorageRootAreRefused) {
  for (const Value& ext :
       {map({{"name", ".."}}), map({{"name", "a\\..\\b"}}), map({{"name", "ok"}, {"dest_path", "x/../../y"}}),
        map({{"name", "ok"}, {"dest_path", "/../etc"}})}) {
    const MivoHttpDownloadModel::Creation created = model().create_task(url, ext, map(), {});
    EXPECT_FALSE(created.task) << show(ext);
    EXPECT_EQ(created.code, DOWNLOAD_ERROR_CODES::INVALID_PARAMS);
    EXPECT_EQ(created.message, "invalid file name or dest_path");
  }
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

// Without an ETag or a Last-Modified time nothing tells whether the server's file is still the one cut off,
// so after a restart the bytes are not resumed.
TEST_P(ResumeTest, ACutFileWithoutValidatorStartsAgainAfterARestart) {
  const Value ranged = map({{"enable_download_range", true}});
  const Value ext = map({{"name", "big.bin"}, {"dest_path", file["dest_path"]}, {"size", 500000}});
  backend().script(
      "/files/big.bin",
      [](const Request& request, const Backend::Handler& next) {
        Response response = next(request);
        response.headers.erase("etag");
        response.headers.erase("last-modified");
        response.cut_after = 3000;
        return response;
      },
      4);
  create(ext, ranged)->start_download();
  for (int i = 0; i < 5; ++i) wait(1s);
  restart();
  const std::string newer(500000, 'n');
  backend().service<DownloadService>().publish("big.bin", newer);
  backend().forget_requests();
  const auto again = create(ext, ranged);
  EXPECT_EQ(again->get_download_state()["state"], "idle");
  again->start_download();
  settle();
  EXPECT_EQ(backend().requests("/files/big.bin").at(0).header("range"), "");
  EXPECT_TRUE(disk::read(again->get_download_state()["file_path"].text()) == newer);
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

}  // namespace
}  // namespace vuvodez::test
