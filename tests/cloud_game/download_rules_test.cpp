/*
 * Feeds the download rules with the notices a cloud stream produces, such as speed limits,
 * connection types, server settings and the start of play, and watches what they announce. Two
 * spies receive the results, one for speed limits and one for requests to start the download. The
 * rules remember earlier notices, so the order of calls within a test decides the expected values.
 * The final test covers the strategy object, which announces changes to listeners of its own.
 */
#include <cmath>

#include "tests/cloud_game/cloud_fixture.h"
#include "tests/support/analytics.h"
#include "vuvodez/cloud_game/cloud_download_rules.h"
#include "vuvodez/cloud_game/cloud_download_strategy.h"

namespace vuvodez::test {
namespace {

class DownloadRulesTest : public SdkTestOn<Os::kAndroid> {
 protected:
  // Registers the same two spies on every call. Repeating this must not multiply the notices, or
  // the exact counts below would be wrong.
  CloudDownloadRules& rules() {
    CloudDownloadRules& rules = use<CloudDownloadRules>();
    rules.register_download_speed_limit_listener(limits_);
    rules.register_start_download_listener(starts_);
    return rules;
  }
  Value last_limit() { return limits_.last()[0]; }

  Spy limits_, starts_;
};

// A notice of 0 means the rule's own limit, which is 600 unless the server names another.
TEST_F(DownloadRulesTest, ZeroAndTcpTakeTheRuleLimitWhoseKeyFallsBackToItsDefault) {
  rules().handle_sdk_download_speed_limit(0);
  EXPECT_EQ(last_limit(), 600);
  rules().handle_sdk_config_from_server(map({{"game_res_download_limit_kps", 800}}));
  EXPECT_EQ(last_limit(), 400);  // The minimum speed at once.
  rules().handle_sdk_download_speed_limit(0);
  EXPECT_EQ(last_limit(), 800);
  rules().handle_sdk_config_from_server(map());
  rules().handle_sdk_download_speed_limit(0);
  // A configuration without the key brings back 600 and does not keep the 800 from before.
  EXPECT_EQ(last_limit(), 600);

  rules().handle_sdk_connect_type_changed("tcp");
  rules().handle_sdk_download_speed_limit(250);
  // On tcp the notified 250 is set aside for the rule's limit but remembered, so the change to rtc
  // announces it without a new notice.
  EXPECT_EQ(last_limit(), 600);
  rules().handle_sdk_connect_type_changed("rtc");
  EXPECT_EQ(last_limit(), 250);
  rules().handle_sdk_download_speed_limit(250);
  EXPECT_EQ(last_limit(), 250);
}

TEST_F(DownloadRulesTest, TheFirstSpeedNoticeStartsTheDownloadAndLaterOnesSkip) {
  Analytics analytics(*this);
  rules().handle_sdk_download_speed_limit(100);
  rules().handle_sdk_download_speed_limit(200);
  EXPECT_EQ(starts_.count(), 1u);
  const auto events = analytics.actions("cloud_notify_speed_download");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(includes(events[0], R"({"type":"start","is_priority_high":"true"})"));
  EXPECT_TRUE(includes(events[1], R"({"type":"skip","is_priority_high":"true"})"));
}

// Each notice runs its own delay, so two notices give two starts. Nothing has happened after 9
// seconds and both have fired by 11.
TEST_F(DownloadRulesTest, AStartedStreamStartsTheDownloadAfterTheTimeOut) {
  rules().handle_sdk_cloud_game_started();
  rules().handle_sdk_cloud_game_started();
  wait(Seconds(9));
  EXPECT_EQ(starts_.count(), 0u);
  wait(Seconds(2));
  EXPECT_EQ(starts_.count(), 2u);
  rules().handle_sdk_connect_type_changed("unknown");
  EXPECT_EQ(starts_.count(), 2u);  // The initial type: nothing changes.
}

TEST_F(DownloadRulesTest, AStartTimeOutThatIsNoDurationTakesTheDefault) {
  size_t started = 0;
  for (const Value& timeout : {Value(HUGE_VAL), Value(-1), Value(1e300), Value("1e999"), Value(map())}) {
    SCOPED_TRACE(show(timeout));
    // A valid 4 is set first. If the bad value were merely ignored, the start would come after 4
    // seconds and the check at 9 would fail.
    rules().handle_sdk_config_from_server(map({{"res_down_start_timeout_sec", 4}}));
    rules().handle_sdk_config_from_server(map({{"res_down_start_timeout_sec", timeout}}));
    rules().handle_sdk_cloud_game_started();
    wait(Seconds(9));
    EXPECT_EQ(starts_.count(), started);
    wait(Seconds(2));
    EXPECT_EQ(starts_.count(), ++started);
  }
}

// Unlike the speed limit, a missing key here leaves the earlier value in force.
TEST_F(DownloadRulesTest, TheWifiFlagKeepsItsValueWithoutTheKey) {
  rules().handle_sdk_config_from_server(map({{"limit_download_for_wifi", false}}));
  rules().handle_sdk_config_from_server(map());
  EXPECT_FALSE(use<CloudConfig>().is_limit_speed_for_wifi);
}

TEST_F(DownloadRulesTest, AStrategyChangeIsAnnouncedOnlyWhenTheStrategyDiffers) {
  CloudDownloadStrategy& strategy = use<CloudDownloadStrategy>();
  const Spy changed;
  strategy.register_strategy_changed(changed);
  strategy.update_download_strategy("download_force_in_mobile_network", false);
  // This is the strategy already in use, so setting it again must stay silent.
  EXPECT_EQ(changed.count(), 0u);
  EXPECT_FALSE(strategy.is_user_confirmed_strategy());
  strategy.update_download_strategy("download_in_wifi_only", true);
  EXPECT_EQ(changed.count(), 1u);
}

}  // namespace
}  // namespace vuvodez::test
