/*
 * Opens the vendor's web pages, such as the community, customer service and the user centre, in a
 * simulated web view and checks the address, the options and the messages that come back. Pages
 * are shown one at a time and later ones queue, so a case closes a page before it expects the
 * next. The remaining cases check when a page must not open at all: no address, the wrong channel,
 * or a customer service that the channel handles itself.
 */
#include "vuvodez/vendors/home/kesgames_pages.h"
#include "sandbox/backend/backend.h"
#include "sandbox/backend/config_center_service.h"
#include "sandbox/host/web_view_service.h"
#include "tests/home/kesgames_fixture.h"
#include "tests/support/page.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kModule = "vendors.kesgames";

using KesgamesAndroidPagesTest = KesgamesTestOn<Os::kAndroid>;
using KesgamesWindowsPagesTest = KesgamesTestOn<Os::kWindows>;

class KesgamesPagesTest : public KesgamesTest {
 protected:
  KesgamesPages& pages() { return use<KesgamesPages>(); }
  // Publishes the remote switch for the channel's own customer service. The case that uses it does
  // so before init(), so the setting is there when the game starts.
  void use_channel_service(bool is_on) {
    backend().service<ConfigCenterService>().publish("usercenter_cn",
                                                     map({{"customer_service", map({{"use_qk", is_on}})}}));
  }
  Value guest_bind_mark(std::string_view key) {
    return SPKeyStore(sdk(), "cn.zq.gamesdk.pref", std::string(key)).get();
  }
};

using KesgamesMobilePagesTest = KesgamesPagesTest;

TEST_P(KesgamesPagesTest, APathGoesBeforeTheQuery) {
  struct Case {
    const char* url;
    Value path;
    const char* expected;
  } cases[] = {
      {"https://bbs.example.com/?a=1", Value(), "https://bbs.example.com/?a=1"},
      {"https://bbs.example.com/?a=1#f", "/topic/9", "https://bbs.example.com/topic/9?a=1#f"},
      {"https://bbs.example.com/home", "/t", "https://bbs.example.com/home/t"},
      {"https://bbs.example.com/", "", "https://bbs.example.com/"},
      {"?x=1", "/p", "?x=1/p"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(kModule, "append_url_path_for_test", {c.url, c.path}).first(), c.expected) << c.url;
  }
}

