/*
 * Takes the Google adapter through purchases, sign-in, logout and failed logins, and the Play
 * Games adapter through its tokens. A purchase runs from Gateway::pay() to the store channel, then
 * as a receipt to the backend, and the reply code decides whether the store is told to consume it
 * and what the player hears. Results are read in three places: the store's recorded calls, the
 * game's pay listener and the "purchased" topic. start() must come before pay(), since it signs in
 * and enters the game.
 */
#include "vuvodez/vendors/google/google.h"

#include "sandbox/backend/gateway/receipt_service.h"
#include "sandbox/host/channel_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/purchase_progress.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/lang/result_texts.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/google/play_games.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez::test {
namespace {

// A game sold through Google Play, without multi-region.
class GoogleTest : public GameTestOn<Os::kAndroid> {
 protected:
  GoogleTest() {
    host().service<SamplePackage>().add_sdk("GOOGLE", {"ACCOUNT", "PAY"});
    game().vendors = parse(R"({"GOOGLE":{},"GOOGLE_PLAY":{}})");
  }

  Channel& store() { return host().service<ChannelService>().channel("GOOGLE"); }
  Google& google() { return use<Google>(); }
  size_t consumed(std::string_view code) { return store().calls(code).size(); }
  Spy purchased() { return listen(topic::purchase::PURCHASED); }
  // The publications of "purchased", by the ids of their texts.
  std::string outcome(bool succ, std::string_view id) {
    // Looks the text up by its id, so the tests do not depend on its wording.
    return show(Values{succ, use<ResultTexts>().order(id)});
  }

