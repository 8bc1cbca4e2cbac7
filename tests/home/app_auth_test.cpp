/*
 * Checks how the BIX and BAZARO app sign-ins answer their caller: a token on success, and
 * otherwise false with a code and a message. A case prepares the package and the device, asks a
 * vendor through answer_of, and compares the whole answer as text, so an extra or missing value
 * fails too. The cases run once per system; on Windows the vendors are expected to refuse, or the
 * case is skipped.
 */
#include "vuvodez/vendors/home/app_auth.h"
#include "sandbox/host/channel_service.h"
#include "sandbox/host/channels/app_auth_sdks.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

using namespace SKYREL_V2_ERROR_CODES;

class AppAuthTest : public SdkTest {
 protected:
  // The app of the channel is packaged and installed.
  void install(std::string_view channel) {
    host().service<SamplePackage>().add_sdk(channel);
    // The device lists an app by its scheme on iOS and by its package name elsewhere, so one
    // channel needs a different id per system. A channel other than BIX gets the shopping app's
    // id.
    const bool is_bix = channel == "BIX";
    const std::string app = os() == Os::kIos
                                ? (is_bix ? settings().payment_app_scheme : settings().shopping_app_scheme)
                                : (is_bix ? settings().payment_app_package : settings().shopping_app_package);
    host().service<DeviceService>().profile().installed_apps.insert(app);
  }
  Values answer_of(AppAuthVendor& vendor, const Value& params) {
    Spy answer;
    vendor.authorize(params, answer);
    // The count is read between authorize and settle, so a vendor that answers synchronously fails
    // here and not in a later comparison.
    EXPECT_EQ(answer.count(), 0u) << "never inside the call";
    settle();
    return answer.only();
  }
};
VUVODEZ_ON_EVERY_OS(AppAuthTest);

TEST_P(AppAuthTest, AnInstalledAppGivesItsToken) {
  install("BIX");
  install("BAZARO");
  // The channel replies with code 0 but an empty token, which the vendor has to turn into a
  // failure itself.
  host().service<ChannelService>().channel("BAZARO").on_async("ASYNC_GET_ACCESS_TOKEN",
                                                              [](const ChannelCall&, ChannelReply reply) {
                                                                reply(0, map({{"token", ""}}));
                                                              });
  const Values bix = answer_of(use<Bix>(), map({{"authInfo", "a=1"}}));
  const Values bazaro = answer_of(use<Bazaro>(), {});
  if (os() == Os::kWindows) {
    EXPECT_EQ(show(bix), show(list({false, CODE_LOGIN_NOT_SUPPORT, "Not Support"})));
    EXPECT_FALSE(use<Bix>().is_installed());
    return;
  }
  EXPECT_EQ(show(bix), R"([true,"bix-token-1","bix-user"])");
  EXPECT_EQ(show(host().service<ChannelService>().channel("BIX").calls("ASYNC_GET_ACCESS_TOKEN")[0].params),
            R"({"authInfo":"a=1"})");
  EXPECT_EQ(show(bazaro), show(list({false, CODE_AUTH_FAIL, "Invalid bazaro-token"})));
  EXPECT_EQ(
      show(host().service<ChannelService>().channel("BAZARO").calls("ASYNC_GET_ACCESS_TOKEN")[0].params),
      "{}");
}

TEST_P(AppAuthTest, TheParametersAndThePackageAreCheckedFirst) {
  if (os() == Os::kWindows) GTEST_SKIP() << "a PC has no such apps";
  // No app is installed here, which shows the order of the checks. Without authInfo BIX answers
  // "Params Error" before it looks for the app; with it, the missing app is what fails. BAZARO has
  // no required parameter, so its empty request goes straight to the install check.
  EXPECT_EQ(show(answer_of(use<Bix>(), {})), show(list({false, CODE_AUTH_FAIL, "Params Error"})));
  EXPECT_EQ(show(answer_of(use<Bix>(), map({{"authInfo", "a"}}))),
            show(list({false, CODE_LOGIN_BAZARO_NOT_INSTALL, "Not Install"})));
  EXPECT_EQ(show(answer_of(use<Bazaro>(), {})),
            show(list({false, CODE_LOGIN_BAZARO_NOT_INSTALL, "Not Install"})));
}

TEST_P(AppAuthTest, AFailedReplyKeepsTheAppsCodeAndMessage) {
  if (os() == Os::kWindows) GTEST_SKIP() << "a PC has no such apps";
  install("BAZARO");
  host().service<AppAuthSdks>().confirms = false;
  // The app's own 6001 and text pass through unchanged instead of being replaced by
  // CODE_AUTH_FAIL.
  EXPECT_EQ(show(answer_of(use<Bazaro>(), {})), R"([false,6001,"user cancelled"])");
  EXPECT_EQ(variable("vendors.bazaro", "VENDOR_NAME"), "BAZARO");
  EXPECT_EQ(variable("vendors.bix", "AUTH_VENDOR_NAME"), "BIX_AUTH");
}

}  // namespace
}  // namespace vuvodez::test
