// The aggregate state that the dialogs, the floater and the game read, while a trial game streams and the
// full game downloads.
#include <string>

#include "tests/cloud_game/cloud_fixture.h"
#include "tests/support/game.h"
#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_download_manager.h"
#include "vuvodez/cloud_game/cloud_game_facade.h"
#include "vuvodez/cloud_game/cloud_time_limit_checker.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"

namespace vuvodez::test {
namespace {

class CloudStateTest : public SdkTestOn<Os::kAndroid> {
 protected:
  CloudStateTest() {
    package_cloud_vendor(
        *this,
        map({{"cloud_game_mode", "mobile"}, {"game_product_id", "demo"}, {"resource_type", "game_res"}}));
    publish_static_config(*this, map({{"cloud_sdk_config", map()}}));
    game_.configure();
    use<CloudGameVendor>().init(VendorOptions(map()), Spy());
    settle();
    const Spy started;
    facade().start_cloud_game(started);
    settle();
  }
  CloudGameFacade& facade() { return use<CloudGameFacade>(); }
  Value read() { return facade().get_cloud_state_info(); }

  Game game_{world(), device()};
};

// A read may keep what it derived while nothing it derives from has changed; a change to any of those between
// two reads shows in the second.
TEST_F(CloudStateTest, EachChangeBetweenTwoReadsShowsInTheSecond) {
  const Value first = read();
  ASSERT_EQ(first["connect_state"]["state"], "connected");
  ASSERT_EQ(first["download_biz_state"]["state"], "download_with_play");
  ASSERT_EQ(first["time_limit_state"]["stage"], "in_experience_time");
  EXPECT_EQ(show(read()), show(first));

  // The resource model's progress.
  const Value progress = use<CloudDownloadManager>().current_download_state_info();
  progress.set("downloading_size", 1000);
  progress.set("speed", 64);
  Value info = read();
  EXPECT_EQ(info["download_state"]["downloading_size"], 1000);
  EXPECT_EQ(info["download_state"]["remain_size"], info["download_state"]["total_size"].number_or(0) - 1000);
  EXPECT_EQ(info["download_state"]["speed"], 64);

  // The model's update record, whose total is learnt again from the configuration once it is lost.
  const Value update = use<CloudDownloadManager>().get_res_state()[INFO_TYPE_KEY::TYPE_RES_UPDATE_STATE];
  const Value configured = use<CloudAdapter>().get_config_game_res_info()["size_bytes"];
  ASSERT_TRUE(configured.has_text());  // The package's size, as text.
  update.set("total_size", 0);
  read();
  EXPECT_EQ(to_text(update["total_size"]), configured.text());

  // The download record itself, written by a reader: the next read takes the model's figures again.
  info["download_state"].set("progress", 99);
  info["download_state"].erase("speed");
  info = read();
  EXPECT_EQ(info["download_state"]["progress"], progress["progress"].number_or(0));
  EXPECT_EQ(info["download_state"]["speed"], 64);

  // The play-time checker's record, and the seconds record that a reader wrote into.
  const Value checker = use<CloudTimeLimitChecker>().current_state_info();
  checker.set("play_time_sec", 42);
  info = read();
  EXPECT_EQ(info["time_limit_state"]["current_play_time_min"], 42);
  EXPECT_EQ(info["time_limit_state"]["remain_experience_play_time_min"],
            checker["experience_time_limit_sec"].number_or(0) - 42);
  info["time_limit_state"].set("current_play_time_min", -5);
  info["time_limit_state"].erase("stage");
  info = read();
  EXPECT_EQ(info["time_limit_state"]["current_play_time_min"], 42);
  EXPECT_EQ(info["time_limit_state"]["stage"], "in_experience_time");
  checker.set("stage", "unkonwn");
  EXPECT_EQ(show(read()["time_limit_state"]), R"({"stage":"unkonwn"})");

  // The aggregate, whose fields a reader replaced or dropped.
  const Value connect = info["connect_state"], biz = info["download_biz_state"];
  info.set("connect_state", map());
  info.erase("download_biz_state");
  info = read();
  EXPECT_EQ(info["connect_state"], connect);
  EXPECT_EQ(info["download_biz_state"], biz);
}

// The play-time figures come from the server as they are: the time left is worked out without overflowing.
TEST_F(CloudStateTest, ThePlayTimeLeftOfHugeServerFiguresIsWorkedOutWithoutOverflow) {
  const Value checker = use<CloudTimeLimitChecker>().current_state_info();
  checker.set("total_time_limit_sec", 1e30);
  checker.set("play_time_sec", -1e30);
  const Value info = facade().get_download_info_for_ui();
  EXPECT_GT(info["remainPlayTimeMin"].number_or(0), 9e18);
  checker.set("total_time_limit_sec", -1e30);
  checker.set("play_time_sec", 1e30);
  EXPECT_EQ(facade().get_download_info_for_ui()["remainPlayTimeMin"], 0);
}

// The A/B flag of the cloud's static configuration goes to the cloud statistics and the package information.
struct AbCase {
  const char* config;
  const char* flag;
  const char* ab_type;  // As the package information shows it: an empty flag names none.
};

class CloudAbFlagTest : public SdkTestOn<Os::kAndroid>, public testing::WithParamInterface<AbCase> {
 protected:
  Game game_{world(), device()};
};

TEST_P(CloudAbFlagTest, TheStaticConfigurationsFlagIsTakenAtStartUp) {
  package_cloud_vendor(*this, map({{"cloud_game_mode", "mobile"}, {"game_product_id", "demo"}}));
  publish_static_config(*this, parse(GetParam().config));
  game_.configure();
  use<CloudGameVendor>().init(VendorOptions(map()), Spy());
  settle();
  EXPECT_EQ(use<CloudConfig>().get_ab_flag(), GetParam().flag);
  EXPECT_EQ(show(use<PackageInfo>().get_ab_type()), GetParam().ab_type);
}

INSTANTIATE_TEST_SUITE_P(Configs, CloudAbFlagTest,
                         testing::Values(AbCase{R"({"web_ui_content":{"ext":{"ab_flag":"B"}}})", "B",
                                                R"("B")"},
                                         AbCase{R"({"web_ui_content":{"ext":{}}})", "", "null"},
                                         AbCase{R"({"cloud_sdk_config":{}})", "", "null"}));

}  // namespace
}  // namespace vuvodez::test
