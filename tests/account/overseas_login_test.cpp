#include <optional>

#include "sandbox/host/key_store_service.h"
#include "sandbox/host/sample_package.h"
#include "sandbox/host/web_view_service.h"
#include "tests/account/center_fixture.h"
#include "tests/support/page.h"
#include "tests/vendors/fake_vendors.h"
#include "vuvodez/account/overseas/overseas_login.h"
#include "vuvodez/account/user_center/system_config.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/official/official.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez::test {
namespace {

using namespace OFFICIAL_ERR_CODES;  // NOLINT

constexpr std::string_view kModule = "overseas.login";

class OverseasLoginTest : public CenterTest {
 protected:
  // An overseas game whose one outside sign-in, "FB", signs in at once.
  void start_with_fb() {
    game().params = map({{"overseas", true}, {"publish_area", "hk"}});
    game().vendors = parse(R"({"FB":{}})");
    game().configure();
    vendor_.emplace(sdk(), "FB");
    use<VendorRegistry>().put("FB", *vendor_);
    game().init();
  }

  // The account centre's sign-in lists, and the package's account vendors.
  void configure(std::string_view login_json, std::initializer_list<std::string_view> vendors,
                 std::string_view auto_login_json = "[]") {
    for (std::string_view vendor : vendors) host().service<SamplePackage>().add_sdk(vendor, {"ACCOUNT"});
    use<SystemConfig>().init(map({{"login", parse(login_json)}, {"autoLogin", parse(auto_login_json)}}));
  }
  void open_account_page() {
    call(kModule, "open_login_webview",
         {map({{"url", "https://account.example.com/"}, {"host", "example.com"}})});
    settle();
  }
  void remember(std::string_view history_json) {
    LazyKeyStore(sdk(), "ZINDRA_GAME_LOGIN_HISTORY", {.is_json = true, .permanent = false})
        .set(parse(history_json));
  }
  // The types of the listed entries, or the failure response whole.
  std::string listed() {
    const Spy cb;
    call(kModule, "available_login_list", {cb});
    const Value response = cb.only()[0];
    if (!response["succ"].is_true()) return show(response);
    std::string types;
    for (const Value& entry : response["body"].items()) types += entry["type"].text() + " ";
    return types;
  }

  std::optional<FakeLogin> vendor_;
};
VUVODEZ_ON_EVERY_OS(OverseasLoginTest);

TEST_P(OverseasLoginTest, ListsTheConfiguredSignInsByHistoryAndPackage) {
  struct Case {
    std::string_view login, history;
    bool sorted;
    std::string_view expected;
  };
  const Case cases[] = {
      {R"([{"type":"FB"},{"type":"GOOGLE"},{"type":"ULTO"}])", R"(["ULTO","FB"])", true, "ULTO FB "},
      {R"([{"type":"FB"},{"type":"GOOGLE"},{"type":"ULTO"}])", R"(["ULTO","FB"])", false, "FB ULTO "},
      {R"([{"type":"FB"},{"type":"ULTO"}])", R"(["LINE","GOOGLE"])", true, "FB ULTO "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.history);
    restart();
    configure(c.login, {"FB", "ULTO"});
    host()
        .service<SamplePackage>()
        .add_sdk("OFFICIAL", {"ACCOUNT"})
        .set("meta", map({{"sort_login_list", c.sorted}}));
    remember(c.history);
    EXPECT_EQ(listed(), c.expected);
  }
}

TEST_P(OverseasLoginTest, MarksTheLastVendorAndFailsWithoutAConfiguration) {
  configure(R"([{"type":"FB","icon":"f.png"},{"type":"ULTO"}])", {"FB", "ULTO"});
  SPKeyStore(sdk(), "com.mivo.sdk.lua", "LAST_LOGIN_SUCC_VENDOR").set("FB");
  const Spy cb;
  call(kModule, "available_login_list", {cb});
  if (os() != Os::kWindows) {  // A PC keeps no preferences.
    EXPECT_TRUE(includes(cb.only()[0], R"({"succ":true,"ver":"v2","body":[{"type":"FB","icon":"f.png",
      "last_login":true},{"type":"ULTO"}]})"));
  }

  use<SystemConfig>().init(map());
  EXPECT_TRUE(includes(parse(listed()), R"({"succ":false,"body":{"err_code":)" +
                                            std::to_string(CODE_NOT_REQUEST_CONFIG) +
                                            R"(,"err_msg":"获取配置失败","ext_info":{}}})"));
  call(kModule, "available_login_list", {Value()});  // Nobody to answer.
}

