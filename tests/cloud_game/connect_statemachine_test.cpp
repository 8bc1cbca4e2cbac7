/*
 * Drives the cloud connect state machine against a simulated host and backend and checks which
 * states it passes, how often the host is asked to start a stream, and what reaches the caller's
 * callback. The fixture prepares the machine on first use and gathers its state records. Start
 * codes queued on the simulated SDK decide how the attempts end. Work is asynchronous, so a test
 * settles pending work or advances time before it reads results, and the retry tests depend on
 * those waits.
 */
#include <algorithm>

#include "sandbox/host/device_service.h"
#include "tests/cloud_game/cloud_fixture.h"
#include "vuvodez/cloud_game/cloud_connect_statemachine.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

class ConnectTest : public SdkTestOn<Os::kAndroid> {
 protected:
  // Packages the vendor, loads the configuration and subscribes to state changes once, before a
  // test can call init, so states_ also holds the first transition. Later calls return the same
  // machine with no second subscription, which would record each state twice.
  CloudConnectStateMachine& machine() {
    if (!ready_) {
      package_cloud_vendor(*this, map({{"game_product_id", "demo"}}), CLOUD_SDK_NAMES::KESGAME_CLOUD_GAME);
      use<CloudConfig>().init_config({});
      publish_static_config(*this, parse(R"({"cloud_sdk_config":{}})"));
      use<CloudConnectStateMachine>().register_connect_state_changed(
          [this](const Value& record) { states_.push_back(record["state"].text()); });
      ready_ = true;
    }
    return use<CloudConnectStateMachine>();
  }
  Value state() { return machine().current_connect_state(); }
  // Counts the start requests since the test began, so a test interested in one step compares it
  // with an earlier reading.
  size_t starts() { return cloud_channel(*this).calls("ASYNC_START_CLOUD_GAME").size(); }
  void init_and_connect(const Value& params, Callback cb) {
    machine().init(map(), {});
    machine().connect_remote(params, cb);
    settle();
  }

  std::vector<std::string> states_;
  bool ready_ = false;
};

// The callback runs before the machine moves on: it still reads initting, while the caller reads
// init_succ as soon as init returns, with no settling between.
TEST_F(ConnectTest, InitialisationEndsInsideTheCallAndTheCallbackSeesItRunning) {
  Value seen;
  machine().init(map(), [&](bool succ) { seen = concat(succ, " ", machine().current_connect_state()); });
  EXPECT_EQ(seen, "true initting");
  EXPECT_EQ(state(), "init_succ");
  EXPECT_EQ(join(states_, ","), "initting,init_succ");
}

TEST_F(ConnectTest, TheInitialisationStatisticLeavesThePlayConfigurationAsItWas) {
  machine();
  use<CloudApis>().get().init({});
  settle();
  const Value config = use<CloudApis>().get().get_current_play_config();
  ASSERT_EQ(show(config), R"({"fps":60})");
  machine().init(map(), {});
  EXPECT_EQ(state(), "init_succ");
  EXPECT_EQ(show(use<CloudApis>().get().get_current_play_config()), R"({"fps":60})");
}

// With no network the machine goes straight to init_failed: initting is never recorded, and the
// callback is called once.
TEST_F(ConnectTest, WithoutNetworkTheInitialisationFailsOnceWithTheNetworkError) {
  host().service<DeviceService>().change_network(0);
  const Spy inited;
  machine().init(map(), inited);
  EXPECT_EQ(show(inited.only()),
            concat("[false,", CLOUD_GAME_ERROR_CODES::NETWORK_ERROR, ",\"network unavailable\"]"));
  EXPECT_TRUE(
      includes(machine().current_state_info(), concat(R"({"state":"init_failed","err_type":4,"err_code":)",
                                                      CLOUD_GAME_ERROR_CODES::NETWORK_ERROR, "}")));
  EXPECT_EQ(join(states_, ","), "init_failed");
}

TEST_F(ConnectTest, AConnectBeforeInitialisationWaitsAndThenConnects) {
  const Spy connected;
  machine().connect_remote(map(), connected);
  settle();
  EXPECT_EQ(show(connected.only()), "[true]");
  EXPECT_EQ(state(), "connected");
  EXPECT_EQ(join(states_, ","), "initting,init_succ,connecting,connected");
}

// Code 5001005 on a manual connect is not retried: one start, one closing of the view, and the
// code with its message for the caller.
TEST_F(ConnectTest, AGameConnectThatFailsGoesToTheCallerWithTheViewClosed) {
  cloud_sdk(*this).start_codes = {5001005};
  const Spy connected;
  init_and_connect(map({{"is_manual_connect", true}}), connected);
  EXPECT_EQ(show(connected.only()), R"([false,5001005,"start failed"])");
  EXPECT_EQ(starts(), 1u);
  EXPECT_EQ(cloud_channel(*this).calls("SYNC_CLOSE_CLOUD_GAME").size(), 1u);
  EXPECT_EQ(state(), "dis_connect");
}

