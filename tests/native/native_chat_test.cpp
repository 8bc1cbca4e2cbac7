/*
 * Checks the native chat calls where no conversation takes place: state pushes to listeners,
 * logins that fail, messages that are refused, voice queries without an engine, and logging. Calls
 * go in through the native module, and answers come back to named callbacks whose arguments are
 * compared as text. Some tests never start the game, while the login tests must initialise, log
 * in, enter a server and set the player before chat answers.
 */
#include <algorithm>

#include "sandbox/host/log_service.h"
#include "tests/native/native_game.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class NativeChatTest : public NativeGameTest {
 protected:
  // Joins the data of the pushes heard so far under one name, in order, and checks their common
  // envelope on the way. Nothing is cleared between calls, so a later result begins with the
  // earlier ones.
  std::string pushes(std::string_view name) {
    std::string all;
    for (const Value& args : heard(name)) {
      const Value push = args.at(0);
      EXPECT_TRUE(includes(push, R"({"code":9999,"msg":"收到推送","type":"formatted"})")) << show(push);
      all += show(push["data"]);
    }
    return all;
  }
};
VUVODEZ_ON_EVERY_OS(NativeChatTest);

// The first listener arrives after the connection and is told state 1 at once, then 4 when the
// connection is lost. The second joins after that and gets only the current 4, not the history.
// State pushes carry type 101 and messages type 100.
TEST_P(NativeChatTest, ALateListenerLearnsTheStateOnceAndEveryChangeAfter) {
  call("native.modules.chat", "on_connected");
  call("native.modules.chat", "init", list({cb("first")}));
  call("native.modules.chat", "on_connect_lost");
  EXPECT_EQ(pushes("first"), R"({"data":{"state":1},"type":101}{"data":{"state":4},"type":101})");
  call("native.modules.chat", "init", list({cb("second")}));
  EXPECT_EQ(pushes("second"), R"({"data":{"state":4},"type":101})");

  // One call with a list of three messages becomes three pushes, in list order.
  call("native.modules.chat", "receive_personal_msg", list({parse(R"([{"id":1},{"id":2},{"id":3}])")}));
  EXPECT_EQ(pushes("second"), R"({"data":{"state":4},"type":101}{"data":{"id":1},"type":100})"
                              R"({"data":{"id":2},"type":100}{"data":{"id":3},"type":100})");
}

// Chat logs in with the player token that only the profile service (feature 1) fetches.
TEST_P(NativeChatTest, ChatWithoutTheProfileServiceAnswersTheLoginWithAFailure) {
  const bool pc = os() == Os::kWindows;
  // The value 8 leaves out the profile service's 1; the next test passes 9, which is 8 + 1.
  init(map(
      {{"features", 8},
       {"module_listeners", map({{pc ? "chat_listener" : "chat", map({{"on_login", cb("on_login")}})}})}}));
  call("native.core.login", "login", list({map({{"login_vendor", "guest"}})}));
  call("native.core.login", "enter_game", list({map({{"login_server", "s1"}})}));
  // Entering the server still succeeds, so the failure below belongs to the chat login alone.
  ASSERT_TRUE(last("auth").at(0).is_true()) << show(last("auth"));
  call("native.core.login", "set_player_info",
       list({map({{"server_id", "s1"}, {"player_id", "7001"}, {"player_name", "Ada"}})}));
  EXPECT_EQ(show(heard("on_login")), R"([[false,7017010,"player token is nil: tesh not init"]])");
}

// A host without a socket function never connects: the login fails once, is not retried, and the
// connection is lost.
TEST_P(NativeChatTest, AHostWithoutTheSocketSelectAnswersTheLoginWithAFailure) {
  // Removed before the game is initialised, so chat never sees the function.
  host().remove("socket.select");
  const bool pc = os() == Os::kWindows;
  init(map({{"features", 9},
            {"module_listeners",
             map({{pc ? "chat_listener" : "chat",
                   map({{"on_login", cb("on_login")}, {"on_connect_lost", cb("on_connect_lost")}})}})}}));
  call("native.core.login", "login", list({map({{"login_vendor", "guest"}})}));
  call("native.core.login", "enter_game", list({map({{"login_server", "s1"}})}));
  ASSERT_TRUE(last("auth").at(0).is_true()) << show(last("auth"));
  call("native.core.login", "set_player_info",
       list({map({{"server_id", "s1"}, {"player_id", "7001"}, {"player_name", "Ada"}})}));
  // A minute of single seconds gives a retry time to show. The exact lists below would then hold a
  // second entry.
  for (int second = 0; second < 60; ++second) wait(Seconds(1));
  EXPECT_EQ(show(heard("on_login")), R"([[false,7018004,"fd is nil, err: host lacks socket.select"]])");
  EXPECT_EQ(show(heard("on_connect_lost")), "[[0]]");
}

