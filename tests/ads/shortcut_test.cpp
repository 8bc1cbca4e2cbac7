/*
 * Runs the shortcut vendor against a sandbox host and backend. The fixture lays out the centre's
 * record, the package entry and the device manifest first, and a test calls game().init() itself,
 * so it can still alter them before the vendor reads them. Requests leave through the "SHORTCUT"
 * channel and are answered by a callback, while icon and notification starts come in as events on
 * the same channel. Both are handled later, so settle() has to run before a result is checked.
 */
#include "vuvodez/vendors/services/shortcut.h"

#include "sandbox/backend/config_center_service.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/dialog_service.h"
#include "sandbox/host/web_view_service.h"
#include "tests/ads/ads_fixture.h"
#include "tests/support/page.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

// Name of the file that stands for the item's disable_notification_open flag: present when the
// flag is true, removed when an item comes without it.
constexpr char kMarker[] = "community_disable_notification_open";

class ShortcutTest : public GameTest {
 protected:
  ShortcutTest() {
    backend().service<ConfigCenterService>().publish("vuvodez_biz", parse(R"({
        "shortcut": {"items": [{"type": "community", "url": "https://bbs.fans.test/home",
                                "disable_notification_open": true}]}})"));
    game().vendors = map({{"SHORTCUT", map()}});
    package = host().service<SamplePackage>().add_sdk("SHORTCUT", {}, map({{"shortcut_link", "game://"}}));
    host().service<DeviceService>().profile().manifest.set("game_start_activity", "com.example.Main");
  }

  ShortcutVendor& vendor() { return use<ShortcutVendor>(); }
  // Gives the arguments the callback got: [true], or [false, code, message] after a refusal. The
  // count is checked before settle(), so an answer given inside the call fails the test.
  Values add(const Value& params, const Value& option = {}) {
    Spy cb;
    vendor().add_shortcut(params, cb, option);
    EXPECT_EQ(cb.count(), 0u) << "never inside the call";
    settle();
    return cb.only();
  }
  // The spaces and the "&" in the title are there to show the escaping in the iOS generator
  // address.
  static Value params() {
    return map({{"title", "Fans & Friends"},
                {"id", "community"},
                {"biz_type", "community"},
                {"page_type", 1},
                {"ios_icon_url", "https://img.example.com/i.png"},
                {"ios_gen_url", "https://gen.example.com/make"}});
  }
  // biz_data travels as text, so a test can also send one that is not JSON.
  void start_from_icon(std::string_view biz_data) {
    channel(host(), "SHORTCUT")
        .report_event("EVT_ON_SHORTCUT_OPEN",
                      map({{"page_type", 1}, {"biz_type", "community"}, {"biz_data", biz_data}}));
    settle();
  }

  Value package;
};
VUVODEZ_ON_EVERY_OS(ShortcutTest);

// A game that tells a PC that it takes shortcuts still hears that it took none.
class PcShortcutTest : public ShortcutTest {};
VUVODEZ_ON(PcShortcutTest, Os::kWindows);

TEST_P(PcShortcutTest, AnAdditionThatTheGameCallsSupportedIsRefused) {
  // The game's own answer is stored here, yet on Windows it does not make an addition possible.
  vendor().is_support_cache(true);
  EXPECT_EQ(add(params())[0], false);
}

class MobileShortcutTest : public ShortcutTest {};
VUVODEZ_ON_MOBILE(MobileShortcutTest);

TEST_P(ShortcutTest, TheDeviceTakesShortcutsFromAnOsVersionOn) {
  struct Case {
    Os os;
    std::string_view version;
    bool supported;
  };
  // The pairs stand on both sides of the threshold: 25 and 26 on Android, 10.3 and 11.0 on iOS.
  const Case cases[] = {{Os::kAndroid, "25", false},
                        {Os::kAndroid, "26", true},
                        {Os::kIos, "10.3", false},
                        {Os::kIos, "11.0", true},
                        {Os::kWindows, "10.0", false}};
  for (const Case& c : cases) {
    if (c.os != os()) continue;
    // The version has to be in the profile before init(), and the restart at the end of the round
    // keeps one version's answer from serving the next.
    host().service<DeviceService>().profile().os_version = c.version;
    game().init();
    EXPECT_EQ(vendor().is_support_shortcut(), c.supported) << c.version;
    game().restart();
  }
  if (os() != Os::kWindows) return;
  EXPECT_EQ(show(add(params())),
            concat(R"([false,)", SHORTCUT::CODE_NOT_SUPPORT, R"(,"system did not suppport shortcut"])"));
}

TEST_P(MobileShortcutTest, AnAndroidHostThatSaysNoIsBelievedAndOneThatIsSilentIsNot) {
  game().init();
  EXPECT_TRUE(vendor().is_support_shortcut());
  channel(host(), "SHORTCUT").on("SYNC_IS_SUPPORT_SHORTCUT", [](const ChannelCall&) {
    return map({{"value", false}});
  });
  // Nil drops the answer held so far, so the next question reaches the handler above. Its false
  // counts on Android, while iOS stays at true.
  vendor().is_support_cache({});
  EXPECT_EQ(vendor().is_support_shortcut(), os() == Os::kIos);
}

