#include "tests/native/native_game.h"

namespace vuvodez::test {
namespace {

class NativeCloudTest : public NativeGameTest {
 protected:
  Value event(std::string_view listener) { return last(listener).at(0)["data"]; }
};
VUVODEZ_ON_EVERY_OS(NativeCloudTest);

TEST_P(NativeCloudTest, AFailedStartStillAnswers200WithItsResultCode) {
  call("native.modules.cloud_game", "is_cloud_game_available", list({cb("available")}));
  EXPECT_EQ(
      show(last("available")),
      R"([{"code":200,"data":{"available":true},"msg":"get cloud game available success","type":"formatted"}])");
  call("native.modules.cloud_game", "start_cloud_game", list({cb("started")}));
  EXPECT_TRUE(includes(last("started").at(0), R"({"code":200,"data":{"result_code":1}})"))
      << show(last("started"));
}

TEST_P(NativeCloudTest, EventsGoToTheLatestListenerAndAnswersWithoutQuestionsAreDropped) {
  call("native.modules.cloud_game", "cb_set_download_speed", list({100}));
  call("native.modules.cloud_game", "register_cloud_event_listener", list({cb("first")}));
  call("native.modules.cloud_game", "cb_set_download_speed", list({200}));
  EXPECT_EQ(show(event("first")), R"({"max_speed":200,"type":"set_speed"})");

  call("native.modules.cloud_game", "register_cloud_event_listener", list({cb("second")}));
  call("native.modules.cloud_game", "cb_set_download_speed", list({300}));
  EXPECT_EQ(heard("first").size(), 1u);
  EXPECT_EQ(show(event("second")), R"({"max_speed":300,"type":"set_speed"})");

  call("native.modules.cloud_game", "notify_download_progress", list({map({{"download_progress", 1}})}));
  EXPECT_EQ(heard("second").size(), 1u);
}

TEST_P(NativeCloudTest, TheTablesAreReadAsVariables) {
  EXPECT_EQ(read("native.modules.cloud_game", "PARAMS_KEY")["TIME_DOWN"], "remain_time");
  EXPECT_EQ(read("native.modules.cloud_game", "START_GAME_RESULT_CODE")["CODE_GO_MINI_GAME"], 2);
}

}  // namespace
}  // namespace vuvodez::test
