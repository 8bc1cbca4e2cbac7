/*
 * Plays the callback addresses on which web and browser logins end, and checks which ones a login
 * takes, refuses or passes over. Nearly all tests begin with start(), which initialises a vendor
 * and returns spies on its listeners, then call login() and feed addresses in through reach(). An
 * answer starts with true and the account, or with false and an error; no answer means that the
 * address was passed over and the login may still be waiting.
 */
#include <string>

#include "sandbox/backend/account/account_site.h"
#include "sandbox/base64.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/key_store_service.h"
#include "sandbox/host/sample_package.h"
#include "sandbox/host/web_view_service.h"
#include "tests/official/official_fixture.h"
#include "tests/support/page.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/platform/app_events.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/login/own_web_login.h"
#include "vuvodez/vendors/login/qr_login.h"
#include "vuvodez/vendors/login/transfer_code.h"
#include "vuvodez/vendors/official/official.h"

namespace vuvodez::test {
namespace {

class CallbackLoginTest : public OfficialTestOn<Os::kAndroid> {};

TEST_F(CallbackLoginTest, TheQrVendorTakesOnlyItsOwnAddressesOnTheCallbackHost) {
  const Heard heard = start(use<QrLogin>());
  const std::string failure = concat(R"([false,{"code":)", QR_LOGIN_ERROR_CODES::CODE_OAUTH_FAILED,
                                     R"(,"msg":"ouath error callback url"}])");
  // An empty expectation means that nothing may be reported. Another vendor's type and another
  // host are passed over. An address without a type is the vendor's own, so a missing token is
  // reported as a failure, and so is a missing nonce. In the last case login_type=FB comes back as
  // the thirdparty_type of the account.
  struct Case {
    std::string_view query, host, heard;
  } cases[] = {
      {"type=qeta_login&access_token=t&nonce=n&state=s", "callback.example.com", ""},
      {"access_token=t&nonce=n&state=s", "other.example.com", ""},
      {"nonce=n&state=s", "callback.example.com", failure},
      {"type=qr_login&access_token=t&state=s", "callback.example.com", failure},
      {"type=qr_login&access_token=t&nonce=n&state=s&login_type=FB", "callback.example.com",
       R"([true,{"ext":{"thirdparty_type":"FB"},"platform":"QR_LOGIN","ptoken":"t"},{}])"},
  };
  for (const Case& c : cases) {
    heard.auth.clear();
    // A login that has taken an address stops waiting, so each case needs a fresh one.
    use<QrLogin>().login(map());
    reach(c.query, c.host);
    EXPECT_EQ(heard.auth.count() == 0 ? "" : show(heard.auth.only()), c.heard) << c.query;
  }
}

// Any listed page can post a callback address with a token of its own; a login takes one, while it waits.
TEST_F(CallbackLoginTest, AnAddressCountsOnlyForALoginThatWaitsForIt) {
  // With this vendor already recorded as the last one, can_auto_login() at the end cannot be false
  // merely because the record is missing.
  LazyKeyStore(sdk(), "LAST_OFFICIAL_LOGIN_VENDOR", {.permanent = false}).set("QETA_LOGIN");
  struct Case {
    std::string_view type;
    Vendor& vendor;
  } cases[] = {{"qr_login", use<QrLogin>()}, {"qeta_login", use<TransferCodeLogin>()}};
  for (const Case& c : cases) {
    const Heard heard = start(c.vendor);
    // The forged address differs from the real one only in its token, so the reported ptoken tells
    // which of the two was taken.
    const std::string forged = concat("type=", c.type, "&access_token=forged&nonce=n&state=s");
    reach(forged);
    EXPECT_EQ(heard.auth.count(), 0u) << c.type << ": no login waits";

    c.vendor.login(map());
    reach(concat("type=", c.type, "&access_token=t&nonce=n&state=s"));
    // only() wants exactly one answer, so this second address has to go unheard.
    reach(forged);
    EXPECT_EQ(heard.auth.only()[1]["ptoken"], "t") << c.type << ": the login took one address";

    heard.auth.clear();
    // A transfer code kept from the login above would answer the next login() at once. The logout
    // therefore comes first, and the login after it really waits until the second logout ends it.
    c.vendor.logout({});
    c.vendor.login(map());
    c.vendor.logout({});
    reach(forged);
    EXPECT_EQ(heard.auth.count(), 0u) << c.type << ": a logout ends the wait";
  }
  EXPECT_FALSE(use<TransferCodeLogin>().can_auto_login()) << "nothing forged is kept";
}

TEST_F(CallbackLoginTest, AQrLoginThroughTheUmbrellaLeavesNoLastVendor) {
  // The vendor has to be in the package as well as among the game's vendors before the game
  // starts, which acquire() does here on its first call.
  host().service<SamplePackage>().add_sdk("QR_LOGIN", {"ACCOUNT"});
  game().vendors.set("QR_LOGIN", map());
  acquire("QR_LOGIN");
  // The acquire stays open until the scanned address arrives; nothing is reported before that.
  EXPECT_EQ(game().acquire_listener.count(), 0u);
  reach("type=qr_login&access_token=scanned&nonce=n&state=s");
  EXPECT_TRUE(game().acquire_listener.only()[0].is_true()) << show(game().acquire_listener.only());
  EXPECT_EQ(gateway().user_info()["with"], "OFFICIAL");
  // The session does run through OFFICIAL, but a QR login is not recorded as the last vendor.
  EXPECT_EQ(use<Official>().get_last_login(), "");
}

TEST_F(CallbackLoginTest, ATransferCodeIsKeptWithItsNonceAndStateUntilTheSiteRefusesIt) {
  LazyKeyStore(sdk(), "LAST_OFFICIAL_LOGIN_VENDOR", {.permanent = false})
      .set("QETA_LOGIN");  // Of a past run.
  TransferCodeLogin& vendor = use<TransferCodeLogin>();
  const Heard heard = start(vendor);
  vendor.login(map());
  // An address of the QR vendor leaves this login waiting. The next one has no state: it signs the
  // player in, but its code is not kept for a later login.
  reach("type=qr_login&access_token=t&nonce=n&state=s");
  reach("access_token=unkept&nonce=n");
  EXPECT_EQ(show(heard.auth.only()), R"([true,{"platform":"QETA_LOGIN","ptoken":"unkept"},{}])");
  EXPECT_FALSE(vendor.can_auto_login());

  vendor.login(map());
  reach("access_token=kept&nonce=n&state=s");
  heard.auth.clear();
  vendor.login(map());
  // No address was reached after this login(), so the answer can only come from the code kept with
  // its nonce and state.
  EXPECT_EQ(show(heard.auth.only()), R"([true,{"platform":"QETA_LOGIN","ptoken":"kept"},{}])");
  // login_fail() returns false both times, and the difference lies in the kept code. A 406 with an
  // empty body leaves it alone; a 406 whose channel_error has the code 5001033 drops it.
  EXPECT_FALSE(vendor.login_fail(406, parse(R"({"body":{}})"), {}));
  EXPECT_TRUE(vendor.can_auto_login());
  EXPECT_FALSE(vendor.login_fail(406, parse(R"({"body":{"channel_error":{"code":5001033}}})"), {}));
  EXPECT_FALSE(vendor.can_auto_login());

  heard.auth.clear();
  vendor.login(map());
  // With the code gone, login() waits for an address again. An error in that address ends the
  // login, and its text is put at the end of the message.
  reach("error=denied");
  EXPECT_EQ(show(heard.auth.only()),
            concat(R"([false,{"code":)", SKYREL_ACCOUNT_ERROR_CODES::CODE_OAUTH_FAILED,
                   R"(,"msg":"mivo id server: denied"}])"));
}

// Adds the two halves of the nonce check: nonce_in() reads the nonce from the address that the
// login opened, and redirect() builds the address with which the site would answer. A test can so
// return the right nonce, a used one or a forged one. failure() gives the exact text of a refused
// login as show() prints it.
class OwnWebLoginTest : public CallbackLoginTest {
 protected:
  OwnWebLogin& vendor() { return use<OwnWebLogin>(); }
  static std::string redirect(std::string_view nonce) {
    // Unescaped, a nonce with a character such as & would end the parameter early and no longer
    // match.
    return concat("_platform=mivo&access_token=site-token&state=login&nonce=", url::escape(nonce));
  }
  static std::string nonce_in(std::string_view address) { return url::parse(address).query["nonce"].text(); }
  static std::string failure(int code, std::string_view msg) {
    return concat(R"([false,{"code":)", code, R"(,"msg":")", msg, R"("}])");
  }
};

TEST_F(OwnWebLoginTest, TheLoginPageStartsFromTheSitesTicketAndTakesItsRedirectOnce) {
  game().init();
  const Heard heard = start(vendor());
  vendor().login({});
  settle();
  Page page(*this);
  EXPECT_EQ(page->option()["closeEventData"], "oauth");
  // The page receives the site's ticket in base64, so it is decoded before it is compared with the
  // last ticket the site gave out.
  const std::optional<std::string> ticket = base64_decode(page.startup_data()["mivo_ticket"].text());
  EXPECT_EQ(ticket.value_or(""), backend().service<AccountSite>().last_ticket());
  // Only the listed parameters are compared. The query has others too, such as the nonce, which is
  // read from it below.
  EXPECT_TRUE(includes(
      url::parse(page->url()).query,
      R"({"response_type":"token","client_id":"demo","scope":"profile","state":"login",)"
      R"("login_hint":"CLEAN","v":"2","redirect_uri":"https://demo-sg-launcher.example.com/oauth/mivo/android/webview"})"))
      << page->url();

  const std::string nonce = nonce_in(page->url());
  reach(redirect(nonce));
  EXPECT_EQ(show(heard.auth.only()), R"([true,{"guest":false,"platform":"MIVO","ptoken":"site-token"},{}])");
  EXPECT_EQ(vendor().has_token(), "site-token");
  page.close();
  // The first redirect has used the nonce up. Sending it again is an error and also takes away the
  // token that the first one brought. The count of 2 below shows that closing the page after a
  // success did not report a cancel.
  reach(redirect(nonce));
  EXPECT_EQ(show(heard.auth.last()), failure(OwnWebLogin::EC_NONCE_ERROR, "nonce error"));
  EXPECT_EQ(heard.auth.count(), 2u);
  EXPECT_TRUE(vendor().has_token().is_nil());
}

TEST_F(OwnWebLoginTest, OnlyTheLoginPagesOwnCloseCancelsIt) {
  const Heard heard = start(vendor());
  vendor().login({});
  settle();
  // The close topic is shared by all pages, and its args tell which page closed. One that does not
  // belong to this login must leave it waiting.
  use<Topics>().publish(topic::WEBVIEW_CLOSE, map({{"args", "another page"}}));
  EXPECT_EQ(heard.auth.count(), 0u);
  Page(*this).close();
  EXPECT_EQ(show(heard.auth.only()), failure(OwnWebLogin::EC_USER_CANCEL, "user canceled"));
}

TEST_F(OwnWebLoginTest, RedirectsThatSignNobodyIn) {
  // With the type "browser" the login opens the device's browser, so its address is among the
  // opened URLs and not on a web view page.
  const Heard heard = start(vendor(), map({{"type", "browser"}}));
  vendor().login({});
  const std::string nonce = nonce_in(host().service<DeviceService>().opened_urls().at(0));
  // One login serves all cases, so their order counts. The first four leave the nonce usable, even
  // the forged one and the reported error, which is why the fifth still signs in. The sixth
  // repeats the fifth and fails, because the nonce is spent.
  struct Case {
    std::string query, host, heard;
  } cases[] = {
      {redirect(nonce), "other.example.com", ""},
      {"access_token=t&nonce=n&state=s", "callback.example.com",
       failure(OwnWebLogin::EC_OAUTH_ERROR_CALLBACK_URL, "ouath error callback url")},
      {redirect("forged"), "callback.example.com", failure(OwnWebLogin::EC_NONCE_ERROR, "nonce error")},
      {"error=locked", "callback.example.com",
       failure(OwnWebLogin::EC_OAUTH_FAILED, "mivo id server: locked")},
      {redirect(nonce), "callback.example.com",
       R"([true,{"guest":false,"platform":"MIVO","ptoken":"site-token"},{}])"},
      {redirect(nonce), "callback.example.com", failure(OwnWebLogin::EC_NONCE_ERROR, "nonce error")},
  };
  for (const Case& c : cases) {
    heard.auth.clear();
    reach(c.query, c.host);
    EXPECT_EQ(heard.auth.count() == 0 ? "" : show(heard.auth.only()), c.heard) << c.query;
  }
}

TEST_F(OwnWebLoginTest, ABrowserLoginIsTakenAfterARestartWithTheNonceItKept) {
  start(vendor(), map({{"type", "browser"}}));
  vendor().login({});
  const std::string address = host().service<DeviceService>().opened_urls().at(0);
  EXPECT_TRUE(address.starts_with("https://id.example.com/o/oauth2/v1/auth?")) << address;

  // login() is not called again after the restart. The address is accepted on the strength of the
  // nonce that the first run stored.
  restart();
  const Heard heard = start(vendor(), map({{"type", "browser"}}));
  const std::string url = concat("https://callback.example.com/oauth?", redirect(nonce_in(address)));
  // Here the system opens the app with the whole address, so it comes in on the URL topic and not
  // as a page's report as in reach().
  use<Topics>().publish(topic::URL_OPEN_V2, "url", map({{"url", url}}));
  EXPECT_TRUE(heard.auth.only()[0].is_true());
}

TEST_F(OwnWebLoginTest, ClearedAppDataTakesTheKeptNonceWithIt) {
  start(vendor(), map({{"type", "browser"}}));
  vendor().login({});
  const std::string address = host().service<DeviceService>().opened_urls().at(0);

  // The data goes before the restart, so the new run finds no nonce to compare with. The same
  // redirect that would have signed in is then a nonce error.
  host().service<KeyStoreService>().clear_app_data();
  restart();
  const Heard heard = start(vendor(), map({{"type", "browser"}}));
  reach(redirect(nonce_in(address)));
  EXPECT_EQ(show(heard.auth.only()), failure(OwnWebLogin::EC_NONCE_ERROR, "nonce error"));
}

TEST_F(OwnWebLoginTest, ARefusedTicketOpensNoPage) {
  const Heard heard = start(vendor());
  // The reply itself succeeds; it is the code 1 in its body that refuses the ticket. The login has
  // to report this itself, since no page opens whose close could end it.
  backend().script(AccountSite::kGenTicket, Response::json(map({{"code", 1}})));
  vendor().login({});
  settle();
  EXPECT_EQ(show(heard.auth.only()), failure(OwnWebLogin::EC_OAUTH_FAILED, "oauth failed"));
  EXPECT_EQ(host().service<WebViewService>().showing(), nullptr);
}

}  // namespace
}  // namespace vuvodez::test
