// A trial game that streams through the facade, as the game sees it.
#include "vuvodez/cloud_game/cloud_game_facade.h"

#include <limits>
#include <vector>

#include "sandbox/backend/account/center_lookups.h"
#include "tests/cloud_game/cloud_fixture.h"
#include "tests/support/game.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_manager.h"
#include "vuvodez/cloud_game/whole_number.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"

namespace vuvodez::test {
namespace {

class CloudFacadeTest : public SdkTestOn<Os::kAndroid> {
 protected:
  CloudFacadeTest() {
    package_cloud_vendor(*this, map({{"cloud_game_mode", "mobile"}, {"game_product_id", "demo"}}));
    publish_static_config(*this, map({{"cloud_sdk_config", map()}}));
    game_.configure();
    use<CloudGameVendor>().init(VendorOptions(map()), inited);
    settle();
  }
  CloudGameFacade& facade() { return use<CloudGameFacade>(); }
  void setup() {
    const Value controller = map(
        {{"set_download_speed_listener", Callback([this](const Value& speed) { limits.push_back(speed); })},
         {"get_cur_download_speed_listener", Callback([](Callback cb) {
            cb(map({{"actual_speed", 100}}));
          })},
         {"get_cur_download_progress_listener", Callback([this](Callback cb) {
            ++polls;
            cb(map({{"download_progress", 0.5}, {"recv_bytes", 50}, {"total_bytes", 100}}));
          })}});
    facade().setup(
        map({{"download_controller_type", "game_listeners"}, {"download_controller_data", controller}}),
        map({{"exit_listener", exit_listener}, {"alive_count_down_listener", count_down}}));
  }
  void start() {
    const Spy started;
    facade().start_cloud_game(started);
    settle();
    ASSERT_EQ(show(started.last()), "[true]");
  }
  void hide() {
    cloud_sdk(*this).inject("EVT_CLOUD_GAME_VISIBILITY_CHANGE", map({{"visible", false}}));
    settle();
  }
  std::vector<int64_t> counts() const {
    std::vector<int64_t> numbers;
    for (const Values& call : count_down.calls()) numbers.push_back(call[0].integer_or(0));
    return numbers;
  }

