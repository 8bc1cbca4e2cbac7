#include <filesystem>
#include <fstream>

#include "sandbox/host/device_service.h"
#include "sandbox/host/file_service.h"
#include "sandbox/host/key_store_service.h"
#include "tests/cloud_game/cloud_fixture.h"
#include "vuvodez/cloud_game/download_utils.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

class DownloadUtilsTest : public SdkTest {
 protected:
  DownloadUtils& utils() {
    DownloadUtils& utils = use<DownloadUtils>();
    utils.init(folder());
    return utils;
  }
  std::string folder() { return host().service<FileService>().files_dir() + "/res/"; }
  void write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(folder());
    std::ofstream(folder() + name) << text;
  }
};
VUVODEZ_ON(DownloadUtilsTest, Os::kAndroid);

TEST_P(DownloadUtilsTest, TheStoredStateFollowsTheAppVersion) {
  write("game_resource_files.json", "[]");
  Value state;
  utils().check_assets_down_state([&](const Value& record) { state = record; });
  EXPECT_EQ(show(state), R"({"state":"downloading","ver_name":"1.0.0"})");
  EXPECT_TRUE(utils().is_file_exist("game_resource_files.json.bak"));

  utils().set_finish_down_assets();
  restart();
  utils().check_assets_down_state([&](const Value& record) { state = record; });
  EXPECT_EQ(state["state"], "finish");

  host().service<DeviceService>().profile().app_version = "2.0.0";
  restart();
  utils().check_assets_down_state([&](const Value& record) { state = record; });
  EXPECT_EQ(show(state), R"({"state":"updating","ver_name":"2.0.0"})");
}

TEST_P(DownloadUtilsTest, AFileCountsAsCompleteOnlyAtItsSize) {
  write("a.bin", "12345");
  EXPECT_TRUE(utils().check_file_valid(folder() + "a.bin", 5));
  EXPECT_FALSE(utils().check_file_valid(folder() + "a.bin", 6));
  EXPECT_FALSE(utils().check_file_valid(folder() + "missing.bin", 0));
  const auto [base, name] = DownloadUtils::split_url("https://h/a/b.json");
  EXPECT_EQ(base, "https://h/a/");
  EXPECT_EQ(name, "b.json");
  EXPECT_EQ(DownloadUtils::get_parent_folder("/r/res/"), "/r/");
}

TEST_P(DownloadUtilsTest, ANameThatLeavesTheFolderReadsAndWritesNothing) {
  std::filesystem::create_directories(folder());
  const std::string outside = folder() + "../outside.txt";
  std::ofstream(outside) << "kept";
  DownloadUtils& downloads = utils();
  for (const std::string name :
       {"../outside.txt", "..\\outside.txt", "/../outside.txt", "a/../../outside.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(downloads.is_file_exist(name));
    EXPECT_FALSE(downloads.read_file_content(name));
    downloads.create_empty_file(name);
    const Spy ok, failed;
    downloads.down_file("https://res.example.com/x.bin", name, ok, failed);
    EXPECT_EQ(failed.only()[0], CLOUD_GAME_ERROR_CODES::PARAMETER_INVALID);
    EXPECT_EQ(ok.count(), 0u);
  }
  std::ifstream in(outside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
  // A leading slash stays inside: the peel map makes such names.
  write("a.bin", "x");
  EXPECT_TRUE(downloads.is_file_exist("/a.bin"));
}

// Asked by name, a missing name has no answer, and nothing exists before the folder is known.
TEST_P(DownloadUtilsTest, AMissingNameHasNoAnswer) {
  EXPECT_EQ(call("cloud_game.download_utils", "is_file_exist", {Value()}).first(), false);
  call("cloud_game.download_utils", "init", {folder()});
  write("a.bin", "x");
  EXPECT_EQ(call("cloud_game.download_utils", "is_file_exist", {"a.bin"}).first(), true);
  EXPECT_EQ(call("cloud_game.download_utils", "is_file_exist", {Value()}).first(), Value());
}

TEST_P(DownloadUtilsTest, AFolderIsNoFileToRead) {
  std::filesystem::create_directories(folder() + "game_resource_files.json");
  EXPECT_TRUE(utils().get_file_content(folder() + "game_resource_files.json").empty());
  EXPECT_FALSE(utils().read_file_content("game_resource_files.json"));
}

// Only iOS tells a store that cannot be read from an empty one; elsewhere a failed read is no record, as it
// always was.
class StoredStateTest : public DownloadUtilsTest {};
VUVODEZ_ON_EVERY_OS(StoredStateTest);

// A state that cannot be read may be "finish", or name an older version: the check answers "downloading" and
// backs up and clears the list, so that a fresh one is compared with it, and the stored state stays.
// Elsewhere the read is no record and the flag of an older install makes it an update.
TEST_P(StoredStateTest, AStateThatCannotBeReadIsNotWrittenOver) {
  write("game_resource_files.json", "[]");
  write("../__finish_down_asset_.flg", "");
  utils().set_finish_down_assets();
  SPKeyStore(sdk(), "com.mivo.cloud_config", "remote_url").set("https://res.example.com/");
  restart();
  DownloadUtils& downloads = utils();
  // The state's read fails; the stores could still be written.
  host().service<KeyStoreService>().fail_reads([reads = 0]() mutable { return reads++ == 0; });
  Value state;
  downloads.check_assets_down_state([&](const Value& record) { state = record; });
  host().service<KeyStoreService>().fail_reads({});

  EXPECT_EQ(state["state"], os() == Os::kIos ? "downloading" : "updating");
  EXPECT_EQ(show(utils().current_assets_down_state()), show(state));
  EXPECT_FALSE(utils().is_file_exist("game_resource_files.json"));
  EXPECT_EQ(utils().read_file_content("game_resource_files.json.bak"), "[]");
  EXPECT_EQ(show(use<DownloadUtils>().check_game_res_config_files()["remote_res_url"]), "null");
  restart();
  utils().check_assets_down_state([&](const Value& record) { state = record; });
  EXPECT_EQ(state["state"], os() == Os::kIos ? "finish" : "updating");
}

}  // namespace
}  // namespace vuvodez::test
