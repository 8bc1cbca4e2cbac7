#include "vuvodez/libs/security_adapter.h"

#include "sandbox/backend/key_exchange.h"
#include "sandbox/backend/security_service.h"
#include "sandbox/host/device_service.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/base_api.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

using KeyType = SecurityService::KeyType;
using VUVODEZ_ERROR_CODES::HTTP_REQUEST_BODY_NIL;
using VUVODEZ_ERROR_CODES::HTTP_RESPONSE_VERIFY_FAIL;

constexpr ServerApiOptions kProtected{.enable_sign_headers_for_request = true,
                                      .enable_sign_headers_for_response = true};

class SecurityTest : public GameTest {
 protected:
  SecurityTest() {
    backend().route("/call", [](const Request&) {
      return Response::json(map({{"code", 0}, {"data", "reply-text"}}));
    });
  }

  SecurityService& security() { return backend().service<SecurityService>(); }
  ServerApi api() { return {sdk(), "report"}; }
  Request last_request() { return backend().requests("/call").back(); }

  void agree_on_secret(const Value& versions) {
    const Crypt& crypt = use<Crypt>();
    const std::string private_key = crypt.randomkey();
    const KeyExchange exchange = *answer_key_exchange(crypt.base64encode(crypt.dhexchange(private_key)));
    security().add_player_secret("player-1", exchange.secret);
    api().save_secret(private_key, "player-1", map({{"public_key", exchange.server_public}}), versions);
  }

  Values post(const ServerApiOptions& options = kProtected) {
    const Spy answer;
    api().post("/a%20b/call?x=1", map({{"tiklo-Token", "player-1"}, {"Mivo-Token", "account-1"}}),
               map({{"n", 1}}), options, answer);
    settle();
    return answer.only();
  }

  // Changes the replies after they have been signed.
  void spoil_replies() {
    backend().add_filter([this](const Request& request, const Backend::Handler& next) {
      Response response = next(request);
      if (request.path.ends_with("/call") && spoil) spoil(response);
      return response;
    });
  }

  std::function<void(Response&)> spoil;
};
VUVODEZ_ON_EVERY_OS(SecurityTest);

TEST_P(SecurityTest, ASignedCallGetsItsEncipheredReplyInEveryVersion) {
  for (const char* version : {"1", "2", "3"}) {
    agree_on_secret(list({version}));
    for (const KeyType key_type : {KeyType::kPlayerSecret, KeyType::kAccountSecret}) {
      security().encipher_replies(key_type);
      EXPECT_EQ(show(post()), R"([true,{"code":0,"data":"reply-text"}])") << version;
    }
    EXPECT_TRUE(last_request().header("tiklo-token-signature").starts_with(concat("version:", version)));
    EXPECT_NE(last_request().header("mivo-token-signature"), "");
  }

  restart();
  security().encipher_replies(KeyType::kPlayerSecret);
  EXPECT_EQ(post()[1], HTTP_REQUEST_BODY_NIL);
  EXPECT_EQ(last_request().header("tiklo-token"), "player-1");
  EXPECT_EQ(last_request().header("tiklo-token-signature"), "");
}

TEST_P(SecurityTest, TheBackendRefusesAWrongKey) {
  for (std::string Settings::*key : {&Settings::mivo_sign_secret, &Settings::prevent_replay_ag_sign_secret}) {
    const std::string right = std::exchange(settings().*key, "wrong");
    restart();
    EXPECT_EQ(show(post()), R"([false,403,"HTTP error"])");
    settings().*key = right;
  }
}

TEST_P(SecurityTest, ASpoiledReplyIsRefusedAndReportedWithoutSecrets) {
  Response earlier;
  spoil_replies();
  spoil = [&](Response& response) { earlier = response; };
  ASSERT_TRUE(post()[0].is_true());

  constexpr auto kSignature = "platform-resp-signature";
  const std::pair<std::function<void(Response&)>, const char*> cases[] = {
      {[](Response& r) { r.body[1] ^= 1; }, "response body signature not equal"},
      {[&](Response& r) { r.headers[kSignature] += " x"; }, "response body signature not equal"},
      {[&](Response& r) { r = earlier; }, "request ag-nonce not equal response ag-nonce"},
      {[](Response& r) { r.headers.erase("ag-nonce"); },
       "request ag-nonce or response ag-nonce is nil, or two number is nil"},
      {[&](Response& r) { r.headers.erase(kSignature); }, "response header platform-resp-signature no value"},
      {[&](Response& r) { r.headers[kSignature] = "v2"; },
       "response header platform-resp-signature value format wrong"},
      {[](Response& r) { r.headers.clear(); }, "response header is empty"},
  };
  Analytics analytics(*this);
  for (const auto& [change, reason] : cases) {
    analytics.clear();
    spoil = change;
    const Values answer = post();
    EXPECT_EQ(answer[1], HTTP_RESPONSE_VERIFY_FAIL) << reason;
    EXPECT_EQ(answer[2], "resp body is verify failed");

    const std::string event = show(analytics.action("http_verify_response_fail"));
    EXPECT_TRUE(contains_text(event, reason)) << event;
    for (const char* secret : {"player-1", "account-1", "reply-text", "signature_result"}) {
      EXPECT_FALSE(contains_text(event, secret)) << event;
    }
  }
}

