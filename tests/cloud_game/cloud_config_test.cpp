/*
 * Drives the cloud play settings, the run statistics and the remaining-time countdown on a
 * simulated device, and checks what they answer, send or write. A fixture picks the operating
 * system; a test then prepares the host's services, such as package metadata or network, fetches
 * the object with use<>() and calls it. Metadata that should count has to be packaged before the
 * first read, because a mode once read as unknown stays so. Objects keep state between calls
 * within a test, and restart() separates what was held in memory from what was stored. Time passes
 * through wait(), so intervals and countdowns are checked to the second.
 */
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include "tests/cloud_game/cloud_fixture.h"
#include "tests/support/analytics.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_time_pass_ticker.h"
#include "vuvodez/core/json.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/log.h"

#include "sandbox/host/device_service.h"
#include "sandbox/host/file_service.h"

namespace vuvodez::test {
namespace {

class CloudConfigTest : public SdkTestOn<Os::kAndroid> {};

// The entry with the matching name stands between two that carry the ability and ask for "cloud".
// Neither the first nor the last position can therefore produce the expected "mobile".
TEST_F(CloudConfigTest, TheNamedEntryWinsOverOneThatOnlyCarriesTheAbility) {
  SamplePackage& package = host().service<SamplePackage>();
  package.add_sdk("other", {"CLOUD_GAME"}).set("meta", map({{"cloud_game_mode", "cloud"}}));
  package.add_sdk("CLOUD_GAME", {}).set("meta", map({{"cloud_game_mode", "mobile"}}));
  package.add_sdk("later", {"CLOUD_GAME"}).set("meta", map({{"cloud_game_mode", "cloud"}}));

  CloudConfig& config = use<CloudConfig>();
  EXPECT_EQ(config.get_cloud_mode(), "mobile");
  EXPECT_EQ(config.get_cloud_mode_name(), "mobile");
}

TEST_F(CloudConfigTest, OfTwoEntriesWithTheAbilityTheLaterOneIsUsed) {
  SamplePackage& package = host().service<SamplePackage>();
  package.add_sdk("first", {"CLOUD_GAME"}).set("meta", map({{"cloud_game_mode", "mobile"}}));
  package.add_sdk("second", {"CLOUD_GAME"}).set("meta", map({{"cloud_game_mode", "abc"}}));

  // A mode outside the known words gets two readings: "abc" is returned as it stands by
  // get_cloud_mode(), while get_cloud_mode_name() turns it into "mobile". The argument of
  // init_config() holds nothing here, so the mode it stores comes from the package.
  CloudConfig& config = use<CloudConfig>();
  config.init_config({});
  EXPECT_EQ(config.get_cloud_mode(), "abc");
  EXPECT_EQ(config.get_cloud_mode_name(), "mobile");
  EXPECT_EQ(config.CloudGameMode, "abc");  // The cloud branch: nothing of the device is derived.
  EXPECT_FALSE(config.SaveAssetDir);
}

TEST_F(CloudConfigTest, WithoutAMetaTheModeStaysUnknownForTheProcess) {
  CloudConfig& config = use<CloudConfig>();
  // This read has to come before the package gets its metadata. It fixes the answer, and the
  // "cloud" entry added afterwards no longer changes it.
  EXPECT_EQ(config.get_cloud_mode_name(), "unknown");
  package_cloud_vendor(*this, map({{"cloud_game_mode", "cloud"}}));
  EXPECT_EQ(config.get_cloud_mode_name(), "unknown");
}

TEST_F(CloudConfigTest, TheCloudEndDerivesOnlyItsOwnDebugSwitch) {
  CloudConfig& config = use<CloudConfig>();
  // Both debug options are requested with debuggable on, so the one that stays false was left out
  // because of the cloud mode and not because the options were ignored.
  config.init_config(parse(R"({"cloud_game_mode":"cloud","debuggable":true,
                               "debug_options":["RUN_CLOUD_SINGLE","DISABLE_DOWNLOAD"]})"));
  EXPECT_TRUE(config.DEBUG_OPTIONS.TestRunCloudSingle);
  EXPECT_FALSE(config.DEBUG_OPTIONS.TestDisableDownload);
  EXPECT_FALSE(config.SaveAssetDir);
}

TEST_F(CloudConfigTest, ADirectAddressNeedsBothPartsInDebugMode) {
  struct Case {
    const char* meta;
    bool with_ip;
  } cases[] = {
      {R"({"game_product_id":"demo","debuggable":true,"direct_connect_ip":"10.0.0.1"})", false},
      {R"({"game_product_id":"demo","debuggable":true,"direct_connect_ip":"10.0.0.1","direct_connect_port":8080})",
       true},
      {R"({"game_product_id":"demo","direct_connect_ip":"10.0.0.1","direct_connect_port":8080})", true},
  };
  for (const Case& c : cases) {
    // Built directly for each row instead of fetched with use<>(), so a flag switched on by one
    // row cannot carry over into the next.
    CloudConfig config(sdk());
    config.init_config(parse(c.meta));
    EXPECT_EQ(config.DEBUG_OPTIONS.cloudStartWithIpEnabled, c.with_ip) << c.meta;
  }
}

TEST_F(CloudConfigTest, TheSpeedLimitFollowsTheForcedValueTheStreamAndTheNetwork) {
  CloudConfig& config = use<CloudConfig>();
  const Spy limit_state = listen("cloud_game_limit_state_changed");
  EXPECT_EQ(config.get_http_kps_limit(), 900);

  // The default of 300 is what the reader gets on network 2. Back on network 1, after
  // update_limit_for_wifi(false), the answer is 900 again although nobody has reset the default.
  config.update_default_http_kps_limit(300);
  host().service<DeviceService>().change_network(2);
  EXPECT_EQ(config.get_http_kps_limit(), 300);

  host().service<DeviceService>().change_network(1);
  config.update_limit_for_wifi(false);
  EXPECT_EQ(config.get_http_kps_limit(), 900);

  // A forced value takes precedence over the others, even a negative one: -1 is handed out as a
  // limit and does not mean "nothing forced". Only nullopt lifts it, and the 900 from before shows
  // again.
  config.force_http_kps_limit(-1.0);
  EXPECT_EQ(config.get_http_kps_limit(), -1);
  config.force_http_kps_limit(std::nullopt);
  EXPECT_EQ(config.get_http_kps_limit(), 900);
  // The limit is changed more often than listeners are told: the whole sequence yields two events,
  // the first carrying 1 and the second 0.
  ASSERT_EQ(limit_state.count(), 2u);
  EXPECT_EQ(limit_state.calls()[0][0], 1);
  EXPECT_EQ(limit_state.calls()[1][0], 0);
}

TEST_F(CloudConfigTest, SettersKeepWhatAnOutOfRangeValueWouldClear) {
  CloudConfig& config = use<CloudConfig>();
  config.update_updating_connect_size_limit(100);
  config.update_updating_connect_size_limit(0);
  // Neither 100 nor 0 ends up in the field after the two calls; it holds 500 * 1024 * 1024 bytes.
  EXPECT_EQ(config.UPDATING_WITH_CONNECT_LIMIT, 524288000);
  // Minutes of play after the download: a positive duration of at most 30 days, or the last good one.
  for (const Value& minutes :
       {Value(0), Value(-5), Value(1e300), Value(std::numeric_limits<double>::infinity()), Value("1e999"),
        Value(map())}) {
    // The values fail for different reasons: zero and negative, finite but far above 30 days
    // (43200 minutes), infinite, a text too large for a double, and no number at all. 1e300 shows
    // that a test for finiteness alone would not be enough. Since no good value came before, the
    // 30 the object started with remains.
    config.set_continue_play_time(minutes);
    EXPECT_EQ(config.FinishDownloadContinuePlayTime, 30) << show(minutes);
  }
  config.set_continue_play_time(45);
  EXPECT_EQ(config.FinishDownloadContinuePlayTime, 45);
  config.update_remain_time_templete("");
  EXPECT_EQ(config.RemainTimeTemplete, "剩余时长：${remainTimeTick}。（每天重置10小时）");
  config.set_remote_urls("");
  EXPECT_EQ(config.REMOTE_URLS, "");
  // The slash is added only where the address does not already end in one, so fixing an address
  // twice does no harm.
  EXPECT_EQ(CloudConfig::fix_url("a"), "a/");
  EXPECT_EQ(CloudConfig::fix_url("a/"), "a/");
  EXPECT_EQ(CloudConfig::fix_url(""), "/");
}

TEST_F(CloudConfigTest, SelfStartIsReadOnceAndThenDecidedByTheDevice) {
  package_cloud_vendor(*this, map({{"self_start", true}, {"game_product_id", "demo"}}));
  CloudConfig& config = use<CloudConfig>();
  // This answer is taken before init_config() and follows the package. The metadata is the same
  // for the second question, so the change to false comes from the state inside the object.
  EXPECT_TRUE(config.is_self_start());
  config.init_config({});
  EXPECT_FALSE(config.is_self_start());
}

class CloudStatTest : public SdkTestOn<Os::kAndroid> {};

TEST_F(CloudStatTest, RunModeStatisticsWaitForARunModeAndItOutlivesTheProcess) {
  Analytics analytics(*this);
  CloudStat& stat = use<CloudStat>();
  EXPECT_TRUE(stat.get_mobile_run_mode().is_nil());
  // Without a run mode the event is dropped, not queued: nothing is recorded for it.
  stat.pay_begin();
  EXPECT_TRUE(analytics.actions("mini_client_receive_pay").empty());

  stat.set_mobile_run_mode(MOBILE_RUN_MODE::MODE_RUN_WITH_LOCAL_RES);
  restart();
  Analytics after(*this);
  // No mode is set after the restart, so this event can go out only because the stored one was
  // read back. The object is fetched again, as the earlier reference belongs to the process that
  // ended. Flags travel as text, hence "true" in quotes.
  use<CloudStat>().cloudgame_init_begin();
  EXPECT_TRUE(
      includes(after.action("mini_client_download_source_history_init"), R"({"is_priority_high":"true"})"));
}

// An absent run mode goes to the OS store as it is: Android and Windows keep the mode stored before, iOS
// removes it, so the first read of a process answers what the store still holds.
class CloudStatRunModeTest : public Fixture, public ::testing::WithParamInterface<Os> {
 public:
  CloudStatRunModeTest() : Fixture(GetParam()) {}
};

TEST_P(CloudStatRunModeTest, AnAbsentRunModeLeavesTheStoreToItsOs) {
  use<CloudStat>().set_mobile_run_mode(MOBILE_RUN_MODE::MODE_RUN_WITH_LOCAL_RES);
  // Drops the mode held in memory before the absent one is set. Otherwise the read below could be
  // answered without the store, and the systems would not be told apart.
  restart();
  use<CloudStat>().set_mobile_run_mode({});
  EXPECT_EQ(use<CloudStat>().get_mobile_run_mode(),
            GetParam() == Os::kIos ? Value() : Value(MOBILE_RUN_MODE::MODE_RUN_WITH_LOCAL_RES));
  restart();
  EXPECT_EQ(use<CloudStat>().get_mobile_run_mode(),
            GetParam() == Os::kIos ? Value() : Value(MOBILE_RUN_MODE::MODE_RUN_WITH_LOCAL_RES));
}

// The empty first argument leaves out the instantiation prefix, so the test names start with the
// suite name.
INSTANTIATE_TEST_SUITE_P(, CloudStatRunModeTest, ::testing::Values(Os::kAndroid, Os::kIos, Os::kWindows));

TEST_F(CloudStatTest, AnIntervalMustBeExceededBeforeTheNextSend) {
  Analytics analytics(*this);
  CloudStat& stat = use<CloudStat>();
  // Of the two calls at second 0 the first is sent and the second held back. At second 30 exactly
  // the interval is reached but not exceeded, so nothing goes out; at second 31 the next one does.
  // That makes 2, and it also shows that a held-back call does not restart the interval, or second
  // 31 would be too early.
  for (int i = 0; i < 2; ++i) stat.stat_action_interval("cloud_speed_no_limit", {}, true, {}, 30);
  wait(Seconds(30));
  stat.stat_action_interval("cloud_speed_no_limit", {}, true, {}, 30);
  wait(Seconds(1));
  stat.stat_action_interval("cloud_speed_no_limit", {}, true, {}, 30);
  EXPECT_EQ(analytics.actions("cloud_speed_no_limit").size(), 2u);
}

// Whether or not the debug line stands between the fields of cloud play and those of the statistics front, an
// event carries the same fields in the same order, for a new record and for a caller's that holds some of
// them.
TEST_F(CloudStatTest, AnEventsFieldsDoNotDependOnTheLog) {
  const std::string_view cases[] = {
      "null",
      R"({"msg_name":"m","send_times":0})",
      R"({"action":"pay","is_priority_high":false,"trace_uptime":1,"game_session":"s","sdk_version":"mine"})",
      R"({"is_upload_now":1,"trace_id":"t","is_ab_on":"on"})",
  };
  Analytics analytics(*this);
  for (const std::string_view params : cases) {
    SCOPED_TRACE(params);
    std::vector<std::string> texts;
    for (const bool is_log_open : {false, true}) {
      use<Log>().open_log(is_log_open);
      analytics.clear();
      // Parsed anew for each pass, because stat_event() fills in the caller's own table. A record
      // reused from the first pass would already hold the added fields and hide a difference in
      // their order.
      const Value record = parse(params);
      use<CloudStat>().stat_event("cloud_msg_send_succ", record);
      const Value event = analytics.event(kActionEvent);
      if (record.is_table()) {
        EXPECT_EQ(show(record), show(event));
      }
      EXPECT_TRUE(event["trace_uptime"].is_number());
      // The uptime depends on the moment of sending, so it is checked for its type and then
      // levelled before the two texts are compared.
      event.set("trace_uptime", 0);
      texts.push_back(json::encode(event).value_or(""));
    }
    EXPECT_EQ(texts.at(0), texts.at(1));
    // Values the caller brought give way to the event's own: "pay" becomes "cloud_msg_send_succ"
    // and a false priority becomes "true". The record with is_upload_now is exempt from this
    // check.
    EXPECT_TRUE(includes(parse(texts.at(0)), R"({"game_session":"","is_priority_high":"true",
                                                 "action":"cloud_msg_send_succ","net_type_name":"wifi"})") ||
                params.find("is_upload_now") != std::string_view::npos);
  }
}

class CloudStatOnWindows : public SdkTestOn<Os::kWindows> {};

TEST_F(CloudStatOnWindows, ChannelErrorsGoToTheHourlyLocalLog) {
  use<CloudStat>().stat_err_msg("socket closed");
  use<CloudStat>().stat_event("cloud_msg_send_succ", map({{"action", "pay"}}));
  // The expectations in the loop run only for a file whose name matches. Without this count the
  // test would pass if nothing had been written.
  int files = 0;
  for (const auto& file : std::filesystem::directory_iterator(host().service<FileService>().files_dir())) {
    const std::string name = file.path().filename().string();
    std::stringstream content;
    // The temporary stream lives until the end of the statement, which is long enough for its
    // buffer to be copied.
    content << std::ifstream(file.path()).rdbuf();
    const std::string text = content.str();
    if (name.find("cloud_channel_err_") != std::string::npos) {
      ++files;
      EXPECT_NE(text.find(",port:nil,session:, tid:"), std::string::npos) << text;
      EXPECT_NE(text.find(":socket closed)\n"), std::string::npos) << text;
    }
    if (name.find("cloud_channel_info_") != std::string::npos) {
      ++files;
      EXPECT_NE(text.find("cloud_msg_send_succ{"), std::string::npos) << text;
    }
  }
  EXPECT_EQ(files, 2);
}

class CloudTickerTest : public SdkTestOn<Os::kAndroid> {};

TEST_F(CloudTickerTest, CountsDownBetweenRefreshesAndNeverBelowZero) {
  CloudTimePassTicker& ticker = use<CloudTimePassTicker>();
  const auto now = [this] { return sdk().wall_time(); };
  EXPECT_EQ(ticker.tick_remain_time(600, 120, now()), 600);
  wait(Seconds(10));
  // The stamp is that of the first call, so this is the same refresh seen 10 seconds later: 600 -
  // 10 = 590. A new stamp, as in the next call, starts the count again from 0.
  EXPECT_EQ(ticker.tick_remain_time(600, 120, now() - 10), 590);
  EXPECT_EQ(ticker.tick_remain_time(480, 120, now()), 480);
  wait(Seconds(200));
  // The seconds taken off are capped at the interval of 120, so after 200 seconds the result is
  // 480 - 120 = 360 and not 280.
  EXPECT_EQ(ticker.tick_remain_time(480, 120, now() - 200), 360);
  EXPECT_EQ(ticker.tick_remain_time(0, 120, now()), 0);
  wait(Seconds(2));  // The loop ends at its next tick.

  // With less time left than has passed the panel shows 0, not a negative time.
  EXPECT_EQ(ticker.tick_remain_time(60, 120, now()), 60);
  wait(Seconds(125));
  EXPECT_EQ(ticker.tick_remain_time(60, 120, now() - 125), 0);
}

TEST_F(CloudTickerTest, WithoutAnIntervalOrAStampTheTimeIsShownAsGivenAndTheCountGoesOn) {
  CloudTimePassTicker& ticker = use<CloudTimePassTicker>();
  const auto now = [this] { return sdk().wall_time(); };
  EXPECT_EQ(ticker.tick_remain_time(600, 120, now()), 600);
  wait(Seconds(5));
  EXPECT_EQ(ticker.tick_remain_time(600, 120, Value()), 600);
  // An interval given as text counts as none, so the time comes back unreduced. Neither this call
  // nor the one before resets the count, which is why the last one finds all 10 seconds.
  EXPECT_EQ(ticker.tick_remain_time(600, "120", now()), 600);
  wait(Seconds(5));
  EXPECT_EQ(ticker.tick_remain_time(600, 120, now() - 10), 590);
}

// A time that has run out ends the count also without an interval: the seconds passed stay where they were.
TEST_F(CloudTickerTest, ATimeThatHasRunOutEndsTheCountAlsoWithoutAnInterval) {
  CloudTimePassTicker& ticker = use<CloudTimePassTicker>();
  const auto now = [this] { return sdk().wall_time(); };
  EXPECT_EQ(ticker.tick_remain_time(600, 120, now()), 600);
  wait(Seconds(5));
  EXPECT_EQ(ticker.tick_remain_time(-1, Value(), Value()), 0);
  wait(Seconds(5));
  // The stamp lies 10 seconds back, yet 5 are taken off: the reduction comes from the seconds
  // counted, not from the difference of the stamps. Counting stopped at 5 when the time ran out,
  // and the unchanged stamp does not restart it.
  EXPECT_EQ(ticker.tick_remain_time(600, 120, now() - 10), 595);
}

TEST_F(CloudTickerTest, ATimeRightAfterAZeroKeepsTheCountGoing) {
  CloudTimePassTicker& ticker = use<CloudTimePassTicker>();
  const auto now = [this] { return sdk().wall_time(); };
  EXPECT_EQ(ticker.tick_remain_time(600, 120, now()), 600);
  wait(Seconds(10));
  EXPECT_EQ(ticker.tick_remain_time(0, 120, now()), 0);
  // The zero has asked the loop to end, but it has not ticked since. The new time has to withdraw
  // that request; if the loop still ended, the time would stand at 480 and not reach 477 three
  // seconds later.
  EXPECT_EQ(ticker.tick_remain_time(480, 120, now()), 480);  // Before the loop's next tick.
  wait(Seconds(3));
  EXPECT_EQ(ticker.tick_remain_time(480, 120, now() - 3), 477);
}

}  // namespace
}  // namespace vuvodez::test
