/*
 * Runs the vuvodez_community script functions inside a sandboxed game and checks what the
 * community page gets told, stores and logs. The fixture first publishes a shortcut item that
 * gives the page its url. Cases then call the module, let the game settle, and read the open
 * pages, the scripts sent to them or the log. They run per operating system because a PC shows
 * pages side by side where the others make them wait.
 */
#include "sandbox/backend/config_center_service.h"
#include "sandbox/host/web_view_service.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class CommunityPageTest : public GameTest {
 protected:
  CommunityPageTest() {
    backend().service<ConfigCenterService>().publish(
        "vuvodez_biz",
        parse(R"({"shortcut":{"items":[{"type":"community","url":"https://bbs.fans.test/home"}]}})"));
  }
  WebViewService& web() { return host().service<WebViewService>(); }
  void notify(std::string_view data) {
    call("vuvodez_community", "notification_open",
         {map({{"local_params", map({{"from_source", "community"}})}, {"from_source_data", parse(data)}})});
    settle();
  }
};
VUVODEZ_ON_EVERY_OS(CommunityPageTest);

TEST_P(CommunityPageTest, ANotificationTellsTheCommunityPageOnlyOnceItShows) {
  game().enter();
  use<WebView>().open("https://other.example.com/page", map(), map(), {}, {});
  settle();
  WebPage& other = web().pages().front();
  notify(R"({"post":1})");
  notify(R"({"post":2})");  // The community page still waits behind the other one, where it is not.
  EXPECT_TRUE(other.scripts().empty());

  other.close();
  wait(2s);
  // Where pages wait their turn, this is the first notification to find the community page
  // showing, hence one script. On a PC the first one opens the page and the second and third are
  // told to it, hence two.
  notify(R"({"post":3})");
  EXPECT_TRUE(other.scripts().empty());
  WebPage& community = web().pages().back();
  EXPECT_EQ(community.url(), "https://bbs.fans.test/home");
  // A PC shows it at once beside the other page, so it heard the second notification too.
  ASSERT_EQ(community.scripts().size(), os() == Os::kWindows ? 2u : 1u);
  EXPECT_NE(community.scripts().back().find(R"(vuvoDezNotify("community", "open"))"), std::string::npos);
  // The script names just the event, and the data is fetched apart. Post 3 has replaced posts 1
  // and 2.
  EXPECT_EQ(show(call("vuvodez_community", "get_from_source_data")[0]), R"({"post":3})");

  // Hidden and shown again, it is told once more.
  call("vuvodez_community", "hide");
  call("vuvodez_community", "open");
  settle();
  // Counted after the reopening, so that a script the opening itself may send is not taken for the
  // notification's.
  const size_t told = community.scripts().size();
  notify(R"({"post":4})");
  EXPECT_EQ(community.scripts().size(), told + 1);
  EXPECT_EQ(web().pages().size(), 2u);
}

TEST_P(CommunityPageTest, TheLiveStreamOfAShortcutIsKeptUntilTheGameTakesIt) {
  call("vuvodez_community", "save_last_shortcut_live",
       {"https://live.test/1", Value(), map({{"injectJS", "x"}})});
  call("vuvodez_community", "save_last_shortcut_live", {Value(), map(), map()});  // Keeps the record.
  call("vuvodez_community", "save_last_shortcut_live",
       {"https://live.test/2", map({{"x", 1}}),
        map({{"injectJS", "js"}, {"use_center_per", true}, {"more", 1}})});
  // The record has to come from storage, since the restart drops what the module held in memory.
  restart();
  const Value record = call("vuvodez_community", "remove_last_shortcut_live")[0];
  // Unknown fields such as "more" are dropped, and a missing create_type is filled in as an empty
  // text.
  EXPECT_EQ(show(record["parmas"]), R"({"create_type":"","injectJS":"js","use_center_per":true})");
  EXPECT_EQ(show(list({record["url"], record["frame"]})), R"(["https://live.test/2",{"x":1}])");
  EXPECT_EQ(record["timestamp"], sdk().wall_time());
  EXPECT_TRUE(call("vuvodez_community", "remove_last_shortcut_live")[0].is_nil());
}

TEST_P(CommunityPageTest, ThePlaceholdersLogWhereAGameWouldMuteItsSound) {
  game().enter();
  use<Log>().open_log(true);
  call("vuvodez_community", "_test_register");
  call("vuvodez_community", "call_js", {"void 0"});  // No page yet: nothing happens.
  call("vuvodez_community", "open");
  settle();
  Page page(*this);
  page.post(R"({"type":"community_show","params":{"biz_type":"community"}})");
  // A hide of another biz_type than community opens no sound, so that count stays 0 until the page
  // closes.
  page.post(R"({"type":"community_hide","params":{"biz_type":"live"}})");
  page.post(R"({"type":"test_call_game"})");
  // The first "community_show" is the one that the opening sends itself.
  EXPECT_EQ(logged("community#game sound mute"), 2);
  EXPECT_EQ(logged("community#game sound open"), 0);
  EXPECT_EQ(logged("community#test_call_game"), 1);
  page.close();
  EXPECT_EQ(logged("community#game sound open"), 1);
}

}  // namespace
}  // namespace vuvodez::test
