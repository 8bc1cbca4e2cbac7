/*
 * Exercises the channel vendor's smaller commands and the configuration it reads from the package,
 * both of which differ between systems. Commands are run after init(), by name through the module
 * or on the typed object, and are judged by the calls the channel recorded or by the answer a Spy
 * caught. The configuration cases edit the package metadata and check which brand, channel id and
 * service address come out of it.
 */
#include "vuvodez/vendors/home/kesgames_commands.h"
#include "sandbox/host/channels/kesgames_sdk.h"
#include "tests/home/kesgames_fixture.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/vendors/home/kesgames_config.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kModule = "vendors.kesgames";

using KesgamesCommandsTest = KesgamesTest;
using KesgamesMobileCommandsTest = KesgamesTest;
using KesgamesIosCommandsTest = KesgamesTestOn<Os::kIos>;
using KesgamesWindowsConfigTest = KesgamesTestOn<Os::kWindows>;
using KesgamesWindowsCommandsTest = KesgamesTestOn<Os::kWindows>;

TEST_P(KesgamesCommandsTest, TheRemarkOfAGameEventIsJsonOffAndroid) {
  game().init();
  call(kModule, "game_event", {7});
  call(kModule, "game_event", {8, map({{"k", "v"}})});

  const std::vector<ChannelCall> sent = channel().calls("CAST_GAME_EVENT");
  ASSERT_EQ(sent.size(), 2u);
  // Android gets an omitted remark as empty text and a given one as a map, which is why show() is
  // needed to compare it. The other systems get JSON text in both cases, so an omitted remark
  // arrives as "{}" and the given one is compared directly.
  if (os() == Os::kAndroid) {
    EXPECT_EQ(show(sent[0].params), R"({"event_id":7,"remark":""})");
    EXPECT_EQ(show(sent[1].params["remark"]), R"({"k":"v"})");
  } else {
    EXPECT_EQ(show(sent[0].params), R"({"event_id":7,"remark":"{}"})");
    EXPECT_EQ(sent[1].params["remark"], R"({"k":"v"})");
  }
}

TEST_P(KesgamesCommandsTest, EachSystemHasItsOwnCommands) {
  game().init();
  const bool android = os() == Os::kAndroid;
  for (const char* name : {"record_start", "record_stop", "order_retry", "boradcast"}) {
    // Comparing is_nil() with the flag checks both directions at once: the name must be absent on
    // Android and present on the other systems. get_push_token below is the mirror image.
    EXPECT_EQ(variable(kModule, name).is_nil(), android) << name;
  }
  EXPECT_EQ(variable(kModule, "get_push_token").is_nil(), !android);
  EXPECT_FALSE(variable(kModule, "kes_auth").is_nil());
}

TEST_P(KesgamesCommandsTest, QuestionsGetNothingWithoutTheChannelSdk) {
  package().meta().set("sdks", list());
  game().init();
  KesgamesCommands& commands = use<KesgamesCommands>();
  // Each question has its own empty answer, and callers can depend on the difference: false for
  // the support check, empty text for the version, nil for the two ids.
  EXPECT_TRUE(commands.is_support_kes_auth().is_false());
  EXPECT_EQ(commands.get_ft_version(), "");
  EXPECT_TRUE(commands.channel_id().is_nil());
  EXPECT_TRUE(commands.get_device_id().is_nil());
}

TEST_P(KesgamesMobileCommandsTest, ThePaymentAppsAuthorisationComesInAndroidsTextForm) {
  game().init();
  const Spy answered;
  use<KesgamesCommands>().kes_auth("user-9", answered);
  settle();
  // The first value of the answer is the success flag and the second is the text. On iOS the text
  // also carries the user_id given to kes_auth, and the channel method differs from the one used
  // on Android.
  const Value text = answered.only()[1];
  if (os() == Os::kIos) {
    EXPECT_EQ(text, R"(resultStatus={9000};memo={};result={auth_code="kespay-code"&user_id="user-9"})");
    EXPECT_EQ(channel().calls("ASYNC_KESPAY_AUTH").at(0).params["auth_info"], "user-9");
  } else {
    EXPECT_EQ(text, R"(resultStatus={9000};memo={};result={auth_code="kespay-code"})");
    EXPECT_EQ(channel().calls("ASYNC_KESPAY_AUTH_V2").size(), 1u);
  }

  // Support is asked for on each call, so switching it off after init() still takes effect. The
  // same Spy now holds two answers, hence last() below.
  channel_sdk().supports_kes_auth = false;
  use<KesgamesCommands>().kes_auth("user-9", answered);
  settle();
  EXPECT_EQ(show(answered.last()), "[false]");
}

