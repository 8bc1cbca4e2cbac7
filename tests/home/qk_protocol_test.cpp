/*
 * Posts through QkProtocol to a sandbox backend and checks the URL, the JSON envelope, the request
 * ids, the values that each kind of reply gives the callback, and the stored si. `sent` posts one
 * request, settles the game and returns the newest request that the backend recorded for that API,
 * so the tests read what was sent. The suite is repeated for each operating system, and
 * expectations branch on `os()` where the client record differs.
 */
#include <set>

#include "sandbox/backend/account/center_reply.h"
#include "sandbox/backend/home/platform_accounts.h"
#include "sandbox/host/channel_service.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/game.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/versions.h"
#include "vuvodez/vendors/home/qk_protocol.h"

namespace vuvodez::test {
namespace {

using SERVICE = QkProtocol::SERVICE;

class QkProtocolTest : public GameTest {
 protected:
  // Runs once before each test, so a test that calls restart() has to configure the game again
  // itself.
  void SetUp() override { game().configure(); }

  QkProtocol& protocol() { return use<QkProtocol>(); }
  Request sent(std::string_view api, const Value& params = {}, Spy answer = {}) {
    protocol().post(api, params, answer);
    settle();
    return backend().requests(concat("/", api)).back();
  }
};
VUVODEZ_ON_EVERY_OS(QkProtocolTest);

TEST_P(QkProtocolTest, AnApiGoesToItsServerInTheChosenEnvironment) {
  // The URLs are compared whole, so the order of the query parameters counts too.
  const std::string query = concat("?ver=1.0&df=json&cver=1.0.0&os=", name_of(os()));
  EXPECT_EQ(sent(SERVICE::ACCOUNT_LOGIN).url, settings().platform_bases.account + "account.login" + query);
  EXPECT_EQ(sent(SERVICE::GAME_COMMUNITY_INFO).url,
            settings().platform_bases.mivo_res + "game.community.info" + query);

  // Four names share three sets of bases: "debug" and "test" lead to the same log server.
  const std::pair<std::string_view, std::string> cases[] = {
      {"pre_release", settings().platform_pre_release_bases.log},
      {"debug", settings().platform_debug_bases.log},
      {"test", settings().platform_debug_bases.log},
      {"release", settings().platform_bases.log},
  };
  for (const auto& [env, base] : cases) {
    protocol().set_env(env);
    // The last argument comes back in the URL as `use_scene`, after the common query.
    protocol().post(SERVICE::LOG, map(), {}, {}, "cba");
    settle();
    EXPECT_EQ(backend().requests("/log.collect.mivosdklog").back().url,
              concat(base, "log.collect.mivosdklog", query, "&use_scene=cba"))
        << env;
  }
}

TEST_P(QkProtocolTest, TheEnvelopeDescribesTheClient) {
  // An empty channelId in the data does not replace the client's own: `client` keeps the package's
  // channel while `data` carries "" as given. The second request below passes 998244, which
  // appears in both.
  const Value body = sent(SERVICE::ACCOUNT_LOGIN, map({{"channelId", ""}, {"ex", map()}})).json();
  const Value client = body["client"];
  const DeviceProfile& device = host().service<DeviceService>().profile();
  EXPECT_EQ(client["si"], os() == Os::kIos ? Value(device.pzdid) : Value("123"));
  EXPECT_EQ(client["ve"], CODE_VERSION);
  EXPECT_EQ(client["os"], name_of(os()));
  EXPECT_EQ(client["gameId"], "100001");
  EXPECT_EQ(client["channelId"], client["pkgInfo"]["channel_id"]);
  EXPECT_FALSE(client.has("src"));
  EXPECT_EQ(body["data"]["channelId"], "");
  EXPECT_TRUE(includes(client["ex"],
                       R"({"productCode":"demo","scriptVersion":")" + std::string(CODE_VERSION) + R"("})"));
  EXPECT_TRUE(client["ex"].has("traceId"));
  EXPECT_EQ(client["ex"].has("imei"), os() == Os::kAndroid);
  EXPECT_EQ(client["ex"].has("idfa"), os() == Os::kIos);
  if (os() != Os::kIos) {
    EXPECT_EQ(client["fr"], concat(name_of(os()), " ", device.os_version));
  }

  // Storing an si leaves the envelope as it was: outside iOS the second request still carries
  // "123".
  protocol().set_si("stored");
  protocol().post(SERVICE::ACCOUNT_LOGIN, map({{"channelId", 998244}}), {}, "vuvodez");
  settle();
  const Value second = backend().requests("/account.login").back().json();
  EXPECT_EQ(second["client"]["channelId"], 998244);
  EXPECT_EQ(second["data"]["channelId"], 998244);
  EXPECT_EQ(second["client"]["src"], "vuvodez");
  if (os() != Os::kIos) {
    EXPECT_EQ(second["client"]["si"], "123");
  }
}

TEST_P(QkProtocolTest, TheChannelSdkVersionGoesIntoTheQuery) {
  restart();
  // SetUp has already configured a game without this SDK, so it is added between the restart and
  // the new configure().
  host().service<SamplePackage>().add_sdk("KESGAMES");
  game().configure();
  EXPECT_NE(sent(SERVICE::CLOUD_CONFIG).url.find("&cver=3.8.3.7.3&"), std::string::npos);
}

TEST_P(QkProtocolTest, RequestsOfOneSecondCarryDifferentIds) {
  std::set<int64_t> ids;
  for (int i = 0; i < 4; ++i) {
    const Value body = sent(SERVICE::CLOUD_CONFIG).json();
    // An id is the second times 1000 plus a suffix from 1 to 1000. In second 1700000000 both
    // 1700000000001 and 1700000001000 give 1700000000 here, because 1 is subtracted before the
    // integer division.
    EXPECT_EQ((body["id"].integer_or(0) - 1) / 1000, sdk().wall_time());
    ids.insert(body["id"].integer_or(0));
  }
  // Suffixes may repeat, so the test fails only if all four ids are equal.
  EXPECT_GT(ids.size(), 1u);
}

TEST_P(QkProtocolTest, EveryReplyGivesExactlyOneAnswer) {
  // Success needs the number 2000000. The same digits as text are a refusal that keeps its text
  // code, and a body without `state.code` counts as undecodable even when it is valid JSON.
  const std::string invalid = show(
      list({false, GLOBAL_QUARVEL_ERROR_CODE::GLOBAL_QUARVEL_JSON_DECODE_ERROR, "body not a valid json"}));
  const std::pair<Response, std::string> cases[] = {
      {center_success(map({{"a", 1}})), R"([true,{"a":1}])"},
      {Response::text(R"({"state":{"code":2000000}})"), "[true,null]"},
      {Response::text(R"({"state":{"code":"2000000","msg":"m"}})"), R"([false,"2000000","m"])"},
      {center_refusal(4001002, "gone"), R"([false,4001002,"gone"])"},
      {Response::failure(502), R"([false,502,"请求出错"])"},
      {Response::text(""), invalid},
      {Response::text("[]"), invalid},
      {Response::text("ok"), invalid},
      {Response::text(R"({"data":{}})"), invalid},
      {Response::text(R"({"state":{"msg":"no code"}})"), invalid},
  };
  for (const auto& [response, expected] : cases) {
    backend().script(PlatformAccounts::kCommunity, response);
    Spy answer;
    use<QkApi>().get_community_info("home", answer);
    settle();
    EXPECT_EQ(show(answer.only()), expected);
  }
  EXPECT_EQ(backend().requests(PlatformAccounts::kCommunity).back().json()["data"]["sceneCode"], "home");
}

TEST_P(QkProtocolTest, TheSiOutlivesTheProcessButStaysOutOfRequests) {
  EXPECT_EQ(protocol().get_si(), "");
  protocol().set_si({});
  protocol().set_si("si-1");
  restart();
  game().configure();
  EXPECT_EQ(protocol().get_si(), "si-1");
  if (os() != Os::kIos) {
    EXPECT_EQ(sent(SERVICE::CLOUD_CONFIG).json()["client"]["si"], "123");
  }
}

}  // namespace
}  // namespace vuvodez::test
