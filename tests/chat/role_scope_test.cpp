// What role chat starts for a role ends with it: another role set, before that role's token has come, hears
// nothing of the role that has left.
#include <gtest/gtest.h>

#include <type_traits>

#include "sandbox/backend/user_info_service.h"
#include "tests/chat/chat_fixture.h"
#include "vuvodez/chat/account_chat.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/gateway/session_scope.h"

namespace vuvodez::test {
namespace {

template <class T>
class ChatRoleScopeTest : public ChatTestOn<T::value> {
 protected:
  void server_down(bool down) {
    for (const int64_t port : {7100, 7101, 7102, 12345, 443, 80}) this->chat_server().refuse_port(port, down);
  }
  void start_chat() {
    this->game().configure();
    this->template use<RoleChat>().init(map({{"on_login", logins.callback()}}));
    this->game().enter();
    this->frames();
  }
  Spy logins;
};

using Oses = ::testing::Types<std::integral_constant<Os, Os::kAndroid>, std::integral_constant<Os, Os::kIos>,
                              std::integral_constant<Os, Os::kWindows>>;
TYPED_TEST_SUITE(ChatRoleScopeTest, Oses);

// A reconnect that waits when the next role is set opens no connection for the role that has left.
TYPED_TEST(ChatRoleScopeTest, AReconnectOfTheRoleThatLeftLogsNothingIn) {
  this->server_down(true);
  this->start_chat();
  this->wait_frames(Seconds(2));  // the first attempts fail; the next one waits
  this->backend().delay(UserInfoService::kTokenRoute, Seconds(30));
  this->game().enter("7003");
  this->server_down(false);
  this->wait_frames(Seconds(60));
  ASSERT_EQ(this->logins.count(), 1u);
  EXPECT_EQ(this->logins.only()[0], true);
  for (const Value& login : this->chat_server().requests("login")) EXPECT_EQ(login["player_id"], "7003");
}

// Another role set ends the role's connection once, as a new connection would replace it: the game hears
// on_disconnect and on_logout once each, then the new role's login.
TYPED_TEST(ChatRoleScopeTest, AnotherRoleEndsTheConnectionOnce) {
  GameHandlers heard;
  this->game().configure();
  this->template use<RoleChat>().init(heard.table());
  this->game().enter();
  this->wait_frames(Seconds(5));
  ASSERT_EQ(heard["on_login"].count(), 1u);

  this->game().enter("7003");
  this->wait_frames(Seconds(5));
  EXPECT_EQ(heard["on_disconnect"].count(), 1u);
  EXPECT_EQ(heard["on_logout"].count(), 1u);
  ASSERT_EQ(heard["on_login"].count(), 2u);
  EXPECT_EQ(heard["on_login"].last()[0], true);
  EXPECT_EQ(this->chat_server().requests("login").back()["player_id"], "7003");
}

// Account chat opened in one account's session does not log the next account in: an account switch that the
// vendor reports ends it as a logout does, though no logout is published.
TYPED_TEST(ChatRoleScopeTest, AnAccountSwitchClosesAccountChat) {
  AccountChat& account_chat = this->template use<AccountChat>();
  account_chat.init(map());
  account_chat.open();
  this->start_chat();
  this->wait_frames(Seconds(5));
  ASSERT_TRUE(account_chat.is_login_succ());

  this->template use<SessionScope>().end_account();  // what the vendor's switch report does first
  this->game().enter("7003");
  this->wait_frames(Seconds(5));
  ASSERT_TRUE(this->template use<RoleChat>().is_login_succ());
  EXPECT_FALSE(account_chat.is_login_succ());
}

}  // namespace
}  // namespace vuvodez::test