  void start() {
    game().acquire("GOOGLE");
    game().enter();
  }
  void pay() {
    wait(1s);
    use<Gateway>().pay({}, "gems_60", 1, {});
    settle();
  }
  // Scripts the next replies of the receipt service, one unless told otherwise. It has to run
  // before the receipt is sent.
  void answer_receipts(int code, int times = 1) {
    backend().script(ReceiptService::kGoogle, Response::json(map({{"code", code}})), times);
  }
  std::string last_order() { return game().pay_listener.last()[1].text(); }
};

TEST_F(GoogleTest, APurchaseIsPaidOnceTheGatewayTakesItsReceipt) {
  start();
  EXPECT_EQ(consumed("CAST_INIT_GOOGLE"), 1u);
  // Listens before paying, so that the publication is not missed. The local name hides the
  // fixture's method, hence this-> below.
  const Spy outcome = purchased();
  pay();

  const ChannelCall call = store().calls("pay").at(0);
  // The payload ties the store's purchase to the server and the order: for an order "o1" it is
  // "{1}", the server, a colon and "o1".
  EXPECT_EQ(call.params["payload"], concat("{1}", Game::kServer, ":", call.detail));
  EXPECT_EQ(consumed("CAST_CONSUME_NEW"), 1u);
  EXPECT_EQ(show(game().pay_listener.only()), show(Values{true, call.detail, map()}));
  EXPECT_EQ(show(outcome.only()), this->outcome(true, "OK"));
  const Value form = backend().requests(ReceiptService::kGoogle).at(0).form();
  EXPECT_TRUE(form["receipt"].has_text() && form["signature"].has_text() && form["token"].has_text());
}

TEST_F(GoogleTest, AnUnacceptedReceiptLeavesThePurchaseForItsNextReportAfterARestart) {
  start();
  backend().script(ReceiptService::kGoogle, Response::failure(502));
  const Spy outcome = purchased();
  pay();
  EXPECT_EQ(show(outcome.only()), this->outcome(false, "UNKNOWN"));
  // An unconsumed purchase stays with the store, which is what lets it be reported again after a
  // restart.
  EXPECT_EQ(consumed("CAST_CONSUME_NEW") + consumed("CAST_CONSUME_OLD"), 0u);
  EXPECT_EQ(game().pay_listener.count(), 0u);

  game().restart();
  start();
  // Two requests: the one that failed and the one for the same purchase after the restart.
  EXPECT_EQ(backend().requests(ReceiptService::kGoogle).size(), 2u);
  // No payment is under way in this run, so the accepted receipt is consumed as old and the pay
  // listener stays quiet.
  EXPECT_EQ(consumed("CAST_CONSUME_OLD"), 1u);
  EXPECT_EQ(consumed("CAST_CONSUME_NEW"), 0u);
  EXPECT_EQ(game().pay_listener.count(), 0u);
}

TEST_F(GoogleTest, EachReplyCodeConsumesOrNotAndTellsThePlayer) {
  struct Case {
    int code;
    size_t consumed;
    std::string heard, published;
  };
  // Code 10005 consumes and tells the game true, yet publishes a failure with its own text. Code
  // 10006 also consumes but tells the game false and publishes nothing. Code 5 does neither and
  // leaves the purchase unconsumed.
  const Case cases[] = {
      {10005, 1, "true", "TRING"},
      {10006, 1, "false", ""},
      {5, 0, "", ""},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The cases share one running game, so earlier calls must be dropped or the counts would add
    // up.
    store().forget_calls();
    game().pay_listener.clear();
    answer_receipts(c.code);
    const Spy outcome = purchased();
    pay();
    EXPECT_EQ(consumed("CAST_CONSUME_NEW"), c.consumed);
    if (c.published.empty()) {
      EXPECT_EQ(outcome.count(), 0u);
    } else {
      EXPECT_EQ(show(outcome.only()), this->outcome(false, c.published));
    }
    if (c.heard.empty()) {
      EXPECT_EQ(game().pay_listener.count(), 0u);
    } else {
      EXPECT_EQ(show(game().pay_listener.only()[0]), c.heard);
    }
    if (c.code == 10006) {
      // The game also gets the code, as the third argument.
      EXPECT_EQ(game().pay_listener.last()[2], 10006);
    }
  }
}

// The product of a paid order must not be taken for the order of the next report.
TEST_F(GoogleTest, ALaterReportOfTheSameProductIsConsumedAsOld) {
  start();
  pay();
  ASSERT_EQ(game().pay_listener.count(), 1u);
  store().report_event("EVT_NOTIFY_SERVER", list({backend().requests(ReceiptService::kGoogle).at(0).form()}));
  // Same product as the paid order but other signature data, so matching by product alone would
  // mistake it for that order.
  const Value stale = map({{"productId", "gems_60"}, {"signatureData", "{}"}, {"signature", "s"}});
  store().report_event("EVT_NOTIFY_SERVER", list({stale}));
  answer_receipts(0);
  settle();
  EXPECT_EQ(consumed("CAST_CONSUME_OLD"), 1u);
  // Still the one call from pay(): neither report reaches the game as a new payment.
  EXPECT_EQ(game().pay_listener.count(), 1u);
}

TEST_F(GoogleTest, BothKeysShareTheAdapterAndTheGamesKeyAsksForTheGamesSignIn) {
  game().init();
  VendorRegistry& registry = use<VendorRegistry>();
  EXPECT_EQ(registry.get("GOOGLE"), registry.get("GOOGLE_PLAY"));
  // The key in the argument picks the kind of sign-in, as the adapter itself cannot tell which of
  // its two keys was used.
  google().login(map({{"vendor", "GOOGLE_PLAY"}}));
  settle();
  EXPECT_TRUE(includes(store().calls("login").at(0).params, R"({"use_games":true,"install_guide":true})"));
}

TEST_F(GoogleTest, OnlyALogoutThatIsNotItsOwnIsReported) {
  game().acquire("GOOGLE");
  // Nil and true both count as a logout the game must hear of. The table marked manual is the
  // caller's own and is not reported.
  for (const Value& argument : {Value(), Value(true), map({{"manual", true}})}) {
    game().logout_listener.clear();
    google().logout(argument);
    settle();
    EXPECT_EQ(game().logout_listener.count(), argument.is_table() ? 0u : 1u) << show(argument);
  }
}

TEST_F(GoogleTest, AFailedAcquireSignsTheAccountOutQuietly) {
  game().acquire("GOOGLE");
  // The first acquire succeeded, so there is an account to sign out when this one fails.
  backend().script("/v2/acquire", Response::json(map({{"code", 500}}), 500));
  use<Gateway>().acquire_token("GOOGLE");
  settle();
  EXPECT_EQ(store().calls("logout").size(), 1u);
  EXPECT_EQ(game().logout_listener.count(), 0u);
}

TEST_F(GoogleTest, AClockAnHourOffMakesTheAccountCentresRefusalItsOwn) {
  struct Case {
    int status;
    double offset;
    bool with_cb;
    bool taken;
    std::string diff;
  };
  // The limit is 3600 seconds in either direction, inclusive, so 3599 is not taken. Status 406 is
  // left alone even at 7200 and recorded as "false". In the last row the clock is off and recorded
  // so, but without a callback there is nobody to tell and the failure is not taken.
  const Case cases[] = {
      {UserCenter::ERR_SERVER_THIRD_PART, 3600, true, true, "true"},
      {UserCenter::ERR_SERVER_THIRD_PART, -3600, true, true, "true"},
      {UserCenter::ERR_SERVER_THIRD_PART, 3599, true, false, "false"},
      {406, 7200, true, false, "false"},
      {UserCenter::ERR_SERVER_THIRD_PART, 3600, false, false, "true"},
  };
  game().init();
  Analytics analytics(*this);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    analytics.clear();
    use<ServerTime>().set_time_diff(c.offset);
    const Spy fail_cb;
    const Value last = map({{"outsource", map({{"ptoken", "hidden"}, {"platform", "GOOGLE"}})}});
    EXPECT_EQ(google().login_fail(c.status, last, c.with_cb ? fail_cb.callback() : Callback()), c.taken);
    EXPECT_EQ(fail_cb.count(), c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_EQ(fail_cb.only()[0], USER_CENTER_ERROR_CODES::CODE_SYSTEM_TIME_NOT_SYNC);
    }
    const Value record = analytics.action("third.login");
    EXPECT_TRUE(includes(record, concat(R"({"is_diff_one_hour":")", c.diff, R"(","vendor_name":"GOOGLE"})")));
    // The last login is recorded with its platform but must not carry the credential into
    // analytics.
    EXPECT_FALSE(record["login_params"]["outsource"].has("ptoken"));
  }
}