// Six failures are queued: one for the first connect and five for the cycle, so the starts go from
// 2 after settling to 6 after 21 seconds. The caller's callback is not called at all.
TEST_F(ConnectTest, AnAutomaticConnectThatFailsIsRetriedByACycleOfFiveAttempts) {
  cloud_sdk(*this).start_codes = {10086, 10086, 10086, 10086, 10086, 10086};
  const Spy connected;
  init_and_connect(map(), connected);
  EXPECT_EQ(starts(), 2u);  // The cycle's first attempt reaches the host at once.
  wait(Seconds(21));
  EXPECT_EQ(starts(), 6u);
  EXPECT_TRUE(includes(machine().current_state_info(), R"({"state":"dis_connect","err_code":10086})"));
  EXPECT_FALSE(machine().current_state_info().has("err_msg"));
  EXPECT_EQ(connected.count(), 0u);
  // The same code again brings the dialog, not a second cycle.
  wait(Seconds(30));
  EXPECT_EQ(starts(), 6u);
  const std::vector<ChannelCall> tips = cloud_channel(*this).calls("SYNC_CLOUD_RETRY_CONNECTED");
  ASSERT_FALSE(tips.empty());
  EXPECT_TRUE(std::any_of(tips.begin(), tips.end(),
                          [](const ChannelCall& tip) { return tip.params["text"] == "正在重连(20s)"; }));
  EXPECT_EQ(tips.back().params["text"], "");
}

// Two queued failures use up the first connect and the cycle's first attempt. The third start
// succeeds, and the count still being 3 after 30 more seconds shows that the cycle has ended.
TEST_F(ConnectTest, ASuccessInTheCycleConnectsAndClearsTheTip) {
  cloud_sdk(*this).start_codes = {10086, 10086};
  const Spy connected;
  init_and_connect(map(), connected);
  wait(Seconds(5));
  EXPECT_EQ(starts(), 3u);
  EXPECT_EQ(state(), "connected");
  wait(Seconds(2));
  EXPECT_EQ(cloud_channel(*this).calls("SYNC_CLOUD_RETRY_CONNECTED").back().params["text"], "");
  wait(Seconds(30));
  EXPECT_EQ(starts(), 3u);
}

TEST_F(ConnectTest, AStopInConnectedStopsTheStreamAndClearsTheRecord) {
  init_and_connect(map(), {});
  const Spy stopped;
  machine().stop_connect_remote(map(), stopped);
  settle();
  EXPECT_TRUE(stopped.only()[0].is_true());
  EXPECT_TRUE(includes(machine().current_state_info(), R"({"state":"dis_connect","err_code":0})"));
}

// The time end arrives twice. In pause it changes nothing; once connect_remote has resumed the
// stream, it ends it. The single stop request shows that the first one was dropped.
TEST_F(ConnectTest, ThePlayTimeEndStopsAConnectedStreamButIsDroppedInPause) {
  init_and_connect(map(), {});
  machine().on_pause_game();
  machine().on_connect_time_end();
  settle();
  EXPECT_EQ(state(), "connect_pause");
  const Spy again;
  machine().connect_remote(map(), again);
  settle();
  EXPECT_EQ(show(again.only()), "[true]");
  machine().on_connect_time_end();
  settle();
  EXPECT_EQ(state(), "connect_time_end");
  EXPECT_EQ(cloud_channel(*this).calls("ASYNC_STOP_CLOUD_GAME").size(), 1u);
}

// The held start keeps the machine in connecting. The stop is answered only after the host has
// answered that start, and the machine then ends in dis_connect.
TEST_F(ConnectTest, AStopWhileConnectingWaitsForTheAttempt) {
  cloud_sdk(*this).hold_starts = true;
  init_and_connect(map(), {});
  EXPECT_EQ(state(), "connecting");
  const Spy stopped;
  machine().stop_connect_remote(map(), stopped);
  settle();
  EXPECT_EQ(stopped.count(), 0u);
  cloud_sdk(*this).answer_start();
  settle();
  EXPECT_EQ(stopped.count(), 1u);
  EXPECT_EQ(state(), "dis_connect");
}

// A false entry is a code that is passed on: 5003001 and 7000999 are, 5001005 and 7001001 are not.
// Text is judged by its number, and a missing code is intercepted.
TEST_F(ConnectTest, OnlyCodesOfTheCallersRangeArePassedOn) {
  const struct {
    Value code;
    bool intercepted;
  } cases[] = {{5001005, true}, {5003001, false}, {7000999, false}, {7001001, true},
               {10086, true},   {123, true},      {{}, true},       {"5003001", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(CloudConnectStateMachine::need_intercept_error(c.code), c.intercepted) << show(c.code);
  }
}

// A stream error's code may come as text: it is retried by its value, as a number would be.
TEST_F(ConnectTest, AStreamErrorIsRetriedAutomaticallyByItsCodeAsNumberOrText) {
  init_and_connect(map(), {});
  const struct {
    Value code;
    size_t cycle_attempts;
  } cases[] = {{5001005, 0}, {"5001005", 0}, {8022, 0}, {"8022", 0}, {10086, 1}, {"10087", 1}};
  for (const auto& c : cases) {
    ASSERT_EQ(state(), "connected") << show(c.code);
    const size_t before = starts();
    machine().on_connect_error(ErrorType::CloudCGError, c.code);
    settle();
    EXPECT_EQ(starts() - before, c.cycle_attempts) << show(c.code);
    // A code that is not retried leaves the stream down, so it is connected again here, after the
    // starts were counted. The next case needs to begin in connected.
    if (state() == "dis_connect") machine().connect_remote(map(), {});
    wait(Seconds(21));
  }
}

}  // namespace
}  // namespace vuvodez::test
