#include "sandbox/backend/accounts.h"
#include "sandbox/backend/config_center_service.h"
#include "sandbox/host/dialog_service.h"
#include "sandbox/host/key_store_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/gateway/gateway_fixture.h"
#include "tests/support/analytics.h"
#include "tests/support/page.h"
#include "vuvodez/account/user_center/guest_token.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/binding.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez::test {
namespace {

class Acquiring : public AndroidGatewayTest {};

TEST_F(Acquiring, AVendorLoginBecomesTheSessionAndIsStored) {
  follow({"vuvodez_vendor_login_begin", "auth_succ", "vuvodez_vendor_login_end", "acquire"});
  acquire_through_vendor();

  EXPECT_EQ(order(),
            (Names{"vuvodez_vendor_login_begin", "auth_succ", "vuvodez_vendor_login_end", "acquire"}));
  EXPECT_FALSE(backend().requests("/v2/acquire").at(0).header("platform-req-signature").empty());
  EXPECT_EQ(show(gateway().user_info()),
            R"({"game":"demo","pid":"alice","pinfo":{"pid":"alice","platform":"TESTER"},"platform":"TESTER",)"
            R"("ptoken":"secret-of-alice","region":"demo","token":"account-token-1","uid":"10001"})");
  game().login();
  EXPECT_EQ(sent("login")["platform"], "TESTER");

  game().restart();
  EXPECT_EQ(gateway().get_last_login(), "TESTER");
  EXPECT_TRUE(
      includes(gateway().get_vendor_auth_info(),
               R"({"region":"demo","token":"account-token-1","info":{"nickname":"Al","pid":"alice"}})"));
  EXPECT_TRUE(gateway().get_mivo_token().is_nil());
}

TEST_F(Acquiring, ARefusalForgetsOnlyWhatItsStatusHasMadeUseless) {
  vendor();
  game().acquire();
  struct Case {
    int status;
    bool keeps_vendor_login, keeps_last_login;
  };
  for (const Case c : {Case{401, false, true},
                       {406, false, false},
                       {407, false, false},
                       {462, false, false},
                       {424, true, true},
                       {500, true, true}}) {
    for (const bool is_http_status : {true, false}) {
      SCOPED_TRACE(concat(c.status, is_http_status ? " as the HTTP status" : " as the code"));
      acquire_through_vendor();
      answer("acquire", concat(R"({"message":"no","code":)", c.status, "}"), is_http_status ? c.status : 200);
      const Spy failed = listen("acquire_failed");
      acquire_through_vendor();

      EXPECT_EQ(game().acquire_listener.last()[1], c.status);
      EXPECT_EQ(show(failed.only()[0]), concat(R"({"code":)", c.status, R"(,"msg":"no"})"));
      EXPECT_EQ(!stored("VENDOR_LOGIN").is_nil(), c.keeps_vendor_login);
      EXPECT_EQ(gateway().get_last_login(), c.keeps_last_login ? "TESTER" : "");
      EXPECT_TRUE(gateway().get_mivo_token().has_text());
      EXPECT_TRUE(gateway().user_info().empty());
    }
  }
}

TEST_F(Acquiring, AnUnreadableReplyIsAFailureThatKeepsTheGuestToken) {
  const std::string token = game().acquire();
  for (const char* rubbish :
       {"", "<html>", "[]", "7", R"({"token":"t"})", R"({"code":0})", R"({"code":0,"token":5})"}) {
    answer("acquire", rubbish);
    gateway().acquire_token("guest");
    settle();
    const Values result = game().acquire_listener.last();
    EXPECT_TRUE(result[0].is_false() && result[1].is_number() && result[1] != 200) << rubbish << show(result);
    EXPECT_EQ(stored("MIVO_TOKEN"), token) << rubbish;
    EXPECT_TRUE(gateway().user_info().empty()) << rubbish;
  }
}

TEST_F(Acquiring, TheRemoteSwitchHasAForgedReplyRefused) {
  backend().service<ConfigCenterService>().publish("vuvodez_core",
                                                   parse(R"({"enable_sign_headers_for_response":true})"));
  const std::string token = game().acquire();
  backend().add_filter([](const Request& request, const Backend::Handler& next) {
    Response response = next(request);
    response.body = replace_all(response.body, "account-token", "forged-token");
    return response;
  });
  gateway().acquire_token("guest");
  settle();
  EXPECT_EQ(game().acquire_listener.last()[1], VUVODEZ_ERROR_CODES::HTTP_RESPONSE_VERIFY_FAIL);
  EXPECT_EQ(stored("MIVO_TOKEN"), token);
}

TEST_F(Acquiring, AVendorMayTakeARefusalOver) {
  vendor().takes_failures_over = true;
  const Spy failed = listen("acquire_failed");
  answer("acquire", R"({"code":406})");
  acquire_through_vendor();
  EXPECT_EQ(game().acquire_listener.count() + failed.count(), 0u);

  const Value failure = vendor().failures.only()[1];
  EXPECT_TRUE(includes(failure, R"({"region":"demo","body":{"code":406},"outsource":{"pid":"alice"}})"));
  failure["update_token"].callback()("renewed", map({{"pid", "bob"}}));
  failure["direct_cb"].callback()(true, "renewed");
  EXPECT_TRUE(includes(gateway().get_vendor_auth_info(), R"({"token":"renewed","outsource":{"pid":"bob"}})"));
  EXPECT_EQ(game().acquire_listener.only()[1], "renewed");
}

TEST_F(Acquiring, AFailedAuthorisationReachesTheGameWholeAndTheTraceMasked) {
  vendor();
  game().init();
  const Spy traced = listen("trace_event");
  vendor().report().auth_listener(false, map());
  EXPECT_EQ(game().acquire_listener.count(), 0u) << "no login is pending";

  gateway().acquire_token("auto");
  const Value failure = parse(R"({"code":9,"msg":"cancelled","ext_info":{"ptoken":"p"}})");
  failure.set("bind_ulto", Spy().callback());
  vendor().report().auth_listener(false, failure);
  EXPECT_TRUE(includes(Args(game().acquire_listener.only()).to_list(),
                       R"([false,9,"cancelled",{"vendor":"TESTER","ext_info":{"ptoken":"p"}}])"));
  EXPECT_EQ(show(traced.only()), R"(["boot",{"code":9,"ext_info":{"ptoken":"***"},"message":"cancelled",)"
                                 R"("msg":"cancelled","type":"vendor_login_failed","vendor":"TESTER"}])");

  vendor().report().auth_listener(false);
  EXPECT_EQ(show(game().acquire_listener.last()), R"([false,-1,"",{}])");
  vendor().report().auth_listener(true, map({{"platform", "TESTER"}}));
  EXPECT_EQ(game().acquire_listener.last()[2], "platform set, outsource.ptoken should be string");
  EXPECT_EQ(requests("acquire"), 0u);
}

TEST_F(Acquiring, APendingLoginOutlivesTheAppOnlyIfTheAppWasToldToStop) {
  for (const bool is_told : {false, true}) {
    vendor();
    game().init();
    gateway().acquire_token("TESTER", "eu");
    if (is_told) use<Topics>().publish(topic::APP_ON_STOP);
    game().restart();

    vendor();
    game().init();
    vendor().authorise();
    settle();
    EXPECT_EQ(game().acquire_listener.count(), is_told ? 1u : 0u);
  }
  EXPECT_EQ(sent("acquire")["region"], "eu");
}

TEST_F(Acquiring, ARealNamePopupLetsTheReplyThroughOrHasItRepeated) {
  game().init();
  const char* wants_popup =
      R"({"code":0,"token":"t1","uid":"7","pinfo":{"attach_info":{"popupConfigList":)"
      R"([{"type":1,"pageClose":1,"configUrl":"https://realname.example.com/popup"}]}}})";
  answer("acquire", wants_popup);
  gateway().acquire_token("guest");
  settle();
  Page(*this).close();
  const Values let_through = game().acquire_listener.only();
  EXPECT_EQ(show(Values(Args(let_through.begin(), 2))), R"([true,"t1"])");

  answer("acquire", wants_popup);
  answer("acquire", R"({"code":0,"token":"t2","uid":"7"})");
  gateway().acquire_token("guest");
  settle();
  Page(*this).post(parse(R"({"type":"msg_realname","params":{"status":"20000","report":false,)"
                         R"("realNameInfo":{"realNameStatus":1}}})"));
  EXPECT_EQ(sent("acquire")["token"], "t1");
  EXPECT_EQ(game().acquire_listener.last()[1], "t2");
  EXPECT_EQ(gateway().user_info()["token"], "t2");
}

TEST_F(Acquiring, WrongArgumentsAreErrors) {
  game().init();
  const Spy cb;
  const Value callbacks = map({{"success", cb.callback()}});
  const Value result = PlayedVendor::result_of("alice");
  struct Case {
    const char* function;
    Values arguments;
    const char* error;
  };
  const Case cases[] = {
      {"acquire_token", {"guest", 5}, "region or product should be string"},
      {"acquire_token", {"NOBODY"}, "vendor NOBODY not found"},
      {"request_quarvel_acquire", {{}, "x", {}, cb}, "outsource should be table"},
      {"request_quarvel_acquire", {{}, map(), 5, cb}, "token should be string"},
      {"request_quarvel_acquire", {{}, map()}, "cb should be function"},
      {"login_with_token", {"", "t"}, "server should be string"},
      {"login", {"guest", "s1", 5}, "region should be string"},
      {"bind", {"NOBODY"}, "vendor NOBODY not found"},
      {"query", {"s1", {}, result, callbacks}, "cb.error should be function"},
      {"set_player_info", {}, "player_info can not be nil"},
      {"set_player_info", {parse(R"({"server_id":1})")}, "server_id should be string"},
      {"set_player_info", {parse(R"({"server_id":"1","player_id":2})")}, "player_name can not be nil"},
      {"set_player_info",
       {parse(R"({"server_id":"1","player_id":{"id":2},"player_name":"n"})")},
       "player_id must be a string or a number, not a table"},
      {"create_order_base", {"gems_60", 0}, "amount should be number and larger then 0"},
      {"create_order_base", {"gems_60", 1, {}, map(), cb}, "need login"},
  };
  backend().forget_requests();
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] { call("vuvodez_quarvel", c.function, c.arguments); }), c.error) << c.function;
  }
  EXPECT_TRUE(backend().requests("/qv/*").empty());
}