// The first three cases lack a usable text or player id. The last has both and fails because no
// role is online, which leaves the session id empty. A refusal has code -1 and an empty data map.
TEST_P(NativeChatTest, AMessageNeedsItsTextItsPlayerAndAnOnlineRole) {
  const struct {
    const char* params;
    const char* msg;
  } cases[] = {{R"({"player_id":"p2"})", "消息为空"},
               {R"({"msg":"hi"})", "player_id为空"},
               {R"({"msg":"hi","player_id":{"a":1}})", "player_id为空"},  // A table is no id.
               {R"({"msg":"hi","player_id":"p2"})", "session_id为空"}};
  for (const auto& c : cases) {
    call("native.modules.chat", "send_msg", list({parse(c.params), cb("sent")}));
    EXPECT_EQ(show(last("sent").at(0)),
              show(map({{"code", -1}, {"msg", c.msg}, {"data", map()}, {"type", "formatted"}})))
        << c.params;
  }
  // Asks directly for what the last case lacked: the session id is an empty string, and the login
  // is reported as false.
  call("native.modules.chat", "async_personal_session_id", list({"p2", cb("session")}));
  EXPECT_EQ(show(last("session")), R"([""])");
  call("native.modules.chat", "async_is_login_succ", list({cb("login")}));
  EXPECT_EQ(show(last("login")), "[false]");
}

TEST_P(NativeChatTest, WithoutAVoiceEngineTheQueriesGiveTheirNeutralValues) {
  // The answers show the callback's whole argument list: "[[]]" is one empty list, "[{}]" one
  // empty map, and "[]" a call with no arguments.
  const struct {
    const char* query;
    Value args;
    const char* answer;
  } cases[] = {
      {"async_get_playback_device", list(), R"([""])"},
      {"async_get_count", list({"playback"}), "[0]"},
      {"async_enumerate_recording_devices", list(), "[[]]"},
      {"async_get_device", list({"recording", 0}), "[{}]"},
      {"async_is_start_echo_test_process", list(), "[false]"},
      {"async_get_voice_group_info", list({"g1"}), "[]"},
  };
  for (const auto& c : cases) {
    // The callback is appended as the last argument of a copy, so the table's own list stays as
    // written.
    const Value args = deep_copy(c.args);
    args.push(cb("voice"));
    call("native.modules.chat", c.query, args);
    EXPECT_EQ(show(last("voice")), c.answer) << c.query;
  }
}

// The chat client writes an API record for every question it is asked, the native road's included.
TEST_P(NativeChatTest, TheChatClientRecordsTheSessionQuestionsOfTheNativeRoad) {
  use<Log>().open_log(true);
  LogService& logger = host().service<LogService>();
  const auto asked_for_a_session = [&logger] {
    const auto& lines = logger.lines();
    return std::count_if(lines.begin(), lines.end(), [](const LogService::Line& line) {
      return contains_text(line.text, "call_api") && contains_text(line.text, "personal_session_id");
    });
  };
  // Drops the lines logged so far, so that counting starts from zero.
  logger.forget_lines();
  call("native.modules.chat", "async_personal_session_id", list({"p2", cb("session")}));
  EXPECT_EQ(asked_for_a_session(), 1);
  call("native.modules.chat", "send_msg", list({parse(R"({"msg":"hi","player_id":"p2"})"), cb("sent")}));
  // Sending a message asks for the session itself, even though the send is refused, and this
  // raises the running count from one to two.
  EXPECT_EQ(asked_for_a_session(), 2);
}

}  // namespace
}  // namespace vuvodez::test