TEST_P(OverseasLoginTest, OpensTheAccountPageWithItsStartupDataAndOptions) {
  start();
  configure(R"([{"type":"ULTO"}])", {"ULTO"});
  call(kModule, "inject_webview_options",
       {map({{"hide_close_btn", false}, {"disable_backkey_press", true}})});
  call(kModule, "inject_webview_options", {Value()});
  call(kModule, "open_login_webview",
       {map({{"url", "https://account.example.com/login"}, {"host", "account.example.com"}})});
  settle();

  Page page(*this);
  EXPECT_EQ(page->url(), "https://account.example.com/login");
  EXPECT_TRUE(includes(page->option(), R"({"compactMode":true,"use_fragment":true,"hide_close_btn":false,
    "use_cutout":true,"fallback_url":"","disable_backkey_press":true})"));
  EXPECT_TRUE(page->injection().has("account.example.com"));
  EXPECT_FALSE(page->injection().has("")) << "an empty host would match every page";
  EXPECT_TRUE(includes(page.startup_data(), R"({"available_login_list":[{"type":"ULTO"}]})"));
  EXPECT_TRUE(page.startup_data()["pkg_info"].is_map());
  EXPECT_TRUE(variable(kModule, "is_webview_open").is_true());
}

TEST_P(OverseasLoginTest, ClosingThePageWithoutASessionCancelsTheLogin) {
  start();
  configure(R"([{"type":"ULTO"}])", {"ULTO"});
  open_account_page();
  Page(*this).close();
  settle();
  EXPECT_EQ(show(game().acquire_listener.only()), show(list({false, CODE_LOGIN_CANCEL, "取消登录"})));
  EXPECT_FALSE(variable(kModule, "is_webview_open").truthy());
}

// The close's logout cuts the page's login off, and the game has heard its end in the cancel already.
TEST_P(OverseasLoginTest, ClosingThePageDuringItsLoginTellsTheGameOnce) {
  start_with_fb();
  configure(R"([{"type":"FB"}])", {"FB"});
  open_account_page();
  backend().delay("/v2/acquire", 5s);
  Page page(*this);
  const Page::Answers answers = page.call(kModule, "login", {Value("FB")});
  page.close();
  wait(1min);
  EXPECT_EQ(show(game().acquire_listener.only()), show(list({false, CODE_LOGIN_CANCEL, "取消登录"})));
  EXPECT_EQ(answers.count(), 0u);

  // A login that a local caller waits for still hears its own end.
  const Spy local;
  open_account_page();
  backend().delay("/v2/acquire", 5s);
  call(kModule, "login", {"FB", map({{"login_from", "local"}}), local});
  Page(*this).close();
  wait(1min);
  EXPECT_EQ(local.count(), 1u);
  EXPECT_EQ(game().acquire_listener.count(), 2u);
}

TEST_P(OverseasLoginTest, RoutesALocalLoginToItsCallerAndMovesItsTypeToTheFront) {
  remember(R"(["ULTO","FB"])");
  start_with_fb();
  const Spy cb;
  call(kModule, "login", {"FB", map({{"login_from", "local"}}), cb});
  settle();
  const Value response = cb.only()[0];
  ASSERT_TRUE(response["succ"].is_true()) << show(response);
  EXPECT_TRUE(response["body"]["token"].has_text());
  EXPECT_EQ(response["ver"], "v2");
  EXPECT_EQ(game().acquire_listener.count(), 0u);
  EXPECT_EQ(
      show(LazyKeyStore(sdk(), "ZINDRA_GAME_LOGIN_HISTORY", {.is_json = true, .permanent = false}).get()),
      R"(["FB","ULTO"])");

  // Without a page or a local caller, the game hears it.
  call(kModule, "login", {"FB", Value()});
  settle();
  const Values heard = game().acquire_listener.only();
  EXPECT_EQ(heard[0], true);
  EXPECT_TRUE(heard[1].has_text());
}

