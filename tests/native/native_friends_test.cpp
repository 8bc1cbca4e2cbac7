#include "sandbox/host/log_service.h"
#include "tests/native/native_game.h"
#include "tests/support/game.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

// A role is online, with friends registered, before the game asks.
class NativeFriendsTest : public NativeGameTest {
 protected:
  void enter() {
    game_.configure();
    use<Init>().friends();
    game_.init();
    game_.enter();
  }
  Value ask(std::string_view function, const Value& params) {
    call("native.modules.friends", function, list({params, cb("answer")}));
    return last("answer").at(0);
  }
  Value body(std::string_view path) {
    const std::vector<Request> requests = backend().requests(path);
    return requests.empty() ? Value() : requests.back().json();
  }

  Game game_{world(), device()};
};
VUVODEZ_ON_EVERY_OS(NativeFriendsTest);

TEST_P(NativeFriendsTest, OperationsOnAPlayerNameItAndPassTheFurtherFieldsOn) {
  enter();
  EXPECT_TRUE(includes(ask("remove_friend", parse(R"({"player_id":"p2","rtype":1,"note":"x"})")),
                       R"({"code":200,"msg":"删除成功","data":{}})"));
  const Value sent = body("/friend/del_friend");
  EXPECT_EQ(sent["note"], "x") << show(sent);
  EXPECT_EQ(ask("block_player", parse(R"({"player_id":"p1"})"))["msg"], "拉黑成功,player_id: p1");

  const size_t before = backend().requests("/friend/del_friend").size();
  call("native.modules.friends", "remove_friend", list({map({{"rtype", 1}}), cb("nothing")}));
  EXPECT_TRUE(heard("nothing").empty());
  EXPECT_EQ(backend().requests("/friend/del_friend").size(), before);
  EXPECT_TRUE(call("native.modules.friends", "remove_friend", list({})).is_nil())
      << "no parameters, no answer";
}

// Only the profile service (feature 1) brings a role online, and only the friend component (feature 4)
// sends what waited for it: without either every call fails at once.
TEST_P(NativeFriendsTest, FriendsWithoutTheProfileServiceOrTheComponentAnswerAFailure) {
  const struct {
    int features;
    const char* reason;
  } cases[] = {{4, "tesh not init"}, {1, "friend not init"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.features);
    game_.restart();
    init(map({{"features", c.features}}));
    call("native.core.login", "login", list({map({{"login_vendor", "guest"}})}));
    call("native.core.login", "enter_game", list({map({{"login_server", "s1"}})}));
    ASSERT_TRUE(last("auth").at(0).is_true()) << show(last("auth"));
    call("native.core.login", "set_player_info",
         list({map({{"server_id", "s1"}, {"player_id", "7001"}, {"player_name", "Ada"}})}));
    EXPECT_EQ(show(ask("remove_friend", parse(R"({"player_id":"p2","rtype":1})"))),
              concat(R"({"code":-1,"data":{},"msg":"删除好友失败, code: 7000022 ,msg: )", c.reason,
                     R"(","type":"formatted"})"));
    EXPECT_EQ(ask("get_friends_list", map())["msg"], concat("获取列表失败, code: 7000022 ,msg: ", c.reason));
    EXPECT_TRUE(backend().requests("/friend/del_friend").empty());
  }
}

TEST_P(NativeFriendsTest, ListsAskForTheirDefaultStatesAndAnswerInRecords) {
  enter();
  EXPECT_EQ(ask("get_friend_apply_list", map())["msg"], "拉取申请加好友列表成功");
  EXPECT_EQ(show(body("/friend/v2.0/get_friend_apply_list")["state"]), "[0]");
  EXPECT_EQ(ask("get_my_apply_friend_list", map())["msg"], "拉取发出的添加好友信息成功");
  EXPECT_EQ(show(body("/friend/v2.0/get_friend_to_apply_list")["state"]), "[0,1,2]");

  const Value listed = ask("get_friends_list", map());
  EXPECT_EQ(listed["msg"], "获取列表成功") << show(listed);
  EXPECT_EQ(show(ask("refresh_friends_list", map())), show(listed)) << "no channel, no refresh";
  EXPECT_TRUE(backend().requests("/friend/channel/v1.0/refresh_friend_list").empty());
}

TEST_P(NativeFriendsTest, ApplicationsArriveInOnePushAndMyInfoMergesTheSession) {
  call("native.modules.friends", "init", list({cb("pushes")}));
  call("native.modules.friends", "msg_new_friend_apply", list({parse(R"([{"a":1},{"a":2},{"a":3}])")}));
  call("native.modules.friends", "msg_new_friend_apply", list({"not a list"}));
  ASSERT_EQ(heard("pushes").size(), 1u);
  EXPECT_EQ(show(last("pushes").at(0)["data"]), R"({"data":[{"a":1},{"a":2},{"a":3}],"type":100})");

  enter();
  const Value mine = call("native.modules.friends", "get_my_info").at(0);
  EXPECT_EQ(mine["msg"], "获取成功");
  EXPECT_EQ(mine["data"]["player_id"], Game::kPlayerId);
  EXPECT_TRUE(mine["data"]["token"].has_text()) << show(mine);
}

TEST_P(NativeFriendsTest, TheChatHandlerForwardsToTheChatAndFriendPushes) {
  call("native.modules.chat", "init", list({cb("chat")}));
  call("native.modules.friends", "init", list({cb("friends")}));
  call("native.modules.friend_chat_handler", "on_connected");
  call("native.modules.friend_chat_handler", "info_friend_apply", list({parse(R"([{"a":1}])")}));
  EXPECT_EQ(last("chat").at(0)["data"]["data"]["state"], 1);
  EXPECT_EQ(last("friends").at(0)["data"]["type"], 100);
}

// The handler asks the chat client itself, which keeps its API record of the question.
TEST_P(NativeFriendsTest, TheChatHandlerAsksTheChatClientForTheLastErrorOfAFailedState) {
  use<Log>().open_log(true);
  call("native.modules.friend_chat_handler", "on_connected");
  const auto asked = [this] {
    int count = 0;
    for (const auto& line : host().service<LogService>().lines())
      count += contains_text(line.text, "call_api") && contains_text(line.text, "get_last_error_msg");
    return count;
  };
  use<Topics>().publish(topic::chat::UPDATE_STATE, "connecting");
  EXPECT_EQ(asked(), 0);
  use<Topics>().publish(topic::chat::UPDATE_STATE, "error");
  EXPECT_EQ(asked(), 1);
}

}  // namespace
}  // namespace vuvodez::test
