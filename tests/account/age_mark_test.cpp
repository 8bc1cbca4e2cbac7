/*
 * Checks when age mark queries share a fetch, use the cache or go to the backend, by counting the
 * requests on one route. Each ask() has its own spy, and the tests move time on with wait() or
 * settle() before they read answers that need a reply. The last two tests cover the explanatory
 * page and the refusal for overseas games.
 */
#include "vuvodez/account/age_mark/age_mark.h"
#include "sandbox/host/web_view_service.h"
#include "tests/support/game.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kRoute = "/game.display.info";

class AgeMarkTest : public GameTest {
 protected:
  Spy ask(const Value& opts = {}) {
    const Spy answer;
    use<AgeMark>().get_age_mark(opts, answer);
    return answer;
  }
  size_t fetches() { return backend().requests(kRoute).size(); }
};
VUVODEZ_ON_EVERY_OS(AgeMarkTest);

TEST_P(AgeMarkTest, CallersInsideTheWindowShareOneFetch) {
  game().init();
  // The reply takes 2 s, so the callers at 1 s find the fetch still under way and join it.
  backend().delay(kRoute, 2s);
  const Spy first = ask();
  wait(1s);
  const Spy second = ask();
  const Spy third = ask();  // In the same second as the one before.
  wait(5s);
  EXPECT_EQ(fetches(), 1u);
  EXPECT_EQ(first.only()[0], true);
  EXPECT_EQ(show(second.only()), show(first.only()));
  EXPECT_EQ(show(third.only()), show(first.only()));
  EXPECT_EQ(first.only()[1]["ageInfo"]["ageLevel"], 12);
}

TEST_P(AgeMarkTest, AWaiterLeftTooLongFetchesForItselfAndIsAnsweredOnce) {
  game().init();
  // The first caller asks at 0 s, the second joins at 1 s. At 4 s the reply is still missing and
  // the second fetches for itself. By 14 s both fetches have had time to reply, yet each caller
  // has heard one answer.
  backend().delay(kRoute, 5s, 2);
  const Spy first = ask();
  wait(1s);
  const Spy joined = ask();
  wait(3s);  // The joined caller's own fetch starts now.
  EXPECT_EQ(fetches(), 2u);
  wait(10s);
  EXPECT_EQ(first.count(), 1u);
  EXPECT_EQ(joined.count(), 1u);

  backend().delay(kRoute, 10s);
  // The earlier replies are cached by now, so ignoreCache is needed to reach the backend. These
  // two calls make the third and fourth fetch.
  const Spy slow = ask(map({{"ignoreCache", true}}));
  wait(4s);
  ask(map({{"ignoreCache", true}}));
  settle();
  EXPECT_EQ(fetches(), 4u) << "a fetch started 4 s ago is not joined";
  EXPECT_EQ(slow.count(), 0u);
}

TEST_P(AgeMarkTest, TheCacheIsTheCallersOnlyUntilItAsksAgain) {
  game().init();
  const Spy first = ask(map({{"bizId", "ageInfo"}, {"extra", 1}, {"ageInfoFormat", "x"}}));
  settle();
  first.only()[1]["ageInfo"].set("ageLevel", 99);
  // No settle() follows, so the cached reply has to arrive inside the call.
  const Spy cached = ask();
  EXPECT_EQ(cached.only()[1]["ageInfo"]["ageLevel"], 12) << "a caller's change stays its own";
  EXPECT_EQ(fetches(), 1u);
  const Value sent = backend().requests(kRoute).back().json()["data"];
  // ageInfoFormat stays on the client, while the unknown field extra is passed on.
  EXPECT_EQ(show(sent), R"({"bizId":"ageInfo","extra":1})");

  const Spy refused = ask(map({{"ignoreCache", true}, {"bizId", "nothing"}}));
  settle();
  EXPECT_EQ(show(refused.only()), R"([false,4004001,"unknown bizId"])");
  // Answered without another settle(), so this comes from the cache that the refused fetch left
  // alone.
  EXPECT_EQ(ask().only()[1]["ageInfo"]["ageLevel"], 12) << "a failure keeps the old reply";
}

TEST_P(AgeMarkTest, OpensTheExplanatoryPage) {
  game().init();
  const Spy opened;
  use<AgeMark>().open_age_mark_page(opened);
  settle();
  EXPECT_EQ(show(opened.only()), "[true]");
  const WebPage* page = host().service<WebViewService>().showing();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->url(), "https://age.pages.example.com/mark?game=demo");
  // The key covers the page's host, age.pages.example.com, by its suffix.
  EXPECT_TRUE(
      includes(page->injection(), R"({".pages.example.com":{"transparent":false,"startupData":{}}})"));
  EXPECT_TRUE(includes(page->option(), R"({"compactMode":true,"use_fragment":true,"hide_close_btn":false})"));
}

TEST_P(AgeMarkTest, AnOverseasGameHasNone) {
  // The parameters have to be in place before init().
  game().params = map({{"overseas", true}, {"publish_area", "sg"}});
  game().init();
  const Spy asked = ask();
  const Spy opened;
  use<AgeMark>().open_age_mark_page(opened);
  // Neither caller may be answered inside its own call, so the sum is still zero here.
  EXPECT_EQ(asked.count() + opened.count(), 0u) << "at a later tick, as a fetch answers";
  settle();
  EXPECT_EQ(show(asked.only()), R"([false,0,"unsupport overseas"])");
  EXPECT_EQ(show(opened.only()), R"([false,0,"unsupport overseas"])");
  EXPECT_EQ(fetches(), 0u);
}

}  // namespace
}  // namespace vuvodez::test