TEST_F(GoogleTest, AMultiRegionBuildNeverSells) {
  // Set before start(), since the multi-region choice has to be known when the adapter starts.
  game().params = parse(R"({"overseas":true,"publish_area":"sg"})");
  start();
  const Spy outcome = purchased();
  EXPECT_FALSE(google().can_pay());
  // Called directly, past the can_pay() check. The adapter refuses by itself, publishing the
  // reason before anything reaches the store.
  google().pay("gems_60", 1, "o1", map(), map());
  EXPECT_EQ(show(outcome.only()), this->outcome(false, "CANT_PURCHASE"));
  EXPECT_TRUE(store().calls("pay").empty());
}

class PlayGamesTest : public GameTestOn<Os::kAndroid> {
 protected:
  PlayGamesTest() { game().vendors = parse(R"({"PGA_LOGIN":{}})"); }
  Channel& sdk_channel() { return host().service<ChannelService>().channel("PGA_LOGIN"); }
  PlayGames& games() { return use<PlayGames>(); }
};

TEST_F(PlayGamesTest, TheTokenWrapsTheAuthCodeWithTheRegistrationSwitchOfTheLogin) {
  const Spy heard;
  // Starts the adapter directly with one listener, so the account arrives here and not at the
  // gateway.
  games().init(VendorOptions(map({{"auth_listener", heard.callback()}})), Spy());
  for (const bool disabled : {false, true}) {
    heard.clear();
    games().login(disabled ? map({{"pass_ext", map({{"register_disabled", true}})}}) : Value());
    settle();
    // The ptoken is JSON text holding the client id, the auth code and the switch. A login without
    // pass_ext, as in the first round, gives regDisabled false.
    const Value token = parse(heard.only()[1]["ptoken"].text());
    EXPECT_EQ(show(token), concat(R"({"clientid":"PGA_LOGIN","code":"pga_login-credential","regDisabled":)",
                                  disabled ? "true" : "false", "}"));
    EXPECT_EQ(heard.only()[1]["platform"], "PGA_LOGIN");
  }
}

TEST_F(PlayGamesTest, OnlyTrueAsksForAFreshAuthCode) {
  game().init();
  // The text "yes" would pass a truthiness test but still sends refresh false. All three requests
  // get a code.
  for (const Value& refresh : {Value("yes"), Value(), Value(true)}) {
    const Spy cb;
    games().get_auth_code(cb, refresh);
    settle();
    EXPECT_TRUE(cb.only()[0].is_true());
    EXPECT_TRUE(cb.only()[1]["auth_code"].has_text());
    EXPECT_EQ(sdk_channel().calls("ASYNC_GET_AUTH_CODE").back().params["refresh"], refresh.is_true());
  }
}

TEST_F(PlayGamesTest, ASignInIsRememberedPastALogout) {
  game().init();
  EXPECT_FALSE(games().show_continue_login());
  games().login({});
  settle();
  // Signing out does not erase the memory of the sign-in, so the player can still be offered to
  // continue.
  games().logout(true);
  settle();
  EXPECT_TRUE(games().show_continue_login());
  EXPECT_FALSE(games().login_fail(406, {}, Spy()));
}

}  // namespace
}  // namespace vuvodez::test
