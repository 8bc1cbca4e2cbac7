#include "tests/native/native_game.h"
#include "tests/support/game.h"
#include "vuvodez/runtime/init.h"

namespace vuvodez::test {
namespace {

// The friend service refuses: each operation names its failure in the game's reply.
class NativeFriendFailuresTest : public NativeGameTest {
 protected:
  NativeFriendFailuresTest() {
    game_.configure();
    use<Init>().friends();
    game_.init();
    game_.enter();
  }
  Game game_{world(), device()};
};
VUVODEZ_ON_EVERY_OS(NativeFriendFailuresTest);

TEST_P(NativeFriendFailuresTest, ARefusalKeepsTheLowerCodeAndMessageWhereTheOperationNamesThem) {
  const struct {
    const char* function;
    const char* params;
    const char* path;
    const char* msg;  // Empty where the lower code and message follow the prefix.
    const char* prefix;
  } cases[] = {
      {"remove_friend", R"({"player_id":"p2","rtype":1})", "/friend/del_friend", "", "删除好友失败"},
      {"block_player", R"({"player_id":"p2"})", "/friend/add_friend_black", "", "拉黑失败"},
      {"unblock_player", R"({"player_id":"p2"})", "/friend/del_friend_black", "", "撤消拉黑失败"},
      {"add_friend", R"({"player_id":"p2"})", "/friend/v2.0/add_friend_apply", "", "添加好友申请失败"},
      {"follow_player", R"({"player_id":"p2"})", "/follow/add_follow", "", "关注好友失败"},
      {"get_friend_apply_list", "{}", "/friend/v2.0/get_friend_apply_list", "拉取申请加好友列表失败", ""},
      {"get_blocked_user_list", nullptr, "/friend/v2.0/get_friend_black_list", "获取黑名单列表失败", ""},
  };
  const Value refusal = parse(R"({"code":31,"message":"busy"})");
  for (const auto& c : cases) {
    backend().script(c.path, Response::json(refusal), 10);
    const Value args = c.params ? list({parse(c.params), cb(c.function)}) : list({cb(c.function)});
    call("native.modules.friends", c.function, args);
    const Value reply = last(c.function).at(0);
    EXPECT_EQ(reply["code"], -1) << c.function << show(reply);
    if (*c.msg) {
      EXPECT_EQ(reply["msg"], c.msg) << c.function;
    } else {
      EXPECT_EQ(reply["msg"], std::string(c.prefix) + ", code: 31 ,msg: busy") << c.function;
    }
    EXPECT_EQ(show(reply["data"]), "{}") << c.function;
    backend().clear_scripts();
  }
}

}  // namespace
}  // namespace vuvodez::test
