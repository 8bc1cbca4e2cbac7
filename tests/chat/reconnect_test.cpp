#include <gtest/gtest.h>

#include <cmath>

#include "tests/chat/chat_fixture.h"
#include "vuvodez/chat/chat_states.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

// The ports of the chat server's configuration, and those used without one.
constexpr int64_t kPorts[] = {7100, 7101, 7102, 12345, 443, 80};

class ReconnectTest : public ChatTestOn<Os::kAndroid> {
 protected:
  void server_down(bool down) {
    for (const int64_t port : kPorts) chat_server().refuse_port(port, down);
  }
  void start_chat(const Value& retry_times = {}) {
    game().configure();
    use<RoleChat>().init(map({{"on_login", logins.callback()}, {"on_connect_lost", lost.callback()}}), {},
                         retry_times);
    states = listen("chat_update_state");
    game().enter();
    frames();
  }
  // Seconds from one failed connect to the next attempt, in order.
  std::vector<int64_t> waits_between_failures(int failures) {
    std::vector<int64_t> waits;
    int64_t since = 0;
    for (int64_t second = 0; second < 400 && static_cast<int>(waits.size()) < failures; ++second) {
      const size_t before = connect_errors();
      wait_frames(Seconds(1));
      ++since;
      if (connect_errors() > before) {
        waits.push_back(since);
        since = 0;
      }
    }
    return waits;
  }
  size_t connect_errors() {
    size_t count = 0;
    for (const Values& call : states.calls()) count += call[0] == "connect_error";
    return count;
  }
  Spy logins, lost, states;
};

TEST_F(ReconnectTest, TheDelaysGrowToThirtySecondsAndTheEleventhFailureEndsTheCycle) {
  server_down(true);
  start_chat();
  ASSERT_EQ(connect_errors(), 1u);
  const std::vector<int64_t> waits = waits_between_failures(12);
  ASSERT_EQ(waits.size(), 12u);
  // The k-th attempt waits 2(k - 1) s and up to 2 s more, at least 1 s; frames count whole seconds.
  for (size_t k = 1; k <= waits.size(); ++k) {
    const int64_t least = std::max<int64_t>(1, 2 * static_cast<int64_t>(k - 1));
    EXPECT_GE(waits[k - 1], least) << k;
    EXPECT_LE(waits[k - 1], std::min<int64_t>(least + 2, 31)) << k;
  }
  ASSERT_EQ(lost.count(), 1u);
  EXPECT_EQ(lost.only()[0], 0);

  server_down(false);
  wait_frames(Seconds(31));
  ASSERT_EQ(logins.count(), 1u);
  EXPECT_TRUE(logins.only()[0].is_true());
  EXPECT_EQ(use<ChatStates>().get_current_state(), "login_succ");
}

// With a limit the policy gives up for good: the game hears it once and no attempt follows.
TEST_F(ReconnectTest, ALimitedCycleEndsWithTheConnectionLostAndNoFurtherAttempt) {
  server_down(true);
  start_chat(2);
  waits_between_failures(2);
  ASSERT_EQ(connect_errors(), 3u);
  ASSERT_EQ(lost.count(), 1u);
  EXPECT_EQ(lost.only()[0], 0);
  wait_frames(Seconds(120));
  EXPECT_EQ(connect_errors(), 3u);
  EXPECT_EQ(lost.count(), 1u);
  EXPECT_EQ(use<ChatStates>().get_current_state(), "retry_connect");
}

TEST_F(ReconnectTest, AnExpiredPlayerTokenEndsTheCycleWithItsCode) {
  server_down(true);
  start_chat();
  waits_between_failures(9);  // Ten failures: the tenth attempt of the cycle is scheduled.
  ASSERT_EQ(lost.count(), 0u);
  host().shift_wall_clock(Seconds(2 * 24 * 3600));  // Past the player token's day.
  wait_frames(Seconds(31));
  ASSERT_EQ(lost.count(), 1u);
  EXPECT_EQ(lost.only()[0], CHAT_ERROR_CODES::CODE_CONNECT_LOST_FROM_TOKEN_EXPIRE);
  EXPECT_EQ(use<ChatStates>().get_current_state(), "no_player_token");
  const size_t failures = connect_errors();
  server_down(false);
  wait_frames(Seconds(40));
  EXPECT_EQ(connect_errors(), failures);
  EXPECT_EQ(logins.count(), 0u);
}

// Chat tokens refused with 503: each attempt falls back to the player token until the refusals have lasted an
// hour; the first 503 after that ends chat. Another code in between starts the hour again.
TEST_F(ReconnectTest, AnHourOfUnavailableChatTokensEndsChatWithTheServerErrorCode) {
  server_down(true);
  backend().script("/api/get_chat_token", Response::failure(503), 100000);
  start_chat();
  wait(Seconds(1800));
  backend().clear_scripts();
  backend().script("/api/get_chat_token", Response::failure(500));
  backend().script("/api/get_chat_token", Response::failure(503), 100000);
  wait(Seconds(3000));
  for (const Values& call : lost.calls()) {
    EXPECT_NE(call[0], CHAT_ERROR_CODES::CODE_SERVER_ERROR_ON_GET_CHAT_TOKEN)
        << "the 500 started the hour again";
  }
  wait(Seconds(700));
  ASSERT_GT(lost.count(), 0u);
  EXPECT_EQ(lost.calls().back()[0], CHAT_ERROR_CODES::CODE_SERVER_ERROR_ON_GET_CHAT_TOKEN);
  EXPECT_EQ(use<ChatStates>().get_current_state(), "no_player_token");
  EXPECT_EQ(use<RoleChat>().get_last_error_msg().rfind("server error, detail:", 0), 0u)
      << use<RoleChat>().get_last_error_msg();
  const size_t asked = backend().requests("/api/get_chat_token").size();
  wait(Seconds(120));
  EXPECT_EQ(backend().requests("/api/get_chat_token").size(), asked) << "no attempt until the role is back";
}

// A game's count of reconnects: they go on while the failures after the first are below it.
struct RetryCount {
  double times;
  size_t failures_before_lost;  // 0: none lost within the first six failures.
};

class RetryCountTest : public ReconnectTest, public ::testing::WithParamInterface<RetryCount> {};

TEST_P(RetryCountTest, ReconnectsWhileTheFailuresAreBelowTheCount) {
  server_down(true);
  start_chat(GetParam().times);
  for (int failures = 0; failures < 6 && lost.count() == 0; ++failures) waits_between_failures(1);
  if (GetParam().failures_before_lost == 0) {
    EXPECT_EQ(lost.count(), 0u);
  } else {
    ASSERT_EQ(lost.count(), 1u);
    EXPECT_EQ(connect_errors(), GetParam().failures_before_lost);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, RetryCountTest,
                         ::testing::Values(RetryCount{2, 3}, RetryCount{2.5, 4}, RetryCount{NAN, 1},
                                           RetryCount{-1e300, 1}, RetryCount{1e300, 0}));

}  // namespace
}  // namespace vuvodez::test