TEST_F(Acquiring, UrlsFollowTheConfiguration) {
  game().product = "P9";
  game().configure();
  use<Config>().set_config("quarvel", "https://gate.example.com");
  EXPECT_EQ(gateway().quarvel_url("login", 2.0), "https://gate.example.com/qv/p9/v2/login");
  EXPECT_EQ(gateway().quarvel_url("/login", "2"), "https://gate.example.com/qv/p9/v2/login");
  EXPECT_EQ(gateway().quarvel_logined_url("/eurl", 2), "https://gate.example.com/qv/p9/logined/v2/eurl");
  EXPECT_EQ(gateway().quarvel_logined_url("/eurl"), "https://gate.example.com/qv/p9/eurl");
}

class IosSession : public GatewayFixture {
 protected:
  IosSession() : GatewayFixture(Os::kIos) {}
};

TEST_F(IosSession, AReinstalledAppForgetsOnlyTheLastLogin) {
  vendor();
  const std::string guest_token = game().acquire();
  acquire_through_vendor();
  gateway().acquire_token("TESTER", "eu");
  use<Topics>().publish(topic::APP_ON_STOP);
  host().service<KeyStoreService>().clear_app_data();
  game().restart();

  EXPECT_TRUE(stored("LAST_LOGIN").is_nil());
  EXPECT_EQ(gateway().get_last_login(), "");
  EXPECT_EQ(gateway().get_mivo_token(), guest_token);
  EXPECT_EQ(gateway().get_vendor_auth_info()["token"], "account-token-2");
  EXPECT_TRUE(
      includes(gateway().login_info().get(), R"({"type":"acquire","region":"eu","vendor":"TESTER"})"));
}

