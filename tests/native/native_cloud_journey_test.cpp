/*
 * Follows a mobile cloud game from start to the handover to the local game, and a start that the
 * cloud SDK refuses. The vendor package and static config are put in place by the constructor,
 * before the game is initialised. Each test then initialises the game and the cloud vendor, lets
 * that settle, registers the listener and starts. Progress flows as questions to the listener and
 * answers through notify_download_progress.
 */
#include <algorithm>

#include "tests/cloud_game/cloud_fixture.h"
#include "tests/native/native_game.h"
#include "vuvodez/cloud_game/cloud_biz_download.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"

namespace vuvodez::test {
namespace {

// A native game that streams on a phone and fetches its own package, answering the cloud flow's questions.
class NativeCloudJourneyTest : public NativeGameTest {
 protected:
  NativeCloudJourneyTest() {
    package_cloud_vendor(*this, map({{"cloud_game_mode", "mobile"}, {"game_product_id", "demo"}}));
    publish_static_config(*this, map({{"cloud_sdk_config", map()}}));
  }
  // The events the listener got, by type.
  std::vector<std::string> events() {
    std::vector<std::string> types;
    // An event without a type is kept as an empty string, so the list has one entry for each event
    // heard.
    for (const Value& args : heard("events")) types.push_back(args.at(0)["data"]["type"].text_or(""));
    return types;
  }
  size_t count(std::string_view type) {
    // Kept in a variable because begin and end must come from the same vector, and events() builds
    // a new one on each call.
    const std::vector<std::string> all = events();
    return static_cast<size_t>(std::count(all.begin(), all.end(), type));
  }
};
VUVODEZ_ON_MOBILE(NativeCloudJourneyTest);

TEST_P(NativeCloudJourneyTest, ProgressQuestionsAreAskedOnceAndAFullAnswerHandsOverToTheLocalGame) {
  init();
  ASSERT_EQ(show(heard("inited")), "[[true,200]]");
  use<CloudGameVendor>().init(VendorOptions(map()), Spy());
  settle();
  call("native.modules.cloud_game", "register_cloud_event_listener", list({cb("events")}));
  call("native.modules.cloud_game", "start_cloud_game", list({cb("started")}));
  EXPECT_EQ(show(last("started")),
            R"([{"code":200,"data":{"result_code":0},"msg":"start cloud game success","type":"formatted"}])");

  wait(Seconds(16));  // The flow asks every 5 s; the game has not answered yet.
  // The 5, 10 and 15 second marks have all passed, yet there is one question, because an open one
  // is not repeated.
  EXPECT_EQ(count("get_download_progress"), 1u);
  call("native.modules.cloud_game", "notify_download_progress",
       list({map({{"download_progress", 0.5},
                  {"recv_bytes", 50},
                  {"total_bytes", 100},
                  {"state", "downloading"}})}));
  // Half the package is not enough for the handover, but the answer closes the question, so the
  // next interval asks again.
  EXPECT_NE(use<CloudDownloadBiz>().current_state(), "game_res_ready");

  wait(Seconds(5));
  EXPECT_EQ(count("get_download_progress"), 2u);
  call(
      "native.modules.cloud_game", "notify_download_progress",
      list({map(
          {{"download_progress", 1}, {"recv_bytes", 100}, {"total_bytes", 100}, {"state", "downloading"}})}));
  // The state text still says "downloading", so it is the full progress that makes the package
  // ready.
  EXPECT_EQ(use<CloudDownloadBiz>().current_state(), "game_res_ready");
  call("native.modules.cloud_game", "notify_download_progress", list({map({{"download_progress", 1}})}));
  EXPECT_EQ(count("get_download_progress"), 2u) << "an answer without a question changes nothing";
}

TEST_P(NativeCloudJourneyTest, AFailedStartAnswers200WithItsCodeAndSetsTheDefaultSpeed) {
  init();
  use<CloudGameVendor>().init(VendorOptions(map()), Spy());
  settle();
  call("native.modules.cloud_game", "register_cloud_event_listener", list({cb("events")}));
  // The SDK's own code 7 does not reach the game: the answer has code 200 outside and result code
  // 1 inside.
  cloud_sdk(*this).start_codes = {7};
  call("native.modules.cloud_game", "start_cloud_game", list({cb("started")}));
  EXPECT_TRUE(includes(last("started").at(0), R"({"code":200,"data":{"result_code":1}})"))
      << show(last("started"));
  ASSERT_GE(count("set_speed"), 1u);
  Value max_speed;  // The failed start also closes the view, which the listener hears after the speed.
  for (const Value& args : heard("events")) {
    // Events without a speed are skipped, and a later speed replaces an earlier one, so the last
    // limit is the one compared.
    if (args.at(0)["data"].has("max_speed")) max_speed = args.at(0)["data"]["max_speed"];
  }
  EXPECT_EQ(max_speed, CloudConfig::DEFAULT_MAX_DOWN_SPEED);
}

}  // namespace
}  // namespace vuvodez::test
