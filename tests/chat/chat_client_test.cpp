#include <gtest/gtest.h>

#include "tests/chat/chat_fixture.h"
#include "vuvodez/chat/account_chat.h"
#include "vuvodez/chat/chat_states.h"
#include "vuvodez/chat/chat_token.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kOther = "7002";

// What the game's role-chat handlers hear, by handler name.
struct GameHandlers {
  std::map<std::string, Spy> spies;
  Value table() {
    Value handlers = map();
    for (const std::string_view name :
         {"on_login", "on_connected", "on_disconnect", "on_error", "on_connect_lost", "info_chat_msg",
          "info_personal_msg", "info_offline", "on_logout"}) {
      handlers.set(name, spies[std::string(name)].callback());
    }
    return handlers;
  }
  Spy& operator[](std::string_view name) { return spies[std::string(name)]; }
};

class ChatClientTest : public ChatTestOn<Os::kAndroid> {
 protected:
  // Role chat with automatic login, and the role online.
  void start_chat() {
    game().configure();
    use<RoleChat>().init(heard.table());
    game().enter();
    frames();
  }
  GameHandlers heard;
};

TEST_F(ChatClientTest, TheRoleLogsInByItselfWithAChatToken) {
  start_chat();
  ASSERT_EQ(heard["on_login"].count(), 1u);
  EXPECT_TRUE(heard["on_login"].only()[0].is_true()) << show(heard["on_login"].only());
  EXPECT_EQ(use<ChatStates>().get_current_state(), "login_succ");
  EXPECT_EQ(use<ChatTokenUtil>().curr_login_version, ChatTokenUtil::LOGIN_V2);
  EXPECT_TRUE(use<RoleChat>().is_login_succ());
}

TEST_F(ChatClientTest, TwoPlayersChat) {
  start_chat();
  Device& phone = add_chat_device();
  Game other(world(), phone);
  other.configure();
  GameHandlers other_heard;
  phone.sdk().use<RoleChat>().init(other_heard.table());
  other.enter(kOther);
  frames();
  ASSERT_EQ(other_heard["on_login"].count(), 1u);

  const std::string session = use<RoleChat>().personal_session_id(kOther);
  EXPECT_EQ(session, concat(Game::kPlayerId, ":", kOther));
  const Spy sent;
  use<RoleChat>().send_text_msg("hello", session, sent);
  frames();
  ASSERT_EQ(sent.count(), 1u);
  EXPECT_TRUE(sent.only()[0].is_true()) << show(sent.only());
  EXPECT_EQ(sent.only()[1], session);

  ASSERT_EQ(other_heard["info_chat_msg"].count(), 1u);
  ASSERT_EQ(other_heard["info_personal_msg"].count(), 1u);
  const Value message = other_heard["info_personal_msg"].only()[0].at(0);
  EXPECT_TRUE(includes(message, R"({"content":{"type":"text","data":"hello"},"is_ignore":false})"))
      << show(message);
  EXPECT_EQ(message["src_info"]["user_id"], Game::kPlayerId);

  const Spy history;
  phone.sdk().use<RoleChat>().get_msg(session, {}, history);
  frames();
  ASSERT_EQ(history.count(), 1u);
  EXPECT_TRUE(history.only()[0].is_true()) << show(history.only());
  EXPECT_EQ(history.only()[1].size(), 1u);
}

TEST_F(ChatClientTest, ADroppedConnectionReconnectsAndAFailedSendCanBeResent) {
  start_chat();
  chat_server().hang_up(Game::kPlayerId);
  frames();
  EXPECT_GE(heard["on_error"].count(), 1u);
  const Spy sent;
  use<RoleChat>().send_text_msg("are you there", concat(Game::kPlayerId, ":", kOther), sent);
  ASSERT_EQ(sent.count(), 1u);
  EXPECT_TRUE(sent.only()[0].is_false());
  const Value send_id = sent.only()[3];
  EXPECT_TRUE(send_id.has_text());

  wait_frames(Seconds(2));
  EXPECT_EQ(heard["on_login"].count(), 2u);
  EXPECT_TRUE(use<RoleChat>().is_login_succ());
  const Spy resent;
  use<RoleChat>().resend_text_msg(send_id, resent);
  frames();
  ASSERT_EQ(resent.count(), 1u);
  EXPECT_TRUE(resent.only()[0].is_true()) << show(resent.only());
  EXPECT_EQ(chat_server().requests("send").back()["message"]["send_id"], send_id);
  const Spy again;
  use<RoleChat>().resend_text_msg(send_id, again);
  EXPECT_EQ(again.only()[1], -1);
}

