/*
 * Drives the cloud time limit checker with scripted play-time replies and checks when it polls,
 * what play time it reports and which stage it reaches. A test sets the replies, starts the
 * polling through a cloud connection or start_poll_time, lets time pass with wait, and then reads
 * the polls the backend recorded. checker() has to run before connect(), since it fetches the
 * cloud config whose count and interval the first polls rest on.
 */
#include "sandbox/backend/account/center_lookups.h"
#include "tests/cloud_game/cloud_fixture.h"
#include "vuvodez/cloud_game/cloud_connect_statemachine.h"
#include "vuvodez/cloud_game/cloud_time_limit_checker.h"
#include "vuvodez/core/exports.h"

namespace vuvodez::test {
namespace {

class TimeLimitTest : public SdkTestOn<Os::kAndroid> {
 protected:
  CloudTimeLimitChecker& checker() {
    // The set-up runs at the first call in a test; later calls do not repeat the config request or
    // init().
    if (!ready_) {
      package_cloud_vendor(*this, map({{"game_product_id", "demo"}}));
      use<CloudConfig>().init_config({});
      publish_static_config(*this, parse(R"({"cloud_sdk_config":{}})"));
      // Set before the request below, which fetches it. With 600 seconds played and an interval of
      // 120, the first poll reports 720.
      backend().service<CloudService>().config_reply.set(
          "playTimeInfo", parse(R"({"timeCtl":{"playTimeSec":600},"nextInterval":120})"));
      use<CloudApis>().get().request_cloud_config({});
      settle();
      use<CloudTimeLimitChecker>().init();
      ready_ = true;
    }
    return use<CloudTimeLimitChecker>();
  }
  Value polls() { return backend().service<CenterLookups>().play_time_polls; }
  void connect() {
    use<CloudConnectStateMachine>().connect_remote(map(), [](bool) {});
    settle();
  }

  bool ready_ = false;
};

TEST_F(TimeLimitTest, ThePollCountsFromTheFirstStateAndEndsAtTheKick) {
  CenterLookups& lookups = backend().service<CenterLookups>();
  lookups.play_time_replies = parse(R"([
      {"timeCtl":{"playTimeSec":720},"nextInterval":60,"msg":{"templateId":"901001"}},
      {"timeCtl":{"playTimeSec":780},"nextInterval":60,"msg":{"templateId":"901000"}},
      {"timeCtl":{"playTimeSec":840},"nextInterval":60,"msg":{"templateId":"901004"}}])");
  std::vector<std::string> stages;
  checker().register_time_limit_state_changed(
      [&stages](const Value& record) { stages.push_back(record["stage"].text()); });
  checker().on_change_from_cloud_config();
  connect();
  ASSERT_EQ(polls().size(), 1u);
  EXPECT_EQ(show(polls().at(0)), R"({"msgToken":"msg-token-1","playSeconds":720})");
  // Polls fall at 0, 60 and 120 seconds after the connection. A fourth would fall at 180, inside
  // the 200, so a count of 3 shows that the last reply ended the chain.
  wait(Seconds(200));
  EXPECT_EQ(polls().size(), 3u);
  EXPECT_EQ(polls().at(1)["playSeconds"], 780);  // The reply's count plus the interval it gave.
  EXPECT_EQ(stages, (std::vector<std::string>{"in_experience_time", "play_total_time_coming",
                                              "play_total_time_coming_2", "play_total_time_end"}));
  checker().stop_poll_time();
  checker().start_poll_time();
  wait(Seconds(200));
  EXPECT_EQ(polls().size(), 3u);
  // A request outside the chain, dropped after a stop, does not end the kicked chain.
  checker().stop_poll_time();
  checker().request_time_config({});
  settle();
  checker().start_poll_time();
  wait(Seconds(200));
  // The fourth poll is the direct request; the new start adds none.
  EXPECT_EQ(polls().size(), 4u);
}

// An interval that is no duration, or beyond 30 days, leaves the poll at the interval it had.
TEST_F(TimeLimitTest, AnIntervalThatIsNoDurationKeepsThePollGoing) {
  backend().service<CenterLookups>().play_time_replies = parse(R"([
      {"timeCtl":{"playTimeSec":720},"nextInterval":1e300},
      {"timeCtl":{"playTimeSec":780},"nextInterval":9223372036854775807},
      {"timeCtl":{"playTimeSec":840},"nextInterval":-1}])");
  checker().on_change_from_cloud_config();
  connect();
  ASSERT_EQ(polls().size(), 1u);
  // The 120 seconds from the cloud config stay in force: nothing at 119, the second poll at 120.
  wait(Seconds(119));
  EXPECT_EQ(polls().size(), 1u);
  wait(Seconds(1));
  EXPECT_EQ(polls().size(), 2u);
  wait(Seconds(600));
  // At 120 seconds apart, polls 3 and 4 fall at 240 and 360. Getting to 4 means that each of the
  // three bad intervals was passed over.
  EXPECT_GE(polls().size(), 4u);
}

