#include <optional>
#include <variant>

#include "sandbox/backend/account/center_lookups.h"
#include "sandbox/backend/accounts.h"
#include "sandbox/backend/forum_service.h"
#include "sandbox/host/feature_service.h"
#include "sandbox/host/web_view_service.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "tests/vendors/fake_vendors.h"
#include "vuvodez/account/qrcode/qr_info.h"
#include "vuvodez/account/qrcode/qrcode.h"
#include "vuvodez/account/realname/realname_info.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/vendors/registry.h"
#include "vuvodez/webview/web.h"
#include "vuvodez/webview/web_queue.h"

namespace vuvodez::test {
namespace {

using namespace QRCODE_ERROR_CODES;  // NOLINT

TEST(QrContentTest, ReadsEachFormAndRefusesTheRest) {
  struct Case {
    std::string_view content, expected;  // The QrInfo as JSON, or the failure's message.
  };
  const Case cases[] = {
      {R"({"uuid":"u1","type":"bbs"})", R"({"type":"bbs","uuid":"u1"})"},
      {R"({"uuid":"u1"})", "wrong url"},
      {"https://h.example.com/user/login?uid=42", R"({"type":"official_scan_login","uuid":"42"})"},
      {"https://h.example.com/user/login?uid=", "wrong url params"},
      {"https://h.example.com/quarvel/P1/login", R"({"product":"P1","type":"login_v2"})"},
      {"https://h.example.com/quarvel/P1/login?u=x#frag", R"({"product":"P1","type":"login_v2","uuid":"x"})"},
      {"https://h.example.com/bbs/p1/x?u=9", R"({"product":"p1","type":"bbs","uuid":"9"})"},
      {"https://h.example.com/bbs?u=9", "wrong url params"},
      {"https://h.example.com/bbs/p1", "wrong url params"},
      {"/bbs/p1?u=9", "wrong url"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_qr_content(c.content);
    if (const auto* info = std::get_if<QrInfo>(&parsed)) {
      EXPECT_EQ(show(info->to_value()), c.expected) << c.content;
    } else {
      EXPECT_EQ(std::get<QrParseFailure>(parsed).message, c.expected) << c.content;
    }
  }
}

// A PC shows a code and a logged-in phone scans and grants it.
class QrLoginTest : public Fixture {
 protected:
  explicit QrLoginTest(Os phone = Os::kAndroid, Os pc = Os::kWindows)
      : Fixture(pc), phone_device_(world().add_device({.os = phone})), phone_(world(), phone_device_) {}

  Game& game() { return game_; }
  QrCodeDispatcher& pc() { return use<QrCodeDispatcher>(); }
  QrCodeDispatcher& phone() { return phone_device_.sdk().use<QrCodeDispatcher>(); }

  // The content that the PC shows.
  std::string show_code(std::string_view kind) {
    game().init();
    const Spy shown;
    pc().get_qrcode(kind, shown);
    settle();
    EXPECT_EQ(shown.only()[0], true) << show(shown.only());
    return shown.only()[1].text();
  }
  // The phone's scan of that content, as its callback heard it.
  Values scan(const std::string& content) {
    const Spy scanned;
    phone().qrcode_scan(scanned);
    settle();
    phone_device_.host().service<FeatureService>().scan(content);
    settle();
    return scanned.only();
  }
  Values grant() {
    const Spy granted;
    phone().grant_qrcode(granted);
    settle();
    return granted.only();
  }

  // The PC polls its code with `polled`, the phone grants it, and the next poll is now on its way.
  void grant_while_a_poll_is_on_its_way(const Spy& polled) {
    phone_.acquire();
    const std::string content = show_code("login");
    pc().query_status(polled);
    settle();
    scan(content);
    grant();
    backend().delay("/v2/validate_uuid", 500ms);
    wait(1s);
  }

  // The second version hands the PC the phone's platform login, so the phone needs an outside sign-in.
  void sign_in_phone_through_fb() {
    phone_.vendors = parse(R"({"FB":{}})");
    phone_.configure();
    fb_.emplace(phone_device_.sdk(), "FB");
    phone_device_.sdk().use<VendorRegistry>().put("FB", *fb_);
    phone_.acquire("FB");
  }

  Game game_{world(), device()};
  Device& phone_device_;
  Game phone_;
  std::optional<FakeLogin> fb_;
};

TEST_F(QrLoginTest, APhoneGrantsThePcItsAccountInBothVersions) {
  sign_in_phone_through_fb();
  for (std::string_view kind : {"login", "login_v2"}) {
    SCOPED_TRACE(kind);
    const std::string content = show_code(kind);
    const Spy polled;
    pc().query_status(polled);
    settle();

    const Values scanned = scan(content);
    ASSERT_EQ(scanned[0], true) << show(scanned);
    EXPECT_EQ(scanned[2], kind);
    EXPECT_EQ(grant()[0], true);
    wait(3s);

    const Values logged_in = polled.only();
    ASSERT_EQ(logged_in[0], true) << show(logged_in);
    EXPECT_TRUE(logged_in[1].has_text());
    EXPECT_EQ(use<Session>().USER_INFO.get("token"), logged_in[1]);
    pc().cancel_query_status();
    game().restart();
  }
}

TEST_F(QrLoginTest, PollsEverySecondForAMinuteThenEveryThree) {
  show_code("login");
  const Spy polled;
  pc().query_status(polled);
  settle();
  const auto polls = [&] { return backend().requests("/v2/validate_uuid").size(); };
  EXPECT_EQ(polls(), 1u);
  wait(10500ms);  // Each wait starts when the last reply is in.
  EXPECT_EQ(polls(), 11u);
  wait(49500ms);
  const size_t at_a_minute = polls();
  wait(9s);
  EXPECT_EQ(polls() - at_a_minute, 3u);
  EXPECT_EQ(polled.count(), 0u);
}

TEST_F(QrLoginTest, ANewRunEndsTheOneBeforeIt) {
  show_code("login");
  const Spy first, second;
  pc().query_status(first);
  settle();
  pc().cancel_query_status();
  pc().get_qrcode("login", Spy());
  settle();
  pc().query_status(second);
  settle();
  const size_t before = backend().requests("/v2/validate_uuid").size();
  wait(10500ms);
  EXPECT_EQ(backend().requests("/v2/validate_uuid").size() - before, 10u) << "one loop only";
  EXPECT_EQ(first.count(), 0u);
}

TEST_F(QrLoginTest, AGrantOnItsWayAfterACancelStillLogsIn) {
  const Spy polled;
  grant_while_a_poll_is_on_its_way(polled);
  pc().cancel_query_status();
  wait(1s);
  EXPECT_EQ(polled.only()[0], true) << show(polled.only());
}

TEST_F(QrLoginTest, AMinorMayNotScanAndAFailedScanGrantsNothing) {
  phone_.acquire();
  const std::string uid = phone_device_.sdk().use<Session>().USER_INFO.get("uid").text();
  backend().service<Accounts>().find(uid)->pinfo.set(
      "attach_info", parse(R"({"realNameInfo":{"realNameStatus":1,"adult":2}})"));
  phone_.restart();
  phone_.acquire();

  const std::string content = show_code("login");
  const Values scanned = scan(content);
  EXPECT_EQ(show(scanned), show(list({false, ERR_CODE_QRCODE_NEED_REALNAME_ADULT, "用户未成年"})));
  backend().forget_requests();
  EXPECT_EQ(grant()[1], CODE_NO_SCAN);
  EXPECT_TRUE(backend().requests("/v2/grant_uuid_access").empty());
}

TEST_F(QrLoginTest, AFailedScanForgetsTheCodeScannedBefore) {
  phone_.acquire();
  const std::string content = show_code("login");
  const Values scanned = scan(content);
  ASSERT_EQ(scanned[0], true) << show(scanned);
  EXPECT_EQ(scan("not a code")[0], false);
  backend().forget_requests();
  EXPECT_EQ(grant()[1], CODE_NO_SCAN);
  EXPECT_TRUE(backend().requests("/v2/grant_uuid_access").empty());
}

TEST_F(QrLoginTest, APhoneLogsTheForumClientIn) {
  const std::string content = show_code("bbs");
  const Spy polled;
  pc().query_status(polled);
  settle();
  wait(7s);
  EXPECT_EQ(backend().requests("/api/passport/qrcode/query_status").size(), 3u) << "every 3 s";

  phone_.init();
  const Values refused = (scan(content), grant());  // Not logged in: the forum decides.
  EXPECT_EQ(show(refused),
            R"([false,1002,"not logged in",{"code":1002,"data":{},"message":"not logged in"}])");
  EXPECT_EQ(backend().requests("/api/passport/qrcode/login").back().header("mivo-token"), "");

  phone_.acquire();
  EXPECT_EQ(scan(content)[2], "bbs");
  EXPECT_EQ(grant()[0], true);
  wait(3s);
  EXPECT_EQ(show(polled.only()), "[true]");
  EXPECT_FALSE(use<Session>().USER_INFO.get("token").has_text()) << "a forum login is not the SDK's";
}

TEST_F(QrLoginTest, TheForumOffersItsDirectors) {
  backend().service<ForumService>().directors = parse(R"([{"scene_id":"1","key":"a","value":{"n":1}},
    {"scene_id":"1","key":"b","value":{}},{"scene_id":"2","key":"a","value":{}}])");
  game().enter();
  const Spy by_scene, by_key;
  call("server_api.vuvodez_bbs", "get_director_by_scene", {list({"1"}), by_scene});
  call("server_api.vuvodez_bbs", "get_director_by_key", {"1", list({"a"}), by_key});
  settle();
  EXPECT_EQ(by_scene.only()[1]["data"]["directors"].size(), 2u) << show(by_scene.only());
  EXPECT_EQ(show(by_key.only()[1]["data"]["directors"]), R"([{"key":"a","scene_id":"1","value":{"n":1}}])");
  EXPECT_NE(backend().requests("/api/outer_director/get_director_by_key").back().header("tiklo-token"), "");
}

TEST_F(QrLoginTest, AnAccountPageCodeIsGrantedOnThePhonesGrantPage) {
  backend().service<CenterLookups>().scan_codes.set("c1", map({{"client", "PC"}}));
  phone_.params = map({{"overseas", true}, {"publish_area", "sg"}});
  phone_.acquire();
  const auto grant_page = [&] { return phone_device_.host().service<WebViewService>().showing(); };

  EXPECT_EQ(show(scan("https://pages.example.com/user/login?uid=gone")),
            R"([false,4001107,"qrcode expired"])");
  EXPECT_EQ(grant_page(), nullptr);

  const Spy granted;
  phone().qrcode_scan(granted);
  settle();
  phone_device_.host().service<FeatureService>().scan("https://pages.example.com/user/login?uid=c1");
  settle();
  ASSERT_NE(grant_page(), nullptr);
  EXPECT_NE(grant_page()->url().find("qrcode/login"), std::string::npos) << grant_page()->url();
  Page page(world(), *grant_page());
  EXPECT_TRUE(
      includes(page.startup_data(), R"({"scan_data":{"uid":"c1","qr_server_data":{"client":"PC"}}})"));
  EXPECT_EQ(granted.count(), 0u);

  page.call("qrcode.vuvodez_h5_scan_login", "h5_callback_grant_finish");
  page.close();
  settle();
  EXPECT_EQ(show(granted.only()), "[true]") << "the close adds nothing";

  const Spy closed;
  phone().qrcode_scan(closed);
  settle();
  phone_device_.host().service<FeatureService>().scan("https://pages.example.com/user/login?uid=c1");
  settle();
  Page(world(), *grant_page()).close();
  settle();
  EXPECT_EQ(show(closed.only()), R"([false,4001198,"qrcode grant not succ and close grant page"])");
}

// A logout while the screen polls cuts the run off: its caller hears so once, at a later tick, and the
// grant on its way makes no session. The screen may poll on any system.
class QrRunCutByLogout : public QrLoginTest, public ::testing::WithParamInterface<Os> {
 protected:
  QrRunCutByLogout() : QrLoginTest(Os::kAndroid, GetParam()) {}
};
VUVODEZ_ON_EVERY_OS(QrRunCutByLogout);

TEST_P(QrRunCutByLogout, TakesNoGrantAfterIt) {
  const Spy polled, finished = listen(topic::quarvel::SCAN_QUERY_FINISH);
  grant_while_a_poll_is_on_its_way(polled);
  use<Gateway>().logout(true);
  EXPECT_EQ(polled.count(), 0u) << "never inside the call";
  wait(10s);
  EXPECT_EQ(show(polled.only()), R"([false,7000002,"qrcode login cut off by logout"])");
  EXPECT_EQ(finished.count(), 1u);
  EXPECT_TRUE(use<Session>().USER_INFO.get().empty());
}

// The same, with a phone of each system.
class PhoneScanTest : public QrLoginTest, public ::testing::WithParamInterface<Os> {
 protected:
  PhoneScanTest() : QrLoginTest(GetParam()) {}
};
VUVODEZ_ON_MOBILE(PhoneScanTest);

// The grant page reports to the latest scan, so a scan that a later one replaces hears that it ended.
TEST_P(PhoneScanTest, AnAccountPageScanReplacedBeforeItsGrantIsAnsweredOnce) {
  backend().service<CenterLookups>().scan_codes.set("c1", map({{"client", "PC"}}));
  phone_.params = map({{"overseas", true}, {"publish_area", "sg"}});
  phone_.acquire();
  const Spy first, second;
  for (const Spy* scanned : {&first, &second}) {
    phone().qrcode_scan(*scanned);
    settle();
    phone_device_.host().service<FeatureService>().scan("https://pages.example.com/user/login?uid=c1");
    settle();
  }
  EXPECT_EQ(show(first.only()), R"([false,4001198,"qrcode grant replaced by a later scan"])");
  EXPECT_EQ(second.count(), 0u);
  Page(world(), *phone_device_.host().service<WebViewService>().showing())
      .call("qrcode.vuvodez_h5_scan_login", "h5_callback_grant_finish");
  settle();
  EXPECT_EQ(show(second.only()), "[true]");
  EXPECT_EQ(first.count(), 1u);
}

// The grant page waits behind a forum post: the forum cannot report the grant for it, and when the queue
// drops it unshown the scan ends as at a close.
TEST_P(PhoneScanTest, AGrantComesOnlyFromItsOwnPageAndADroppedOneEndsTheScan) {
  backend().service<CenterLookups>().scan_codes.set("c1", map({{"client", "PC"}}));
  phone_.params = map({{"overseas", true}, {"publish_area", "sg"}});
  phone_.acquire();
  phone_device_.sdk().use<Web>().open_webview("https://pages.example.com/forum/post");
  settle();
  const Spy scanned;
  phone().qrcode_scan(scanned);
  settle();
  phone_device_.host().service<FeatureService>().scan("https://pages.example.com/user/login?uid=c1");
  settle();
  Page forum(world(), *phone_device_.host().service<WebViewService>().showing());
  ASSERT_EQ(forum->url(), "https://pages.example.com/forum/post");
  forum.call("qrcode.vuvodez_h5_scan_login", "h5_callback_grant_finish");
  settle();
  EXPECT_EQ(scanned.count(), 0u) << "granted by the forum";

  phone_device_.sdk().use<WebQueue>().hide_all_web();
  EXPECT_EQ(scanned.count(), 0u) << "answered inside the queue's own call";
  settle();
  EXPECT_EQ(show(scanned.only()), R"([false,4001198,"qrcode grant not succ and close grant page"])");
}

TEST_F(QrLoginTest, ScanFailuresReachTheGame) {
  phone_.acquire();
  const Spy scanned;
  phone().qrcode_scan(scanned);
  settle();
  phone_device_.host().service<FeatureService>().cancel_scan();
  settle();
  EXPECT_EQ(scanned.only()[0], false);
  EXPECT_LT(to_number(scanned.only()[1]).integer_or(0), 0) << "the host's code comes negated";

  EXPECT_EQ(scan("https://h.example.com/bbs/other/x?u=1")[1], CODE_WRONG_PRODUCT);
  EXPECT_EQ(show(scan("not a code")),
            show(list({false, QrCodeDispatcher::CODE_PARSE_QRCODE_ERROR, "wrong url", "not a code"})));
  EXPECT_EQ(scan("https://h.example.com/mystery/demo?u=1")[1],
            QrCodeDispatcher::CODE_QRCODE_TYPA_NOT_SUPPORT);

  const Spy no_code;
  pc().query_status(no_code);
  EXPECT_EQ(show(no_code.only()), show(list({false, CODE_NO_QRCODE, "no qr code"})));
  pc().cancel_query_status();  // Nothing shown: nothing happens.
}

}  // namespace
}  // namespace vuvodez::test
