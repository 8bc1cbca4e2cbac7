/*
 * Checks which events a native game's cloud listener hears and how its answers return to those who
 * asked. The fixture's constructor registers the listener before a test body runs. Questions are
 * then raised through the controller, a start attempt or the facade's own callbacks, and the
 * events are read as text once the work has settled. The event text grows over a test and is not
 * reset.
 */
#include "tests/native/native_game.h"
#include "vuvodez/cloud_game/ctrl_proxys/res_state_listener.h"
#include "vuvodez/core/text.h"

namespace vuvodez::test {
namespace {

// The cloud flow's questions and notices, as they reach a native game's one listener.
class NativeCloudEventsTest : public NativeGameTest {
 protected:
  NativeCloudEventsTest() {
    call("native.modules.cloud_game", "register_cloud_event_listener", list({cb("events")}));
  }
  std::string events() {
    std::string all;
    for (const Value& args : heard("events")) {
      EXPECT_TRUE(includes(args.at(0), R"({"code":200,"msg":"","type":"formatted"})")) << show(args);
      all += show(args.at(0)["data"]);
    }
    return all;
  }
  // The name is built around the argument: "visibility_change" asks for
  // _test_get_visibility_change_listener. The function's first result is the callback that the
  // test then calls in the cloud side's place.
  Callback facade_listener(std::string_view name) {
    return Fixture::call("cloud_game.cloud_game_facade", concat("_test_get_", name, "_listener"))[0]
        .callback();
  }
};
VUVODEZ_ON_EVERY_OS(NativeCloudEventsTest);

TEST_P(NativeCloudEventsTest, SpeedQuestionsAskOnceAndOneAnswerServesThemAll) {
  CDLC_GAME_LISTENERS& controller = use<CDLC_GAME_LISTENERS>();
  const Spy first, second;
  controller.get_current_download_speed(first);
  // Joins the question that is already open, so the game hears one get_speed for both callers.
  controller.get_current_download_speed(second);
  settle();
  EXPECT_EQ(events(), R"({"type":"get_speed"})");

  call("native.modules.cloud_game", "notify_actual_download_speed", list({map({{"actual_speed", 300}})}));
  EXPECT_EQ(show(first.only()), R"([{"actual_speed":300}])");
  EXPECT_EQ(show(second.only()), R"([{"actual_speed":300}])");
  // No question is open now, so this answer reaches nobody.
  call("native.modules.cloud_game", "notify_actual_download_speed", list({map({{"actual_speed", 1}})}));
  EXPECT_EQ(first.count(), 1u) << "the answered questions are closed";

  const Spy third;
  controller.get_current_download_speed(third);
  settle();
  // The text still includes the first question. The second get_speed shows that asking works again
  // once the earlier question was answered.
  EXPECT_EQ(events(), R"({"type":"get_speed"}{"type":"get_speed"})");
}

TEST_P(NativeCloudEventsTest, AFailedStartLimitsTheGamesDownload) {
  // No cloud vendor was set up here, so the start gives result code 1, and the last event heard is
  // the speed limit.
  call("native.modules.cloud_game", "start_cloud_game", list({cb("started")}));
  EXPECT_EQ(last("started").at(0)["data"]["result_code"], 1);
  const Value event = last("events").at(0)["data"];
  EXPECT_EQ(event["type"], "set_speed") << show(event);
  EXPECT_TRUE(event["max_speed"].is_number()) << show(event);
}

TEST_P(NativeCloudEventsTest, VisibilityAndThePauseCountdownBecomeEvents) {
  facade_listener("visibility_change")(false);
  facade_listener("alive_count_down")(119);
  // A negative time is passed on as it is, not raised to zero.
  facade_listener("alive_count_down")(-1);
  settle();
  EXPECT_EQ(events(), R"({"type":"visibility_change","visibility":false})"
                      R"({"remain_time":119,"type":"session_time_down"})"
                      R"({"remain_time":-1,"type":"session_time_down"})");
}

}  // namespace
}  // namespace vuvodez::test