TEST_P(MobileShortcutTest, AddingHintsOnAndroidAndBuildsTheGeneratorAddressOnIos) {
  game().init();
  EXPECT_EQ(show(add(params())), "[true]");
  DialogService& dialogs = host().service<DialogService>();
  if (os() == Os::kAndroid) {
    ASSERT_EQ(dialogs.dialogs().size(), 1u);
    EXPECT_TRUE(
        includes(dialogs.dialogs()[0].option, R"({"style":"orvani","buttons":["OK","Go to Settings"]})") ||
        includes(dialogs.dialogs()[0].option, R"({"style":"orvani","buttons":["我知道了","跳转到设置"]})"));
    EXPECT_TRUE(contains_text(to_text(dialogs.dialogs()[0].option["message"]), "Fans & Friends"));
    // Buttons count from zero: 1 is "Go to Settings", which opens the permission page.
    dialogs.press(1);
    settle();
    EXPECT_EQ(host().calls("OPEN_PERMISSION_SETTING").size(), 1u);
    EXPECT_EQ(show(add(params(), map({{"disable_alert", true}}))), "[true]");
    EXPECT_EQ(dialogs.dialogs().size(), 1u);
  } else {
    EXPECT_TRUE(dialogs.dialogs().empty());
    // The scheme is escaped as a whole, so its own "&" and "=" become %26 and %3D and it stays one
    // value of the outer query.
    EXPECT_EQ(
        sent(host(), "SHORTCUT", "ASYNC_ADD_SHORTCUT").at(0)["ios_full_gen_url"],
        "https://gen.example.com/make?sc_icon=https%3A%2F%2Fimg.example.com%2Fi.png&sc_scheme=game%3A%2F%2F"
        "shortcut%3Fbiz_type%3Dcommunity%26page_type%3D1%26id%3Dcommunity&sc_title=Fans%20%26%20Friends");
  }
  channel(host(), "SHORTCUT").on_async("ASYNC_ADD_SHORTCUT", [](const ChannelCall&, ChannelReply reply) {
    reply(12, map({{"msg", "launcher refused"}}));
  });
  // The native code 12 reaches the game as the text "12", followed by the native message.
  EXPECT_EQ(show(add(params(), map({{"disable_alert", true}}))), R"([false,"12","launcher refused"])");
}

TEST_P(MobileShortcutTest, AnIosPackageWithoutItsLinkCannotAdd) {
  package["meta"].erase("shortcut_link");
  game().init();
  if (os() != Os::kIos) return;
  EXPECT_EQ(show(add(params())),
            concat(R"([false,)", SHORTCUT::CODE_ADD_FAIL, R"(,"sdkconfig shortcut_link is nil"])"));
  // The missing link is noticed before anything is sent to the native side.
  EXPECT_TRUE(sent(host(), "SHORTCUT", "ASYNC_ADD_SHORTCUT").empty());
}

TEST_P(MobileShortcutTest, AnIconStartOpensTheCommunityOnlyForARoleWithAToken) {
  game().init();
  // After init() alone no role is in the game, so the start opens no page.
  start_from_icon(R"({"post":3})");
  EXPECT_TRUE(host().service<WebViewService>().pages().empty());

  game().enter();
  // Unreadable biz_data is left out, but the page still opens and learns that an icon started it.
  start_from_icon("not json");
  Page page(*this);
  EXPECT_TRUE(includes(page.startup_data(), R"({"from_source_data":{"open_type":"shortcut_icon"}})"));
  EXPECT_FALSE(page.startup_data()["from_source_data"].has("biz_data"));
  EXPECT_TRUE(
      contains_text(to_text(page.startup_data()["from_source_data"]["call_js_script"]), "shortcut_icon"));

  // With the page shown, the start only tells it.
  start_from_icon(R"({"post":4})");
  EXPECT_EQ(host().service<WebViewService>().pages().size(), 1u);
}

TEST_P(MobileShortcutTest, ANotificationStartHandsTheCommunityItsData) {
  game().enter();
  channel(host(), "SHORTCUT")
      .report_event("EVT_ON_NOTIFICATION_OPEN",
                    map({{"page_type", 1}, {"biz_type", "community"}, {"biz_data", R"({"post":5})"}}));
  // A page_type given as text and a missing biz_data neither open a second page nor replace the
  // first event's data.
  channel(host(), "SHORTCUT")
      .report_event("EVT_ON_NOTIFICATION_OPEN", map({{"page_type", "1"}, {"biz_type", "community"}}));
  settle();
  Page page(*this);
  EXPECT_TRUE(includes(page.startup_data(), R"({"from_source_data":{"biz_data":{"post":5}}})"));
  EXPECT_EQ(host().service<WebViewService>().pages().size(), 1u);
}

TEST_P(ShortcutTest, TheConfigurationSetsTheMarkerFile) {
  game().init();
  FileSystem& files = use<FileSystem>();
  EXPECT_EQ(files.readfile(kMarker).value_or(""), "mivo sdk auto generate, do not modify!!!");
  // An item without the flag is accepted and removes the file; nil is refused and leaves things as
  // they are.
  EXPECT_TRUE(vendor().update_shortcut_config(map({{"type", "community"}})));
  EXPECT_FALSE(files.readfile(kMarker));
  EXPECT_FALSE(vendor().update_shortcut_config({}));
  EXPECT_FALSE(files.readfile(kMarker));
}

TEST_P(MobileShortcutTest, ALateStartOfTheGameWaitsForTheNativeSide) {
  use<ShortcutVendor>().init(VendorOptions(map()), {});
  vendor().start_game_activity(true);
  EXPECT_TRUE(channel(host(), "SHORTCUT").calls("SYNC_START_GAME").empty());
  // The call goes out with the pending work, not inside start_game_activity().
  settle();
  EXPECT_EQ(show(sent(host(), "SHORTCUT", "SYNC_START_GAME")), R"([{"direct_start_game_activity":true}])");
}

}  // namespace
}  // namespace vuvodez::test
