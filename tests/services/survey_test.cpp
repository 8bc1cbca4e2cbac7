/*
 * Drives surveys from the vuvodez_survey module through a sandbox web page and reads the result
 * each callback receives. The fixture plants two surveys in the backend; a test shows one, settles
 * so that the page exists, then plays the player by posting a message, closing or redirecting.
 * Tests enter the game first, since without a role the module refuses.
 */
#include "sandbox/backend/services/game_adapter_service.h"
#include "sandbox/host/web_view_service.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "vuvodez/platform/web_view.h"

namespace vuvodez::test {
namespace {

class SurveyTest : public GameTestOn<Os::kAndroid> {
 protected:
  SurveyTest() {
    backend().service<GameAdapterService>().surveys["q1"] =
        map({{"url", "https://survey.example.net/q1"}, {"service", "own"}});
    backend().service<GameAdapterService>().surveys["g1"] =
        map({{"url", "https://docs.example.net/forms/d/g1/viewform"}, {"service", "google"}});
  }
  WebViewService& web() { return host().service<WebViewService>(); }
};

TEST_F(SurveyTest, ASurveyBehindAnotherPageReportsItsOwnResultOnce) {
  game().enter();
  use<WebView>().open("https://other.example.com/page", map(), map(), {}, {});
  settle();
  const Spy cb;
  call("vuvodez_survey", "show_survey", {"q1", cb});
  settle();
  Page(*this).close();  // The other page: the survey has not been seen yet.
  wait(2s);
  EXPECT_EQ(cb.count(), 0u);

  // This Page is taken only after the close above, so it is bound to the survey and not to the
  // page that covered it.
  Page survey(*this);
  EXPECT_EQ(survey->url(), "https://survey.example.net/q1");
  // No orientation was passed, so portrait is the default; "landscape" as third argument replaces
  // it in a later test.
  EXPECT_EQ(survey->option()["screen_orientation"], "portrait");
  survey.post(R"({"type":"other"})");
  EXPECT_EQ(cb.count(), 0u);
  survey.post(R"({"type":"survey","status":"success"})");
  EXPECT_EQ(show(cb.only()), R"([true,"submit success!"])");
}

TEST_F(SurveyTest, ASurveyAskedForAgainWhileItShowsIsAnsweredAtItsClose) {
  game().enter();
  const Spy first, again;
  call("vuvodez_survey", "show_survey", {"q1", first});
  settle();
  call("vuvodez_survey", "show_survey", {"q1", again});
  settle();
  // Nothing here calls close(): the accepted message ends the page by itself. The second callback
  // then gets the result of a close, canceled, although the survey was submitted.
  Page(*this).post(R"({"type":"survey","status":"success"})");
  settle();
  EXPECT_EQ(show(first.only()), R"([true,"submit success!"])");
  EXPECT_EQ(show(again.only()), R"([false,-1,"canceled by user!"])");
}

TEST_F(SurveyTest, TheResultOfEachWayToEnd) {
  const Spy no_token;
  call("vuvodez_survey", "get_survey_list", {no_token});
  EXPECT_EQ(show(no_token.only()), R"([false,0,"角色登录游戏后才能获取问卷"])");
  game().enter();

  const Spy canceled, failed, answered;
  call("vuvodez_survey", "show_survey", {"q1", canceled, "landscape"});
  settle();
  EXPECT_EQ(Page(*this)->option()["screen_orientation"], "landscape");
  Page(*this).close();
  EXPECT_EQ(show(canceled.only()), R"([false,-1,"canceled by user!"])");

  call("vuvodez_survey", "show_survey", {"q1", failed});
  settle();
  Page(*this).post(R"({"type":"survey","status":"fail"})");
  EXPECT_EQ(show(failed.only()), R"([false,-1,"submit err!"])");

  // The key is player id, slash, survey id. An answered survey still counts as true, with no page
  // to act on.
  backend().service<GameAdapterService>().answered.insert(std::string(Game::kPlayerId) + "/q1");
  call("vuvodez_survey", "show_survey", {"q1", answered});
  settle();
  EXPECT_EQ(show(answered.only()), R"([true,"already answered"])");
}

TEST_F(SurveyTest, AnExternalFormCountsBySubmissionRedirectWhenAllowed) {
  game().enter();
  call("vuvodez_survey", "enable_close_on_google_redirect", {true});
  const Spy cb;
  call("vuvodez_survey", "show_survey", {"g1", cb});
  settle();
  Page page(*this);
  page->redirect("https://docs.example.net/forms/d/g1/viewform?page=2");
  settle();
  // Waiting rules out a late report, so zero calls means that a redirect within viewform is no
  // submission; only formResponse is.
  wait(3s);
  EXPECT_EQ(cb.count(), 0u);
  page->redirect("https://docs.example.net/forms/d/g1/formResponse");
  settle();
  wait(3s);
  EXPECT_EQ(show(cb.only()), R"([true,"google survey submit success!"])");
}

}  // namespace
}  // namespace vuvodez::test