// An older host that lacks the function that sends the request.
class AcquiringOnAnOlderHost : public GatewayTest {};
VUVODEZ_ON_EVERY_OS(AcquiringOnAnOlderHost);

TEST_P(AcquiringOnAnOlderHost, FailsAtALaterTickAsARequestThatNeverWentOut) {
  game().init();
  const std::string_view missing = os() == Os::kAndroid ? "async_call" : "http_post";
  host().remove(missing);
  const Spy failed = listen("acquire_failed");
  gateway().acquire_token("guest");
  EXPECT_EQ(game().acquire_listener.count(), 0u);
  settle();

  EXPECT_EQ(show(game().acquire_listener.only()), R"([false,-1,"",{}])");
  EXPECT_EQ(show(failed.only()), R"([{"code":-1,"msg":""}])");
  EXPECT_GE(logged(concat(missing, " 该函数不存在！！！！！")), 1);
}

// A reply garbled on its way holds a token that the gateway cannot read as one, so the exchange that the
// statistics record shows of a reply only what is public.
class AcquireExchangeRecord : public GatewayTest {};
VUVODEZ_ON_EVERY_OS(AcquireExchangeRecord);

TEST_P(AcquireExchangeRecord, ShowsNoTextOfAGarbledReplyButItsPublicFields) {
  constexpr std::string_view kToken = "garbled-account-token";
  struct Case {
    std::string reply;
    std::string_view shown;
  };
  const Case cases[] = {
      {concat(R"({"code":0,"message":"ok","uid":"10001","reg":false,"tok?n":")", kToken, R"("})"),
       R"({"code":0,"message":"ok","reg":false,"tok?n":"***","uid":"10001"})"},
      {concat(R"({"code":0,"pinfo":{"pid":"guest-1","attach":[")", kToken, R"("]},"t5ken":{"v":")", kToken,
              R"("}})"),
       R"({"code":0,"pinfo":{"attach":["***"],"pid":"guest-1"},"t5ken":{"v":"***"}})"},
      {concat(R"({"code":0,"token"`")", kToken, R"("})"), R"({"code":7001001,"message":"resp body is nil"})"},
  };
  game().init();
  Analytics analytics(*this);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    answer("acquire", c.reply);
    gateway().acquire_token("guest");
    settle();
    const std::vector<Value> exchanges = analytics.events("sdk.acquire.http.data");
    ASSERT_FALSE(exchanges.empty());
    const Value exchange = exchanges.back()["sub_params"];
    const Value response = exchange["response_resp"];
    EXPECT_EQ(show(response["body"]), c.shown);
    EXPECT_EQ(response["status"], 200);
    EXPECT_TRUE(exchange["request_body"].has_text());
    EXPECT_FALSE(contains_text(show(exchanges.back()), kToken));
    analytics.clear();
  }
}