TEST_F(TimeLimitTest, TheDoubleCheckMovesTheStageWhenTheServerSaysNothing) {
  // 4000 seconds is past the limit of 3600 but short of 36000, and no msg comes with it, so the
  // stage has to follow from the numbers alone.
  backend().service<CenterLookups>().play_time_replies =
      parse(R"([{"timeCtl":{"playTimeSec":4000,"limitTimeSec":3600,"maxLimitTimeSec":36000}}])");
  const Spy moved;
  checker().register_time_limit_state_changed(moved);
  // The same callback registered twice still hears of the change once.
  checker().register_time_limit_state_changed(moved);
  const Spy answered;
  checker().start_poll_time();
  settle();
  EXPECT_EQ(checker().current_state_info()["stage"], "experience_time_end");
  EXPECT_EQ(moved.count(), 1u);
}

TEST_F(TimeLimitTest, AReplyAfterTheStopIsDroppedAndTheNextStartPollsAtOnce) {
  backend().delay("/cloud.msg.check", Seconds(5));
  checker().start_poll_time();
  checker().stop_poll_time();
  // The delayed reply comes after 5 seconds, within this wait but after the stop, and must leave
  // the stage as it was.
  wait(Seconds(6));
  EXPECT_EQ(checker().current_state_info()["stage"], "unkonwn");
  checker().start_poll_time();
  settle();
  EXPECT_EQ(polls().size(), 2u);
}

TEST_F(TimeLimitTest, TheDefaultsAndTablesAreExported) {
  checker();
  const ExportTable& exports = *sdk().catalog().find("cloud_game.cloud_time_limit_checker");
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"DEFAULT_EXPERIENCE_TIME_LIMIT_SEC", "3600"},
      {"DEFAULT_TOTAL_TIME_LIMIT_SEC", "36000"},
      {"DEFAULT_DOWNLOAD_COMPLETE_EXPERIENCE_LIMIT_SEC", "1800"},
      {"SERVICE", R"({"CLOUD_MSG_CHECK":"cloud.msg.check"})"},
      {"POLL_SCENE", R"({"SCENE_KICK":1,"SCENE_NORMAL":0})"},
      {"POLL_STATUS", R"({"STATUS_POLLING":1,"STATUS_STOP":0})"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(exports.variable(c.name)), c.shown) << c.name;
  EXPECT_EQ(exports.variable("ENV")["PRE_RELEASE"], "pre_release");
}

TEST_F(TimeLimitTest, ACountBeyondTheRangeOfWholeNumbersIsSentAsItStands) {
  checker();
  backend().service<CenterLookups>().play_time_replies = parse(R"([{"timeCtl":{"playTimeSec":1e300}}])");
  connect();
  // The reply gives no interval, so the second poll comes after the 120 seconds already set.
  // Adding 120 to 1e300 leaves the same double, hence the exact comparison.
  wait(Seconds(121));
  ASSERT_EQ(polls().size(), 2u);
  EXPECT_EQ(polls().at(1)["playSeconds"].number(), 1e300);
}

}  // namespace
}  // namespace vuvodez::test