  Game game_{world(), device()};
  Spy inited, exit_listener, count_down;
  std::vector<Value> limits;
  int polls = 0;
};

TEST_F(CloudFacadeTest, APausedStreamCountsDownAndIsDroppedAfterTwoMinutes) {
  EXPECT_EQ(show(inited.only()), "[true]");
  setup();
  start();
  hide();
  EXPECT_EQ(show(exit_listener.only()), "[1,120]");
  wait(Seconds(121));
  const std::vector<int64_t> numbers = counts();
  ASSERT_EQ(numbers.size(), 120u);
  EXPECT_EQ(numbers.front(), 119);
  EXPECT_EQ(numbers[118], 1);
  EXPECT_EQ(numbers.back(), -1);
  EXPECT_FALSE(cloud_channel(*this).calls("ASYNC_STOP_CLOUD_GAME").empty());
}

TEST_F(CloudFacadeTest, AStartBeforeTheEndStopsTheCountdownWithoutMinusOne) {
  setup();
  start();
  hide();
  wait(Seconds(3));
  start();             // Back within the first second of the countdown's next tick.
  hide();              // A new pause starts its own countdown of 120 s.
  wait(Seconds(118));  // Past the end of the first pause's two minutes, within the second's.
  for (const int64_t number : counts()) EXPECT_NE(number, -1);
  EXPECT_EQ(show(exit_listener.last()), "[1,120]");
  wait(Seconds(5));
  EXPECT_EQ(counts().back(), -1);
  int minus_ones = 0;
  for (const int64_t number : counts()) minus_ones += number == -1;
  EXPECT_EQ(minus_ones, 1);
}

TEST_F(CloudFacadeTest, TheGamesDownloaderIsLimitedAndPolledEveryFiveSecondsUntilStopped) {
  setup();
  start();
  wait(Seconds(16));
  EXPECT_EQ(polls, 3);
  ASSERT_FALSE(limits.empty());
  EXPECT_GT(limits.back().number_or(0), 0);
  facade().stop_get_download_progress();
  wait(Seconds(20));
  EXPECT_EQ(polls, 4);  // The expiry already armed still asks once.
  start();
  wait(Seconds(11));
  EXPECT_EQ(polls, 6);
}

TEST_F(CloudFacadeTest, TheTestHookNamesTheChosenControllerAndAnUnknownTypeKeepsIt) {
  const auto proxy = [this] { return show(call("cloud_game.cloud_game_facade", "_test_get_proxy")); };
  EXPECT_EQ(proxy(), "[null]");
  setup();
  EXPECT_EQ(proxy(), "[\"cloud_game.ctrl_proxys.game_listeners_download_ctrl_proxy\"]");
  facade().setup(map({{"download_controller_type", "other"}}), map());
  EXPECT_EQ(proxy(), "[\"cloud_game.ctrl_proxys.game_listeners_download_ctrl_proxy\"]");
  facade().setup(map({{"download_controller_type", "sdk_res_model"}, {"download_controller_data", map()}}),
                 map());
  EXPECT_EQ(proxy(), "[\"cloud_game.ctrl_proxys.res_model_download_ctrl_proxy\"]");
}

TEST_F(CloudFacadeTest, TheManagerExportsTheProductAndRefusesARemoteCallWithoutALogic) {
  EXPECT_EQ(show(call("cloud_game.cloud_manager", "get_product")), "[\"cloud_game.product_adapter\"]");
  const Spy error_handle;
  call("cloud_game.cloud_manager", "invoke_remote",
       {Value(error_handle), "cloud_game.cloud_game_facade", "clip_plain_text", list({"label", "text"})});
  settle();
  EXPECT_TRUE(error_handle.calls().empty());
  EXPECT_EQ(logged("invoke_remote skip, logic obj is invalid"), 1);
}

TEST_F(CloudFacadeTest, TheFacadesRecordsShowSpeedAndRemainingTime) {
  setup();
  const Value info = facade().get_download_info_for_ui();
  EXPECT_EQ(info["remainDownloadTime"], "-");
  EXPECT_EQ(info["downloadSpeed"], 0);
}

// The game's own downloader reports any figures; the record the pages read is worked out without overflow.
TEST_F(CloudFacadeTest, TheGamesHugeDownloadFiguresGiveARecordWithoutOverflow) {
  use<CloudConfig>().DisableDownload = true;
  const Value controller =
      map({{"get_cur_download_progress_listener", Callback([](Callback cb) {
              cb(map({{"download_progress", 0.5}, {"recv_bytes", -1e300}, {"total_bytes", 1e300}}));
            })}});
  facade().setup(
      map({{"download_controller_type", "game_listeners"}, {"download_controller_data", controller}}), map());
  start();
  wait(Seconds(6));  // One poll.
  const Value info = facade().get_download_info_for_ui();
  EXPECT_EQ(info["remainBytes"].integer_or(0), floor_to_integer(1.8e19));
  EXPECT_EQ(info["downloadProgress"], 50);
}

// A fraction beyond the whole is the whole, one below nothing is nothing: the percent stays within 0 to 100.
TEST_F(CloudFacadeTest, TheGamesProgressGivesAPercentWithinZeroToAHundred) {
  use<CloudConfig>().DisableDownload = true;
  const auto fraction = std::make_shared<Value>(0);
  const Value controller = map({{"get_cur_download_progress_listener", Callback([fraction](Callback cb) {
                                   cb(map({{"download_progress", *fraction}, {"state", "downloading"}}));
                                 })}});
  facade().setup(
      map({{"download_controller_type", "game_listeners"}, {"download_controller_data", controller}}), map());
  start();
  const struct {
    Value fraction;
    int percent;
  } cases[] = {{0.42, 42}, {1.5, 100}, {1e300, 100}, {-0.5, 0}, {-1e300, 0}};
  for (const auto& c : cases) {
    *fraction = c.fraction;
    wait(Seconds(6));  // One poll.
    EXPECT_EQ(facade().get_download_info_for_ui()["downloadProgress"], c.percent) << show(c.fraction);
    const std::vector<ChannelCall> pushes = cloud_channel(*this).calls("SYNC_SET_DOWNLOAD_PROGRESS");
    ASSERT_FALSE(pushes.empty());
    const Value text = pushes.back().params["text"];
    if (text.has_text() && !text.text().empty()) {
      EXPECT_NE(text.text().find(std::to_string(c.percent) + "%"), std::string::npos) << text.text();
    }
  }
}

// Figures that are not finite numbers count as none: the host, which reads JSON, never gets them.
TEST_F(CloudFacadeTest, TheGamesFiguresThatAreNotFiniteCountAsNothing) {
  use<CloudConfig>().DisableDownload = true;
  const double infinite = std::numeric_limits<double>::infinity();
  const double not_a_number = std::numeric_limits<double>::quiet_NaN();
  const Value controller = map({{"get_cur_download_speed_listener", Callback([=](Callback cb) {
                                   cb(map({{"actual_speed", infinite}}));
                                 })},
                                {"get_cur_download_progress_listener", Callback([=](Callback cb) {
                                   cb(map({{"download_progress", not_a_number},
                                           {"recv_bytes", infinite},
                                           {"total_bytes", not_a_number},
                                           {"speed", infinite}}));
                                 })}});
  facade().setup(
      map({{"download_controller_type", "game_listeners"}, {"download_controller_data", controller}}), map());
  start();
  wait(Seconds(6));  // One poll.
  const std::vector<ChannelCall> pushes = cloud_channel(*this).calls("SYNC_SET_DOWNLOAD_PROGRESS");
  ASSERT_FALSE(pushes.empty());
  EXPECT_EQ(pushes.back().params["downloading_size"], 0);
  EXPECT_EQ(pushes.back().params["total_download_size"], 0);
  EXPECT_EQ(facade().get_download_info_for_ui()["downloadSpeed"], 0);
  cloud_sdk(*this).inject("EVT_GET_CURRENT_DOWNLOAD_SPEED", {});  // The streaming SDK asks for the speed.
  settle();
  const std::vector<ChannelCall> speeds = cloud_channel(*this).calls("CAST_DOWNLOAD_SPEED_CHANGED");
  ASSERT_FALSE(speeds.empty());
  EXPECT_EQ(speeds.back().params["speed"], 0);
}

// The play time runs out while the trial game streams: the 45 s tip, one stop, and no further start.
TEST_F(CloudFacadeTest, WhenThePlayTimeRunsOutTheStreamStopsOnceAndAFurtherStartIsRefused) {
  backend().service<CloudService>().config_reply.set(
      "playTimeInfo", parse(R"({"timeCtl":{"playTimeSec":0,"limitTimeSec":600,"maxLimitTimeSec":900},
                                "nextInterval":60})"));
  backend().service<CenterLookups>().play_time_replies = parse(R"([
      {"timeCtl":{"playTimeSec":60,"limitTimeSec":600,"maxLimitTimeSec":900},"nextInterval":60},
      {"timeCtl":{"playTimeSec":900,"limitTimeSec":600,"maxLimitTimeSec":900},"nextInterval":60,
       "msg":{"templateId":"901004"}}])");
  setup();
  start();
  wait(Seconds(70));
  const std::vector<ChannelCall> tips = cloud_channel(*this).calls("ASYNC_SHOW_TIPS");
  ASSERT_FALSE(tips.empty());
  EXPECT_EQ(tips.back().params["scene"], "play_time_over");
  EXPECT_TRUE(cloud_channel(*this).calls("ASYNC_STOP_CLOUD_GAME").empty());
  wait(Seconds(50));  // Past the tip's 45 s.
  EXPECT_EQ(cloud_channel(*this).calls("ASYNC_STOP_CLOUD_GAME").size(), 1u);
  wait(Seconds(300));
  EXPECT_EQ(cloud_channel(*this).calls("ASYNC_STOP_CLOUD_GAME").size(), 1u);
  const Spy started;
  facade().start_cloud_game(started);
  settle();
  EXPECT_EQ(show(started.only()),
            "[false," + std::to_string(CLOUD_GAME_ERROR_CODES::CLOUD_TIME_END) + ",\"cloud time end\"]");
}

class CloudProfileStartTest : public SdkTestOn<Os::kAndroid> {};

TEST_F(CloudProfileStartTest, ThePhoneStartsTheScriptProfilerWhenItsDebugOptionIsOn) {
  package_cloud_vendor(*this, map({{"cloud_game_mode", "mobile"}, {"game_product_id", "demo"}}));
  publish_static_config(*this, map({{"cloud_sdk_config", map()}}));
  use<CloudConfig>().DEBUG_OPTIONS.TestEnableScriptProfile = true;
  const Spy inited;
  use<CloudGameVendor>().init(VendorOptions(map()), inited);
  settle();
  EXPECT_EQ(logged("profile_start begin"), 1);
}

class ProductAdapterTest : public SdkTest {};
VUVODEZ_ON_EVERY_OS(ProductAdapterTest);

TEST_P(ProductAdapterTest, TheDownloaderOfTheFullGameIsAModuleOfTheCatalogOrAbsent) {
  const Value downloader = sdk().catalog().find("cloud_game.product_adapter")->variable("asset_download");
  if (GetParam() == Os::kWindows) {
    EXPECT_TRUE(downloader.is_nil());
    return;
  }
  EXPECT_EQ(downloader,
            GetParam() == Os::kIos ? "cloud_game.asset_download_odr" : "cloud_game.asset_download_default");
  EXPECT_NE(sdk().catalog().find(downloader.text()), nullptr);
}

TEST(NeedInterceptErrorTest, OnlyCodesOfSevenDigitsFrom5002OnBelongToTheCaller) {
  struct Case {
    Value code;
    bool intercepted;
  };
  const std::vector<Case> cases = {{Value(), true}, {5001005, true}, {5003001, false}, {7000001, false},
                                   {10086, true},   {"-5001", true}, {5002, true},     {50020, false},
                                   {"abcde", true}, {5002.0, true}};
  for (const Case& each : cases) {
    EXPECT_EQ(CloudManager::need_intercept_error(each.code), each.intercepted) << show(each.code);
  }
}

}  // namespace
}  // namespace vuvodez::test
