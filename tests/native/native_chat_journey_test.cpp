/*
 * Runs two native games against one simulated backend, from login through friendship and messages
 * to a dropped connection. The play helper takes a game through initialisation, login, server
 * entry and player data, in that order. After that, one player acts through a module call, the
 * clock is ticked, and the other player's listeners are read. Callback counts add up over the
 * whole test, so later expectations build on earlier ones.
 */
#include "sandbox/backend/chat_server.h"
#include "tests/native/native_game.h"
#include "vuvodez/core/text.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kAda = "7001", kBea = "7002";

// Two native games with chat and friends (features 13), each a role online.
class NativeChatJourneyTest : public NativeGameTest {
 protected:
  ChatStandIn& chat_server() { return backend().service<ChatStandIn>(); }

  // The game's listener tables name every callback after the player: "7001.on_connected", ...
  void play(NativeClient& game, std::string_view player_id) {
    const auto named = [player_id](std::string_view handler) { return cb(concat(player_id, ".", handler)); };
    const Value chat = map(), friends = map();
    for (std::string_view handler :
         {"on_login", "on_connected", "on_disconnect", "on_error", "on_connect_lost", "info_personal_msg"}) {
      chat.set(handler, named(handler));
    }
    for (std::string_view handler : {"info_friend_apply", "info_friend_add"})
      friends.set(handler, named(handler));
    // The listener tables go under different keys by system: a PC takes chat_listener and
    // friend_listener, the others chat and friend.
    const bool pc = os() == Os::kWindows;
    game.init(map({{"features", 13},
                   {"module_listeners", map({{pc ? "chat_listener" : "chat", chat},
                                             {pc ? "friend_listener" : "friend", friends}})}}));
    // A failed ASSERT leaves only this helper, not the test that called it. The test's own
    // on_login assertions after play are what stop it then.
    ASSERT_EQ(show(game.heard("inited")), "[[true,200]]");
    game.call("native.core.login", "login", list({map({{"login_vendor", "guest"}})}));
    ASSERT_TRUE(game.last("acquire").at(0).is_true()) << show(game.last("acquire"));
    game.call("native.core.login", "enter_game", list({map({{"login_server", "s1"}})}));
    ASSERT_TRUE(game.last("auth").at(0).is_true()) << show(game.last("auth"));
    game.call("native.core.login", "set_player_info",
              list({map({{"server_id", "s1"}, {"player_id", player_id}, {"player_name", player_id}})}));
    // The login is not expected at once: on_login is counted only after these ticks.
    ticks();
  }
  // Lets the native chat tick, which runs once a second, read and write what is waiting.
  void ticks(int seconds = 3) {
    for (int i = 0; i < seconds; ++i) wait(Seconds(1));
  }
  static size_t count(NativeClient& game, std::string_view player_id, std::string_view handler) {
    return game.heard(concat(player_id, ".", handler)).size();
  }
  static Value reply(NativeClient& game, std::string_view name) { return game.last(name).at(0); }
};
VUVODEZ_ON_EVERY_OS(NativeChatJourneyTest);

TEST_P(NativeChatJourneyTest, TwoPlayersBefriendEachOtherChatAndChatAgainAfterTheServerDrops) {
  NativeClient& ada = game();
  NativeClient& bea = add_game();
  play(ada, kAda);
  play(bea, kBea);
  ASSERT_EQ(count(ada, kAda, "on_login"), 1u);
  ASSERT_EQ(count(bea, kBea, "on_login"), 1u);
  // This answer is read without ticking, unlike notices that have to reach the other player.
  ada.call("native.modules.chat", "async_is_login_succ", list({cb("online")}));
  EXPECT_EQ(show(ada.last("online")), "[true]");

  ada.call("native.modules.friends", "add_friend",
           list({map({{"player_id", kBea}, {"apply_text", "hi"}}), cb("applied")}));
  EXPECT_EQ(reply(ada, "applied")["msg"], "添加好友申请成功") << show(ada.last("applied"));
  ticks();
  ASSERT_EQ(count(bea, kBea, "info_friend_apply"), 1u);
  // The callback's first argument is a list of applications, so the applicant is found in that
  // list's first entry.
  const Value applications = bea.last(concat(kBea, ".info_friend_apply")).at(0);
  EXPECT_EQ(applications.at(0)["player_id"], kAda) << show(applications);

  bea.call("native.modules.friends", "accept_friend_apply",
           list({map({{"player_id", kAda}}), cb("accepted")}));
  EXPECT_EQ(reply(bea, "accepted")["msg"], "接入好友申请成功") << show(bea.last("accepted"));
  ticks();
  ASSERT_EQ(count(ada, kAda, "info_friend_add"), 1u);
  ada.call("native.modules.friends", "get_friends_list", list({map(), cb("friends")}));
  EXPECT_EQ(reply(ada, "friends")["code"], 200) << show(ada.last("friends"));
  EXPECT_EQ(show(reply(ada, "friends")["data"]), concat(R"([")", kBea, R"("])"));

  // The answer is read after the ticks, and "sent" is reused, so the reply is that of the latest
  // message.
  const auto send = [&](std::string_view text) {
    ada.call("native.modules.chat", "send_msg",
             list({map({{"msg", text}, {"player_id", kBea}}), cb("sent")}));
    ticks();
    return reply(ada, "sent");
  };
  // The id joins both players with a colon, giving "7001:7002". Ada is both the sender and the
  // lower id here, so the test does not settle which of the two puts her first.
  const std::string session = concat(kAda, ":", kBea);
  const Value sent = send("hello");
  EXPECT_EQ(sent["code"], 200) << show(sent);
  EXPECT_EQ(sent["data"]["session_id"], session);
  ASSERT_EQ(count(bea, kBea, "info_personal_msg"), 1u);
  // The first at(0) takes the callback's argument, a list of messages, and the second takes the
  // first message in it.
  const Value message = bea.last(concat(kBea, ".info_personal_msg")).at(0).at(0);
  EXPECT_TRUE(includes(message, R"({"content":{"type":"text","data":"hello"}})")) << show(message);

  // Taken before the drop, so that the later check asks for exactly one more connection however
  // many came before.
  const size_t connected = count(ada, kAda, "on_connected");
  chat_server().hang_up(kAda);
  ticks();
  // The drop may be heard as an error or as a lost connection, so the two counts are added and one
  // of either is enough.
  EXPECT_GE(count(ada, kAda, "on_error") + count(ada, kAda, "on_connect_lost"), 1u);
  ticks(5);
  EXPECT_EQ(count(ada, kAda, "on_connected"), connected + 1);
  // The second login comes with the new connection. The test does not call set_player_info again.
  EXPECT_EQ(count(ada, kAda, "on_login"), 2u);
  const Value again = send("still there?");
  EXPECT_EQ(again["code"], 200) << show(again);
  // Only Ada's connection was hung up, so Bea's count goes from one to two without her doing
  // anything.
  ASSERT_EQ(count(bea, kBea, "info_personal_msg"), 2u);
  EXPECT_EQ(bea.last(concat(kBea, ".info_personal_msg")).at(0).at(0)["content"]["data"], "still there?");
}

}  // namespace
}  // namespace vuvodez::test
