#include "vuvodez/webview/web_queue.h"

#include "sandbox/host/device_service.h"
#include "tests/webview/web_fixture.h"
#include "vuvodez/core/text.h"

namespace vuvodez::test {
namespace {

class WebQueueTest : public WebTest {
 protected:
  WebQueue& queue() { return use<WebQueue>(); }
  void add(std::string_view url, const Value& tag = {}, Callback on_close = {}) {
    queue().add_webview(url, {}, {}, {}, std::move(on_close), tag);
  }
  void close_and_wait() {
    Page(*this).close();
    wait(1s);
  }
};
VUVODEZ_ON_EVERY_OS(WebQueueTest);

TEST_P(WebQueueTest, ShowsOnePageAtATimeASecondAfterEachClose) {
  const Spy closed, never;
  add("first", {}, closed);
  add("replaced", "notice", never);
  add("cancelled", "offer", never);
  add("last");
  add("replacement", "notice");
  queue().close_view("offer");
  wait(10s);
  EXPECT_EQ(opened_urls(*this), Urls{"first"});

  Page(*this).close();
  EXPECT_EQ(closed.only()[0]["args"], "web_close_event_id_1");
  EXPECT_EQ(queue().current_show_webview(), nullptr);
  wait(900ms);
  EXPECT_EQ(opened_urls(*this), Urls{"first"});
  wait(100ms);
  close_and_wait();
  close_and_wait();
  EXPECT_EQ(opened_urls(*this), (Urls{"first", "replacement", "last"}));
  EXPECT_EQ(never.count(), 0u);
}

TEST_P(WebQueueTest, IgnoresARepeatedAddressUnlessItHasATag) {
  add("page", "tag");
  add("page");
  add("page", "tag");  // Closes the one that shows.
  wait(1s);
  close_and_wait();
  EXPECT_EQ(opened_urls(*this), (Urls{"page", "page"}));
}

TEST_P(WebQueueTest, DropsTheEleventhWaitingPage) {
  for (int i = 0; i <= 11; ++i) add(to_text(i));
  while (web_view().showing()) close_and_wait();
  EXPECT_EQ(opened_urls(*this).back(), "10");
}

TEST_P(WebQueueTest, APriorityPageClearsTheQueueAndOutlastsALostCloseEvent) {
  add("first");
  add("dropped");
  web_view().withhold_close_events();
  queue().add_webview_priority("urgent");
  wait(1900ms);
  EXPECT_EQ(opened_urls(*this), Urls{"first"});
  wait(100ms);
  EXPECT_EQ(opened_urls(*this), (Urls{"first", "urgent"}));

  web_view().withhold_close_events(false);
  add("dropped too");
  queue().hide_all_web();
  wait(5s);
  EXPECT_EQ(opened_urls(*this).size(), 2u);
  EXPECT_EQ(web_view().showing(), nullptr);
}

TEST_P(WebQueueTest, APageAddedDuringThePauseIsNotCoveredWhenThePauseEnds) {
  add("first");
  add("second");
  Page(*this).close();
  add("third");
  wait(5s);
  EXPECT_EQ(opened_urls(*this), (Urls{"first", "second"}));
}

TEST_P(WebQueueTest, GoesOnAfterAFailingCloseCallback) {
  add("first", {}, [] { fail("the game's fault"); });
  add("second");
  close_and_wait();
  EXPECT_EQ(opened_urls(*this), (Urls{"first", "second"}));
}

TEST_P(WebQueueTest, PreparesTheOptionsForItsHost) {
  queue().add_webview(listed("a"), {}, map({{"use_fragment", false}}));
  const Value can_call = os() == Os::kWindows ? Value() : Value(os() == Os::kIos);
  EXPECT_EQ(show(Page(*this)->option()), show(map({{"use_fragment", false},
                                                   {"use_cutout", false},
                                                   {"closeEventData", "web_close_event_id_1"},
                                                   {"support_luacall", can_call}})));
  EXPECT_EQ(Page(*this).startup_data()["common_params"]["support_luacall"], can_call.is_true());
}

TEST_P(WebQueueTest, SendsAChangedToolbarWhereTheHostDrawsOne) {
  queue().add_webview("page", {}, map({{"enable_toolbar", true}, {"toolbar_theme", "dark"}}));
  EXPECT_EQ(Page(*this)->option()["toolbar"]["portrait"]["top_bar"]["background_color"], "#FF000000");

  call("vuvodez_webview_manager", "update_toolbar_item",
       {parse(R"({"type":"bottom_bar","key":"visible","value":false})")});
  const std::vector<Value> sent = operator_requests("update_toolbar");
  ASSERT_EQ(sent.size(), os() == Os::kWindows ? 0u : 1u);
  if (!sent.empty()) {
    EXPECT_EQ(sent[0]["landscape"]["bottom_bar"]["visible"], false);
  }
}

TEST_P(WebQueueTest, OpensWithoutAToolbarThatIsInvalidOrTooNewForTheHost) {
  queue().add_webview("invalid", {}, parse(R"({"enable_toolbar":true,"toolbar":{"portrait":{}}})"));
  EXPECT_FALSE(Page(*this)->option().has("toolbar"));
  close_and_wait();

  host().service<DeviceService>().profile().sdk_versions["VUVODEZ"] = "2.10.9";
  queue().add_webview("old", {}, map({{"enable_toolbar", true}}));
  EXPECT_EQ(Page(*this)->option().has("toolbar"), os() != Os::kAndroid);
}

}  // namespace
}  // namespace vuvodez::test
