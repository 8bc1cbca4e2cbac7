/*
 * Follows a login that the gateway refuses until a challenge is passed or an agreement signed. The
 * backend is told to refuse, the acquire opens a page, and Page posts that page's result or closes
 * it, after which the game hears a session or the refusal. Other tests call the two handlers
 * directly, cut a login off by logout, or run a PC without web views. Tests that go through FB
 * need start_with_fb() first.
 */
#include <functional>
#include <optional>
#include <string>

#include "sandbox/backend/gateway/compliance_service.h"
#include "sandbox/host/web_view_service.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "tests/vendors/fake_vendors.h"
#include "vuvodez/account/agreement/agreement.h"
#include "vuvodez/account/challenge/challenge.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/legacy_login.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez::test {
namespace {

// The risk challenge and the user agreement, as the gateway's refusals bring them.
class ComplianceTest : public GameTest {
 protected:
  ComplianceService& compliance() { return backend().service<ComplianceService>(); }

  // An acquire through "FB", whose platform token the challenge needs.
  void start_with_fb() {
    // The order counts: the vendor list is set before configure(), and the fake login is
    // registered before init(), so that it is there when the game starts.
    game().vendors = parse(R"({"FB":{}})");
    game().configure();
    fb_.emplace(sdk(), "FB");
    use<VendorRegistry>().put("FB", *fb_);
    game().init();
  }
  void acquire_through_fb() {
    // Settles afterwards, so the page that a refusal brings is already up when this returns.
    use<Gateway>().acquire_token("FB", {});
    settle();
  }
  WebPage* showing() { return host().service<WebViewService>().showing(); }