// A login while the history cannot be read does not store its type over the types stored before.
TEST_P(OverseasLoginTest, ALoginWhileTheHistoryCannotBeReadKeepsTheStoredOrder) {
  remember(R"(["ULTO","FB"])");
  restart();
  KeyStoreService& stores = host().service<KeyStoreService>();
  stores.fail_reads([] { return true; });
  start_with_fb();
  const Spy cb;
  call(kModule, "login", {"FB", map({{"login_from", "local"}}), cb});
  settle();
  stores.fail_reads({});
  ASSERT_TRUE(cb.only()[0]["succ"].is_true());
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(
        show(LazyKeyStore(sdk(), "ZINDRA_GAME_LOGIN_HISTORY", {.is_json = true, .permanent = false}).get()),
        R"(["ULTO","FB"])");
    restart();
  }
}

TEST_P(OverseasLoginTest, AnUpgradedGuestLogsInAgainOnlyAsANewGuest) {
  start_with_fb();
  remember(R"(["FB"])");
  use<Official>().mark_ulto_official();
  const Spy refused;
  call(kModule, "login", {"ULTO", refused});
  EXPECT_TRUE(includes(refused.only()[0], R"({"succ":false,"body":{"err_code":)" +
                                              std::to_string(CODE_ULTO_HAS_BOUND) +
                                              R"(,"err_msg":"游客已转正"}})"));
  EXPECT_EQ(
      show(LazyKeyStore(sdk(), "ZINDRA_GAME_LOGIN_HISTORY", {.is_json = true, .permanent = false}).get()),
      R"(["FB"])");

  call(kModule, "create_new_guest", {Spy()});
  EXPECT_FALSE(use<Official>().has_marked_ulto_official());
}

TEST_P(OverseasLoginTest, ALoginBeforeInitFailsToItsCaller) {
  game().configure();
  const Spy cb;
  call(kModule, "login", {"FB", cb});  // The old form: the callback in second place.
  settle();
  EXPECT_EQ(game().acquire_listener.count(), 0u);
  EXPECT_EQ(cb.count(), 0u);  // "h5" with no page open: the game hears it, and it has no listener yet.

  call(kModule, "login", {"FB", map({{"login_from", "local"}}), cb});
  settle();
  EXPECT_TRUE(includes(cb.only()[0], R"({"succ":false,"body":{"err_code":7000022,"err_msg":"not init"}})"));
}

TEST_P(OverseasLoginTest, Status428ClosesThePageAndLogsInAgainTellingNobody) {
  start_with_fb();
  configure(R"([{"type":"FB"}])", {"FB"});
  open_account_page();
  backend().script("/v2/acquire", Response::failure(428));
  const Spy page_answer;
  call(kModule, "login", {"FB", map(), page_answer});
  settle();

  EXPECT_EQ(page_answer.count(), 0u);
  EXPECT_EQ(host().service<WebViewService>().showing(), nullptr);
  EXPECT_EQ(backend().requests("/v2/acquire").size(), 2u);
  // The second login is the game's own: it hears only that one, and no cancel.
  const Values heard = game().acquire_listener.only();
  EXPECT_EQ(heard[0], true) << show(heard);
}