// A logout while an account acquire is in flight, of the guest, of a vendor (which logs out when it
// reports so) or of an adapter's own request: each caller hears one failure, at the next tick, and the late
// reply makes no session. The vendor is not offered the failure, which is none of the gateway's.
class AcquireCutByLogout : public GatewayTest {};
VUVODEZ_ON_EVERY_OS(AcquireCutByLogout);

TEST_P(AcquireCutByLogout, AnswersEachCallerOnceWithAFailureAndTheLateReplyMakesNoSession) {
  constexpr std::string_view kCutOff =
      R"(7000002,"acquire cut off by logout",{"code":7000002,"message":"acquire cut off by logout"}])";
  vendor();
  game().init();
  const Spy acquired = listen("acquire");
  for (const std::string_view vendor_name : {"guest", "TESTER"}) {
    SCOPED_TRACE(vendor_name);
    game().acquire_listener.clear();
    backend().delay("/v2/acquire", 5s, 2);
    gateway().acquire_token(vendor_name);
    if (vendor_name == "TESTER") vendor().authorise();
    const Spy direct;
    gateway().request_quarvel_acquire({}, map(), {}, direct);
    settle();
    gateway().logout(true);
    if (vendor_name == "TESTER") vendor().report().logout_listener();
    EXPECT_EQ(game().acquire_listener.count() + direct.count(), 0u) << "never inside the call";
    wait(1min);

    EXPECT_EQ(show(game().acquire_listener.only()), concat("[false,", kCutOff));
    EXPECT_EQ(show(direct.only()),
              R"([false,7000002,{"code":7000002,"message":"acquire cut off by logout"}])");
    EXPECT_TRUE(gateway().user_info().empty());
  }
  EXPECT_EQ(acquired.count(), 0u);
  EXPECT_EQ(vendor().failures.count(), 0u);
  game().acquire();
  EXPECT_EQ(acquired.count(), 1u);
}

