/*
 * Sends log events through the SDK and checks the records that the sandbox's log service kept. The
 * fixture stores the vendor settings before the game starts, so a test that wants other settings
 * changes them first and calls game().init() afterwards. An error or a warning arrives as a record
 * of its own, while info lines gather in one record until the batch is full or a call sends the
 * rest.
 */
#include "sandbox/backend/log_forwarding_service.h"
#include "sandbox/host/device_service.h"
#include "tests/support/game.h"
#include "vuvodez/log/sentry/sentry_log_upload.h"

namespace vuvodez::test {
namespace {

class LogForwardingTest : public GameTest {
 protected:
  // Shares its map with the member below, so a later parameters.set() still reaches the vendor
  // settings if it comes before game().init().
  LogForwardingTest() { game().vendors = map({{"SENTRY", parameters}}); }

  SentryLogUpload& forwarder() { return use<SentryLogUpload>(); }
  const std::vector<Value>& records() {
    settle();
    return backend().service<LogForwardingService>().records();
  }

  const Value parameters = map({{"appid", LogForwardingService::kAppId},
                                {"secret", LogForwardingService::kSecret},
                                {"product_code", "p"}});
};
VUVODEZ_ON_EVERY_OS(LogForwardingTest);

TEST_P(LogForwardingTest, AnErrorLeavesAtOnceAndTwentyInfoLinesAsOneBatch) {
  game().init();
  call("vuvodez_sentry_log_upload", "sentry_log_error_event", {{}, map({{"k", "v"}})});
  ASSERT_EQ(records().size(), 1u);
  EXPECT_TRUE(
      includes(records()[0], R"({"level":"Error","msg":" ","account":"nil","role":"nil","server":"nil",
                                         "environment":"demo","product":"p","tags":{"k":"v"}})"));
  EXPECT_EQ(records()[0]["os"], name_of(os()));
  EXPECT_EQ(records()[0]["tags"]["pzdid"], host().service<DeviceService>().profile().pzdid);

  // One map serves twenty calls and changes between them. The first line must still arrive with i
  // 1, so the tags have to be captured at the call.
  const Value reused = map();
  for (int i = 1; i <= 20; ++i) {
    EXPECT_EQ(records().size(), 1u);
    // The role enters after the first line is queued, yet the batch reports role nil: it keeps the
    // state from when it began.
    if (i == 2) game().enter();
    reused.set("i", i);
    forwarder().sentry_log_info_event("line", reused);
  }
  ASSERT_EQ(records().size(), 2u);
  EXPECT_TRUE(includes(records()[1], R"({"level":" ","role":"nil"})"));
  EXPECT_EQ(records()[1]["logs"].size(), 20u);
  EXPECT_TRUE(includes(records()[1]["logs"].at(0), R"({"level":"Info","msg":"line","tags":{"i":1}})"));

  // Nothing is waiting here, so this must add no record. The third one comes from the flush after
  // "next", and the line that threw leaves nothing in it.
  forwarder().sentry_log_info_sent_all_cache();
  forwarder().sentry_log_info_event("next");
  EXPECT_THROW(forwarder().sentry_log_info_event("bad", map({{"f", Spy()}})), Error);
  forwarder().sentry_log_info_sent_all_cache();
  ASSERT_EQ(records().size(), 3u);
  EXPECT_TRUE(includes(records()[2], R"({"role":"7001","server":"s1"})"));
  EXPECT_EQ(records()[2]["logs"].size(), 1u);
}

TEST_P(LogForwardingTest, ALimitThatIsNoCountBatchesByTwenty) {
  parameters.set("log_info_limit", "1e999");
  game().init();
  for (int i = 1; i <= 20; ++i) forwarder().sentry_log_info_event("line");
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0]["logs"].size(), 20u);
}

// The HMAC was computed with the openssl command.
TEST_P(LogForwardingTest, ARecordGoesSignedToTheGivenDomain) {
  parameters.set("log_url_domain", " logs.example.org\n");
  game().init();
  // Shifts by the difference, so the clock reads the same on each run and the sign can be compared
  // with a constant.
  host().shift_wall_clock(Seconds(1'700'000'000.5) - host().wall_time());
  forwarder().sentry_log_warning_event("w");

  ASSERT_EQ(records().size(), 1u);
  if (os() == Os::kAndroid) {
    EXPECT_EQ(records()[0]["sign"], "MqLVNaB5xdbLFLRLxIpujRcpoTc=");
  }
  EXPECT_EQ(backend().requests("/v1/log").at(0).url, "https://logs.example.org/v1/log");
}

TEST_P(LogForwardingTest, MissingSettingsAreArgumentErrors) {
  game().configure();
  EXPECT_THROW(forwarder().sentry_log_error_event("early"), Error);
  // An empty secret is refused at init, whereas a missing product_code is noticed only at the
  // first event.
  EXPECT_THROW(forwarder().init(VendorOptions(map({{"appid", "a"}, {"secret", ""}})), {}), Error);
  forwarder().init(VendorOptions(map({{"appid", "a"}, {"secret", "s"}})), {});
  EXPECT_THROW(forwarder().sentry_log_info_event("no product"), Error);
  settle();
  EXPECT_TRUE(backend().requests("/v1/log").empty());
}

}  // namespace
}  // namespace vuvodez::test
