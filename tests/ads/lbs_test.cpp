/*
 * Checks how a location is found: from the device if the player permits it, otherwise from the IP
 * address through the gateway. In the answers "SG-01" stands for coordinates that were sent and
 * "SG-IP" for none. The tests count dialogs, permission requests and gateway requests, since
 * asking the player too often is as wrong as a bad answer. The two flags of the fixture play the
 * player's part.
 */
#include "vuvodez/vendors/services/lbs.h"

#include "sandbox/host/dialog_service.h"
#include "sandbox/host/permission_service.h"
#include "tests/ads/ads_fixture.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez::test {
namespace {

constexpr char kLocation[] = "/v2/get_location";
constexpr char kAndroidPermission[] = "android.permission.ACCESS_COARSE_LOCATION";

class LbsTest : public GameTest {
 protected:
  // The handlers capture this and read the flags when they are called, so a test can change its
  // mind halfway. Code 0 means permitted and 1 refused.
  LbsTest() {
    host().service<SamplePackage>().add_sdk("LBS");
    channel(host(), "LBS")
        .on_async("ASYNC_REQUEST_LOCATION_PERMISSION",
                  [this](const ChannelCall&, ChannelReply reply) { reply(grants ? 0 : 1); });
    channel(host(), "LBS")
        .on_async("ASYNC_DETECT_LOCATION_PERMISSION",
                  [this](const ChannelCall&, ChannelReply reply) { reply(granted ? 0 : 1); });
    channel(host(), "LBS").on_async("ASYNC_GET_LOCATION", [](const ChannelCall&, ChannelReply reply) {
      reply(0, map({{"lat", 1.5}, {"lng", 103.8}}));
    });
  }

  // Settles before reading, because the answer may need several asynchronous steps, and expects
  // the callback exactly once.
  Values locate(const Value& options = map()) {
    Spy cb;
    use<Lbs>().get_location(options, cb);
    settle();
    return cb.only();
  }
  DialogService& dialogs() { return host().service<DialogService>(); }
  size_t gateway_requests() { return backend().requests(kLocation).size(); }

