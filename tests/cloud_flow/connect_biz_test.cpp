/*
 * Drives the cloud connection's business layer from end to end: a scripted play-time reply goes in
 * at the sandbox backend, and the states, records, callback answers and native channel calls that
 * come out are checked. A test must script the backend before init or connect_remote, then call
 * settle() before it looks at results. Play time is in seconds on the wire and in some records, in
 * minutes in others, and several tests pin down which is which.
 */
#include "vuvodez/cloud_game/cloud_biz_connect.h"

#include <algorithm>
#include <string>
#include <vector>

#include "sandbox/backend/cloud_service.h"
#include "tests/cloud_game/cloud_fixture.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "vuvodez/cloud_game/cloud_connect_statemachine.h"
#include "vuvodez/cloud_game/cloud_state_manager.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class ConnectBizTest : public SdkTestOn<Os::kAndroid> {
 protected:
  ConnectBizTest() {
    package_cloud_vendor(*this, map({{"cloud_game_mode", "mobile"}, {"game_product_id", "demo"}}));
    publish_static_config(*this, map({{"cloud_sdk_config", map()}}));
    game_.configure();
    use<CloudConfig>().init_config({});
    // Registered before any init or connect, which is why a test can expect initting as the first
    // entry. Repeated states are kept, while last_time is overwritten by each notice and so
    // belongs to the latest state.
    use<CloudConnBiz>().register_conn_biz_state_change_listener(
        [this](const Value&, const Value& biz, const Value& time) {
          states.push_back(biz["state"].text());
          last_time = time;
        });
  }
  // Sets the reply for later requests, so call it before init or connect_remote. All three
  // arguments are seconds: 90, 600, 7200 is a minute and a half played, ten minutes of experience
  // time and two hours in total.
  void play_time(int played, int experience, int total) {
    backend().service<CloudService>().config_reply.set(
        "playTimeInfo",
        map({{"timeCtl",
              map({{"playTimeSec", played}, {"limitTimeSec", experience}, {"maxLimitTimeSec", total}})},
             {"nextInterval", 120}}));
  }

  Game game_{world(), device()};
  std::vector<std::string> states;
  Value last_time;
};

TEST_F(ConnectBizTest, PlayTimeUsedUpAtStartEndsCloudPlayAtOnce) {
  // Played equals the total, so nothing is left: reaching the limit exactly already counts as used
  // up.
  play_time(7200, 600, 7200);
  const Spy connected, available;
  use<CloudConnBiz>().connect_remote(map({{"is_manual_connect", true}}), connected);
  settle();
  EXPECT_EQ(show(connected.only()),
            "[false," + std::to_string(CLOUD_GAME_ERROR_CODES::CLOUD_TIME_END) + ",\"cloud time end\"]");
  use<CloudConnBiz>().check_cloud_available(available);
  settle();
  EXPECT_EQ(show(available.only()), "[true,false]");
  EXPECT_EQ(states.front(), "initting");
  EXPECT_EQ(states.back(), "time_end");
  EXPECT_TRUE(cloud_channel(*this).calls("ASYNC_START_CLOUD_GAME").empty());
}

TEST_F(ConnectBizTest, ListenersGetMinutesAndTheCurrentRecordSeconds) {
  play_time(90, 600, 7200);
  const Spy inited;
  CloudConnBiz& biz = use<CloudConnBiz>();
  biz.init(map(), inited);
  settle();
  EXPECT_EQ(show(inited.only()), "[true]");
  EXPECT_EQ(states.back(), "has_time");
  // Listeners get 90 / 60 = 1.5 and (600 - 90) / 60 = 8.5, with the fractions kept.
  EXPECT_EQ(last_time["current_play_time_min"], 1.5);
  EXPECT_EQ(last_time["remain_experience_play_time_min"], 8.5);
  // The same key holds 90 here, not 1.5: this record is in seconds in spite of the _min in its
  // name.
  EXPECT_EQ(biz.current_time_limit_state_info()["current_play_time_min"], 90);
  // Once initialised, a further initialisation does nothing and answers nothing.
  const Spy again;
  biz.init(map(), again);
  settle();
  EXPECT_EQ(again.count(), 0u);
}

TEST_F(ConnectBizTest, TheStateManagerLogsAnErrorsMessageAndPassesOnlyTypeAndCode) {
  use<Log>().open_log(true);
  use<CloudStateManager>().on_connect_error(ErrorType::CloudCGError, 7016001, "edge node lost");
  settle();
  // The message is in one log line only, so just one of the two on_connect_error lines below can
  // carry it. The 2 in those lines is ErrorType::CloudCGError.
  EXPECT_EQ(logged("edge node lost"), 1);
  EXPECT_EQ(logged("on_connect_error: 2 7016001"), 2);  // The state manager's warning, then the machine's.
}

// Seconds played against a total of 7200 and an experience time of 600; the used time can pass the limit.
class PlayTimeLeftTest : public ConnectBizTest, public testing::WithParamInterface<int> {};

