/*
 * Uploads zip files from the sandbox's files directory and checks both the answer the caller gets
 * and what reached the fake collector. The direct way posts to one route, while the way through
 * the store asks for a policy, puts the file in the bucket and then commits, each step needing the
 * one before. Answers arrive after the call has returned, so the helpers settle before they read
 * them.
 */
#include "sandbox/backend/log_collector_service.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "tests/support/game.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/log_collector.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

// The length is given because a plain literal would end at the zero byte, after "PK". Line breaks,
// dashes and a byte that is not UTF-8 would show up a transfer that treats the file as text.
constexpr std::string_view kBytes{"PK\0\r\n--\xff", 8};

class LogUploadTest : public GameTest {
 protected:
  LogUploadTest() { disk::write(path_of("a.zip"), kBytes); }

  std::string path_of(std::string_view name) {
    return concat(host().service<FileService>().files_dir(), '/', name);
  }
  const std::vector<LogCollectorService::Upload>& uploads() {
    return backend().service<LogCollectorService>().uploads();
  }

  Values upload(std::string_view module, std::string_view function, std::string_view name) {
    const Spy answer;
    call(module, function, {path_of(name), map({{"why", "crash"}}), answer});
    settle();
    return answer.only();
  }
  Values upload_directly(std::string_view name = "a.zip") {
    return upload("vuvodez_upload_log", "upload_client_log_v2", name);
  }
  Values upload_through_store() {
    return upload("server_api.log_collector_ex", "upload_client_log", "a.zip");
  }
};
VUVODEZ_ON_EVERY_OS(LogUploadTest);

TEST_P(LogUploadTest, EveryWayDeliversTheFileWithTheRoleAndTheDevice) {
  game().enter();
  EXPECT_EQ(show(upload_directly()), "[true]");
  EXPECT_EQ(upload_through_store()[0], true);
  call("vuvodez_upload_log", "upload_client_log", {path_of("a.zip")});
  settle();

  ASSERT_EQ(uploads().size(), 3u);
  for (const LogCollectorService::Upload& arrived : uploads()) {
    EXPECT_EQ(arrived.bytes, kBytes);
    EXPECT_EQ(arrived.record["player_id"], Game::kPlayerId);
    // Expects "why" in each upload but the last, whose call passed no options. Comparing addresses
    // works because uploads() returns a reference to the same vector each time.
    EXPECT_EQ(arrived.record["ext"]["why"] == "crash", &arrived != &uploads().back());
  }
  EXPECT_EQ(uploads()[0].file_name, path_of("a.zip"));
  EXPECT_EQ(uploads()[1].record["device_id"], host().service<DeviceService>().profile().pzdid);
}

TEST_P(LogUploadTest, FilesAreCheckedBeforeTheyAreSent) {
  game().configure();
  // The suffix must match in case. The closing quote is passed as part of the name, which puts it
  // at the end of the expected message.
  EXPECT_EQ(upload_directly("a.ZIP")[2],
            "file_path_name is not a zip file, file_path_name = '" + path_of("a.ZIP'"));
  EXPECT_EQ(upload_directly("b.zip")[2], "file no found. file_path_name = '" + path_of("b.zip'"));
  const Spy without_path;
  call("vuvodez_upload_log", "upload_client_log_v2", {{}, {}, without_path});
  call("log_collector_ex", "upload_client_log", {{}, {}, without_path});
  EXPECT_EQ(without_path.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(without_path.count(), 2u);
  EXPECT_EQ(without_path.last()[2], "file_path_name is not a zip file, file_path_name = 'nil'");
  EXPECT_THROW(use<LogCollector>().upload_client_log(path_of("a.zip"), map({{"f", Spy()}}), Spy()), Error);

  // One byte more than 4 MiB, that is 4194305. The larger limit asked for next does not let it
  // through.
  disk::write(path_of("big.zip"), std::string(4 * 1024 * 1024 + 1, 'x'));
  call("vuvodez_upload_log", "set_max_size", {"99999999"});
  EXPECT_EQ(show(upload_directly("big.zip")), R"([false,-1,"file too large. must less than 4M"])");
  use<LogCollector>().MAX_SIZE = kBytes.size() - 1;
  EXPECT_EQ(upload_through_store()[1], OSS_ERROR::CODE_UPLOAD_FAIL);
  EXPECT_TRUE(uploads().empty());

  // The limit is inclusive: the 8 bytes of a.zip fail at a limit of 7 and pass at 8.
  use<LogCollector>().MAX_SIZE = kBytes.size();
  EXPECT_EQ(upload_through_store()[0], true);
}

TEST_P(LogUploadTest, AFailingStepEndsTheUpload) {
  game().configure();
  const Response refusal = Response::json(map({{"code", 5}, {"message", "no"}}));
  backend().script("/client_api/upload_log", refusal);
  EXPECT_EQ(show(upload_directly()), R"([false,200,"request error"])");

  const struct {
    std::string_view route;
    Response reply;
    std::string expected;
  } cases[] = {
      {"/client_api/apply_oss_policy", Response::failure(500), R"([false,500,"HTTP error"])"},
      {"/client_api/apply_oss_policy", Response::json(map({{"code", 0}})),
       concat("[false,", OSS_ERROR::CODE_UPLOAD_FAIL,
              R"(,"upload fail, oss_policy return nil or ticket_id is nil"])")},
      {LogCollectorService::kBucketPath,
       Response::text("<Code>EntityTooLarge</Code><Message>big</Message>", 400),
       R"([false,4004,"EntityTooLarge : big"])"},
      {LogCollectorService::kBucketPath, Response::text("</Code>down", 502), R"([false,502,"</Code>down"])"},
      {"/client_api/commit", refusal, R"([false,5,"no",{"code":5,"message":"no"}])"},
  };
  // Each scripted reply has to be used up by the upload that follows it, because the next case may
  // need the earlier steps to work again. A readable bucket error gives its own code and text, a
  // broken one the HTTP status and the raw body.
  for (const auto& c : cases) {
    backend().script(c.route, c.reply);
    EXPECT_EQ(show(upload_through_store()), c.expected);
  }
  // Of the five uploads just the last gets past the bucket, and its refused commit is not tried
  // again.
  EXPECT_EQ(backend().requests("/client_api/commit").size(), 1u);
}

}  // namespace
}  // namespace vuvodez::test
