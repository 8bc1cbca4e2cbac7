#include <algorithm>
#include <optional>

#include "sandbox/backend/gateway/realname_service.h"
#include "sandbox/host/sample_package.h"
#include "sandbox/host/web_view_service.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "tests/vendors/fake_vendors.h"
#include "vuvodez/account/realname/page_addresses.h"
#include "vuvodez/account/realname/popup_handler.h"
#include "vuvodez/account/realname/realname_info.h"
#include "vuvodez/account/user_center/account_gateway.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/home/kesgames.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez::test {
namespace {

// The real-name pages that the gateway's acquire replies bring, and what the SDK keeps of them.
class RealnameTest : public GameTest {
 protected:
  RealnameService& realname() { return backend().service<RealnameService>(); }
  WebPage* showing() { return host().service<WebViewService>().showing(); }

  // A game whose second account signs in through "FB".
  void start() {
    game().vendors = parse(R"({"FB":{}})");
    game().configure();
    fb_.emplace(sdk(), "FB");
    use<VendorRegistry>().put("FB", *fb_);
    game().init();
  }
  void acquire(std::string_view vendor = "guest") {
    use<Gateway>().acquire_token(vendor, {});
    settle();
  }
  std::string uid() { return use<Gateway>().user_info()["uid"].text(); }
  // The popup of the real-name page; 2 cannot be closed.
  static Value popup(int page_close) {
    return map({{"type", POPUP_TYPE::TYPE_REALNAME},
                {"configUrl", "https://realname.example.com/popup?from=server&sdk_type=1"},
                {"pageClose", page_close}});
  }
  static Value realname_message(const Value& status, const Value& extra = map()) {
    const Value params = map({{"status", status}});
    params.update(extra);
    return map({{"type", "msg_realname"}, {"params", params}});
  }

  std::optional<FakeLogin> fb_;
};
VUVODEZ_ON_EVERY_OS(RealnameTest);

TEST_P(RealnameTest, AVerifiedPageIsReportedAndTheAcquireRepeated) {
  start();
  realname().hold_back(popup(1));
  use<Log>().open_log(true);
  acquire();
  ASSERT_NE(showing(), nullptr);
  Page page(*this);
  EXPECT_EQ(PageAddresses::get_query_parameter(page->url(), "from"), "server");
  EXPECT_EQ(PageAddresses::get_query_parameter(page->url(), "sdk_type"), "2");
  EXPECT_TRUE(page.startup_data()["client_info"].text().starts_with("machine:"));
  EXPECT_EQ(game().acquire_listener.count(), 0u);
  const std::string held_token = use<Gateway>().user_info()["token"].text();

  realname().verify(uid(), REALNAME_AGE_STATUS::ADULT);
  page.post(realname_message(20000));
  settle();
  const std::vector<Request> reports = backend().requests(RealnameService::kReport);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].json()["client"]["si"], RealnameService::guest_id_of(uid()));
  EXPECT_EQ(backend().requests("/v2/acquire").size(), 2u);
  EXPECT_EQ(backend().requests("/v2/acquire").back().json()["token"], held_token);
  EXPECT_EQ(game().acquire_listener.only()[0], true);
  EXPECT_EQ(use<RealnameInfo>().get_realname_status(), REALNAME_STATUS::SUCCESS);
  EXPECT_EQ(show(use<RealnameInfo>().get_realname_ex()), R"({"biz_id":"b7"})");

  page.close();
  settle();
  EXPECT_EQ(game().acquire_listener.count(), 1u) << "the close of a settled page tells nothing";
  EXPECT_EQ(logged(held_token), 0);
}

TEST_P(RealnameTest, ClosingAPageWithoutVerifyingEndsAsItsKindAllows) {
  start();
  Analytics analytics(*this);
  realname().hold_back(popup(1));
  acquire();
  Page(*this).close();
  settle();
  EXPECT_EQ(show(game().acquire_listener.only()[1]), "427");
  EXPECT_EQ(analytics.bizids("211003").size(), 1u);
  EXPECT_EQ(analytics.bizids("211004").size(), 1u);
  EXPECT_EQ(analytics.actions("mv_realname_web_close").size(), 1u);
  EXPECT_EQ(game().logout_listener.count(), 0u);

  realname().hold_back(popup(2));
  analytics.clear();
  acquire();
  Page(*this).close();
  settle();
  EXPECT_EQ(game().acquire_listener.count(), 1u);
  EXPECT_EQ(game().logout_listener.count(), 1u) << "a page that cannot be closed logs the player out";
  EXPECT_EQ(analytics.bizids("211001").size(), 1u);
  EXPECT_TRUE(analytics.bizids("211004").empty());
}