class Binding : public AndroidGatewayTest {
 protected:
  void bind_as_guest() {
    vendor();
    guest_token_ = game().acquire();
    use<AccountBinding>().bind("TESTER");
    vendor().authorise();
    settle();
  }

  std::string guest_token_;
};

TEST_F(Binding, AConflictIsOverruledOnlyWithTheCurrentAccountsToken) {
  backend().service<Accounts>().create("TESTER", "alice");
  bind_as_guest();
  const Values conflict = game().bind_listener.only();
  ASSERT_EQ(conflict[0], "conflict");
  conflict[2].callback()(conflict[1].at(1)["token"]);
  settle();
  EXPECT_EQ(requests("bind"), 1u);

  conflict[2].callback()(guest_token_);
  settle();
  EXPECT_TRUE(sent("bind")["force"].is_true());
  EXPECT_EQ(game().bind_listener.last()[0], "succ");
  EXPECT_EQ(gateway().get_vendor_auth_info()["token"], game().bind_listener.last()[1]);
  EXPECT_TRUE(stored("MIVO_TOKEN").is_nil());

  const Spy found;
  use<AccountBinding>().query("s1", {}, PlayedVendor::result_of("alice"),
                              map({{"success", found.callback()}, {"error", Spy().callback()}}));
  settle();
  EXPECT_EQ(backend().service<Accounts>().owner_of(found.only()[0].at(0).text())->uid, "10002");
}

TEST_F(Binding, OnlyARefusedTokenCostsTheGuestAccount) {
  answer("bind", R"({"code":0})");
  bind_as_guest();
  EXPECT_EQ(game().bind_listener.only()[0], "error");
  vendor().report().auth_listener(false, map({{"code", 3}}));
  EXPECT_EQ(show(game().bind_listener.last()), R"(["error",-1,{"code":3}])");
  EXPECT_EQ(stored("MIVO_TOKEN"), guest_token_);

  answer_status("bind", 401);
  bind_as_guest();
  EXPECT_EQ(show(game().bind_listener.last()), R"(["error",401])");
  EXPECT_TRUE(stored("MIVO_TOKEN").is_nil());
}

// A bind whose reply, or whose conflict's choice, comes after the guest has logged out and another player
// has signed in through the vendor: the bind listener hears the cut-off once, and the next player's stored
// vendor login and the kept guest account stay as they are.
class BindCutByLogout : public GatewayTest {
 protected:
  void bind_then_hand_over() {
    vendor();
    guest_token_ = game().acquire();
    use<AccountBinding>().bind("TESTER");
    vendor().authorise("alice");
    settle();
    gateway().logout(true);
    gateway().acquire_token();
    vendor().authorise("bob");
    settle();
    bobs_token_ = gateway().get_vendor_auth_info()["token"];
    ASSERT_TRUE(bobs_token_.has_text());
  }
  void expect_untouched() {
    EXPECT_EQ(show(game().bind_listener.last()),
              R"(["error",7000002,{"code":7000002,"message":"bind cut off by logout"}])");
    EXPECT_EQ(gateway().get_vendor_auth_info()["token"], bobs_token_);
    EXPECT_EQ(stored("MIVO_TOKEN"), guest_token_);
  }

