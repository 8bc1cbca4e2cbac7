// The whole road of cloud play on a phone, as the game sees it: it starts streaming, the full game downloads
// in the background, and the player is handed over to the installed game once the files are there.
#include <map>
#include <string>
#include <vector>

#include "sandbox/host/package_service.h"
#include "tests/cloud_game/download_fixture.h"
#include "tests/support/game.h"
#include "vuvodez/cloud_game/asset_download_default.h"
#include "vuvodez/cloud_game/cloud_biz_connect.h"
#include "vuvodez/cloud_game/cloud_game_facade.h"
#include "vuvodez/cloud_game/cloud_manager.h"
#include "vuvodez/cloud_game/cloud_state_manager.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"

namespace vuvodez::test {
namespace {

// Each record's state in the order the game saw it change, with a repeated report left out.
struct StateLog {
  void see(const Value& record) {
    const std::string state = record["state"].text_or("");
    if (!state.empty() && (states.empty() || states.back() != state)) states.push_back(state);
  }
  std::vector<std::string> states;
};

class CloudRoadTest : public CloudDownloadTestOn<Os::kAndroid> {
 protected:
  CloudRoadTest() {
    package(map({{"cloud_game_mode", "mobile"}, {"launcher_start", true}, {"resource_type", "game_res"}}));
    host().service<PackageService>().put(AssetDownloadDefault::kPeelConfig,
                                         R"({"peel_resource_dest":{"assets/pkg":""}})");
    publish_static_config(*this, map({{"cloud_sdk_config", map()}}));
    game_.configure();
    use<CloudConfig>().init_config({});
    use<AssetDownloadDefault>().init();
  }

  Game game_{world(), device()};
};

TEST_F(CloudRoadTest, StreamsDownloadsAndHandsOverToTheInstalledGameSeeingEachStateOnce) {
  std::vector<GameFile> files;
  for (int index = 0; index < 6; ++index) {
    files.push_back({concat("assets/pkg/f", index, ".bin"), std::string(3000, char('a' + index))});
    backend().delay(concat("/files/game/assets/pkg/f", index, ".bin"), Seconds(5));
  }
  publish_game(files);
  cloud_channel(*this).on("SYNC_START_GAME_ACTIVITY", [](const ChannelCall&) { return true; });
  // A tip without buttons leaves the screen by itself; one with buttons stays until the player presses one.
  std::map<std::string, ChannelReply> tips;
  cloud_channel(*this).on_async("ASYNC_SHOW_TIPS", [&tips](const ChannelCall& call, ChannelReply reply) {
    if (call.params["button_text"].empty()) return reply(0, map({{"tips_cb_event", "onHide"}}));
    tips.emplace(call.params["scene"].text(), reply);
  });
  StateLog connect, connect_biz, download_biz;
  use<CloudManager>().register_cloud_state_change_listener([&](const Value& info) {
    connect.see(info["connect_state"]);
    connect_biz.see(info["connect_biz_state"]);
    download_biz.see(info["download_biz_state"]);
  });
  use<CloudGameVendor>().init(VendorOptions(map()), Spy());
  settle();

  const Spy started;
  use<CloudGameFacade>().start_cloud_game(started);
  settle();
  ASSERT_EQ(show(started.last()), "[true]");
  cloud_sdk(*this).inject("EVT_CLOUD_GAME_VISIBILITY_CHANGE", map({{"visible", true}}));  // The stream shows.
  settle();
  EXPECT_EQ(connect.states.back(), "connected");
  EXPECT_FALSE(use<CloudStateManager>().is_download_complete());

  // The streaming SDK's first speed notice starts the download while the player plays.
  cloud_sdk(*this).inject("EVT_UPDATE_CURRENT_DOWNLOAD_SPEED", map({{"speed", 300 * 8}}));
  wait(Seconds(2));
  EXPECT_EQ(download_biz.states.back(), "download_with_play");
  EXPECT_EQ(use<CloudConnBiz>().current_connect_state(), "connected");
  EXPECT_TRUE(cloud_channel(*this).calls("SYNC_START_GAME_ACTIVITY").empty());
  wait(Seconds(30));
  ASSERT_TRUE(use<CloudStateManager>().is_download_complete());
  for (const GameFile& file : files) EXPECT_EQ(fetches(file.name), 1u) << file.name;

  // The finish tip's button ends the stream and starts the installed game.
  ASSERT_EQ(tips.count("download_complete"), 1u);
  tips.at("download_complete")(0, map({{"tips_cb_event", "onBtnClick"}, {"tips_btn_click_params", "1"}}));
  settle();
  EXPECT_EQ(cloud_channel(*this).calls("SYNC_START_GAME_ACTIVITY").size(), 1u);
  EXPECT_EQ(download_biz.states,
            (std::vector<std::string>{"initting", "download_with_play", "game_res_ready"}));
  EXPECT_EQ(connect.states,
            (std::vector<std::string>{"initting", "init_succ", "connecting", "connected", "dis_connect"}));
  EXPECT_EQ(connect_biz.states, (std::vector<std::string>{"initting", "has_time"}));
}

// While the stream runs, a quality that turns poor asks for the weak-network tip at once, and while it stays
// poor, again only after more than ten seconds.
TEST_F(CloudRoadTest, APoorStreamAsksForTheWeakNetworkTipAtMostOnceInElevenSeconds) {
  size_t prompts = 0;
  cloud_channel(*this).on_async("ASYNC_SHOW_TIPS", [&prompts](const ChannelCall& call, ChannelReply reply) {
    prompts += call.params["scene"] == "network_quality_low";
    reply(0, map({{"tips_cb_event", "onHide"}}));
  });
  use<CloudGameVendor>().init(VendorOptions(map()), Spy());
  settle();
  use<CloudGameFacade>().start_cloud_game(Spy());
  settle();
  cloud_sdk(*this).inject("EVT_CLOUD_GAME_VISIBILITY_CHANGE", map({{"visible", true}}));
  settle();
  ASSERT_TRUE(use<CloudStateManager>().is_cloud_connected());
  const auto quality = [this](const Value& level) {
    cloud_sdk(*this).inject("EVT_CLOUD_GAME_NETWORK_QUALITY", map({{"network_quality", level}}));
    settle();
  };
  quality(3);
  EXPECT_EQ(prompts, 0u);
  quality(0);
  EXPECT_EQ(prompts, 1u);
  wait(Seconds(5));
  quality(1);
  wait(Seconds(5));
  quality(0);
  EXPECT_EQ(prompts, 1u);
  wait(Seconds(1));
  quality(0);
  EXPECT_EQ(prompts, 2u);
  // A record without a level asks nothing, and the next poor level counts as new.
  cloud_sdk(*this).inject("EVT_CLOUD_GAME_NETWORK_QUALITY", map({{"loss_ratio", 1}}));
  quality(1);
  EXPECT_EQ(prompts, 3u);
}

}  // namespace
}  // namespace vuvodez::test