TEST_P(SecurityTest, AFailureReportLeavesTheCallersTokensInPlace) {
  spoil_replies();
  const std::pair<const char*, std::function<void(Response&)>> cases[] = {
      {R"({"enable_sign_headers_for_response":true})", [](Response& r) { r.body[1] ^= 1; }},
      {R"({"acceptable":"application/json"})", [](Response& r) { r.body = "{cut"; }},
  };
  for (const auto& [options, change] : cases) {
    spoil = change;
    const Value params = parse(options);
    params.set("headers", map({{"Mivo-Token", "account-1"}, {"tiklo-Token", "player-1"}}));
    const Spy answer;
    use<HttpClient>().post("https://api.example.com/call", params, CT_JSON, "", answer);
    settle();
    ASSERT_TRUE(answer.only()[0]["body"]["code"].is_number()) << options;
    EXPECT_EQ(Header::over(params["headers"]).get("mivo-token"), "account-1") << options;
    EXPECT_EQ(Header::over(params["headers"]).get("tiklo-token"), "player-1") << options;
  }
}

TEST_P(SecurityTest, ATimeOutFailsTheCheckAndARefusalIsNotChecked) {
  const auto body_of = [this](const Response& reply) {
    backend().script("/call", reply);
    const Spy answer;
    use<HttpClient>().post("https://api.example.com/call",
                           parse(R"({"enable_sign_headers_for_response":true,"timeout":1})"), CT_JSON, "",
                           answer);
    wait(5s);
    return answer.only()[0]["body"];
  };
  Response late = Response::text("late");
  late.delay = 3s;
  EXPECT_EQ(body_of(late)["code"], HTTP_RESPONSE_VERIFY_FAIL);
  EXPECT_EQ(body_of(Response::text("gone", 404)), "gone");
}

TEST_P(SecurityTest, OnlyAnOldPcHostMayLeaveTheReplyHeadersOut) {
  host().service<DeviceService>().profile().sdk_versions["VUVODEZ"] = "2.4.3";
  security().encipher_replies(KeyType::kAccountSecret);
  spoil_replies();
  spoil = [](Response& response) { response.headers.clear(); };
  EXPECT_EQ(post()[0], os() == Os::kWindows);
}

TEST_P(SecurityTest, RepliesAreDecodedByTheirContentType) {
  const std::string nil_body = show(map({{"code", HTTP_REQUEST_BODY_NIL}, {"message", "resp body is nil"}}));
  const struct {
    const char* params;
    int status;
    const char *type, *body;
    std::string expected, reason;
  } cases[] = {
      {R"({"acceptable":"application/json"})", 200, "application/json; charset=utf-8", "[1]", "[1]"},
      {R"({"acceptable":"application/json"})", 200, "text/html", "<p>", nil_body,
       "content_type_diff_acceptable"},
      {R"({"raw_body":true})", 200, "application/json", "[1]", R"("[1]")"},
      {"{}", 200, "application/json", "false", "false"},
      {"{}", 200, "application/json", "null", nil_body},
      {"{}", 200, "application/json", "{reply-text", nil_body, "content_type_error"},
      {"{}", 200, "application/json", "", R"("")", "empty_body"},
      {"{}", 500, "application/json", "{oops", R"("{oops")"},
      {"{}", 200, "text/plain", "[1]", R"("[1]")"},
  };
  Analytics analytics(*this);
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(c.params, c.type, c.body));
    analytics.clear();
    backend().script("/call", Response{c.status, {{"content-type", c.type}}, c.body});
    const Value params = parse(c.params);
    params.set("headers", map({{"Mivo-Token", "account-1"}}));
    const Spy answer;
    use<HttpClient>().get("https://api.example.com/call", params, answer);
    settle();

    EXPECT_EQ(show(answer.only()[0]["body"]), c.expected);
    const std::vector<Value> events = analytics.actions("http_decode_fail");
    EXPECT_EQ(events.size(), c.reason.empty() ? 0u : 1u);
    EXPECT_TRUE(contains_text(show(events), c.reason));
    EXPECT_FALSE(contains_text(show(events), "account-1") || contains_text(show(events), "reply-text"));
  }
}

TEST_P(SecurityTest, ServerApiMapsRepliesToOneShape) {
  const std::pair<Response, const char*> cases[] = {
      {Response::json(parse(R"({"code":200})")), R"([true,{"code":200}])"},
      {Response::json(parse(R"({"code":"0","message":"m"})")),
       R"([false,"0","m",{"code":"0","message":"m"}])"},
      {Response::json(7), "[false,null,null,7]"},
      {Response::json(parse(R"({"code":0})"), 201), R"([false,201,"HTTP error"])"},
  };
  for (const auto& [response, expected] : cases) {
    backend().script("/call", response);
    EXPECT_EQ(show(post({})), expected);
  }
}

TEST_P(SecurityTest, ServerApiSendsTheTokensOfTheMoment) {
  const Value reused = map({{"mivo-token", "stale"}});
  const ServerApiOptions both{.use_mivo_token = true, .use_tiklo_token = true};
  const Spy answer;
  api().post("/call", reused, {}, both, answer);
  settle();
  EXPECT_EQ(last_request().body, "{}");
  EXPECT_EQ(last_request().header("mivo-token"), "");

  game().enter();
  api().get("/call", reused, parse(R"({"b":2,"a":["y","x"]})"), both, answer);
  settle();
  EXPECT_EQ(answer.last()[0], true);
  EXPECT_EQ(last_request().query_text, "a=x%2Cy&b=2");
  EXPECT_NE(last_request().header("mivo-token-signature"), "");
  EXPECT_NE(last_request().header("tiklo-token-signature"), "");
  EXPECT_EQ(last_request().header("ag-nonce"), "");
}

}  // namespace
}  // namespace vuvodez::test
