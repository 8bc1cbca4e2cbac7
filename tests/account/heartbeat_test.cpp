#include <optional>

#include "sandbox/backend/account/center_reply.h"
#include "sandbox/backend/account/play_time_service.h"
#include "tests/support/game.h"
#include "tests/vendors/fake_vendors.h"
#include "vuvodez/account/realname/heartbeat.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez::test {
namespace {

using sandbox::PlayTimeService;

// The play-time heartbeat of a PC, whose accounts sign in through "FB" and "LINE".
class HeartbeatTest : public GameTestOn<Os::kWindows> {
 protected:
  PlayTimeService& play_time() { return backend().service<PlayTimeService>(); }

  void start() {
    game().vendors = parse(R"({"FB":{},"LINE":{}})");
    game().configure();
    for (const char* key : {"FB", "LINE"}) use<VendorRegistry>().put(key, vendors_.emplace_back(sdk(), key));
    game().init();
  }
  // Signs in through the vendor, logs in and enters the game with a role.
  void play_as(std::string_view vendor) {
    game().acquire(vendor);
    game().login();
    use<Gateway>().set_player_info(map({{"server_id", use<Gateway>().user_info()["server"]},
                                        {"player_id", "7001"},
                                        {"player_name", "Ada"}}),
                                   "enterGame", {});
    settle();
  }
  size_t beats() { return backend().requests(PlayTimeService::kHeartbeat).size(); }
  Value last_beat() { return backend().requests(PlayTimeService::kHeartbeat).back().json()["data"]; }

  std::deque<FakeLogin> vendors_;
};

TEST_F(HeartbeatTest, EnteringTheGameStartsOneLoopThatFollowsThePeriod) {
  start();
  play_time().check_period = "300";
  play_as("FB");
  ASSERT_EQ(beats(), 1u);
  EXPECT_TRUE(includes(last_beat(), R"({"token":"outside-credential","serverId":"s1","roleId":"7001",
      "platform":"FB","scene":201})"));

  use<PlayTimeHeartbeat>().heartbeat_start();
  use<PlayTimeHeartbeat>().heartbeat_stop();
  use<PlayTimeHeartbeat>().heartbeat_start();
  wait(299s);
  EXPECT_EQ(beats(), 1u);
  wait(1s);
  EXPECT_EQ(beats(), 2u);

  const Value worst[] = {0, -5, "abc", "1e999", "-1", map({{"s", 1}}), INT64_MAX, 1e300, false};
  for (const Value& period : worst) {
    play_time().check_period = period;
    wait(300s);
  }
  EXPECT_EQ(beats(), 11u) << "a period that is not a duration above 0 keeps the last one";
  play_time().check_period = {};
  wait(300s);
  EXPECT_EQ(beats(), 12u);
  wait(119s);
  EXPECT_EQ(beats(), 12u);
  wait(1s);
  EXPECT_EQ(beats(), 13u) << "a reply without a period brings back the default";
}

TEST_F(HeartbeatTest, AFailedCheckWaitsAPeriodAndAnExpiredTokenEndsTheLoop) {
  start();
  play_as("FB");
  backend().script(PlayTimeService::kHeartbeat, sandbox::Response::failure(503));
  wait(120s);
  wait(120s);
  EXPECT_EQ(beats(), 3u);

  backend().script(PlayTimeService::kHeartbeat, sandbox::center_refusal(PlayTimeService::kSessionEnded));
  wait(120s);
  wait(3600s);
  EXPECT_EQ(beats(), 4u);

  use<Gateway>().set_player_info(map({{"server_id", "s1"}, {"player_id", "7001"}, {"player_name", "Ada"}}),
                                 "enterGame", {});
  settle();
  EXPECT_EQ(beats(), 5u) << "entering again starts afresh";
}

TEST_F(HeartbeatTest, ATokenNearItsEndIsExchangedForThisAccountOnly) {
  start();
  play_time().token_lifetime = 1800s;
  play_as("FB");
  EXPECT_EQ(backend().requests(PlayTimeService::kExchange).size(), 1u);
  wait(120s);
  EXPECT_EQ(last_beat()["token"], "outside-credential+1");

  // The next exchange answers after the account has changed, and is not taken.
  backend().script(PlayTimeService::kExchange, [](const sandbox::Request& request, const auto& next) {
    sandbox::Response response = next(request);
    response.delay = 60s;
    return response;
  });
  play_as("LINE");
  wait(120s);
  EXPECT_EQ(last_beat()["token"], "outside-credential");
  EXPECT_EQ(last_beat()["platform"], "LINE");
  EXPECT_EQ(backend().requests(PlayTimeService::kExchange).size(), 3u);
  play_as("FB");
  wait(120s);
  EXPECT_EQ(last_beat()["token"], "outside-credential");
}

class PhoneHeartbeatTest : public GameTest {};
VUVODEZ_ON_MOBILE(PhoneHeartbeatTest);

TEST_P(PhoneHeartbeatTest, APhoneWithoutAScanPackageSendsNothing) {
  game().enter();
  use<PlayTimeHeartbeat>().heartbeat_start();
  settle();
  EXPECT_TRUE(backend().requests(PlayTimeService::kHeartbeat).empty());
}

}  // namespace
}  // namespace vuvodez::test