  std::string guest_token_;
  Value bobs_token_;
};
VUVODEZ_ON_EVERY_OS(BindCutByLogout);

TEST_P(BindCutByLogout, ALateReplyLeavesTheNextPlayersLoginAlone) {
  for (const int status : {200, 401}) {
    SCOPED_TRACE(status);
    game().bind_listener.clear();
    Response refused = Response::failure(status);
    refused.delay = 5s;
    status == 200 ? backend().delay("/v2/bind", 5s) : backend().script("/v2/bind", refused);
    bind_then_hand_over();
    EXPECT_EQ(game().bind_listener.count(), 1u);
    wait(1min);
    EXPECT_EQ(game().bind_listener.count(), 1u);
    expect_untouched();
    EXPECT_EQ(vendor().failures.count(), 0u);
    gateway().logout(true);
    vendor().report().logout_listener();
  }
}

TEST_P(BindCutByLogout, AConflictContinuedAfterTheLogoutSendsNothing) {
  backend().service<Accounts>().create("TESTER", "alice");
  bind_then_hand_over();
  const Values conflict = game().bind_listener.only();
  ASSERT_EQ(conflict[0], "conflict");
  conflict[2].callback()(guest_token_);
  EXPECT_EQ(game().bind_listener.count(), 1u) << "never inside the call";
  settle();
  EXPECT_EQ(requests("bind"), 1u);
  EXPECT_EQ(game().bind_listener.count(), 2u);
  expect_untouched();
}

class SubstituteNotice : public GatewayTest {};
VUVODEZ_ON_EVERY_OS(SubstituteNotice);

TEST_P(SubstituteNotice, NamesBothAccounts) {
  game().init();
  const DialogService& screen = host().service<DialogService>();
  answer("acquire", R"({"code":0,"token":"t","uid":12,"substitute":{}})");
  game().acquire();
  EXPECT_EQ(screen.toasts().size() + screen.dialogs().size(), 0u);

  answer("acquire", R"({"code":0,"token":"t","uid":12,"substitute":{"uid":34}})");
  game().acquire();
  const std::string shown =
      os() == Os::kWindows ? screen.dialogs().at(0).option["message"].text() : screen.toast();
  EXPECT_EQ(shown, "当前为替身登录，替身账号ID:12\n员工账号ID:34");
  wait(2s);
  EXPECT_EQ(screen.toast(), "");
}

class GuestVendorLogin : public GatewayTest {};
VUVODEZ_ON_MOBILE(GuestVendorLogin);

TEST_P(GuestVendorLogin, RetriesARefusedTokenTwiceOnIosOnly) {
  host().service<SamplePackage>().add_sdk("ULTO", {"ACCOUNT"});
  game().init();
  // The start of the account centre gives an installation its guest id.
  use<GuestToken>().init();
  use<Topics>().publish(topic::user_center::USER_CENTER_INIT_SUCCESS, map({{"first_launch", true}}));
  game().acquire("ULTO");
  EXPECT_TRUE(includes(gateway().user_info(), R"({"platform":"ULTO","guest":true})"));

  answer_status("acquire", 401, Backend::kAlways);
  for (int login = 0; login < 2; ++login) {
    backend().forget_requests();
    game().acquire_listener.clear();
    gateway().acquire_token("ULTO");
    settle();
    EXPECT_EQ(requests("acquire"), os() == Os::kIos ? 3u : 1u);
    EXPECT_EQ(game().acquire_listener.only()[1], 401);
  }
  gateway().logout();
  EXPECT_EQ(game().logout_listener.count(), 1u);
}

}  // namespace
}  // namespace vuvodez::test
