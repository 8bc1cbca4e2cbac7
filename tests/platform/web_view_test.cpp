/*
 * Opens pages through WebView and plays the page's own side through the sandbox's WebPage: posting
 * messages, following redirects, closing. Answers and topics land in Spy objects, which are read
 * after settle() because they may arrive at a later tick. Where platforms differ, the expected
 * value is computed from os(), so one test body serves them all. Rules that hold on Windows alone
 * are tested through PcWebViewTest.
 */
#include "vuvodez/platform/web_view.h"

#include "sandbox/host/device_service.h"
#include "sandbox/host/web_view_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/webview/web_queue.h"

namespace vuvodez::test {
namespace {

class WebViewTest : public SdkTest {
 protected:
  WebView& view() { return use<WebView>(); }
  WebPage& page() { return host().service<WebViewService>().page(); }
};
VUVODEZ_ON_EVERY_OS(WebViewTest);

class PcWebViewTest : public WebViewTest {};
VUVODEZ_ON(PcWebViewTest, Os::kWindows);

TEST_P(WebViewTest, CarriesAPageFromOpeningToClosing) {
  const Spy messages, closed, captured;
  view().open("https://www.example.com/a", Value(), map({{"webview_id", "a"}}), messages, closed);
  WebPage& shown = page();
  EXPECT_TRUE(view().is_opened());

  // The "7" is the id under which callback_js below answers this message.
  shown.post(map({{"type", "hello"}}), "7");
  settle();
  EXPECT_EQ(messages.only()[0]["args"]["type"], "hello");
  view().callback_js("7", R"({"ok":true})", map({{"extra", 1}}));
  view().call_js("run()");
  EXPECT_EQ(show(shown.answers().at(0).message), R"({"ok":true})");
  // The extra table handed to callback_js reaches the page on Android alone.
  EXPECT_EQ(shown.answers().at(0).ext.is_table(), os() == Os::kAndroid);
  EXPECT_EQ(shown.scripts().at(0), "run()");

  EXPECT_EQ(view().go_back().truthy(), os() != Os::kWindows);
  EXPECT_EQ(view().prepare({}).truthy(), os() == Os::kAndroid);
  view().capture(captured);
  view().hide(map({{"webview_id", "a"}}));
  // A hidden page counts as not opened, although close() has not been called yet.
  EXPECT_FALSE(view().is_opened());
  view().show(map({{"webview_id", "a"}}));
  view().close();
  settle();
  EXPECT_EQ(closed.only()[0]["args"], shown.option()["closeEventData"]);
  EXPECT_EQ(captured.last()[0]["body"].has("img_uri"), os() != Os::kWindows);
}

TEST_P(WebViewTest, TurnsHostEventsIntoTopics) {
  // Host event code, its text, and the one topic expected, with "" for none. Code 0 is decided by
  // its text: args of type oauthUri mean a login, other args are passed on, and text without args
  // or that does not parse raises nothing. Code 1 raises its topic even when the text is not JSON.
  const std::tuple<int, const char*, std::string_view> cases[] = {
      {0, R"({"args":{"type":"oauthUri"}})", topic::LOGIN_DONE},
      {0, R"({"args":{"type":"other"}})", topic::WEBVIEW_JSARGS},
      {0, R"({"cbid":1})", ""},
      {0, "not json", ""},
      {1, "not json", topic::WEBVIEW_CLOSE},
      {2, "{}", topic::WEBVIEW_URL_REDIRECT},
      {3, "{}", topic::WEBVIEW_LIFE_CYCLE},
      {4, "{}", os() == Os::kAndroid ? topic::WEBVIEW_HIDE : ""},
      {5, "{}", ""}};
  std::map<std::string_view, Spy> topics;
  for (const auto& [code, text, name] : cases) topics[name] = listen(name);
  topics.erase("");
  // Off Android the table names no hide topic, so without this line a stray one raised by code 4
  // would go unnoticed.
  topics[topic::WEBVIEW_HIDE] = listen(topic::WEBVIEW_HIDE);

  for (const auto& [code, text, expected] : cases) {
    host().post("WEBVIEW_EVENT", {code, text, ""});
    settle();
    // Checking all topics, not just the expected one, also catches an event that raises two.
    for (const auto& [name, heard] : topics) {
      EXPECT_EQ(heard.count(), name == expected ? 1u : 0u) << code << text << name;
      heard.clear();
    }
  }
}

TEST_P(WebViewTest, TheSandboxHearsListedPagesOnly) {
  view().present(
      "",
      parse(
          R"({".good.test":{"startupData":1},"exact.test":{"startupData":2},"/pages/a.html":{"startupData":3}})"),
      map());
  const std::pair<const char*, Value> cases[] = {
      {"https://www.good.test:8443/a", 1},   {"http://exact.test?a", 2},
      {"file:///pages/a.html#top", 3},       {"https://notgood.test/", {}},
      {"https://a.exact.test/", {}},         {"https://a.good.test@evil.test/", {}},
      {"https://evil.test/a.good.test", {}}, {"https://a.good.test.evil.test", {}}};
  for (const auto& [url, data] : cases) {
    // The page stays the same and only its address changes, so the list is applied to the current
    // address.
    page().redirect(url);
    EXPECT_EQ(page().startup_data(), data) << url;
    EXPECT_EQ(page().post(map()), !data.is_nil()) << url;
  }
}

// What a PC cannot capture is answered at the next tick, never inside the call, and never left waiting.
TEST_P(PcWebViewTest, ACaptureAnswersThatItIsNotSupported) {
  view().open("https://www.example.com/a", Value(), map({{"webview_id", "a"}}), {}, {});
  const Spy captured, through_facade;
  view().capture(captured);
  call("vuvodez", "capture_webview", {through_facade});
  EXPECT_EQ(captured.count() + through_facade.count(), 0u);
  settle();
  for (const Spy& answer : {captured, through_facade})
    EXPECT_EQ(show(answer.only()),
              R"([{"body":{"err_msg":"capture is not supported on this OS"},"code":-1}])");
}

TEST_P(PcWebViewTest, EmbedsFromNativeSdk220On) {
  auto& versions = host().service<DeviceService>().profile().sdk_versions;
  // 2.10.0 shows that the parts compare as numbers; as text it would sort before 2.2.0.
  for (const auto& [version, embeds] : {std::pair("2.1.9", false), {"2.2.0", true}, {"2.10.0", true}}) {
    versions["VUVODEZ"] = version;
    EXPECT_EQ(view().support_webview(), embeds) << version;
  }
  versions["VUVODEZ"] = "2.2.0";
  view().open("https://www.example.com/a");
  EXPECT_FALSE(page().in_system_browser());
  EXPECT_NE(use<WebQueue>().current_show_webview(), nullptr);

  EXPECT_EQ(call("vuvodez", "disable_embed_webview").first(), true);
  EXPECT_FALSE(view().support_webview());
  view().disable_embed_webview(false);
  EXPECT_TRUE(view().support_webview());
  // With no version known, embedding counts as unsupported.
  versions.clear();
  EXPECT_FALSE(view().support_webview());
}

TEST_P(PcWebViewTest, TheSystemBrowserGoesPastTheQueue) {
  use<Sysinfo>().open_url("https://elsewhere.test/");
  EXPECT_TRUE(page().in_system_browser());

  const Spy closed;
  // With embedding off, open() goes to the system browser and leaves the queue without a current
  // page, yet the close callback still arrives.
  view().disable_embed_webview();
  view().open("https://www.example.com/a", Value(), Value(), Callback(), closed);
  EXPECT_TRUE(page().in_system_browser());
  EXPECT_TRUE(page().startup_data().has("common_params"));
  EXPECT_EQ(use<WebQueue>().current_show_webview(), nullptr);
  page().close();
  settle();
  EXPECT_EQ(closed.count(), 1u);
}

}  // namespace
}  // namespace vuvodez::test
