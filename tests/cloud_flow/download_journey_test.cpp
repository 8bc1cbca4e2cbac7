// The local game downloads while the player streams, as the player's device sees it from the cloud vendor's
// start to the last file.
#include <set>

#include "sandbox/host/device_service.h"
#include "sandbox/host/key_store_service.h"
#include "sandbox/host/package_service.h"
#include "tests/cloud_game/download_fixture.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "vuvodez/cloud_game/asset_download_default.h"
#include "vuvodez/cloud_game/cloud_biz_download.h"
#include "vuvodez/cloud_game/cloud_download_statemachine.h"
#include "vuvodez/cloud_game/cloud_state_manager.h"
#include "vuvodez/res/model/res_src/android_cloud_cn_oss_model.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"

namespace vuvodez::test {
namespace {

Value press(std::string_view button_id) {
  return map({{"chl", "cloud_game"}, {"type", "btn_click_event"}, {"params", map({{"btn_id", button_id}})}});
}

class DownloadJourneyTest : public CloudDownloadFixture {
 protected:
  explicit DownloadJourneyTest(Os os = Os::kAndroid) : CloudDownloadFixture(os) {
    package(map({{"cloud_game_mode", "mobile"}, {"launcher_start", true}, {"self_start", true}}));
    host().service<PackageService>().put(AssetDownloadDefault::kPeelConfig,
                                         R"({"peel_resource_dest":{"assets/pkg":""}})");
    publish_static_config(*this, map({{"cloud_sdk_config", map()}}));
    game_.configure();
    use<CloudConfig>().init_config({});
    use<AssetDownloadDefault>().init();
  }
  // The game's files, `count` of them, listed under the peeled folder.
  std::vector<GameFile> game_files(int count, size_t size = 3000) {
    std::vector<GameFile> files;
    for (int index = 0; index < count; ++index) {
      files.push_back({concat("assets/pkg/f", index, ".bin"), std::string(size, char('a' + index % 26))});
    }
    return files;
  }
  void start_cloud_play() {
    use<CloudDownloadBiz>().register_download_biz_state_change_listener(
        [this](const Value& record, const Value&) {
          const std::string state = record["state"].text();
          if (!state.empty() && (states.empty() || states.back() != state)) states.push_back(state);
        });
    use<CloudGameVendor>().init(VendorOptions(map()), Spy());
    settle();
  }
  // The streaming SDK's first speed notice, in bits per second, starts the download.
  void notify_speed(double kilobytes) {
    cloud_sdk(*this).inject("EVT_UPDATE_CURRENT_DOWNLOAD_SPEED", map({{"speed", kilobytes * 8}}));
    settle();
  }
  size_t files_fetched(const std::vector<GameFile>& files) {
    size_t count = 0;
    for (const GameFile& file : files) count += fetches(file.name);
    return count;
  }
  std::string download_state() { return use<CloudDownloadStateMachine>().current_download_state().text(); }

