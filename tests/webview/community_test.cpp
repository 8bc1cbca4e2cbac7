/*
 * Follows the community page through its life: opened from the config, hidden, shown again,
 * closed, and started cold from a shortcut. SetUp publishes the config before the game starts,
 * then registers three spies for the page's messages, its close and the live floater's events.
 * Tests act through Community and play the host's side through Page, whose posts, back key and
 * close travel back to those spies. Opening is not immediate, so open() settles, and the tests
 * with delays wait for exact times.
 */
#include "vuvodez/webview/community.h"

#include "sandbox/backend/config_center_service.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/floater_service.h"
#include "sandbox/host/key_store_service.h"
#include "tests/webview/web_fixture.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/webview/live.h"
#include "vuvodez/webview/web.h"

namespace vuvodez::test {
namespace {

constexpr char kType[] = "community";
constexpr char kModule[] = "vuvodez_shortcut_webview";
constexpr char kUrl[] = "https://bbs.fans.test/home";

class CommunityTest : public WebTest {
 protected:
  void SetUp() override {
    // Tests lean on details of this item: it has no title, so adding a shortcut fails, and
    // `shortcut_ext_options` applies to a shortcut start alone, which gives "sensor" there and
    // "portrait" from within the game.
    backend().service<ConfigCenterService>().publish("vuvodez_biz", parse(R"({
        "community": {"need_prepare_webview": true},
        "shortcut": {"items": [{"type": "community", "url": "https://bbs.fans.test/home",
                                "ext_options": {"use_cutout": true},
                                "shortcut_ext_options": {"screen_orientation": "sensor"}}]}})"));
    game().init();
    call(kModule, "register",
         {kType,
          map({{"on_js_callback", heard_}, {"on_close_callback", closed_}, {"on_live_callback", live_}})});
  }

  Community& community() { return use<Community>(); }
  // The default text "null" parses to nil, so the page is opened without source data.
  void open(std::string_view source_data = "null") {
    community().open_shortcut_webview(kType, map({{"from_source_data", parse(source_data)}}));
    settle();
  }
  // The types of the messages that the game heard since the last time.
  std::string take_heard() {
    // Clears the spy after reading, so each check covers just the messages since the previous one,
    // in order and with repeats.
    std::string types;
    for (const Values& message : heard_.calls()) types += message[0]["args"]["type"].text() + " ";
    heard_.clear();
    return types;
  }
  void start_from_shortcut(const Spy& reply) {
    game().restart();
    use<Log>().open_log(true);
    // Takes the place of game().init() in this start. `biz_data` is passed as JSON text, and the
    // page later finds it decoded, as {"post":9}.
    call(kModule, "init_vm",
         {map({{"game_product_id", game().product},
               {"sdk_server_env", "product"},
               {"biz_data", R"({"post":9})"}}),
          reply});
    use<Log>().open_log(true);
  }