TEST_P(RealnameTest, APageHearsMessagesAndItsCloseOnlyOnceItShows) {
  start();
  use<WebView>().open("https://pages.example.com/notice", map(), map(), {}, {});
  settle();
  realname().hold_back(popup(1));
  acquire();
  Page notice(*this);
  ASSERT_EQ(notice->url(), "https://pages.example.com/notice");

  realname().verify(uid(), REALNAME_AGE_STATUS::ADULT);
  notice.post(realname_message("20000"));
  notice.close();
  wait(1s);
  EXPECT_TRUE(backend().requests(RealnameService::kReport).empty());
  EXPECT_EQ(game().acquire_listener.count(), 0u);

  Page popup_page(*this);
  EXPECT_NE(popup_page->url().find("from=server"), std::string::npos);
  popup_page.post(realname_message("20000"));
  settle();
  EXPECT_EQ(game().acquire_listener.only()[0], true);
}

TEST_P(RealnameTest, EachPageMessageSettlesAsItsTypeAndStatusSay) {
  start();
  const auto intercept = [](const Value& status) {
    return map({{"type", "msg_login_intercept"}, {"params", map({{"status", status}})}});
  };
  struct Case {
    int type;
    Value message;
    std::string results;  // What the callback heard, before and after the page's close.
  };
  const Value no_report = map({{"report", false}, {"realNameInfo", map({{"realNameStatus", 1}})}});
  const Case cases[] = {
      {1, realname_message(20000, no_report), "[1]"},
      {1, realname_message("20000", map({{"report", false}})), "[2]"},
      {1, realname_message("30000"), "[2]"},
      {1, realname_message("50002"), "[3]"},
      {1, realname_message("50318"), "[2]"},
      {1, map({{"type", "logout"}}), "[2]"},
      {-1, map({{"type", "logout"}}), "[4]"},
      {3, map({{"type", "bind_succ"}}), "[4]"},
      {1, map({{"type", "msg_exit_login"}}), "[3]"},
      {2, map({{"type", "msg_login_intercept"}}), R"(["-1"])"},
      // Only a text or a number is a status: a record would reach the caller as its address.
      {2, intercept(map({{"a", 1}})), R"(["-1"])"},
      {2, intercept(true), R"(["-1"])"},
      {2, intercept(7), R"(["7"])"},
      {4, realname_message(20000), R"(["20000"])"},
      {4, realname_message("30000"), R"(["50318"])"},
      {4, map({{"type", "msg_exit_login"}}), "[3]"},
  };
  for (const Case& c : cases) {
    const Spy cb;
    use<PopupHandler>().open_page(c.type, "https://realname.example.com/case", 1, true, map(), cb);
    settle();
    Page page(*this);
    page.post(c.message);
    settle();
    page.close();
    settle();
    std::string heard;
    for (const Values& call : cb.calls()) heard += show(call);
    EXPECT_EQ(heard, c.results) << c.type << " " << show(c.message);
  }
  EXPECT_TRUE(backend().requests(RealnameService::kReport).empty());
}

// A page that posts again after its outcome, or posts another outcome, is the least trusted caller: the
// popup answers once, and reports the verification once.
TEST_P(RealnameTest, APageThatPostsAgainAfterItsOutcomeTellsNothingMore) {
  start();
  const Value no_report = map({{"report", false}, {"realNameInfo", map({{"realNameStatus", 1}})}});
  const struct {
    Value first, second;
    std::string result;
  } cases[] = {
      {map({{"type", "msg_login_intercept"}}), map({{"type", "msg_exit_login"}}), R"(["-1"])"},
      {realname_message(20000, no_report), map({{"type", "logout"}}), "[1]"},
      {realname_message(20000), realname_message(20000), "[2]"},  // No account, so the report fails.
      {realname_message(50002), realname_message(20000), "[3]"},
  };
  for (const auto& c : cases) {
    backend().forget_requests();
    const Spy cb;
    use<PopupHandler>().open_page(1, "https://realname.example.com/case", 1, true, map(), cb);
    settle();
    Page page(*this);
    page.post(c.first);
    page.post(c.second);
    page.post(c.first);
    page.close();
    settle();
    EXPECT_EQ(show(cb.only()), c.result) << show(c.first) << " " << show(c.second);
    EXPECT_LE(backend().requests(RealnameService::kReport).size(), 1u);
  }
}