  // Empty until start_with_fb() builds it.
  std::optional<FakeLogin> fb_;
};
VUVODEZ_ON_EVERY_OS(ComplianceTest);

TEST_P(ComplianceTest, APassedChallengeGivesTheSession) {
  start_with_fb();
  compliance().challenge_next_acquire(parse(R"({"challengeType":"slide","challengeInfo":"c1"})"));
  acquire_through_fb();
  ASSERT_NE(showing(), nullptr);
  Page page(*this);
  EXPECT_TRUE(
      includes(page.startup_data(), R"({"clientId":1015,"challengeType":"slide","challengeInfo":"c1"})"));
  // The scene is 3 on Windows and 1 on the other systems.
  EXPECT_EQ(page.startup_data()["scene"], os() == Os::kWindows ? 3 : 1);

  page.post(map({{"type", "other"}}));
  settle();
  EXPECT_NE(showing(), nullptr) << "a message of another type leaves the page open";
  page.post(map({{"type", "vardix_result"}, {"challengeData", ComplianceService::kPassingChallenge}}));
  settle();

  EXPECT_EQ(showing(), nullptr);
  const Values heard = game().acquire_listener.only();
  ASSERT_EQ(heard[0], true) << show(heard);
  // The token that the game hears must be the one kept in the session.
  EXPECT_EQ(use<Session>().USER_INFO.get("token"), heard[1]);
  // A passed challenge goes on to the auth code request, which carries both the page's result and
  // the vendor's platform token.
  const Value sent = backend().requests("/v2/auth_code").back().json();
  EXPECT_EQ(sent["challengeData"], ComplianceService::kPassingChallenge);
  EXPECT_TRUE(sent["ptoken"].has_text());
}

TEST_P(ComplianceTest, AChallengeClosedWithoutAResultGivesTheGameTheRefusal) {
  start_with_fb();
  compliance().challenge_next_acquire(map({{"challengeType", "slide"}}));
  acquire_through_fb();
  // The page is closed before it posts anything. The game then hears the original code 424, and no
  // auth code is asked for.
  Page(*this).close();
  settle();
  EXPECT_EQ(game().acquire_listener.only()[1], 424);
  EXPECT_TRUE(backend().requests("/v2/auth_code").empty());
}

TEST_P(ComplianceTest, ASignedAgreementLetsTheAcquireThrough) {
  start_with_fb();
  compliance().require_agreement();
  acquire_through_fb();
  ASSERT_NE(showing(), nullptr);
  EXPECT_NE(Page(*this)->url().find("/policy/eurl_sign?language="), std::string::npos) << Page(*this)->url();

  Page(*this).post(map({{"type", "agreement_result"}, {"result", true}, {"version", 3}}));
  settle();
  const Values heard = game().acquire_listener.only();
  ASSERT_EQ(heard[0], true) << show(heard);
  // The signature is filed under the user's uid. The page gave the version as the number 3, and
  // the backend receives it as text.
  EXPECT_EQ(show(compliance().signatures()), show(map({{use<Session>().USER_INFO.get("uid").text(), "3"}})));
}

// A page's version that is no text or number names no version: the signature goes as one without.
TEST_P(ComplianceTest, AVersionThatThePageGivesAsATableIsSignedAsNone) {
  start_with_fb();
  compliance().require_agreement();
  acquire_through_fb();
  Page(*this).post(map({{"type", "agreement_result"}, {"result", true}, {"version", map({{"v", 3}})}}));
  settle();
  ASSERT_EQ(game().acquire_listener.only()[0], true);
  // A signature without a version is recorded as "0", and the acquire still succeeds.
  EXPECT_EQ(show(compliance().signatures()), show(map({{use<Session>().USER_INFO.get("uid").text(), "0"}})));
}

TEST_P(ComplianceTest, TheSigningPagesQueryKeepsEachValueApart) {
  start_with_fb();
  // Sent raw, "en&x=1" would add a parameter x, and the # in "sg#top" would cut the rest of the
  // query off as a fragment.
  use<Config>().set_config(config_key::LANG, "en&x=1");
  use<Config>().set_config(config_key::PUBLISH_AREA, "sg#top");
  compliance().require_agreement();
  acquire_through_fb();
  ASSERT_NE(showing(), nullptr);
  const std::string address = showing()->url();
  EXPECT_NE(address.find("/policy/eurl_sign?language=en%26x%3D1&area=sg%23top"), std::string::npos)
      << address;
  EXPECT_EQ(address.find('#'), std::string::npos) << address;
}

TEST_P(ComplianceTest, ADeclinedAgreementGivesTheGameTheRefusal) {
  start_with_fb();
  compliance().require_agreement();
  acquire_through_fb();
  Page(*this).post(map({{"type", "agreement_result"}, {"result", false}, {"version", 3}}));
  settle();
  // The game gets the refusal's own code, and no signature reaches the backend.
  EXPECT_EQ(game().acquire_listener.only()[1], 421);
  EXPECT_TRUE(backend().requests("eurl_signed").empty());
}

TEST_P(ComplianceTest, AnotherPagesCloseSettlesNoSigning) {
  start_with_fb();
  // This page has nothing to do with the signing, but its close event arrives while the signing
  // waits. If the signing took that event for its own, signed_up would hear false too early.
  use<WebView>().open("https://pages.example.com/notice", map(), map(), {}, {});
  settle();
  const Spy signed_up;
  EXPECT_TRUE(use<Agreement>().handle_login_reject_error(421, "t", signed_up));
  settle();  // The notice makes way, and the signing page opens on its close.
  EXPECT_EQ(signed_up.count(), 0u);
  ASSERT_NE(showing(), nullptr);
  EXPECT_NE(showing()->url().find("eurl_sign"), std::string::npos);

  // Now the signing page itself closes without a result, and that does count as a refusal to sign.
  Page(*this).close();
  settle();
  EXPECT_EQ(show(signed_up.only()), "[false]");
}

TEST_P(ComplianceTest, ALaterRefusalAnswersTheCallerItReplaces) {
  start_with_fb();
  const Spy first_challenge, second_challenge, first_agreement, second_agreement;
  const Value suggestion = map({{"challengeType", "slide"}});
  EXPECT_TRUE(use<LoginChallenge>().handle_login_reject_error(424, "p", suggestion, first_challenge));
  EXPECT_TRUE(use<LoginChallenge>().handle_login_reject_error(424, "p", suggestion, second_challenge));
  // Nothing has settled since the second call, so the first caller is answered within that call.
  EXPECT_EQ(show(first_challenge.only()), "[false]");
  // The handler takes over code 424 and needs a platform token. Any false result leaves the
  // refusal with the caller.
  EXPECT_FALSE(use<LoginChallenge>().handle_login_reject_error(425, "p", suggestion, Spy()));
  EXPECT_FALSE(use<LoginChallenge>().handle_login_reject_error(424, "", suggestion, Spy()));

  EXPECT_TRUE(use<Agreement>().handle_login_reject_error(421, "t", first_agreement));
  EXPECT_TRUE(use<Agreement>().handle_login_reject_error(421, "t", second_agreement));
  EXPECT_EQ(show(first_agreement.only()), "[false]");
  EXPECT_FALSE(use<Agreement>().handle_login_reject_error(420, "t", Spy()));
  // The later callers still wait. The agreement calls did not end the pending challenge either, as
  // the two handlers keep their callers apart.
  EXPECT_EQ(second_challenge.count() + second_agreement.count(), 0u);
}

// A logout while a compliance page holds a login: the caller hears one cut-off, at a later tick, and what the
// page brings afterwards repeats nothing and makes no session.
TEST_P(ComplianceTest, APageThatOutlivesItsLoginChangesNothing) {
  // One way to hold a login open: refuse prepares the backend's answer, and result is what the
  // page posts once the login is gone.
  struct Case {
    std::string_view name;
    std::function<void()> refuse;
    Value result;  // What the page posts.
  };
  // Here the acquire itself succeeds with code 0, but the attached real-name page holds the
  // session back.
  const Value popup =
      parse(R"({"code":0,"token":"t1","uid":"7","pinfo":{"attach_info":{"popupConfigList":)"
            R"([{"type":1,"pageClose":1,"configUrl":"https://realname.example.com/popup"}]}}})");
  const Value passed =
      map({{"type", "vardix_result"}, {"challengeData", ComplianceService::kPassingChallenge}});
  const Case cases[] = {
      {"acquire, challenge",
       [&] {
         compliance().challenge_next_acquire(map({{"challengeType", "slide"}}));
       },
       passed},
      {"acquire, real name", [&] { backend().script("/v2/acquire", Response::json(popup)); },
       parse(R"({"type":"msg_realname","params":{"status":"20000","report":false,)"
             R"("realNameInfo":{"realNameStatus":1}}})")},
      {"legacy login, challenge",
       [&] {
         backend().script("/v2/login",
                          Response::json(parse(R"({"code":424,"message":"challenge first",)"
                                               R"("challengeSuggest":{"challengeType":"slide"}})")));
       },
       passed},
      // Last: the gateway asks every acquire for a signature from now on.
      {"acquire, agreement", [&] { compliance().require_agreement(); },
       map({{"type", "agreement_result"}, {"result", true}, {"version", 3}})},
  };
  start_with_fb();
  // These hear the login events, which must stay silent throughout, while the game's own listeners
  // get the cut-off.
  const Spy acquired = listen("acquire"), logged_in = listen("login");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The start of the name selects the login path, the listener and the expected texts, so a new
    // legacy case has to begin with "legacy".
    const bool is_legacy = c.name.starts_with("legacy");
    const Spy& listener = is_legacy ? game().auth_listener : game().acquire_listener;
    const std::string_view path = is_legacy ? "/v2/login" : "/v2/acquire";
    c.refuse();
    is_legacy ? use<LegacyLogin>().login("FB", "s1") : acquire_through_fb();
    settle();
    ASSERT_NE(showing(), nullptr);
    // Counted before the logout, so that a repeat set off by the late result would show as one
    // more.
    const size_t sent = backend().requests(path).size();
    use<Gateway>().logout(true);
    EXPECT_EQ(listener.count(), 0u) << "never inside the call";
    settle();
    // Posted after the logout has been answered, so a page that still acted for its login would
    // repeat it here.
    Page(*this).post(c.result);
    settle();

    const std::string operation = is_legacy ? "login" : "acquire";
    // The same code and text appear twice, as plain arguments and inside the JSON table: for an
    // acquire, 7000002 and "acquire cut off by logout".
    const std::string cut_off =
        concat(R"({"code":7000002,"message":")", operation, R"( cut off by logout"})");
    EXPECT_EQ(show(listener.only()),
              concat(R"([false,7000002,")", operation, R"( cut off by logout",)", cut_off, "]"));
    EXPECT_EQ(backend().requests(path).size(), sent) << "no repeat";
    EXPECT_TRUE(use<Session>().USER_INFO.get().empty());
    EXPECT_EQ(acquired.count() + logged_in.count(), 0u);
    // A page may be left over. It is closed and the listener cleared, so that the next case starts
    // clean and only() counts its own answer.
    if (showing()) Page(*this).close();
    settle();
    listener.clear();
  }
}

class PcComplianceTest : public GameTestOn<Os::kWindows> {};

TEST_F(PcComplianceTest, APcWithoutWebViewsTakesNoRefusalOver) {
  game().init();
  use<WebView>().disable_embed_webview(true);
  // The log has to be on for logged() to find the line checked below.
  use<Log>().open_log(true);
  EXPECT_FALSE(use<Agreement>().handle_login_reject_error(421, "t", Spy()));
  EXPECT_FALSE(
      use<LoginChallenge>().handle_login_reject_error(424, "p", map({{"challengeType", "x"}}), Spy()));
  EXPECT_GT(logged("do not has webview component, return now."), 0);

  // The same seen from the game: since no page can open, the acquire's refusal reaches the
  // listener as it came, with code 421.
  backend().service<ComplianceService>().require_agreement();
  use<Gateway>().acquire_token("guest");
  settle();
  EXPECT_EQ(game().acquire_listener.only()[1], 421) << show(game().acquire_listener.only());
}

}  // namespace
}  // namespace vuvodez::test