  // "grants" is the reply to a new request, "granted" what a mere check finds. They are
  // independent, so a permission can be missing at first and given when asked for.
  bool grants = false, granted = false;
};
VUVODEZ_ON_MOBILE(LbsTest);

TEST_P(LbsTest, ARefusedPermissionGivesTheIpLocationAndIsAskedForOnce) {
  game().init();
  dialogs().always_press(0);
  EXPECT_EQ(show(locate()), R"([true,{"city_code":"SG-IP","country_code":"SG","ip":"127.0.0.1"}])");
  // Android asks with its own dialog first; iOS offers the settings after the system refused.
  EXPECT_EQ(dialogs().dialogs().size(), 1u);
  EXPECT_EQ(channel(host(), "LBS").calls("ASYNC_REQUEST_LOCATION_PERMISSION").size(), 1u);
  EXPECT_EQ(show(backend().requests(kLocation).at(0).json()), R"({"coordinate":{}})");

  game().restart();
  channel(host(), "LBS").forget_calls();
  game().init();
  // Counted afresh, so the comparison holds whatever the restart leaves in the list.
  const size_t dialogs_before = dialogs().dialogs().size();
  // Forcing the location isn't enough to ask again, as the earlier refusal outlives the restart.
  // It takes force_request_permission, used below, to get past it.
  EXPECT_EQ(locate(map({{"force_request_location", true}}))[1]["city_code"], "SG-IP");
  EXPECT_EQ(dialogs().dialogs().size(), dialogs_before);
  EXPECT_EQ(channel(host(), "LBS").calls("ASYNC_REQUEST_LOCATION_PERMISSION").size(), 0u);

  grants = true;
  EXPECT_EQ(
      locate(map({{"force_request_location", true}, {"force_request_permission", true}}))[1]["city_code"],
      "SG-01");
  EXPECT_TRUE(includes(backend().requests(kLocation).back().json(), R"({"coordinate":{"lat":1.5}})"));
}

TEST_P(LbsTest, TheCountOfDialogsStopsAtItsLargest) {
  game().init();
  dialogs().always_press(0);
  LazyKeyStore count(sdk(), "LBS_PERMISSION_DIALOG_COUNT", {.permanent = false});
  // This is 2^63 - 1, the largest signed 64-bit number, so counting one more would overflow. The
  // dialog is still shown, but the count must stay where it is.
  count.set("9223372036854775807");
  locate(map({{"force_request_permission", true}}));
  EXPECT_EQ(dialogs().dialogs().size(), 1u);
  EXPECT_EQ(count.get(), "9223372036854775807");
}

TEST_P(LbsTest, AValidAnswerIsKeptAndAnInvalidOneIsNot) {
  game().init();
  granted = true;
  // On Android the system's own permission status is set as well as the SDK's answer.
  if (os() == Os::kAndroid) host().service<PermissionService>().set_status(kAndroidPermission, 1);
  // Code 0 but without a city, so the answer is refused and not kept. The second call asks again
  // and keeps its result, and the third is served from that: three calls, two requests.
  backend().script(kLocation, Response::json(map({{"code", 0}, {"data", map({{"ip", "x"}})}})));
  EXPECT_EQ(show(locate()), R"([false,75001001,"server result is invalid"])");
  EXPECT_EQ(locate()[1]["city_code"], "SG-01");
  EXPECT_EQ(locate()[1]["city_code"], "SG-01");
  EXPECT_EQ(gateway_requests(), 2u);
  EXPECT_TRUE(dialogs().dialogs().empty());
}

TEST_P(LbsTest, WithoutTheIpFallbackARefusalIsTheAnswer) {
  game().init();
  dialogs().always_press(0);
  EXPECT_EQ(show(locate(map({{"ip_lbs_enable", false}}))), R"([false,74001002,"permission deny"])");
  EXPECT_EQ(gateway_requests(), 0u);
}

TEST_P(LbsTest, APermissionRefusedForGoodOffersTheSettings) {
  game().init();
  if (os() == Os::kAndroid) host().service<PermissionService>().set_status(kAndroidPermission, -1);
  Spy cb;
  // The caller is told of the refusal while the dialog is still open, and doesn't wait for the
  // player's choice.
  use<Lbs>().get_device_location(map({{"setting_guide_title", "Where"}}), cb);
  settle();
  EXPECT_EQ(show(cb.only()), R"([false,74001002,"permission deny"])");
  ASSERT_EQ(dialogs().dialogs().size(), 1u);
  EXPECT_TRUE(includes(dialogs().dialogs()[0].option, R"({"buttons":["取消","跳转到设置"]})"));
  // Button 1 is the second one, which leads to the settings.
  dialogs().press(1);
  settle();
  if (os() == Os::kAndroid) {
    EXPECT_EQ(host().calls("OPEN_PERMISSION_SETTING").size(), 1u);
  }

  Spy again;
  use<Lbs>().get_device_location({}, again);
  settle();
  EXPECT_EQ(
      show(again.only()),
      R"([false,74001002,"permission deny and request permission is max count, should not request again"])");
}

TEST_P(LbsTest, TheGameChoosesHowOftenToAsk) {
  game().init();
  dialogs().always_press(0);
  for (int i = 0; i < 4; ++i) {
    // Four rounds with a limit of 3: the last one must end without another request.
    use<Lbs>().get_device_location(map({{"max_request_permission_count", 3}}), {});
    settle();
  }
  EXPECT_EQ(channel(host(), "LBS").calls("ASYNC_REQUEST_LOCATION_PERMISSION").size(), 3u);
}

TEST_P(LbsTest, APackageWithoutTheSdkAsksOnlyTheGateway) {
  // Emptied before init, so the adapter starts without its SDK and must not touch the channel at
  // all.
  host().service<SamplePackage>().meta().set("sdks", list());
  game().init();
  Spy detected;
  use<Lbs>().detect_location_permission(detected);
  // Read without settling, as the answer is already there when the call returns.
  EXPECT_EQ(show(detected.only()), R"([false,{"status":0}])");
  EXPECT_EQ(locate()[1]["city_code"], "SG-IP");
  EXPECT_TRUE(channel(host(), "LBS").calls().empty());
}

class WindowsLbsTest : public GameTestOn<Os::kWindows> {};

TEST_F(WindowsLbsTest, TheSdkOnAPcGivesTheIpLocation) {
  // The SDK is packaged here and yet the result is that of a package without it: no permission, no
  // device location, but the IP location still works.
  host().service<SamplePackage>().add_sdk("LBS");
  game().init();
  Spy detected, device, cb;
  use<Lbs>().detect_location_permission(detected);
  use<Lbs>().get_device_location({}, device);
  use<Lbs>().get_location(map(), cb);
  settle();
  EXPECT_EQ(show(detected.only()), R"([false,{"status":0}])");
  EXPECT_EQ(show(device.only()), R"([false,74001002,"permission deny"])");
  EXPECT_EQ(cb.only()[1]["city_code"], "SG-IP");
}

}  // namespace
}  // namespace vuvodez::test