  Spy heard_, closed_, live_;
};
VUVODEZ_ON_EVERY_OS(CommunityTest);

class AndroidCommunityTest : public CommunityTest {};
VUVODEZ_ON(AndroidCommunityTest, Os::kAndroid);

TEST_P(CommunityTest, OpensTheConfiguredPageAndShowsItAgainAfterAHide) {
  // The one request comes from SetUp, before a page is opened; of the systems, only Android
  // prepares ahead.
  EXPECT_EQ(operator_requests("prepare").size(), os() == Os::kAndroid ? 1u : 0u);
  open(R"({"post":1})");
  Page page(*this);
  EXPECT_TRUE(includes(page.startup_data(), R"({"from_source":"community","from_source_data":{"post":1}})"));
  // The first label of bbs.fans.test is dropped, so the site's other hosts are covered too.
  EXPECT_TRUE(page->injection().has(".fans.test"));
  EXPECT_TRUE(includes(page->option(), R"({"webview_id":"community","backkey_action":"hide","use_cutout":true,
                                           "screen_orientation":"portrait","use_fragment":false})"));
  EXPECT_EQ(page->option().has("nonmodal_window"), os() == Os::kWindows);

  community().hide_shortcut_webview(kType);
  settle();
  // A hidden page does not count as opened, though it still exists and is reused by the next open.
  EXPECT_FALSE(community().is_opened_biz(kType));
  open(R"({"post":2})");
  EXPECT_TRUE(community().is_opened_biz(kType));
  // Showing again sends the new source data in the show request itself, with `post` at the top
  // level and not under `from_source_data`. No second address is opened.
  EXPECT_TRUE(
      includes(operator_requests("show").at(0), R"({"webview_id":"community","is_show":true,"post":2})"));
  EXPECT_EQ(show(community().get_from_source_data(kType)), R"({"post":2})");
  EXPECT_EQ(opened_urls(*this), Urls{kUrl});
  // Hiding through the call sends the game no community_hide, unlike the back key on Android.
  EXPECT_EQ(take_heard(), "community_show community_show ");

  page.close();
  EXPECT_EQ(closed_.count(), 1u);
  EXPECT_TRUE(call(kModule, "get_webview", {kType})[0].is_nil());
}

TEST_P(AndroidCommunityTest, AHiddenPageIsHeardUntilItsLateCloseWhichDisturbsNobody) {
  open();
  // Opening a page that is already up counts as another show. That gives the two community_show
  // below, and the single back key press gives two community_hide.
  open();
  Page hidden(*this);
  use<Web>().open_webview(listed("login"));
  use<Web>().open_webview(listed("next"));
  hidden.press_back_key();
  hidden.post(R"({"type":"unread"})");
  EXPECT_EQ(take_heard(), "community_show community_show community_hide community_hide unread ");

  hidden.close();
  wait(5s);
  // The late close belongs to the hidden page. Were it taken for the close of the login page,
  // "next" would have opened within these five seconds.
  EXPECT_EQ(opened_urls(*this), (Urls{kUrl, listed("login")}));
  // The page in front is now the login page, whose messages must not reach the community callback.
  Page(*this).post(R"({"type":"login_result"})");
  EXPECT_EQ(take_heard(), "");
}

TEST_P(AndroidCommunityTest, ADroppedPageIsNotHeardTwiceEvenWithoutACloseEvent) {
  open();
  Page(*this).press_back_key();
  // Without a close event, dropping the page has to remove its listener by itself. A listener left
  // behind would make the message below heard as "once once ".
  web_view().withhold_close_events();
  community().remove_hide_cache(kType);
  open();
  // Discards the messages of both opens and the hide, leaving "once" alone to be counted.
  take_heard();
  Page(*this).post(R"({"type":"once"})");
  EXPECT_EQ(take_heard(), "once ");
}

TEST_P(CommunityTest, OpeningFromAnotherPageClosesThatPageFirst) {
  const Spy cb;
  use<Web>().open_webview(listed("other"));
  community().open_from_webview(kType, {}, {}, cb);
  // The page opens one second after the call: nothing has been answered at 900 ms, and the success
  // arrives at 1000 ms.
  wait(900ms);
  EXPECT_EQ(cb.count(), 0u);
  wait(100ms);
  EXPECT_EQ(show(cb.only()), "[true]");
  EXPECT_EQ(Page(*this)->url(), kUrl);

  community().open_from_webview(kType, {}, {}, cb);
  EXPECT_EQ(show(cb.last()),
            show(list({false, BASE_API_COMMON_ERROR::CODE_CONFIG_CAN_IGNORE, "already open community"})));
  // The page is still open, so this answer also shows that the parameters are checked before the
  // already-open case.
  community().open_from_webview(kType, "text", {}, cb);
  EXPECT_EQ(cb.last()[1], BASE_API_COMMON_ERROR::CODE_INVALID_PARAMETER);
}

TEST_P(CommunityTest, AnUnconfiguredTypeFallsBackOrFails) {
  const Spy cb;
  community().add_shortcut_webview(kType, cb);  // Its item has no title.
  EXPECT_EQ(cb.only()[1], BASE_API_COMMON_ERROR::CODE_CONFIG_NOT_READY);

  // "guide" has no item in the config, so it opens only when the caller brings a `default_url`.
  community().open_shortcut_webview("guide");
  EXPECT_EQ(opened_urls(*this), Urls{});
  community().open_shortcut_webview("guide", map({{"default_url", "https://guide.test/"}}));
  EXPECT_EQ(Page(*this).startup_data()["from_source"], "guide");
  // Dropping the first label of guide.test would leave .test, a whole top-level domain, which must
  // not be listed.
  EXPECT_FALSE(Page(*this)->injection().has(".test"));
}

TEST_P(CommunityTest, OpeningDestroysTheLiveFloater) {
  open();
  Page(*this).close();
  use<Live>().create("https://tv.stream.test/");
  use<Live>().show();
  settle();
  // `is_open` tells of the community page, not the floater: it is false here because the page was
  // closed, and true in the destroy event that its next opening causes.
  EXPECT_EQ(show(live_.only()), R"(["on_live_show",{"biz_type":"community","is_open":false}])");

  use<Web>().open_webview(listed("other"));
  open();
  EXPECT_FALSE(host().service<FloaterService>().window());
  EXPECT_EQ(show(live_.last()), R"(["on_live_destroy",{"biz_type":"community","is_open":true}])");

  live_.clear();
  use<Live>().create("https://tv.stream.test/", {}, map({{"disable_live_event", true}}));
  use<Live>().show();
  settle();
  EXPECT_EQ(live_.count(), 0u);
}

TEST_P(CommunityTest, AShortcutStartOpensThePageWithTheSavedTokensAndKeepsItOpen) {
  game().enter();
  const Value token = use<Gateway>().user_info()["token"];
  // Opened before the save, so that the count of 0 speaks for the saving itself.
  use<Log>().open_log(true);
  community().save_shortcut_webview_data();
  EXPECT_EQ(logged(token.text()), 0);

  const Spy reply;
  start_from_shortcut(reply);
  settle();
  EXPECT_EQ(show(reply.only()[0]),
            R"({"code":200,"data":{"vm":"shortcut"},"msg":"init succ","type":"formatted"})");
  EXPECT_EQ(variable(kModule, "ShortcutEnv"), "release");
  Page page(*this);
  // Nobody has logged in during this start, so the saved token arrives under `last_tokens` while
  // the current one is empty.
  EXPECT_EQ(page.startup_data()["last_tokens"]["mivo_token"], token);
  EXPECT_TRUE(includes(page.startup_data(), R"({"tokens":{"mivo_token":""},"from_source":"shortcut",
                                                "from_source_data":{"biz_data":{"post":9}}})"));
  // In a shortcut start there is no game to go back to: the back key exits instead of hiding, and
  // the close button is hidden.
  EXPECT_TRUE(includes(page->option(),
                       R"({"backkey_action":"exit","hide_close_btn":true,"screen_orientation":"sensor"})"));
  EXPECT_EQ(page->option().has("enable_loading"), os() == Os::kAndroid);

  page.close();
  wait(1900ms);
  // The closed page comes back after two seconds: still one address at 1900 ms, two at 2000 ms.
  EXPECT_EQ(opened_urls(*this).size(), 1u);
  wait(100ms);
  EXPECT_EQ(opened_urls(*this).size(), 2u);
  EXPECT_EQ(logged(token.text()), 0);
  // Shows that the startup data was logged at all; without this, the zero counts around it could
  // just mean that nothing was written.
  EXPECT_GT(logged("startupData"), 0);
  EXPECT_EQ(logged("last_tokens"), 0);
  EXPECT_EQ(logged("player_token_secret"), 0);
}

TEST_P(CommunityTest, ALogoutForgetsTheSavedDataAndThePage) {
  game().enter();
  community().save_shortcut_webview_data();
  // Asserted first, since the nil after the logout proves a deletion only if something was stored.
  ASSERT_TRUE(host().service<KeyStoreService>().stored("LAST_WV_STORAGE").has_text());
  open();
  use<Gateway>().logout();
  settle();
  EXPECT_TRUE(host().service<KeyStoreService>().stored("LAST_WV_STORAGE").is_nil());
  EXPECT_EQ(web_view().showing(), nullptr);
}

TEST_P(CommunityTest, AFailedShortcutStartOpensNothing) {
  // This version is what makes the start fail. It is set before the restart, and the reply carries
  // -1 outside with the specific code inside `data`.
  host().service<DeviceService>().profile().sdk_versions["VUVODEZ"] = "0.0.1";
  const Spy reply;
  start_from_shortcut(reply);
  settle();
  EXPECT_TRUE(includes(reply.only()[0], R"({"code":-1,"data":{"code":7000007,"vm":"shortcut"}})"));
  EXPECT_EQ(opened_urls(*this), Urls{});
}

// A start with nothing set up before it: on Android the page that opens early starts the native SDKs again,
// and the gateway hears their start twice; the host's call is answered once.
class ShortcutStartTest : public SdkTest {};
VUVODEZ_ON_EVERY_OS(ShortcutStartTest);

TEST_P(ShortcutStartTest, AStartWithoutTheChainAnswersOnce) {
  const Spy reply;
  // The empty table leaves out the product, the environment and the business data.
  call(kModule, "init_vm", {map(), reply});
  // Leaves time for a second answer to turn up, which only() would then catch.
  wait(5s);
  EXPECT_EQ(show(reply.only()[0]),
            R"({"code":200,"data":{"vm":"shortcut"},"msg":"init succ","type":"formatted"})");
}

}  // namespace
}  // namespace vuvodez::test