// A PC has no payment app: its authorisation is refused at a later tick.
TEST_F(KesgamesWindowsCommandsTest, ThePaymentAppsAuthorisationIsRefused) {
  game().init();
  const Spy answered;
  use<KesgamesCommands>().kes_auth("user-9", answered);
  EXPECT_EQ(answered.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(show(answered.only()), "[false]");
}

TEST_F(KesgamesIosCommandsTest, AnEmptyAuthorisationKeepsItsFrame) {
  // The reply has a status and nothing else. The text must keep its memo and result fields, left
  // empty, so that whoever parses it still finds the three parts.
  channel().on_async("ASYNC_KESPAY_AUTH", [](const ChannelCall&, const ChannelReply& reply) {
    reply(0, map({{"resultStatus", 1}}));
  });
  game().init();
  const Spy answered;
  use<KesgamesCommands>().kes_auth("u", answered);
  settle();
  EXPECT_EQ(answered.only()[1], "resultStatus={1};memo={};result={}");
}

TEST_P(KesgamesCommandsTest, OnlyAndroidReadsThePackagesExtraInfo) {
  game().init();
  const Spy found, missing;
  use<KesgamesCommands>().read_apk_channel_extra_info("ad_channel", found);
  use<KesgamesCommands>().read_apk_channel_extra_info("nothing", missing);
  settle();
  // A key that exists is still answered with a bare false off Android, exactly like the missing
  // key, so the caller can't tell the two cases apart.
  EXPECT_EQ(show(found.only()), os() == Os::kAndroid ? R"([true,"spring"])" : "[false]");
  EXPECT_EQ(show(missing.only()), "[false]");
}

// --- The package's configuration ---

TEST_F(KesgamesWindowsConfigTest, APcPackageWithoutAChannelIdIsNotTheLabels) {
  package().meta().erase("channel_id");
  game().init();
  EXPECT_EQ(use<KesgamesConfig>().channel_id(), "");
  package().meta().set("channel_id", "998233");
  // Setting the id on a running game leaves the answer at false. A case that wants the label's
  // channel sets the id before init(), as the payment centre case does.
  EXPECT_FALSE(use<KesgamesConfig>().is_for_orvani());
}

TEST_F(KesgamesWindowsConfigTest, TheLabelsBrandComesFromItsAccountService) {
  // The rows show the precedence. For channel 998233 the account service's brand wins even when
  // the white-brand SDK is present; without the service that SDK gives "baipai", and with neither
  // the brand is empty. For 10001 the service's brand and address are ignored. The address comes
  // from the account service alone, so the second row has a brand but no address.
  struct Case {
    const char* channel_id;
    bool has_account_service, has_white_brand;
    const char* brand;
    const char* config_center;
  } cases[] = {
      {"998233", true, true, "sky", "https://config.label.example.com"},
      {"998233", false, true, "baipai", ""},
      {"998233", false, false, "", ""},
      {"10001", true, false, "", ""},
  };
  for (const Case& c : cases) {
    // Each row needs a fresh runtime, since the configuration objects would otherwise carry over
    // from the row before. The package is edited after the restart and before autoconfig.
    restart();
    package().meta().set("channel_id", c.channel_id);
    package().meta().set("sdks", list());
    if (c.has_account_service) {
      package().add_sdk(
          "SKYREL_V2", {"ACCOUNT"},
          map({{"brand", "sky"}, {"config_center_base_url", "https://config.label.example.com"}}));
    }
    if (c.has_white_brand) package().add_sdk("KESGAMES_WHITE_BRAND", {"ACCOUNT"});
    use<Config>().autoconfig("release", "demo");
    KesgamesConfig& config = use<KesgamesConfig>();
    EXPECT_EQ(config.get_orvani_brand(), c.brand) << c.channel_id << c.has_account_service;
    EXPECT_EQ(config.is_orvani_baipai(), std::string_view(c.brand) == "baipai");
    EXPECT_EQ(config.get_config_center_base_url(), c.config_center);
  }
}

}  // namespace
VUVODEZ_ON_EVERY_OS(KesgamesCommandsTest);
VUVODEZ_ON_MOBILE(KesgamesMobileCommandsTest);
}  // namespace vuvodez::test