TEST_P(OverseasLoginTest, TheRealNameGateReplacesTheLoginPageWithoutACancel) {
  start_with_fb();
  const Spy passed;
  use<OverseasLogin>().handle_realname(map({{"uid", "u1"}}), passed);
  EXPECT_EQ(show(passed.only()), R"([true,{"uid":"u1"}])");

  configure(R"([{"type":"FB"}])", {"FB"});
  open_account_page();
  const Spy gated;
  use<OverseasLogin>().handle_realname(map({{"frontParam", "fp"}}), gated);
  wait(1s);  // The queue pauses after a close.
  const WebPage* intercept = host().service<WebViewService>().showing();
  ASSERT_NE(intercept, nullptr);
  EXPECT_NE(intercept->url().find("intercept"), std::string::npos) << intercept->url();
  EXPECT_TRUE(includes(Page(*this).startup_data(), R"({"frontParam":"fp","scene_type":1})"));
  EXPECT_EQ(game().acquire_listener.count(), 0u) << "the login page made way without a cancel";

  Page(*this).close();
  settle();
  EXPECT_EQ(gated.only()[0], false);
  EXPECT_FALSE(use<OverseasLogin>().is_handling_realm());
}

TEST_P(OverseasLoginTest, AutomaticLoginIsTriedOncePerInstallation) {
  start_with_fb();
  configure(R"([{"type":"FB"}])", {"FB", "SKYREL"}, R"([{"type":"SKYREL"},{"type":"FB"}])");
  const Spy first, second;
  call(kModule, "try_auto_login", {first});
  settle();
  EXPECT_EQ(show(first.only()), "[true]");
  EXPECT_EQ(game().acquire_listener.only()[0], true);

  call(kModule, "try_auto_login", {second});
  EXPECT_EQ(show(second.only()), "[false]");
}

TEST_P(OverseasLoginTest, TellsPagesTheSessionTokens) {
  const Spy before;
  call("overseas.user", "user_info", {before});
  EXPECT_TRUE(includes(before.only()[0], R"({"succ":false,"body":{"err_msg":"没登录"}})"));

  start_with_fb();
  game().acquire("FB");
  const Spy after;
  call("overseas.user", "user_info", {after});
  const Value body = after.only()[0]["body"];
  EXPECT_TRUE(body["mivo_token"].has_text()) << show(body);
  EXPECT_FALSE(body.has("usercenter_token")) << "FB bypasses the account centre here";
}

// A page's callback comes after the arguments it passes, so one argument too many puts something else where
// the callback goes: refused at the call, rather than a login or a wait that nobody hears the end of.
TEST_P(OverseasLoginTest, ACallbackPlaceHoldingAnythingElseIsRefused) {
  start_with_fb();
  const Spy cb;
  const struct {
    std::string_view module, function;
    Values args;
  } cases[] = {
      {kModule, "login", {"FB", "x", cb}},    {kModule, "login", {"FB", map(), 7}},
      {kModule, "login", {map(), cb}},        {kModule, "login", {cb}},
      {kModule, "create_new_guest", {"x"}},   {kModule, "ignore_bind_ulto", {map()}},
      {kModule, "bind_ulto", {list()}},       {kModule, "login_with_challenge_info", {map(), "x"}},
      {kModule, "get_ulto_token", {7}},       {kModule, "available_login_list", {"x"}},
      {kModule, "try_auto_login", {true}},    {"overseas.user", "user_info", {map()}},
      {"overseas.user", "bind", {"FB", "x"}},
  };
  const size_t acquires = backend().requests("/v2/acquire").size();
  for (const auto& c : cases) {
    EXPECT_NE(error_of([&] { call(c.module, c.function, c.args); }), "") << c.function << " " << show(c.args);
  }
  settle();
  EXPECT_EQ(cb.count(), 0u);
  EXPECT_EQ(backend().requests("/v2/acquire").size(), acquires);

  use<Log>().open_log(true);
  use<WebView>().open("https://m.example.com/account", map(), map(), {}, {});
  settle();
  EXPECT_EQ(Page(*this).call(kModule, "available_login_list", {Value("extra")}).count(), 0u);
  EXPECT_EQ(logged("调用函数失败, module: overseas.login, function: available_login_list"), 1);
}

}  // namespace
}  // namespace vuvodez::test
