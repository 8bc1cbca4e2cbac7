/*
 * Checks how account-centre requests are addressed and wrapped, and how replies turn into callback
 * arguments. Requests go through the protocol client or the API on top of it to the sandbox
 * backend, where last_request() reads the newest one back. Scripted responses drive the reply
 * side. SetUp() configures the game without initialising it.
 */
#include <set>

#include "sandbox/backend/account/center_reply.h"
#include "sandbox/host/device_service.h"
#include "tests/support/game.h"
#include "vuvodez/account/user_center/protocol.h"
#include "vuvodez/account/user_center/service_calls.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/md5.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/versions.h"

namespace vuvodez::test {
namespace {

using SERVICE = UserCenterProtocol::SERVICE;

class CenterProtocolTest : public GameTest {
 protected:
  void SetUp() override { game().configure(); }

  UserCenterProtocol& protocol() { return use<UserCenterProtocol>(); }
  // Settles first, so that a request just posted has arrived. At least one request must have been
  // made to the api, as back() needs an element.
  Request last_request(std::string_view api) {
    settle();
    return backend().requests(concat("/", api)).back();
  }
  Request sent(std::string_view api) {
    protocol().post(api, {}, {});
    return last_request(api);
  }
  // The tests compare whole addresses, so the order of these parameters counts too.
  std::string query() { return concat("?ver=1.0&df=json&gt=ng&cver=", CODE_VERSION, "&os=", name_of(os())); }
};
VUVODEZ_ON_EVERY_OS(CenterProtocolTest);

TEST_P(CenterProtocolTest, AnApiGoesToTheBaseOfItsTypeOrToTheFallbackSite) {
  // No base has been set yet, so the address comes from the settings.
  EXPECT_EQ(sent(SERVICE::LOGIN).url,
            settings().user_center_site + "/mivoclient/account.thirdParty.login" + query());

  use<Config>().set_config("domain_account_center", "https://site.test");
  for (const char* type : {"account", "qkpay", "edge", ""}) {
    protocol().set_url_base_with_type(type, concat("https://", type, ".test"));
  }
  // Takes the base of this type away again, so that its apis have to fall back.
  protocol().set_url_base_with_type("edge", std::nullopt);
  // Login moves to the path /client/ under the account base, while the order api keeps
  // /mivoclient/ under its own. The last two go to the configured site, although a base was also
  // set for the empty type.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {SERVICE::LOGIN, "https://account.test/client/"},
      {SERVICE::GWPC_ORDER_CREATE, "https://qkpay.test/mivoclient/"},
      {SERVICE::CLOUD_CHECK, "https://site.test/mivoclient/"},
      {SERVICE::GAME_DISPLAY_INFOS, "https://site.test/mivoclient/"},
  };
  for (const auto& [api, base] : cases) EXPECT_EQ(sent(api).url, concat(base, api, query()));
}

TEST_P(CenterProtocolTest, TheEnvelopeNamesTheClientAndTheDevice) {
  const std::string pzdid = host().service<DeviceService>().profile().pzdid;
  const Request request = sent(SERVICE::VERSION_UPDATE_CHECK);
  // Before set_si() is called, the update check carries the device's pzdid as si. The login below
  // carries an empty one instead.
  EXPECT_TRUE(
      includes(request.json()["client"], concat(R"({"gameId":"100001","pkgInfo":{"game_id":"100001"},"si":")",
                                                pzdid, R"(","os":")", name_of(os()), R"("})")));
  EXPECT_EQ(request.header("did"), use<Md5>().sumhexa(pzdid));
  EXPECT_EQ(request.header("cver"), CODE_VERSION);
  EXPECT_EQ(request.header("gver"), "1.0.0");
  EXPECT_EQ(request.header("app_version_name"), "1.0.0");
  EXPECT_EQ(sent(SERVICE::LOGIN).json()["client"]["si"], "");

  protocol().set_si("si-7");
  std::set<int64_t> ids;
  for (int i = 0; i < 4; ++i) {
    const Value body = sent(SERVICE::VERSION_UPDATE_CHECK).json();
    EXPECT_EQ(body["client"]["si"], "si-7");
    // An id is the time in seconds times 1000 plus a number from 1 to 1000. At second 1700 the ids
    // run from 1700001 to 1701000, and taking 1 off before the division keeps the last one in its
    // second.
    EXPECT_EQ((body["id"].integer_or(0) - 1) / 1000, sdk().wall_time());
    ids.insert(body["id"].integer_or(0));
  }
  // Two of the four ids may be equal, so the test asks for no more than two different ones.
  EXPECT_GT(ids.size(), 1u);
}

TEST_P(CenterProtocolTest, EveryReplyGivesExactlyOneAnswer) {
  const std::string invalid =
      show(list({false, USER_CENTER_ERROR_CODES::CODE_RESPONSE_INVALID, "响应无法解析"}));
  // Built as a JSON reply whose body is then cut short, so it differs from the plain-text cases
  // above it in the list.
  Response broken_json = Response::json(map());
  broken_json.body = "{";
  // A success passes its data or null, a refusal its code, message and data, and an HTTP failure
  // its status. An empty body, HTML, a state that is no table and broken JSON share one error.
  const std::pair<Response, std::string> cases[] = {
      {center_success(), "[true,null]"},
      {Response::text(R"({"state":{"code":2000000},"data":7})"), "[true,7]"},
      {center_refusal(4001102, "old", map({{"a", 1}})), R"([false,4001102,"old",{"a":1}])"},
      {Response::failure(503), R"([false,503,"请求出错"])"},
      {Response::text(""), invalid},
      {Response::text("<html>"), invalid},
      {Response::json(parse(R"({"state":7})")), invalid},
      {broken_json, invalid},
  };
  for (const auto& [response, answer] : cases) {
    const Spy cb;
    backend().script("/resolve.userIp.info", response);
    use<UserCenterApi>().get_user_ip_info(cb);
    settle();
    EXPECT_EQ(show(cb.only()), answer) << response.body;
  }
}

TEST_P(CenterProtocolTest, OnlyTheDebugEnvironmentHasItsOwnFixedBases) {
  UserCenterApi& api = use<UserCenterApi>();
  const Spy cb;
  // This environment takes its heartbeat base from the settings, whereas debug below has a host of
  // its own.
  api.set_env("pre_release");
  api.user_center_heartbeat(map({{"token", "t"}}), cb);
  EXPECT_EQ(last_request(SERVICE::HEART_BEAT).url,
            settings().heartbeat_url_base + "msg.mivo.check" + query());
  // Read before the next call uses the same spy, while it has heard one answer.
  EXPECT_EQ(cb.only()[1]["checkPeriod"], 120);

  api.set_env("debug");
  api.user_center_replace_ptoken(map({{"token", "t"}}), cb);
  EXPECT_EQ(last_request(SERVICE::TOKEN_EXCHANGE).host, "account-debug.example.com");
}

TEST_P(CenterProtocolTest, ThePreOrderCheckNamesTheApp) {
  call("user_center.usercenter_api", "get_pre_order_status", {"web", list({3, 1})});
  // The caller gives just the platform and the ids. The client adds the app's id and bundle.
  const Value data = last_request(SERVICE::RESERVER_CHECK).json()["data"];
  EXPECT_TRUE(includes(data, R"({"bizAppId":"100001","platform":"web","reserveIds":[3,1]})"));
  EXPECT_TRUE(data["bundleId"].text().starts_with("com.example."));
}

}  // namespace
}  // namespace vuvodez::test