TEST_P(KesgamesPagesTest, TheCommunityUrlIsAskedForUntilItIsKnown) {
  game().init();
  // The scripted refusal is used up by the first request; the route answers those after it.
  backend().script("/api/get_bbs_url", Response::json(parse(R"({"code":7,"message":"busy"})")));
  backend().route("/api/get_bbs_url", [](const Request&) {
    return Response::json(parse(R"({"code":0,"bbs_url":"https://bbs.example.com/g?from=sdk"})"));
  });
  pages().show_bbs("portrait", "/post/1");
  settle();
  // Reads the page that is showing, then closes it, so that the next show_bbs isn't queued behind
  // it.
  const auto shown = [this] {
    Page page(*this);
    const Value seen = map({{"url", page->url()}, {"options", page->option()}});
    page.close();
    settle();
    return seen;
  };
  // A refused request still opens the community, on a fallback address with the path added. The
  // fallback isn't remembered as the answer, so the next call asks again.
  EXPECT_EQ(shown()["url"], concat("https://demo.community.example.com/post/1#client=", name_of(os())));

  pages().show_bbs("portrait", "/post/2", map({{"compactMode", false}}));
  settle();
  const Value second = shown();
  EXPECT_EQ(second["url"], concat("https://bbs.example.com/g/post/2?from=sdk#client=", name_of(os())));
  EXPECT_TRUE(second["options"]["compactMode"].is_false());
  pages().show_bbs("landscape");
  settle();
  const Value third = shown();
  EXPECT_EQ(third["url"], concat("https://bbs.example.com/g?from=sdk#client=", name_of(os())));
  EXPECT_EQ(third["options"]["closeEventData"], "kesgames_bbs");
  // Three pages need two requests: the first is refused, the second gets the address and the third
  // reuses it.
  EXPECT_EQ(backend().requests("/api/get_bbs_url").size(), 2u);
}

TEST_P(KesgamesPagesTest, TheCustomerServicePageGetsTheParametersEncoded) {
  game().init();
  // The parameters appear in the query in key order. "A&B#C" has to be encoded, or the ampersand
  // would begin a new parameter and the hash would end the query. The table under "skip" is left
  // out, having no plain text form. The orientation also sets the screen orientation of the page.
  pages().custom_service(
      map({{"orientation", "portrait"}, {"gameid", 5}, {"role", "A&B#C"}, {"skip", map()}}));
  settle();
  EXPECT_EQ(
      Page(*this)->url(),
      "https://help.label.example.com/ov_customer_relay_page?gameid=5&orientation=portrait&role=A%26B%23C");
  EXPECT_EQ(Page(*this)->option()["screen_orientation"], "portrait");
  EXPECT_EQ(Page(*this)->option()["closeEventData"], "kesgames_customer_service");
}

TEST_P(KesgamesPagesTest, TheChannelsOwnCustomerServiceIsNotOnPcs) {
  use_channel_service(true);
  game().init();
  const Spy answered;
  call("vuvodez_custom_service", "show_custom_service", {map(), answered.callback()});
  settle();

  // A PC answers with a refusal even though the remote switch is on. On mobile systems the request
  // goes to the channel, with "portrait" filled in because the given map is empty. In neither case
  // may a web page open as well.
  if (os() == Os::kWindows) {
    EXPECT_EQ(show(answered.only()), R"([false,7026001,"不支持客服接口"])");
  } else {
    EXPECT_EQ(show(answered.only()), "[true]");
    EXPECT_EQ(show(channel().calls("CAST_CUSTOM_SERVICE").at(0).params), R"({"orientation":"portrait"})");
  }
  EXPECT_TRUE(host().service<WebViewService>().pages().empty());
}

TEST_P(KesgamesMobilePagesTest, OnlyTheOwnPagesBindingLogsThePlayerOut) {
  log_in();
  // This page has nothing to do with the user centre, but it is opened with an origin pattern that
  // covers the platform's hosts, so its messages do arrive. A bind_succ from it must not end the
  // session.
  use<WebView>().open("https://other.platform.example.com/", map({{".platform.example.com", map()}}), map(),
                      {}, {});
  settle();
  Page other(*this);
  other.post(map({{"type", "bind_succ"}}));
  settle();
  EXPECT_EQ(game().logout_listener.count(), 0u);

  pages().show_user_center("portrait");  // Queued behind the other page.
  settle();
  // The user centre has been asked for but isn't showing yet. Its message handling must not apply
  // to the page in front of it.
  other.post(map({{"type", "logout"}}));
  settle();
  EXPECT_EQ(game().logout_listener.count(), 0u) << "the other page's message, while the user centre waits";
  other.close();
  wait(1s);

  Page user_center(*this);
  EXPECT_EQ(user_center->url(), "https://account.platform.example.com/usercenter");
  // The page gets the channel's login token and the package details as startup data, so the player
  // needn't sign in again there.
  EXPECT_EQ(user_center.startup_data()["qk_token"], "kesgames-token-1");
  EXPECT_TRUE(user_center.startup_data()["pkg_info"].is_table());
  user_center.post(map({{"type", "bind_succ"}}));
  settle();

  EXPECT_EQ(game().logout_listener.count(), 1u);
  // The binding also leaves a mark on the device, under a different key and in a different form
  // per system: a JSON record on Android and plain text on iOS.
  if (os() == Os::kAndroid) {
    EXPECT_EQ(guest_bind_mark("cn.zq.gamesdk.guestBindInfo"), R"({"type":3})");
  } else {
    EXPECT_EQ(guest_bind_mark("Q4SDKAccountGuestBindInfoKey"), "Q4SDKAccountGuestBindHasPhone");
  }
}

TEST_P(KesgamesPagesTest, TheUserCentreNeedsTheLabelsChannel) {
  game().init();
  const bool shows = pages().can_show_user_center();
  // The sample device's platform channel is not the label's; iOS asks nothing of it.
  EXPECT_EQ(shows, os() == Os::kIos);
}

TEST_P(KesgamesMobilePagesTest, AScanPackageHasNoUserCentre) {
  package().add_sdk("MIVO_SCAN", {"ACCOUNT"});
  game().init();
  // On iOS the same package without MIVO_SCAN can show the user centre, so there the scan SDK
  // alone makes the difference.
  EXPECT_FALSE(pages().can_show_user_center());
}

TEST_F(KesgamesAndroidPagesTest, AUrlIsNeededToShowAPage) {
  game().init();
  use<KesgamesPages>().show_url("", "portrait");
  use<KesgamesPages>().show_url("https://event.platform.example.com/e", "landscape");
  settle();
  // Two calls and one page: the empty address is dropped and doesn't block the page asked for
  // after it. Each kind of page has its own closeEventData; a page opened by address uses
  // "kesgames_custom".
  EXPECT_EQ(host().service<WebViewService>().pages().size(), 1u);
  EXPECT_EQ(Page(*this)->option()["closeEventData"], "kesgames_custom");
}

}  // namespace
VUVODEZ_ON_EVERY_OS(KesgamesPagesTest);
VUVODEZ_ON_MOBILE(KesgamesMobilePagesTest);
}  // namespace vuvodez::test
