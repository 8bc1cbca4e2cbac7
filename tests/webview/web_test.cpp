#include "vuvodez/webview/web.h"

#include "tests/webview/web_fixture.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/webview/web_config.h"

namespace vuvodez::test {
namespace {

class WebPagesTest : public WebTest {
 protected:
  Web& web() { return use<Web>(); }
};
VUVODEZ_ON_EVERY_OS(WebPagesTest);

TEST_P(WebPagesTest, AListedPageGetsTheSessionAsItIsWhenItShowsAndNoLogLineDoes) {
  game().init();
  use<Log>().open_log(true);
  web().open_webview(listed("early"));
  call("vuvodez", "open_webview",
       {"https://shop.partner.test/", list({".partner.test"}), map({{"tab", 2}}), "portrait"});
  EXPECT_EQ(show(Page(*this).startup_data()["tokens"]),
            R"({"mivo_token":"","player_token":"","player_token_secret":"","ptoken":""})");

  game().enter();
  Page(*this).close();
  wait(1s);
  const Page page(*this);
  const Value data = page.startup_data();
  EXPECT_TRUE(
      includes(data, R"({"init_params":{"tab":2},"common_params":{"player_info":{"player_id":"7001"}}})"));
  EXPECT_TRUE(
      includes(page->option(), R"({"screen_orientation":"portrait","compactMode":true,"transparent":true})"));
  EXPECT_EQ(data["tokens"]["mivo_token"], use<Gateway>().user_info()["token"]);
  for (std::string_view name : {"mivo_token", "player_token", "player_token_secret"}) {
    ASSERT_TRUE(data["tokens"][name].has_text()) << name;
    EXPECT_EQ(logged(data["tokens"][name].text()), 0) << name;
  }
}

TEST_P(WebPagesTest, AnUnlistedPageGetsNeitherTokensNorTheBridge) {
  const Spy heard;
  web().open_webview("https://evil.test/?m.example.com", list({""}), Value(), Value(), heard);
  Page page(*this);
  EXPECT_FALSE(page->injection().has(""));
  EXPECT_TRUE(page.startup_data().is_nil());
  EXPECT_EQ(page.sync_call("vuvodez_quarvel", "user_info").count(), 0u);
  EXPECT_EQ(heard.count(), 0u);
}

// Whoever made the list (the caller of `open_webview`, a site's own map of its settings or of the
// configuration centre), a page gets the tokens only where a registrable domain asked for them, over HTTPS.
TEST_P(WebPagesTest, APageGetsTheTokensOnlyFromANameWithinOneDomainAndOverHttps) {
  web().open_webview("https://forum.com/", list({".com", "*.github.io", "shop.partner.test"}));
  EXPECT_TRUE(Page(*this).startup_data().is_nil());
  EXPECT_TRUE(Page(*this)->injection().has("shop.partner.test"));
  Page(*this).close();
  wait(1s);
  const Value data = map({{"tokens", "site tokens"}});
  use<WebView>().open("https://fans.github.io/", map({{"*.github.io", map({{"startupData", data}})}}));
  EXPECT_TRUE(Page(*this).startup_data().is_nil());
  Page(*this).close();
  wait(1s);

  const struct {
    const char* url;
    bool is_listed;
  } cases[] = {
      {"http://m.example.com/post", false},
      {"ws://m.example.com/post", false},
      {"m.example.com/post", false},
      {"HTTPS://m.example.com/post", true},
  };
  for (const auto& c : cases) {
    web().open_webview(c.url);
    Page page(*this);
    EXPECT_EQ(page.startup_data().is_table(), c.is_listed) << c.url;
    EXPECT_EQ(page.sync_call("vuvodez_web", "get_fill_default_options").count(), c.is_listed ? 1u : 0u);
    page.close();
    wait(1s);
  }
  // A PC's system browser is held to the same.
  if (os() != Os::kWindows) return;
  use<WebView>().disable_embed_webview(true);
  web().open_webview("http://m.example.com/post");
  EXPECT_TRUE(Page(*this)->in_system_browser());
  EXPECT_TRUE(Page(*this).startup_data().is_nil());
}

TEST_P(WebPagesTest, OpensNothingWithoutAnAddress) {
  web().open_webview("");
  call("vuvodez_web", "open_webview_with_options");
  EXPECT_EQ(opened_urls(*this), Urls{});
}

TEST_P(WebPagesTest, TheCallerHearsThePageAndCanAnswerIt) {
  const Spy heard;
  web().open_webview_with_options(listed("a"), {}, {}, {}, heard);
  Page page(*this);
  const Page::Answers answers = page.post(R"({"type":"ask"})");
  heard.only()[0]["callback"].callback()(R"({"ok":1})");
  EXPECT_EQ(show(answers.all()), R"([{"ok":1}])");

  page->post(map({{"type", "tell"}}));
  settle();
  EXPECT_EQ(show(heard.last()[0]), R"({"args":{"type":"tell"},"closeEventData":"web_close_event_id_1"})");
}

TEST_P(WebPagesTest, APageKeepsItsMessagesWhenAWindowBesideItCloses) {
  const Spy page_heard, page_closed, window_heard, window_closed;
  web().open_webview_with_options(listed("page"), {}, {}, {}, page_heard, page_closed);
  Page page(*this);
  web().open_webview_with_options(listed("window"), {}, {},
                                  map({{"nonmodal_window", true}, {"webview_id", "w"}}), window_heard,
                                  window_closed);
  Page window(*this);
  window.post("{}");
  window.close();
  page.post("{}");
  EXPECT_EQ(page_heard.count(), 1u);
  EXPECT_EQ(window_heard.count(), 1u);
  EXPECT_EQ(page_closed.count(), 0u);
  EXPECT_EQ(window_closed.count(), 1u);
}

// A page beside another cannot speak for it: a forum window cannot post the result that a payment,
// consent or challenge page is awaited for.
TEST_P(WebPagesTest, EachPageIsHeardByItsOwnCallerAlone) {
  const Spy page_heard, window_heard;
  web().open_webview_with_options(listed("page"), {}, {}, {}, page_heard);
  Page page(*this);
  web().open_webview_with_options(listed("window"), {}, {},
                                  map({{"nonmodal_window", true}, {"webview_id", "w"}}), window_heard);
  Page window(*this);
  page.post(R"({"type":"from_page"})");
  window.post(R"({"type":"from_window"})");
  ASSERT_EQ(page_heard.count(), 1u);
  ASSERT_EQ(window_heard.count(), 1u);
  EXPECT_EQ(page_heard.only()[0]["args"]["type"], "from_page");
  EXPECT_EQ(window_heard.only()[0]["args"]["type"], "from_window");
}

class WebConfigTest : public SdkTestOn<Os::kAndroid> {};

TEST_F(WebConfigTest, DefaultsFillOnlyWhatIsAbsent) {
  EXPECT_EQ(show(use<Web>().get_fill_default_options(parse(R"({"compactMode":false,"closeEventData":""})"))),
            R"({"closeEventData":"","compactMode":false,"use_cutout":false,"use_fragment":true})");
}

TEST_F(WebConfigTest, TheWhiteListFollowsTheCallersHostsWithoutDuplicates) {
  call("vuvodez_web", "add_injection_hosts", {list({".cdn.test", ".example.com", ""})});
  call("vuvodez_web", "remove_inject_host", {".label.example.com"});
  const Value hosts = list({".mine.test", ".example.com"});
  use<WebConfig>().merge_hosts(hosts);
  EXPECT_EQ(texts_of(hosts), (Urls{".mine.test", ".example.com", ".platform.example.com",
                                   ".internal.example.com", ".cdn.test"}));
}

TEST(InjectionKey, NeverCoversMoreThanTheHostsOwnDomain) {
  const struct {
    const char *host, *key;
  } cases[] = {
      {"m-1.example.com", ".example.com"},
      {"a.b.example.com", ".b.example.com"},
      {"www.game.co.uk", ".game.co.uk"},
      {"M.Example.CO.UK", ".Example.CO.UK"},
      {"game.co.uk", "game.co.uk"},
      {"bbs.com.cn", "bbs.com.cn"},
      {"fans.github.io", "fans.github.io"},
      {"x.city.kawasaki.jp", ".city.kawasaki.jp"},
      {"a.b.ck", "a.b.ck"},
      {"example.com", "example.com"},
      {"example.com.", "example.com."},
      {"localhost", "localhost"},
      {"10.0.0.1", "10.0.0.1"},
      {"[::1]", "[::1]"},
      {"a_b.example.com", "a_b.example.com"},
  };
  for (const auto& c : cases) EXPECT_EQ(injection_key_of(c.host), c.key) << c.host;
}

TEST_F(WebConfigTest, OnlyNamesWithinOneRegistrableDomainJoinTheWhiteList) {
  use<Log>().open_log(true);
  const std::vector<std::string> before = texts_of(use<WebConfig>().white_hosts());
  call("vuvodez_web_config", "add_injection_hosts",
       {list({"", "com", ".com", ".co.uk", "*.github.io", "*", "*.", ".*.example.com", "a..example.com"})});
  EXPECT_EQ(texts_of(use<WebConfig>().white_hosts()), before);
  EXPECT_EQ(logged("refused"), 9);

  call("vuvodez_web_config", "add_injection_hosts",
       {list({".game.co.uk", "*.fans.github.io", "shop.example.net", "198.51.100.4"})});
  EXPECT_EQ(texts_of(use<WebConfig>().white_hosts()).size(), before.size() + 4);
}

// A suffix that the list spells in Unicode is as public in the ASCII spelling that hosts arrive in.
TEST_F(WebConfigTest, ASuffixInEitherSpellingIsNoOnesDomain) {
  EXPECT_EQ(injection_key_of("shop.xn--55qx5d.cn"), "shop.xn--55qx5d.cn");
  EXPECT_EQ(injection_key_of("m.shop.xn--55qx5d.cn"), ".shop.xn--55qx5d.cn");
  EXPECT_EQ(injection_key_of("shop.xn--gmqw5a.xn--j6w193g"), "shop.xn--gmqw5a.xn--j6w193g");

  use<Log>().open_log(true);
  const std::vector<std::string> before = texts_of(use<WebConfig>().white_hosts());
  call("vuvodez_web_config", "add_injection_hosts",
       {list({".xn--55qx5d.cn", "*.XN--55QX5D.CN", ".公司.cn", "*.xn--gmqw5a.xn--j6w193g"})});
  EXPECT_EQ(texts_of(use<WebConfig>().white_hosts()), before);
  EXPECT_EQ(logged("refused"), 4);
  call("vuvodez_web_config", "add_injection_hosts", {list({".shop.xn--55qx5d.cn"})});
  EXPECT_TRUE(contains(use<WebConfig>().white_hosts(), ".shop.xn--55qx5d.cn"));
}

}  // namespace
}  // namespace vuvodez::test