  Game game_{world(), device()};
  std::vector<std::string> states;
};

TEST_F(DownloadJourneyTest, AFreshInstallDownloadsEveryFileWithEightTransfersAtTheRuledLimit) {
  const std::vector<GameFile> files = game_files(20);
  publish_game(files);
  for (const GameFile& file : files) backend().delay("/files/game/" + file.name, Seconds(2));
  start_cloud_play();
  EXPECT_EQ(download_state(), "waitting_download");
  notify_speed(300);
  wait(Seconds(1));
  EXPECT_EQ(files_fetched(files), 8u);
  EXPECT_EQ(use<CloudConfig>().get_http_kps_limit(), 300);
  wait(Seconds(60));
  EXPECT_EQ(download_state(), "complete");
  for (const GameFile& file : files) {
    const std::string peeled = file.name.substr(std::string("assets/pkg").size());
    EXPECT_EQ(disk::md5(local(peeled)), md5_hex(file.bytes)) << peeled;
  }
  EXPECT_EQ(files_fetched(files), 20u);
  EXPECT_EQ(states, (std::vector<std::string>{"initting", "waitting_download", "downloading", "complete"}));
}

TEST_F(DownloadJourneyTest, AKilledDownloadGoesOnWithTheMissingFilesAndAnUpdateRefetchesChangedOnes) {
  std::vector<GameFile> files = game_files(10);
  publish_game(files);
  for (int index = 5; index < 10; ++index) backend().delay("/files/game/" + files[index].name, Seconds(100));
  start_cloud_play();
  notify_speed(300);
  wait(Seconds(10));
  EXPECT_EQ(download_state(), "downloading");

  restart();  // The process is killed halfway.
  backend().clear_scripts();
  EXPECT_EQ(show(MivoAnCloudCNResSourceModel::get_init_res_downloading_size(sdk())), "[30000,3000]");
  states.clear();
  start_cloud_play();
  notify_speed(300);
  wait(Seconds(30));
  EXPECT_EQ(download_state(), "complete");
  for (int index = 0; index < 5; ++index) EXPECT_EQ(fetches(files[index].name), 1u) << index;
  use<DownloadUtils>().set_finish_down_assets();  // The player switched to the local game.

  files[3].bytes = std::string(3000, 'z');  // Changed, with the same size.
  publish_game(files);
  host().service<DeviceService>().profile().app_version = "2.0.0";
  restart();
  states.clear();
  start_cloud_play();
  notify_speed(300);
  wait(Seconds(30));
  EXPECT_TRUE(use<CloudDownloadStateMachine>().current_download_state_info()["is_updating"].is_true());
  EXPECT_EQ(download_state(), "complete");
  EXPECT_EQ(fetches(files[3].name), 2u);
  EXPECT_EQ(read("f3.bin"), files[3].bytes);
  EXPECT_EQ(fetches(files[2].name), 1u);
}

class IosDownloadJourneyTest : public DownloadJourneyTest {
 protected:
  IosDownloadJourneyTest() : DownloadJourneyTest(Os::kIos) {}
};

// An app update while the stored state cannot be read: the files are checked against the new version's list,
// never the old one, before the local game may start.
TEST_F(IosDownloadJourneyTest, AnUpdateWhoseStateCannotBeReadDownloadsTheNewList) {
  std::vector<GameFile> files = game_files(4);
  publish_game(files);
  start_cloud_play();
  notify_speed(300);
  wait(Seconds(30));
  ASSERT_EQ(download_state(), "complete");
  use<DownloadUtils>().set_finish_down_assets();

  files[3].bytes = std::string(3000, 'z');  // Changed, with the same size.
  publish_game(files);
  host().service<DeviceService>().profile().app_version = "2.0.0";
  restart();
  KeyStoreService& stores = host().service<KeyStoreService>();
  stores.fail_reads([] { return true; });
  states.clear();
  start_cloud_play();
  notify_speed(300);
  wait(Seconds(30));
  stores.fail_reads({});
  EXPECT_EQ(download_state(), "complete");
  EXPECT_EQ(disk::md5(local("f3.bin")), md5_hex(files[3].bytes));
  EXPECT_EQ(fetches(files[2].name), 1u);
}

TEST_F(DownloadJourneyTest, ALackOfSpaceAndAMissingFileHoldTheDownloadUntilTheyAreMended) {
  const std::vector<GameFile> files = game_files(3);
  publish_game(files);
  DeviceProfile& device = host().service<DeviceService>().profile();
  device.free_storage = 1000;
  start_cloud_play();
  notify_speed(300);
  wait(Seconds(1));
  EXPECT_EQ(files_fetched(files), 0u);
  Page(*this).post(press("retry"));  // Still too little: the dialog comes back.
  wait(Seconds(1));
  EXPECT_EQ(files_fetched(files), 0u);
  backend().script("/files/game/" + files[1].name, Response::failure(404), 4);
  device.free_storage = 64'000'000;
  Page(*this).post(press("retry"));
  wait(Seconds(5));
  EXPECT_EQ(fetches(files[1].name), 4u);
  EXPECT_EQ(fetches("game_resource_files.json"), 1u);
  wait(Seconds(6));
  EXPECT_EQ(fetches("game_resource_files.json"), 2u);  // Backed up and fetched again.
  wait(Seconds(10));
  EXPECT_EQ(download_state(), "complete");
  EXPECT_EQ(read("/f1.bin"), files[1].bytes);
}

TEST_F(DownloadJourneyTest, AListThatLeavesTheFolderWritesAndDeletesNothingOutsideIt) {
  write("../victim.bin", "keep");
  write("game_resource_files.json.bak",
        R"([{"file":"../victim.bin","size":4,"md5":"old"},{"file":"a.bin","size":1,"md5":"old"}])");
  publish_list(
      parse(R"([{"file":"../victim.bin","size":4,"md5":"new"},{"file":"a.bin","size":1,"md5":"new"}])"));
  backend().service<DownloadService>().publish("victim.bin", "evil");
  start_cloud_play();
  notify_speed(300);
  wait(Seconds(20));
  EXPECT_EQ(download_state(), "initting");  // The list is refused and asked for again.
  EXPECT_GE(fetches("game_resource_files.json"), 2u);
  EXPECT_EQ(read("../victim.bin"), "keep");

  publish_game({{"a.bin", "a"}});  // A sound list: the old one's entry outside the folder is skipped.
  wait(Seconds(10));
  EXPECT_EQ(read("../victim.bin"), "keep");
  EXPECT_EQ(download_state(), "complete");  // The start that came while initting now runs.
}

TEST_F(DownloadJourneyTest, TheStartTipShowsOnceWhileStreaming) {
  publish_game(game_files(2));
  start_cloud_play();
  ASSERT_TRUE(use<CloudStateManager>().is_cloud_connected());
  notify_speed(300);
  use<CloudDownloadStateMachine>().start_download();
  wait(Seconds(5));
  std::vector<std::string> scenes;
  for (const ChannelCall& call : cloud_channel(*this).calls("ASYNC_SHOW_TIPS")) {
    if (call.params["scene"].text().starts_with("start_download"))
      scenes.push_back(call.params["scene"].text());
  }
  EXPECT_EQ(scenes, std::vector<std::string>{"start_download_wifi_tips"});
}

// A self-started app with nothing downloaded streams at once, downloads while the player plays, shows the
// floater past half the download and the completion tip at its end, and starts the local game once, after
// the continue-play time and the switch countdown; started again, it plays locally without a stream.
TEST_F(DownloadJourneyTest, ASelfStartedAppStreamsUntilTheContinuePlayTimeEndsThenPlaysLocally) {
  const std::vector<GameFile> files = game_files(10);
  publish_game(files);
  for (const GameFile& file : files) backend().delay("/files/game/" + file.name, Seconds(3));
  cloud_channel(*this).on("SYNC_START_GAME_ACTIVITY", [](const ChannelCall&) { return true; });
  const auto calls = [this](std::string_view code) { return cloud_channel(*this).calls(code).size(); };
  start_cloud_play();
  EXPECT_EQ(calls("ASYNC_START_CLOUD_GAME"), 1u);
  ASSERT_TRUE(use<CloudStateManager>().is_cloud_connected());
  notify_speed(300);
  wait(Seconds(2));
  EXPECT_EQ(calls("SYNC_SHOW_FLOATER"), 0u);
  for (int second = 0; second < 60 && download_state() != "complete"; ++second) wait(Seconds(1));
  ASSERT_EQ(download_state(), "complete");
  EXPECT_EQ(calls("SYNC_SHOW_FLOATER"), 1u);
  EXPECT_EQ(cloud_channel(*this).calls("ASYNC_SHOW_TIPS").back().params["scene"], "download_complete");
  wait(Seconds(30 * 60));
  EXPECT_EQ(calls("SYNC_START_GAME_ACTIVITY"), 0u);  // The switch tip counts down.
  wait(Seconds(31));
  EXPECT_EQ(calls("SYNC_START_GAME_ACTIVITY"), 1u);
  wait(Seconds(5 * 60));
  EXPECT_EQ(calls("SYNC_START_GAME_ACTIVITY"), 1u);

  restart();
  const size_t streams = calls("ASYNC_START_CLOUD_GAME");
  start_cloud_play();
  wait(Seconds(10));
  EXPECT_EQ(calls("ASYNC_START_CLOUD_GAME"), streams);
  EXPECT_EQ(calls("SYNC_START_GAME_ACTIVITY"), 2u);
  EXPECT_EQ(states.back(), "complete");
}

}  // namespace
}  // namespace vuvodez::test