TEST_P(RealnameTest, TheFixedPagesBeforeAnOrderCarryTheirOwnQuery) {
  start();
  PopupHandler& popups = use<PopupHandler>();
  EXPECT_EQ(error_of([&] { popups.handle_realname_pages({}, 2, true, {}); }),
            "page_type should not recognized:nil");
  EXPECT_EQ(error_of([&] { popups.handle_realname_pages("MAIL_URL", 2, true, {}); }),
            "url not found with page_type:MAIL_URL");

  const Spy cb;
  popups.handle_realname_pages("REALNAME_URL", SCENE_TYPE::SCENE_BEFORE_CREATE_ORDER, true, cb);
  settle();
  const std::string url = Page(*this)->url();
  EXPECT_TRUE(url.starts_with(os() == Os::kIos ? settings().realname_ios_url : settings().realname_url))
      << url;
  for (const char* item : {"can_close=true", "notify_type=msg_realname", "scene_type=2", "client_info="}) {
    EXPECT_NE(url.find(item), std::string::npos) << item << " in " << url;
  }
  Page(*this).post(map({{"type", "logout"}}));
  settle();
  EXPECT_EQ(show(cb.only()), "[4]") << "a page of no popup type binds a phone";
  Page(*this).close();
  wait(1s);

  popups.handle_realname_pages("BIND_URL", SCENE_TYPE::SCENE_BEFORE_CREATE_ORDER, true, {});
  settle();
  const std::string bind_url = Page(*this)->url();
  EXPECT_NE(bind_url.find("theme_type=light"), std::string::npos) << bind_url;
  EXPECT_EQ(bind_url.find("client_info="), std::string::npos) << bind_url;
}

TEST_P(RealnameTest, AMinorSeesTheTipsPageAndTheNextAccountDoesNot) {
  start();
  realname().shows_tips = true;
  acquire();
  realname().verify(uid(), REALNAME_AGE_STATUS::CHILD);
  acquire();
  const auto tips_pages = [this] {
    const std::vector<std::string> urls = opened_urls(*this);
    return std::count(urls.begin(), urls.end(), settings().minor_tips_url);
  };
  EXPECT_EQ(tips_pages(), 1);
  Page(*this).close();
  EXPECT_TRUE(use<RealnameInfo>().is_realname_open());
  EXPECT_EQ(use<RealnameInfo>().check_realname(), "用户未成年");

  acquire("FB");
  EXPECT_EQ(tips_pages(), 1);
  EXPECT_EQ(use<RealnameInfo>().get_realname_status(), REALNAME_STATUS::UNKNOWN);
  EXPECT_EQ(show(use<RealnameInfo>().get_realname_ex()), "{}");

  acquire();
  EXPECT_EQ(tips_pages(), 2);
  Page(*this).close();
  use<Gateway>().logout();
  settle();
  EXPECT_FALSE(use<RealnameInfo>().is_realname_open());
  EXPECT_EQ(use<RealnameInfo>().get_adult_status(), REALNAME_AGE_STATUS::UNKNOWN);
  acquire("FB");
  EXPECT_EQ(tips_pages(), 2);
}

TEST_P(RealnameTest, OnlyAVerifiedAdultMayScan) {
  start();
  Analytics analytics(*this);
  EXPECT_FALSE(use<RealnameInfo>().check_realname().has_value()) << "without real-name rules";
  realname().hold_back(popup(1));
  acquire();
  EXPECT_EQ(use<RealnameInfo>().check_realname(), "用户未实名");
  use<RealnameInfo>().update_realname_status(REALNAME_STATUS::SUCCESS);
  EXPECT_EQ(use<RealnameInfo>().check_realname(), "用户未成年");
  const std::vector<Value> events = analytics.events("sdk.realname.qrscan");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(includes(events[1], R"({"sub_params":{"is_realname_open":true,"realname_status":0,
      "adult_status":0,"is_qrcode_start":false}})"));
}