TEST_F(ChatClientTest, FourFailedTokenRequestsLogInWithThePlayerToken) {
  backend().script("/api/get_chat_token", Response::failure(500), 4);
  start_chat();
  wait_frames(Seconds(4));
  EXPECT_EQ(backend().requests("/api/get_chat_token").size(), 4u);
  EXPECT_EQ(use<ChatTokenUtil>().curr_login_version, ChatTokenUtil::LOGIN_V1);
  ASSERT_EQ(heard["on_login"].count(), 1u);
  EXPECT_TRUE(heard["on_login"].only()[0].is_true());
}

TEST_F(ChatClientTest, AnExpiredPlayerTokenEndsChatUntilTheRoleComesBack) {
  backend().script("/api/get_chat_token", Response::failure(401));
  start_chat();
  ASSERT_EQ(heard["on_connect_lost"].count(), 1u);
  EXPECT_EQ(heard["on_connect_lost"].only()[0], CHAT_ERROR_CODES::CODE_CONNECT_LOST_FROM_TOKEN_EXPIRE);
  EXPECT_EQ(use<ChatStates>().get_current_state(), "no_player_token");
  EXPECT_EQ(use<RoleChat>().get_last_error_msg().rfind("player token expire, detail:", 0), 0u);
  wait_frames(Seconds(40));
  EXPECT_EQ(chat_server().accepted(), 0);
}

TEST_F(ChatClientTest, ATokenAnswerHeldOverARoleChangeIsNotUsed) {
  backend().delay("/api/get_chat_token", Seconds(2));
  start_chat();
  game().enter("7003");
  wait_frames(Seconds(3));
  ASSERT_FALSE(chat_server().connections().empty());
  for (const Value& login : chat_server().requests("login")) EXPECT_EQ(login["player_id"], "7003");
}

TEST_F(ChatClientTest, ALoginElsewhereStaysOfflineUntilTheGameRetries) {
  start_chat();
  chat_server().push(Game::kPlayerId, "chat",
                     map({{"cmd", "info_offline"}, {"type", 1}, {"msg", "elsewhere"}}));
  frames();
  ASSERT_EQ(heard["info_offline"].count(), 1u);
  EXPECT_EQ(show(heard["info_offline"].only()), R"([1,"elsewhere"])");
  wait_frames(Seconds(40));
  EXPECT_EQ(heard["on_login"].count(), 1u);
  use<RoleChat>().retry_connect();
  wait_frames(Seconds(2));
  EXPECT_EQ(heard["on_login"].count(), 2u);
  EXPECT_TRUE(use<RoleChat>().is_login_succ());
}

TEST_F(ChatClientTest, CloseDuringABackOffOrATokenFetchStaysClosed) {
  start_chat();
  chat_server().hang_up(Game::kPlayerId);
  frames();
  use<RoleChat>().close();
  wait_frames(Seconds(40));
  EXPECT_EQ(heard["on_login"].count(), 1u);

  backend().delay("/api/get_chat_token", Seconds(2));
  use<ChatTokenUtil>().reset_token_data();
  use<RoleChat>().retry_connect();
  wait_frames(Seconds(2));
  use<RoleChat>().close();
  wait_frames(Seconds(40));
  EXPECT_EQ(heard["on_login"].count(), 1u);
  EXPECT_EQ(use<ChatServer>().get_conn_status(), Value());
}

TEST_F(ChatClientTest, AccountChatLogsInOnTheSameConnectionAndItsOfflineLeavesRoleChatUp) {
  start_chat();
  Spy account_login, account_offline;
  use<AccountChat>().init(
      map({{"on_login", account_login.callback()}, {"info_offline", account_offline.callback()}}));
  use<AccountChat>().open();
  frames();
  ASSERT_EQ(account_login.count(), 1u);
  EXPECT_TRUE(account_login.only()[0].is_true());
  EXPECT_EQ(chat_server().accepted(), 1);
  chat_server().push(Game::kPlayerId, "acc_chat", map({{"cmd", "info_offline"}}));
  frames();
  EXPECT_EQ(account_offline.count(), 1u);
  EXPECT_FALSE(use<AccountChat>().is_login_succ());
  EXPECT_TRUE(use<RoleChat>().is_login_succ());
}

}  // namespace
}  // namespace vuvodez::test