TEST_P(PlayTimeLeftTest, TheDialogsRecordCountsPlayTimeLeftInSecondsAndNeverBelowZero) {
  const int played = GetParam();
  play_time(played, 600, 7200);
  use<CloudConnBiz>().init(map(), Spy());
  settle();
  const Value info = use<CloudStateManager>().get_download_info_for_ui();
  // Keys ending in Min hold seconds here; the one ending in Minute holds 7200 / 60 = 120. With 90
  // played, 7110 and 510 remain; with 7300 the differences are -100 and -6700, and both are held
  // at 0.
  EXPECT_EQ(info["curPlayTimeMin"], played);
  EXPECT_EQ(info["downloadAsPlayTotalTimeMin"], 7200);
  EXPECT_EQ(info["downloadAsPlayTotalTimeMinute"], 120);
  EXPECT_EQ(info["remainPlayTimeMin"], std::max(0, 7200 - played));
  EXPECT_EQ(info["remainPurePlayTimeMin"], std::max(0, 600 - played));
}

INSTANTIATE_TEST_SUITE_P(Played, PlayTimeLeftTest, testing::Values(90, 7200, 7300));

// The business machine, and the state manager under its own names, offer the connection's tables as they are.
TEST_F(ConnectBizTest, TheConnectionsTablesArePassedThroughUnchanged) {
  const ExportTable& connect = *sdk().catalog().find("cloud_game.cloud_connect_statemachine");
  const struct {
    const char* module;
    const char* name;
    const char* from;
  } cases[] = {{"cloud_biz_connect_statemachine", "LIMIT_STAGES", "LIMIT_STAGES"},
               {"cloud_biz_connect_statemachine", "CONNECT_STATE", "STATES"},
               {"cloud_biz_connect_statemachine", "CONNECT_PARAMS", "PARAMS"},
               {"cloud_biz_connect_statemachine", "CONNECT_STATE_INFO_KEY", "STATE_INFO_KEY"},
               {"cloud_state_manager", "TIME_LIMIT_STAGES", "LIMIT_STAGES"},
               {"cloud_state_manager", "CONNECT_STATES", "STATES"},
               {"cloud_state_manager", "CONNECT_PARAMS", "PARAMS"},
               {"cloud_state_manager", "CONNECT_STATE_INFO_KEY", "STATE_INFO_KEY"}};
  for (const auto& c : cases) {
    const ExportTable& module = *sdk().catalog().find(concat("cloud_game.", c.module));
    EXPECT_EQ(show(module.variable(c.name)), show(connect.variable(c.from))) << c.module << " " << c.name;
    // Two absent tables could also print alike, so the source must be a map for the comparison to
    // mean anything.
    EXPECT_TRUE(connect.variable(c.from).is_map()) << c.from;
  }
}

// A micro-client, whose view is always there: the network-error dialog of a failed start-up can show.
class SelfStartConnectBizTest : public SdkTestOn<Os::kAndroid> {
 protected:
  SelfStartConnectBizTest() {
    package_micro_client(*this);
    publish_static_config(*this, map({{"cloud_sdk_config", map()}}));
    game_.configure();
    use<CloudConfig>().init_config({});
  }
  Game game_{world(), device()};
};

TEST_F(SelfStartConnectBizTest, AFailedConfigurationOffersARetryThatConnectsUnderTheLoadingIndicator) {
  backend().script(sandbox::CloudService::kConfig, sandbox::Response::failure(500));
  const Spy inited;
  use<CloudConnBiz>().init(map(), inited);
  settle();
  ASSERT_EQ(inited.count(), 1u);
  EXPECT_FALSE(inited.last()[0].truthy());
  EXPECT_EQ(use<CloudConnBiz>().current_state(), "idle");
  Page page(*this);
  const Value record = page.startup_data()["init_params"]["dialog_info"];
  EXPECT_EQ(record["scene"], "network_error_retry");
  EXPECT_TRUE(record["message"].text().ends_with("(3-500)")) << record["message"].text();
  EXPECT_TRUE(cloud_channel(*this).calls("CAST_SHOW_LOADING").empty());
  // Button 2 is the retry. The test makes no second init call: the press runs the initialisation
  // again and goes on to start the stream, hence the single start call below.
  page.post(map({{"chl", "cloud_game"}, {"type", "btn_click_event"}, {"params", map({{"btn_id", "2"}})}}));
  settle();
  EXPECT_EQ(show(inited.last()), "[true]");  // The same callback hears of the retry.
  EXPECT_EQ(use<CloudConnBiz>().current_state(), "has_time");
  EXPECT_FALSE(cloud_channel(*this).calls("CAST_SHOW_LOADING").empty());
  EXPECT_EQ(cloud_channel(*this).calls("ASYNC_START_CLOUD_GAME").size(), 1u);
}

TEST(TimeLimitRecordTest, AnUnknownStageHoldsTheStageAlone) {
  // The stage decides which fields are worked out: for this one, play_time_sec is dropped from the
  // result.
  const Value record =
      CloudConnBiz::parse_time_limit_state_info(map({{"stage", "unkonwn"}, {"play_time_sec", 5}}), 60);
  EXPECT_EQ(show(record), R"({"stage":"unkonwn"})");
  const Value ended = CloudConnBiz::parse_time_limit_state_info(
      map({{"stage", "play_total_time_end"}, {"play_time_sec", 7260}, {"total_time_limit_sec", 7200}}), 60);
  // 7260 / 60 = 121 minutes played, 60 seconds over the total, so the remainder is 0 rather than
  // -1. No experience limit is given, and that remainder is 0 as well.
  EXPECT_TRUE(includes(ended, R"({"is_total_play_time_end":true,"remain_play_total_time_min":0,
                                  "remain_experience_play_time_min":0,"current_play_time_min":121})"));
}

}  // namespace
}  // namespace vuvodez::test