TEST_P(RealnameTest, AnswersAPushedNotice) {
  start();
  const auto answer = [this](const Value& config) {
    const Spy cb;
    use<PopupHandler>().show_popup_with_config(config, cb);
    settle();
    return show(cb.calls().empty() ? Values{} : cb.only());
  };
  EXPECT_EQ(answer({}), R"([false,-1,"config is nil"])");
  EXPECT_EQ(answer(map({{"type", "tips"}, {"notifyMsg", "rest"}})), "[true]");
  EXPECT_EQ(answer(map({{"type", "tips"}})), R"([false,-1,"config.notifyMsg is invalid, empty or nil"])");
  EXPECT_EQ(answer(map({{"type", "h5"}})),
            R"([false,-1,"config.popupConfigList is empty, no need to show h5"])");
  EXPECT_EQ(answer(map({{"type", "mail"}})), R"([false,-1,"config.type must be \"tips\" or \"h5\""])");

  game().acquire();
  const Spy cb;
  use<PopupHandler>().show_popup_with_config(map({{"type", "h5"}, {"popupConfigList", list({popup(2)})}}),
                                             cb);
  settle();
  Page(*this).close();
  settle();
  EXPECT_EQ(show(cb.only()), "[true]");
  EXPECT_EQ(game().logout_listener.count(), 1u);
}

// A pushed page that ends after its session has: the next session stays.
TEST_P(RealnameTest, APushedPageLogsNoLaterSessionOut) {
  start();
  game().acquire();
  const Spy cb;
  use<PopupHandler>().show_popup_with_config(map({{"type", "h5"}, {"popupConfigList", list({popup(2)})}}),
                                             cb);
  settle();
  use<Gateway>().logout(true);
  game().acquire();
  Page(*this).close();
  settle();
  EXPECT_EQ(show(cb.only()), "[true]");
  EXPECT_EQ(game().logout_listener.count(), 0u);
  EXPECT_TRUE(use<Session>().USER_INFO.get("token").has_text());
}

TEST_P(RealnameTest, ARejectOfAnotherKindShowsNothingButKeepsItsSi) {
  start();
  const Value attach_info = map({{"guestId", "gw-si-7"}, {"popupConfigList", list({popup(1)})}});
  EXPECT_FALSE(use<PopupHandler>().handle_login_reject_error(500, "t", attach_info, Spy()));
  EXPECT_FALSE(use<PopupHandler>().handle_login_reject_error(427, "t", map({{"guestId", "x"}}), Spy()));
  settle();
  EXPECT_EQ(showing(), nullptr);
  use<AccountGateway>().set_si({});
  use<AccountGateway>().post(AccountGateway::SERVICE::REALNAME_INFO_REPORT, map(), Spy());
  settle();
  EXPECT_EQ(backend().requests(RealnameService::kReport).back().json()["client"]["si"], "x");
}

// A home-market package, whose channel SDK can ask the payment app to authorise a real-name check.
class PaymentAppTest : public GameTest {
 public:
  PaymentAppTest() { host().service<SamplePackage>().add_sdk(kKesgamesChannel, {"ACCOUNT", "PAY"}); }
};
VUVODEZ_ON_MOBILE(PaymentAppTest);

TEST_P(PaymentAppTest, TheAuthorisationAnswersThePageAndStaysOutOfTheLog) {
  game().init();
  Analytics analytics(*this);
  const Spy cb;
  use<PopupHandler>().open_page(POPUP_TYPE::TYPE_REALNAME, "https://realname.example.com/kes", 1, true, map(),
                                cb);
  settle();
  Page page(*this);
  const Page::Answers answers = page.post(
      map({{"type", "kespayAuth"}, {"authInfo", R"(auth_type="t"&app_id="a"&scope="s"&state="x")"}}));
  settle();
  ASSERT_EQ(answers.count(), 1u);
  EXPECT_NE(show(answers.last()).find("kespay-code"), std::string::npos) << show(answers.last());
  EXPECT_EQ(cb.count(), 0u) << "the authorisation does not end the page";
  const Value logged_action = analytics.action("mv_realname_status_kes_auth_ret");
  EXPECT_EQ(show(logged_action).find("kespay-code"), std::string::npos) << show(logged_action);
}

}  // namespace
}  // namespace vuvodez::test
