#include "tests/cloud_game/download_fixture.h"
#include "tests/support/analytics.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez::test {
namespace {

class DownloadTransferTest : public CloudDownloadTest {
 protected:
  DownloadUtils& utils() {
    if (!ready_) {
      package();
      use<CloudConfig>().init_config({});
      use<DownloadUtils>().init(*use<CloudConfig>().SaveAssetDir);
      ready_ = true;
    }
    return use<DownloadUtils>();
  }
  std::string url(const std::string& name) { return std::string(kBase) + name; }

  bool ready_ = false;
};
VUVODEZ_ON_EVERY_OS(DownloadTransferTest);

TEST_P(DownloadTransferTest, AFileIsCheckedBySizeAndChecksumOnEverySystem) {
  struct Case {
    std::string bytes;
    Value size;
    Value md5;
    Value failure;  // Nil for a success.
  };
  const std::string good = "0123456789";
  const std::vector<Case> cases = {
      {good, 10, Value(md5_hex(good)), {}},
      {good, {}, {}, {}},
      {good, 11, {}, DOWNLOAD_ERROR_CODES::DOWNFINISH_FILE_INVALID},
      {good, 10, Value(md5_hex("another")), VUVODEZ_ERROR_CODES::RES_DOWNLOAD_MD5_MISMATCH},
  };
  for (size_t index = 0; index < cases.size(); ++index) {
    const Case& test = cases[index];
    const std::string name = "sub/file" + std::to_string(index) + ".bin";
    backend().service<DownloadService>().publish("game/" + name, test.bytes);
    const Spy ok, failed;
    DownloadUtils& downloads = utils();
    Analytics analytics(*this);
    analytics.clear();
    downloads.down_file(url(name), name, ok, failed, test.size, test.md5);
    wait(Seconds(10));
    SCOPED_TRACE(index);
    // Each attempt that fails its checksum is counted, whether the host or the layer checked it.
    const bool md5_failure = test.failure == VUVODEZ_ERROR_CODES::RES_DOWNLOAD_MD5_MISMATCH;
    EXPECT_EQ(analytics.actions("mini_request_file_md5_mismatch").size(), md5_failure ? 4u : 0u);
    if (test.failure.is_nil()) {
      EXPECT_EQ(show(ok.only()), concat("[\"", name, "\"]"));
      EXPECT_EQ(read(name), test.bytes);
      EXPECT_FALSE(read(name + "_dl_bak_"));
      EXPECT_EQ(fetches(name), 1u);
    } else {
      EXPECT_EQ(failed.only()[0], test.failure);
      EXPECT_EQ(ok.count(), 0u);
      EXPECT_FALSE(read(name));  // A wrong body never stands as the file.
      EXPECT_EQ(fetches(name), 4u);
    }
  }
}

TEST_P(DownloadTransferTest, AttemptsRetryASecondApartAndWaitWhilePaused) {
  backend().service<DownloadService>().publish("game/a.bin", "12345");
  const Spy ok, failed, paused;
  utils().register_download_pause_listener(paused);
  utils().down_file(url("a.bin"), "a.bin", ok, failed, 6, {});
  wait(Seconds(2.5));
  EXPECT_EQ(fetches("a.bin"), 3u);
  utils().set_donwload_pause(true);
  utils().set_donwload_pause(true);
  ASSERT_EQ(paused.count(), 2u);
  EXPECT_EQ(show(paused.last()), "[true]");
  wait(Seconds(30));
  EXPECT_EQ(fetches("a.bin"), 3u);  // The due retry waits for the pause to end.
  EXPECT_EQ(failed.count(), 0u);
  utils().set_donwload_pause(false);
  wait(Seconds(3));
  EXPECT_EQ(fetches("a.bin"), 4u);
  EXPECT_EQ(failed.only()[0], DOWNLOAD_ERROR_CODES::DOWNFINISH_FILE_INVALID);
}

TEST_P(DownloadTransferTest, AFileThatCannotReplaceItsDestinationFails) {
  backend().service<DownloadService>().publish("game/b.bin", "12345");
  utils();
  // A folder stands where the file should go: the PC's body cannot be written, a phone's file cannot be
  // moved.
  write(os() == Os::kWindows ? "b.bin_dl_bak_/inside" : "b.bin/inside", "x");
  const Spy ok, failed;
  utils().down_file(url("b.bin"), "b.bin", ok, failed, 5, {});
  wait(Seconds(10));
  EXPECT_EQ(ok.count(), 0u);
  EXPECT_EQ(failed.only()[0], VUVODEZ_ERROR_CODES::RES_DOWNLOAD_RENAME_FAILED);
  EXPECT_EQ(fetches("b.bin"), 4u);
}

// A download that cannot take the file's name leaves the file that had it: the PC's rename fails, a phone's
// finished body is gone before it is moved.
TEST_P(DownloadTransferTest, AFileThatCannotBeMovedLeavesTheOldOneInPlace) {
  backend().service<DownloadService>().publish("game/c.bin", "new bytes");
  utils();
  write("c.bin", "old bytes");
  const Callback rename = host().function("renamefile");
  Callback gone;
  if (os() == Os::kWindows) {
    host().sync_function("renamefile", [](std::string_view, std::string_view) {
      return Values{false, 5, "the file is busy"};
    });
  } else {
    gone = [this](Args) { std::filesystem::remove(local("c.bin_dl_bak_")); };
  }
  const Spy ok, failed;
  utils().down_file(url("c.bin"), "c.bin", ok, failed, {}, {}, gone);
  wait(Seconds(10));
  EXPECT_EQ(fetches("c.bin"), 4u);
  ASSERT_EQ(failed.count(), 1u);
  EXPECT_EQ(failed.only()[0], VUVODEZ_ERROR_CODES::RES_DOWNLOAD_RENAME_FAILED);
  EXPECT_EQ(read("c.bin"), "old bytes");

  if (os() == Os::kWindows) host().define("renamefile", rename);
  utils().down_file(url("c.bin"), "c.bin", ok, failed);
  wait(Seconds(1));
  EXPECT_EQ(ok.count(), 1u);
  EXPECT_EQ(read("c.bin"), "new bytes");
}

// Clearing the list keeps it as the backup that the next list is compared with. A backup that cannot take its
// place leaves the list, its address and the old backup as they were: none of them is lost.
TEST_P(DownloadTransferTest, ClearingTheListKeepsItAsTheBackupOrKeepsItWhole) {
  SPKeyStore remote_url(sdk(), "com.mivo.cloud_config", "remote_url");
  const std::string list = "game_resource_files.json", backup = list + ".bak";
  utils();
  write(list, "current list");
  write(backup, "older list");
  remote_url.set(std::string(kBase));
  utils().backup_clear_game_res_config_files();
  EXPECT_FALSE(read(list));
  EXPECT_EQ(read(backup), "current list");
  EXPECT_EQ(remote_url.get().text_or(""), "");

  // Without a list the backup stays.
  utils().backup_clear_game_res_config_files();
  EXPECT_EQ(read(backup), "current list");

  std::filesystem::remove(local(backup));
  write(backup + "/held",
        "older list");  // A folder where the backup goes: it can be neither removed nor replaced.
  write(list, "current list");
  remote_url.set(std::string(kBase));
  utils().backup_clear_game_res_config_files();
  EXPECT_EQ(read(list), "current list");
  EXPECT_EQ(read(backup + "/held"), "older list");
  EXPECT_EQ(remote_url.get().text_or(""), os() == Os::kWindows ? "" : kBase);  // The PC keeps no preferences.
}

// A backup that an earlier run left has not yet been compared with a fresh list: it is the only copy of the
// list that names the files on disk, and clearing keeps it, the list and its address as they are.
TEST_P(DownloadTransferTest, ABackupLeftByAnEarlierRunIsNotWrittenOver) {
  SPKeyStore remote_url(sdk(), "com.mivo.cloud_config", "remote_url");
  const std::string list = "game_resource_files.json", backup = list + ".bak";
  utils();
  write(backup, "older list");
  use<DownloadUtils>().init(*use<CloudConfig>().SaveAssetDir);  // As the next run starts.
  write(list, "current list");
  remote_url.set(std::string(kBase));
  utils().backup_clear_game_res_config_files();
  EXPECT_EQ(read(list), "current list");
  EXPECT_EQ(read(backup), "older list");
  EXPECT_EQ(remote_url.get().text_or(""), os() == Os::kWindows ? "" : kBase);
}

TEST_P(DownloadTransferTest, AListOfUrlsIsTriedInOrderAndNamesStayInTheFolder) {
  backend().service<DownloadService>().publish("game/c.json", "{}");
  const Spy ok, failed;
  utils().down_file_by_urls(list({url("missing.json"), url("c.json")}), ok, failed);
  wait(Seconds(20));
  EXPECT_EQ(show(ok.only()), concat("[\"", kBase, "\",\"c.json\"]"));
  utils().down_file_by_urls(list({url("missing.json"), std::string(kBase) + ".."}), ok, failed);
  wait(Seconds(20));
  EXPECT_EQ(show(failed.only()), R"(["can't find file:.."])");
}

class DownloadSpeedTest : public CloudDownloadTestOn<Os::kAndroid> {};

TEST_F(DownloadSpeedTest, TheSpeedAddsUpRunningFilesAndPercentsGoUpWithoutZero) {
  package();
  use<CloudConfig>().init_config({});
  DownloadUtils& utils = use<DownloadUtils>();
  utils.init(*use<CloudConfig>().SaveAssetDir);
  use<CloudConfig>().force_http_kps_limit(50);
  const std::string bytes(200 * 1024, 'x');
  backend().service<DownloadService>().publish("game/one.bin", bytes);
  backend().service<DownloadService>().publish("game/two.bin", bytes);
  const Spy speeds, percents, ok;
  utils.register_download_speed_changed(speeds);
  utils.down_file(std::string(kBase) + "one.bin", "one.bin", ok, Spy(), {}, {}, percents);
  utils.down_file(std::string(kBase) + "two.bin", "two.bin", ok, Spy(), {}, {}, Spy());
  wait(Seconds(10));
  ASSERT_EQ(ok.count(), 2u);
  ASSERT_GE(speeds.count(), 1u);
  const double both = 2 * 50 * 1024;
  EXPECT_NEAR(speeds.calls()[0][0].number_or(0), both, both * 0.1);
  std::vector<int64_t> seen;
  for (const Values& call : percents.calls()) seen.push_back(call[0].integer_or(-1));
  ASSERT_FALSE(seen.empty());
  EXPECT_GT(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

}  // namespace
}  // namespace vuvodez::test
