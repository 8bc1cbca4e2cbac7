/*
 * Runs the SDK's role chat and account chat against a simulated backend and chat server and checks
 * what the game hears, what state is left and what the server was sent. A test scripts, delays or
 * holds answers, starts chat, pushes messages or cuts the connection, moves time on, and then
 * reads the spies. Scripts that shape a login have to be in place before chat starts, because the
 * fixture's start runs through to the login's answer unless something holds it back. Callbacks are
 * recorded in spies by handler name, and their exact counts matter as much as their values, since
 * many tests guard against a second answer or a late one.
 */
#include <gtest/gtest.h>

#include "sandbox/backend/player_directory_service.h"
#include "sandbox/host/log_service.h"
#include "tests/chat/chat_fixture.h"
#include "vuvodez/chat/account_chat.h"
#include "vuvodez/chat/callback_manager.h"
#include "vuvodez/chat/chat_base.h"
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/chat_states.h"
#include "vuvodez/chat/chat_token.h"
#include "vuvodez/chat/realtime_msg.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/chat/translate/translate.h"
#include "vuvodez/core/text.h"
#include "vuvodez/friend/friend_cache.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/player/player_info_cache.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

// The other party of the personal sessions; several tests also write the same id out as "7002".
constexpr std::string_view kOther = "7002";

// Android only. What has to hold on other systems too is in the templates over Os and the TEST_P
// suite further down.
class ChatClientTest : public ChatTestOn<Os::kAndroid> {
 protected:
  // Role chat with automatic login, and the role online.
  void start_chat() { start_role_chat(heard.table()); }
  // The login reply carries a group whose member's profile must be fetched.
  void give_a_group_with_a_member() {
    // The member carries an id and a type but no profile, so filling the group sends
    // /player_api/get_player_info_list, the request that the tests using this helper delay or
    // fail. It must be called before start_chat(), as the groups come with the login reply.
    const Value member = map({{"user_id", kOther}, {"user_type", "player"}});
    chat_server().set_groups(Game::kPlayerId, list({map({{"group_id", "group_1"},
                                                         {"info", map({{"type", "team"}})},
                                                         {"member_infos", list({member})}})}));
  }
  // Spies by handler name: table() hands them to role chat, and heard["on_login"] reads one back.
  // Tests that build a table of their own still borrow the on_login spy from here.
  GameHandlers heard;
};

// No frames are run after start_chat(), as the login is answered by the time it returns. LOGIN_V2
// is the version reached with a chat token; the test with four failed token requests below ends at
// LOGIN_V1 instead.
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
  // The second device has an SDK of its own, so its chat is reached through phone.sdk().use<>(),
  // while the bare use<>() stays with the first player.
  Device& phone = add_chat_device();
  Game other(world(), phone);
  other.configure();
  GameHandlers other_heard;
  // Chat is initialised before the role enters, so that automatic login picks the role up on
  // entering.
  phone.sdk().use<RoleChat>().init(other_heard.table());
  other.enter(kOther);
  frames();
  ASSERT_EQ(other_heard["on_login"].count(), 1u);

  // The id joins both players, here "7001:7002". The sender uses it to send and the receiver reads
  // the history with the same text, so both have to mean one session.
  const std::string session = use<RoleChat>().personal_session_id(kOther);
  EXPECT_EQ(session, concat(Game::kPlayerId, ":", kOther));
  const Spy sent;
  use<RoleChat>().send_text_msg("hello", session, sent);
  frames();
  ASSERT_EQ(sent.count(), 1u);
  EXPECT_TRUE(sent.only()[0].is_true()) << show(sent.only());
  EXPECT_EQ(sent.only()[1], session);

  // One message reaches the receiver through two handlers, once each: the general info_chat_msg
  // and the one for personal messages.
  ASSERT_EQ(other_heard["info_chat_msg"].count(), 1u);
  ASSERT_EQ(other_heard["info_personal_msg"].count(), 1u);
  // The handler's first argument is a list of messages, hence at(0) after [0].
  const Value message = other_heard["info_personal_msg"].only()[0].at(0);
  EXPECT_TRUE(includes(message, R"({"content":{"type":"text","data":"hello"},"is_ignore":false})"))
      << show(message);
  EXPECT_EQ(message["src_info"]["user_id"], Game::kPlayerId);

  // The receiver reads the session back, and exactly one message shows that the two handlers above
  // did not stand for two messages.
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
  // At least one error, not exactly one: the test leaves open how many a hang-up raises.
  EXPECT_GE(heard["on_error"].count(), 1u);
  const Spy sent;
  // With no connection the send fails inside the call, so the answer is read without running
  // frames. Its fourth value is the send id, which the game needs for a resend.
  use<RoleChat>().send_text_msg("are you there", concat(Game::kPlayerId, ":", kOther), sent);
  ASSERT_EQ(sent.count(), 1u);
  EXPECT_TRUE(sent.only()[0].is_false());
  const Value send_id = sent.only()[3];
  EXPECT_TRUE(send_id.has_text());

  // Two seconds cover the back-off, the new connection and its login, which is the second on_login
  // of this test.
  wait_frames(Seconds(2));
  EXPECT_EQ(heard["on_login"].count(), 2u);
  EXPECT_TRUE(use<RoleChat>().is_login_succ());
  const Spy resent;
  use<RoleChat>().resend_text_msg(send_id, resent);
  frames();
  ASSERT_EQ(resent.count(), 1u);
  EXPECT_TRUE(resent.only()[0].is_true()) << show(resent.only());
  // The resend goes out under the id of the failed send, so the server sees the same message again
  // and not a new one.
  EXPECT_EQ(chat_server().requests("send").back()["message"]["send_id"], send_id);
  // Once a resend has succeeded its id can no longer be resent: the second try is refused with -1
  // inside the call and nothing goes to the server for the spy to wait on.
  const Spy again;
  use<RoleChat>().resend_text_msg(send_id, again);
  EXPECT_EQ(again.only()[1], -1);
}

TEST_F(ChatClientTest, FourFailedTokenRequestsLogInWithThePlayerToken) {
  // The script covers exactly four requests, so the count of 4 below also shows that chat stopped
  // asking for a chat token before it fell back to the player token.
  backend().script("/api/get_chat_token", Response::failure(500), 4);
  start_chat();
  wait_frames(Seconds(4));
  EXPECT_EQ(backend().requests("/api/get_chat_token").size(), 4u);
  EXPECT_EQ(use<ChatTokenUtil>().curr_login_version, ChatTokenUtil::LOGIN_V1);
  ASSERT_EQ(heard["on_login"].count(), 1u);
  EXPECT_TRUE(heard["on_login"].only()[0].is_true());
}

// A 401 is final where a 500 is retried: the first one ends chat through on_connect_lost, and no
// fallback to the player token follows.
TEST_F(ChatClientTest, AnExpiredPlayerTokenEndsChatUntilTheRoleComesBack) {
  backend().script("/api/get_chat_token", Response::failure(401));
  start_chat();
  ASSERT_EQ(heard["on_connect_lost"].count(), 1u);
  EXPECT_EQ(heard["on_connect_lost"].only()[0], CHAT_ERROR_CODES::CODE_CONNECT_LOST_FROM_TOKEN_EXPIRE);
  EXPECT_EQ(use<ChatStates>().get_current_state(), "no_player_token");
  // rfind with position 0 can match at the start only, so a result of 0 means "begins with". The
  // detail after the prefix is left unchecked.
  EXPECT_EQ(use<RoleChat>().get_last_error_msg().rfind("player token expire, detail:", 0), 0u);
  EXPECT_EQ(use<RoleChat>().personal_session_id(kOther), "");  // the gateway still has the role
  // Forty seconds are far longer than the two that a reconnect takes in the tests above, so a
  // pending retry would have shown up as an accepted connection.
  wait_frames(Seconds(40));
  EXPECT_EQ(chat_server().accepted(), 0);
}

// The first role's token request is still unanswered when the game enters with another role. If
// the late answer were used, a login for the first player would reach the server.
TEST_F(ChatClientTest, ATokenAnswerHeldOverARoleChangeIsNotUsed) {
  backend().delay("/api/get_chat_token", Seconds(2));
  start_chat();
  game().enter("7003");
  // Three seconds outlast the two-second delay, so the held answer has arrived before the requests
  // are read.
  wait_frames(Seconds(3));
  ASSERT_FALSE(chat_server().connections().empty());
  for (const Value& login : chat_server().requests("login")) EXPECT_EQ(login["player_id"], "7003");
}

TEST_F(ChatClientTest, ALoginElsewhereStaysOfflineUntilTheGameRetries) {
  start_chat();
  // The push is what the server sends when the player logs in on another device; its type and msg
  // become the two arguments of info_offline.
  chat_server().push(Game::kPlayerId, "chat",
                     map({{"cmd", "info_offline"}, {"type", 1}, {"msg", "elsewhere"}}));
  frames();
  ASSERT_EQ(heard["info_offline"].count(), 1u);
  EXPECT_EQ(show(heard["info_offline"].only()), R"([1,"elsewhere"])");
  // A dropped connection comes back within two seconds, so an unchanged count after forty shows
  // that this kind of end starts no back-off. From here it takes retry_connect() to bring chat
  // back.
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
  // These frames let the SDK notice the hang-up and enter its back-off, so that the close falls
  // into the wait and has a planned reconnect to cancel.
  frames();
  use<RoleChat>().close();
  wait_frames(Seconds(40));
  EXPECT_EQ(heard["on_login"].count(), 1u);

  backend().delay("/api/get_chat_token", Seconds(2));
  // The token is dropped first so that retry_connect() has to fetch a new one, whose answer is
  // held for two seconds. With the old token still there, the second half would repeat the first.
  use<ChatTokenUtil>().reset_token_data();
  use<RoleChat>().retry_connect();
  wait_frames(Seconds(2));
  use<RoleChat>().close();
  wait_frames(Seconds(40));
  EXPECT_EQ(heard["on_login"].count(), 1u);
  // No status at all, rather than a text such as "CONNECTED", is what remains after a close.
  EXPECT_EQ(use<ChatServer>().get_conn_status(), Value());
}

// A close reports a disconnect after "user_close" when a socket was open; without one the state stays.
TEST_F(ChatClientTest, CloseLeavesTheStateAtDisconnectOnlyWhenASocketWasOpen) {
  start_chat();
  use<RoleChat>().close();
  EXPECT_EQ(use<RoleChat>().get_status(), "disconnect");
  EXPECT_EQ(heard["on_disconnect"].count(), 1u);
  // The socket is gone by now, so no disconnect event comes to overwrite the "user_close" that
  // this call sets. Swapping the two halves would change both expected states.
  use<RoleChat>().close();
  EXPECT_EQ(use<RoleChat>().get_status(), "user_close");
  EXPECT_FALSE(use<RoleChat>().is_login_succ());
}

// Without automatic login the game's login connects; with it, login does nothing. An init without arguments
// turns automatic login back on.
TEST_F(ChatClientTest, AManualLoginConnectsOnlyWhenAutomaticLoginIsOff) {
  // The game is configured but enters no role yet, so that the first login below is asked for too
  // early.
  game().configure();
  use<RoleChat>().init(heard.table(), false);
  use<RoleChat>().login();
  wait_frames(Seconds(3));
  EXPECT_EQ(heard["on_login"].count(), 0u) << "no role yet";
  game().enter();
  frames();
  // With the role in place chat has moved on to "get_player_token" and stops there: nothing has
  // connected, because the game has not asked for a login since.
  EXPECT_EQ(use<RoleChat>().get_status(), "get_player_token");
  EXPECT_EQ(chat_server().accepted(), 0);
  use<RoleChat>().login();
  wait_frames(Seconds(3));
  ASSERT_EQ(heard["on_login"].count(), 1u);
  EXPECT_TRUE(heard["on_login"].only()[0].is_true());
  // A login while logged in is answered inside the call with the repeat code as second value, and
  // the standing login is kept.
  use<RoleChat>().login();
  ASSERT_EQ(heard["on_login"].count(), 2u);
  EXPECT_EQ(heard["on_login"].calls()[1][1], CHAT_ERROR_CODES::CODE_REPEAT_LOGIN_ON_LOGIN_SUCC);

  use<RoleChat>().real_init({}, {});
  EXPECT_TRUE(use<ChatBase>().auto_login());
  // The count stays at 2: with automatic login on, the call is silent and does not even give the
  // repeat error it gave above.
  use<RoleChat>().login();
  EXPECT_EQ(heard["on_login"].count(), 2u);
}

// A connection that comes up while the login of the one before still waits sends no login of its own; the
// time-out of that login fails it with an empty message and brings a new connection that logs in.
TEST_F(ChatClientTest, ALoginStillWaitingHoldsBackTheNextUntilItTimesOut) {
  // Set before start_chat(), so that the first login is sent and never answered.
  chat_server().hold_replies(true);
  start_chat();
  ASSERT_EQ(chat_server().requests("login").size(), 1u);
  chat_server().hang_up(Game::kPlayerId);
  // Long enough for a second connection, too short for the login's time-out: two connections are
  // accepted but still just one login has been sent.
  wait_frames(Seconds(4));
  EXPECT_GE(chat_server().accepted(), 2);
  EXPECT_EQ(chat_server().requests("login").size(), 1u);
  EXPECT_EQ(heard["on_login"].count(), 0u);
  // This lets later replies through. release_replies(), which the account chat test below calls as
  // well, is left out, so the first login stays unanswered and runs into its time-out.
  chat_server().hold_replies(false);
  wait_frames(Seconds(10));
  ASSERT_GE(heard["on_login"].count(), 2u);
  EXPECT_EQ(show(heard["on_login"].calls()[0]), show(list({false, RPC_ERROR_CODES::CODE_TIMEOUT, ""})));
  EXPECT_TRUE(heard["on_login"].calls().back()[0].is_true());
  // Two logins in all: the one that timed out and the one on the connection that followed it. The
  // connection in between sent none.
  EXPECT_EQ(chat_server().requests("login").size(), 2u);
}

// A heartbeat sent before the game closed chat may time out afterwards: it ends no connection and starts
// none.
TEST_F(ChatClientTest, AHeartbeatTimeOutAfterACloseStaysClosed) {
  start_chat();
  chat_server().drop_heartbeats = true;
  // That is 302 seconds. With a beat a minute the fifth goes out near 300, so it is about two
  // seconds old when the game closes chat.
  wait_frames(Seconds(60 * 5 + 2));  // Four time-outs, and the fifth beat waits.
  // Four missed beats have not ended the connection; without this check the close below could be
  // acting on a socket that is already gone.
  ASSERT_EQ(use<ChatServer>().get_conn_status(), "CONNECTED");
  use<RoleChat>().close();
  wait_frames(Seconds(40));
  // The fifth beat times out during the forty seconds above. An error here would mean that its
  // time-out was still handled as a broken connection.
  EXPECT_EQ(heard["on_error"].count(), 0u);
  EXPECT_EQ(heard["on_login"].count(), 1u);
  EXPECT_EQ(use<ChatServer>().get_conn_status(), Value());
}

// A login that close cut off does not hold back the login of the next connection, and its late time-out
// leaves that login standing.
TEST_F(ChatClientTest, TheConnectionAfterACloseLogsInWhileTheCutOffLoginStillWaits) {
  chat_server().hold_replies(true);
  start_chat();
  ASSERT_EQ(chat_server().requests("login").size(), 1u);
  // The close comes while the server holds the reply, so this login has neither succeeded nor
  // failed when its connection goes.
  use<RoleChat>().close();
  frames();
  chat_server().hold_replies(false);
  use<RoleChat>().retry_connect();
  wait_frames(Seconds(2));
  EXPECT_EQ(chat_server().requests("login").size(), 2u);
  EXPECT_TRUE(use<RoleChat>().is_login_succ());
  // Ten more seconds let the first login's time-out fire while the second login stands.
  wait_frames(Seconds(10));
  // The answers come in the reverse order of the requests: first the success of the second login,
  // then the failure of the first. The state is checked again after that, because the late failure
  // must not turn "login_succ" into a failed state.
  ASSERT_EQ(heard["on_login"].count(), 2u);
  EXPECT_TRUE(heard["on_login"].calls()[0][0].is_true());
  EXPECT_TRUE(heard["on_login"].last()[0].is_false());  // the cut-off login's time-out
  EXPECT_TRUE(use<RoleChat>().is_login_succ());
  EXPECT_EQ(use<ChatStates>().get_current_state(), "login_succ");
}

TEST_F(ChatClientTest, AccountChatLogsInOnTheSameConnectionAndItsOfflineLeavesRoleChatUp) {
  start_chat();
  // These spies are kept apart from heard, since account chat reports through handlers of its own,
  // some under the same names as role chat's.
  Spy account_login, account_offline;
  use<AccountChat>().init(
      map({{"on_login", account_login.callback()}, {"info_offline", account_offline.callback()}}));
  use<AccountChat>().open();
  frames();
  ASSERT_EQ(account_login.count(), 1u);
  EXPECT_TRUE(account_login.only()[0].is_true());
  // Still one accepted connection: account chat sends its login over the role's socket and opens
  // none.
  EXPECT_EQ(chat_server().accepted(), 1);
  // Saving is turned on before the push, so that the push can be found among the log lines.
  use<Log>().open_log(true);
  chat_server().push(Game::kPlayerId, "acc_chat",
                     map({{"cmd", "info_msg"}, {"msgs", list({map({{"msg_id", "m-acc-1"}})})}}));
  frames();
  bool logged = false;
  // The name and the message id have to be in the same log line. Text and record are joined
  // because either part may hold them.
  for (const LogService::Line& line : host().service<LogService>().lines()) {
    const std::string all = line.text + line.record;
    logged = logged ||
             (all.find("receive_info_msg") != std::string::npos && all.find("m-acc-1") != std::string::npos);
  }
  EXPECT_TRUE(logged) << "the account's message push is logged with its body";
  // The destination "acc_chat" decides who goes offline. The same command sent to "chat" ends role
  // chat, as an earlier test shows.
  chat_server().push(Game::kPlayerId, "acc_chat", map({{"cmd", "info_offline"}}));
  frames();
  EXPECT_EQ(account_offline.count(), 1u);
  EXPECT_FALSE(use<AccountChat>().is_login_succ());
  EXPECT_TRUE(use<RoleChat>().is_login_succ());
}

// Account chat refuses a login while one is under way (three seconds of the device clock), and while it is
// logged in; the answer of the first lets the next through at once.
TEST_F(ChatClientTest, AccountChatGuardsItsLoginWhileOneIsUnderWayOrDone) {
  start_chat();
  const Spy account_login;
  use<AccountChat>().init(map({{"on_login", account_login.callback()}}));
  // The script and the hold come after start_chat(); set earlier they would meet the role's login,
  // which shares this server, and not the account's.
  chat_server().script_reply("login", map({{"code", 3}, {"message", "later"}}));
  chat_server().hold_replies(true);
  use<AccountChat>().login();
  frames();
  // The refusal comes inside the call. The single answer at this point belongs to the second
  // login, while the first is still held at the server.
  use<AccountChat>().login();
  ASSERT_EQ(account_login.count(), 1u);
  EXPECT_EQ(show(account_login.only()),
            show(list({false, CHAT_ERROR_CODES::CODE_REPEAT_LOGIN_ON_LOGIN_PROCESS,
                       "repeat login when login process"})));
  // Both calls are needed: the first stops holding new replies, the second sends the one already
  // held, which carries the scripted code 3.
  chat_server().hold_replies(false);
  chat_server().release_replies();
  frames();
  ASSERT_EQ(account_login.count(), 2u);
  EXPECT_EQ(show(account_login.calls()[1]), R"([false,3,"later"])");
  // Hardly any time has passed since the first login, far less than the guard's three seconds, so
  // it is the answer and not the clock that lets this one through.
  use<AccountChat>().login();
  frames();
  ASSERT_EQ(account_login.count(), 3u);
  EXPECT_TRUE(account_login.calls()[2][0].is_true());
  use<AccountChat>().login();
  ASSERT_EQ(account_login.count(), 4u);
  EXPECT_EQ(
      show(account_login.calls()[3]),
      show(list({false, CHAT_ERROR_CODES::CODE_REPEAT_LOGIN_ON_LOGIN_SUCC, "repeat login when login succ"})));
}

// The members of the login's groups cannot be filled: the login fails as the game's, and a new connection
// follows after the back-off.
TEST_F(ChatClientTest, ALoginWhoseGroupsCannotBeFilledFailsAndReconnects) {
  give_a_group_with_a_member();
  // A thousand failures, so that the retried logins cannot be filled either while the test runs.
  backend().script("/player_api/get_player_info_list", Response::failure(500), 1000);
  // The listener is added before chat starts; the login fails inside start_chat(), and a later
  // listener would miss that state.
  const Spy states = listen("chat_update_state");
  start_chat();
  ASSERT_GE(heard["on_login"].count(), 1u);
  // The game sees the failed profile request as a failed login, although the server itself
  // accepted the login.
  EXPECT_EQ(show(heard["on_login"].calls()[0]), R"([false,-400001,"get player info fail"])");
  EXPECT_FALSE(use<RoleChat>().is_login_succ());
  bool failed = false;
  // The retry may already have moved the state on, so the whole series of states is searched and
  // not just the last.
  for (const Values& call : states.calls()) failed = failed || call[0] == "login_fail";
  EXPECT_TRUE(failed);
  const int connections = chat_server().accepted();
  wait_frames(Seconds(5));
  EXPECT_GT(chat_server().accepted(), connections) << "the failed login is retried";
}

// A login whose connection ends while its groups are filled is answered once, as cut off, whether the game
// closed chat, logged out or the server hung up; after a hang-up the next connection's login follows.
template <Os kOs>
class GroupFillCutTestOn : public ChatTestOn<kOs> {
 protected:
  // Runs the three cuts in turn. The profile request is held for five seconds and the cut comes
  // about two seconds after the login, so it falls while the groups are being filled; the long
  // wait afterwards lets the late profile answer arrive and shows whether it causes another
  // on_login.
  void cut_offs_are_answered_once() {
    enum class Cut { kClose, kLogout, kHangUp };
    // A close or a logout leaves the cut-off answer alone. A hang-up gives two: the cut-off one
    // and the login of the connection that follows. In the logout case the role logs in by itself;
    // in the other two the loop below calls login().
    const struct {
      Cut cut;
      bool auto_login;
      size_t answers;
    } cases[] = {{Cut::kClose, false, 1}, {Cut::kLogout, true, 1}, {Cut::kHangUp, false, 2}};
    const std::string cut_off =
        show(list({false, CHAT_ERROR_CODES::CODE_LOGIN_FAIL_ON_CHECK_GROUPS, ChatBase::LOGIN_CUT_OFF_MSG}));
    for (const auto& c : cases) {
      // A failure prints the number of the enumerator: 0 for the close, 1 for the logout, 2 for
      // the hang-up.
      SCOPED_TRACE(static_cast<int>(c.cut));
      // SDK and game start afresh for each case, and the spies are made inside the loop, so that
      // no count carries over. The base class depends on kOs, which is why its members need this->
      // and, for use<>, the word template.
      this->restart();
      this->game().restart();
      GameHandlers heard;
      const Value member = map({{"user_id", kOther}, {"user_type", "player"}});
      this->chat_server().set_groups(
          Game::kPlayerId, list({map({{"group_id", "group_1"}, {"member_infos", list({member})}})}));
      // The last argument limits the delay to one request. After a hang-up the next connection's
      // fill is therefore answered at once and can overtake the one still held.
      this->backend().delay("/player_api/get_player_info_list", Seconds(5), 1);
      this->game().configure();
      this->template use<RoleChat>().init(heard.table(), c.auto_login);
      this->game().enter();
      this->frames();
      if (!c.auto_login) this->template use<RoleChat>().login();
      this->wait_frames(Seconds(2));
      // An ASSERT here leaves the whole helper, so after a failure the remaining cases do not run.
      ASSERT_EQ(heard["on_login"].count(), 0u) << "the groups are still being filled";
      switch (c.cut) {
        case Cut::kClose:
          this->template use<RoleChat>().close();
          break;
        case Cut::kLogout:
          this->template use<Gateway>().logout(true);
          break;
        case Cut::kHangUp:
          this->chat_server().hang_up(Game::kPlayerId);
          break;
      }
      this->wait_frames(Seconds(30));
      ASSERT_EQ(heard["on_login"].count(), c.answers);
      // The next connection's login may end before the late fill of the one cut off.
      size_t cut_offs = 0;
      // The order of the answers is left open, so they are counted: exactly one is the cut-off
      // failure, and whatever else came has to be a success.
      for (const Values& answer : heard["on_login"].calls()) {
        if (show(answer) == cut_off) {
          ++cut_offs;
        } else {
          EXPECT_TRUE(answer[0].is_true()) << show(answer);
        }
      }
      EXPECT_EQ(cut_offs, 1u);
      // A close and a logout were asked for by the game and must last; after a hang-up chat has to
      // be logged in again.
      EXPECT_EQ(this->template use<RoleChat>().is_login_succ(), c.cut == Cut::kHangUp);
    }
  }
};
using GroupFillCutAndroidTest = GroupFillCutTestOn<Os::kAndroid>;
using GroupFillCutIosTest = GroupFillCutTestOn<Os::kIos>;
using GroupFillCutWindowsTest = GroupFillCutTestOn<Os::kWindows>;
TEST_F(GroupFillCutAndroidTest, ALoginCutOffWhileItsGroupsAreFilledIsAnsweredOnce) {
  cut_offs_are_answered_once();
}
TEST_F(GroupFillCutIosTest, ALoginCutOffWhileItsGroupsAreFilledIsAnsweredOnce) {
  cut_offs_are_answered_once();
}
TEST_F(GroupFillCutWindowsTest, ALoginCutOffWhileItsGroupsAreFilledIsAnsweredOnce) {
  cut_offs_are_answered_once();
}

// Each way of clearing the login, the connect-lost member of the server handlers too, closes the guard that
// lets commands through once the server accepted the login and its groups are still being filled.
TEST_F(ChatClientTest, ConnectLostOfTheServerHandlersClosesTheCommandGuard) {
  give_a_group_with_a_member();
  backend().delay("/player_api/get_player_info_list", Seconds(5));
  start_chat();
  ASSERT_EQ(heard["on_login"].count(), 0u) << "the groups are still being filled";
  // The guard is already open although the game has heard no on_login. Checking this first
  // matters, since a guard that never opened would give the same false below.
  ASSERT_TRUE(call("vuvodez_chat", "RPC_CALL_HANDLERS.on_check_rpc_call_start")[0].is_true());
  // The handler is called through its table and no socket is closed, so the change of the guard
  // can come from this call alone.
  call("vuvodez_chat", "SERVER_HANDLERS.on_connect_lost");
  EXPECT_TRUE(call("vuvodez_chat", "RPC_CALL_HANDLERS.on_check_rpc_call_start")[0].is_false());
}

TEST_F(ChatClientTest, AccountChatOffersTheRequestsOnItsOwnDestination) {
  start_chat();
  use<AccountChat>().init(map());
  // Account chat is driven by module and method name here, the way a game's script reaches it,
  // while is_login_succ() is read from the C++ object to show that both are the same chat.
  call("vuvodez_chat_account", "open", {false});
  frames();
  ASSERT_TRUE(use<AccountChat>().is_login_succ());
  EXPECT_EQ(call("vuvodez_chat_account", "get_status").first(), "login_succ");

  const std::string me = concat("acc_", use<Gateway>().user_info()["uid"]);
  // The player's own id does not always come first: with "acc_0" the other id leads, with "cs_9"
  // the own one does. Code that takes an account session apart cannot rely on the position.
  const std::string session = call("vuvodez_chat_account", "personal_session_id", {"acc_0"}).first().text();
  EXPECT_EQ(session, concat("acc_0:", me));
  EXPECT_EQ(call("vuvodez_chat_account", "personal_session_id", {"cs_9"}).first(), concat(me, ":cs_9"));
  // A missing id raises an error instead of giving a session with an empty half.
  EXPECT_NE(error_of([&] {
              call("vuvodez_chat_account", "personal_session_id", {Value()});
            }).find("with_user_id is nil!"),
            std::string::npos);
  EXPECT_EQ(call("vuvodez_chat_account", "get_session_type", {session}).first()["from"], "0");

  const Spy sent, config;
  call("vuvodez_chat_account", "send_text_msg", {"hello", session, sent.callback()});
  call("vuvodez_chat_account", "get_chat_config", {config.callback()});
  frames();
  ASSERT_EQ(sent.count(), 1u);
  EXPECT_TRUE(sent.only()[0].is_true()) << show(sent.only());
  // Checked before back() is called, which is undefined on an empty vector.
  ASSERT_FALSE(chat_server().requests("send").empty());
  // The text goes out on "acc_chat". On "chat", the destination of role chat, it would count as
  // the role's message.
  EXPECT_EQ(chat_server().requests("send").back()["destination"], "acc_chat");
  EXPECT_EQ(config.count(), 1u);
  EXPECT_EQ(call("vuvodez_chat_account", "get_last_error_msg").first(), "");
}

TEST_F(ChatClientTest, ALogoutBeforeTheFirstConnectionLeavesAccountChatOpen) {
  game().configure();
  use<RoleChat>().init(heard.table());
  use<AccountChat>().init(map());
  use<AccountChat>().open();
  // No role has entered and nothing has connected yet. This logout must leave the open() above in
  // force, so that account chat logs in together with the role below.
  use<Gateway>().logout();
  settle();
  game().enter();
  frames();
  ASSERT_TRUE(use<RoleChat>().is_login_succ());
  EXPECT_TRUE(use<AccountChat>().is_login_succ());

  // The same call again, now after a connection: this time the request to be open is dropped, and
  // the next role entry brings back role chat alone.
  use<Gateway>().logout();
  settle();
  game().enter();
  frames();
  ASSERT_TRUE(use<RoleChat>().is_login_succ());
  EXPECT_FALSE(use<AccountChat>().is_login_succ()) << "a logout after a connection closes account chat";
}

}  // namespace
}  // namespace vuvodez::test

namespace vuvodez::test {
namespace {

class RealtimeMsgTest : public ChatClientTest {
 protected:
  // Wraps one message in an info_msg push and runs the frames, so that the listeners have been
  // called when it returns.
  void announce(const Value& message) {
    chat_server().push(Game::kPlayerId, "chat", map({{"cmd", "info_msg"}, {"msgs", list({message})}}));
    frames();
  }
  // Builds an announcement in the player's system session. Its "_type" selects the listeners; a
  // reader_status of MSG_TYPE_WITHDRAW with an id sent before makes it the withdrawal of that
  // message.
  Value announcement(int64_t msg_id, int64_t reader_status = 0) {
    return map({{"msg_id", msg_id},
                {"session_id", concat("system_chat_rule_msg:", Game::kPlayerId)},
                {"reader_status", reader_status},
                {"content", map({{"data", map({{"_type", "notice"}, {"text", "maintenance"}})},
                                 {"timeliness", map({{"type", "duration"}})}})}});
  }
};

TEST_F(RealtimeMsgTest, AnAnnouncementReachesEveryListenerAndItsWithdrawalOnce) {
  start_chat();
  RealtimeMsg& realtime = use<RealtimeMsg>();
  Spy second, handlers_error;
  use<ChatCallbackManager>().register_callback("chat",
                                               map({{"on_handlers_error", handlers_error.callback()}}));
  // The listener that throws is registered before the spy, so the spy's count shows that the round
  // went on past the error.
  realtime.add_callback("notice", Callback([](const Value&) { throw Error("listener broke"); }));
  realtime.add_callback("notice", second);
  announce(announcement(41));
  ASSERT_EQ(second.count(), 1u);
  EXPECT_EQ(second.only()[0]["data"]["text"], "maintenance");
  // The exception does not leave the SDK: its text is handed to on_handlers_error.
  EXPECT_EQ(show(handlers_error.only()), R"(["","listener broke"])");
  // A game's own exception, too, stops neither the other listeners nor the next message.
  realtime.add_callback("other", Callback([](const Value&) { throw std::runtime_error("game broke"); }));
  realtime.add_callback("other", second);
  // Both messages go into one push, so that the exception raised for 42 would also cost 43 if it
  // ended the loop. The lists and records are const Values and still change: set and push act on
  // the table a Value refers to.
  const Value others = list();
  for (const int64_t id : {42, 43}) {
    const Value other = announcement(id);
    other["content"]["data"].set("_type", "other");
    others.push(other);
  }
  chat_server().push(Game::kPlayerId, "chat", map({{"cmd", "info_msg"}, {"msgs", others}}));
  frames();
  // One call for 41 and two for 42 and 43 make three; the throwing listeners count the same way,
  // one error and then two.
  EXPECT_EQ(second.count(), 3u);
  EXPECT_EQ(handlers_error.count(), 3u);
  EXPECT_EQ(show(handlers_error.last()), R"(["","game broke"])");
  // The spy is registered under two types. Removing it from "other" leaves it on "notice", where
  // the withdrawal below has to find it.
  realtime.remove_callback("other", second);

  const Spy marked;
  realtime.set_received(41, marked);
  frames();
  EXPECT_TRUE(marked.only()[0].is_true());
  EXPECT_EQ(chat_server().requests("set_msg_received").size(), 1u);

  // The withdrawal is sent twice and heard once, which takes the spy from 3 to 4. The listener
  // gets the type but no data, so it has to recognise a withdrawal by the missing content.
  announce(announcement(41, RealtimeMsg::MSG_TYPE_WITHDRAW));
  announce(announcement(41, RealtimeMsg::MSG_TYPE_WITHDRAW));
  ASSERT_EQ(second.count(), 4u);
  EXPECT_EQ(second.last()[0]["msg_type"], "notice");
  EXPECT_EQ(second.last()[0]["data"], Value());
}

TEST_F(RealtimeMsgTest, AnAnnouncementWithoutAnIdStillLetsTheRestOfThePushThrough) {
  start_chat();
  RealtimeMsg& realtime = use<RealtimeMsg>();
  const Spy listener, handlers_error;
  use<ChatCallbackManager>().register_callback("chat",
                                               map({{"on_handlers_error", handlers_error.callback()}}));
  realtime.add_callback("notice", listener);
  const Spy untyped;
  // Neither nil nor a table names a type. Registering them raises no error and has no effect.
  for (const Value& type : {Value(), Value(map())}) realtime.add_callback(type, untyped);
  // The type here is the text "nil". Had the nil above been turned into text for use as a key,
  // this message would reach the listener that named no type.
  const Value typed_nil = announcement(44);
  typed_nil["content"]["data"].set("_type", "nil");
  // The message without an id goes first in the push, where an error over it would stop the two
  // behind it.
  const Value nameless = announcement(0);
  nameless.set("msg_id", Value());
  chat_server().push(Game::kPlayerId, "chat",
                     map({{"cmd", "info_msg"}, {"msgs", list({nameless, announcement(43), typed_nil})}}));
  frames();
  // The message without an id and 43 are both of type "notice", which makes two; the third has the
  // type "nil" and is not for this listener.
  EXPECT_EQ(listener.count(), 2u);
  EXPECT_EQ(untyped.count(), 0u) << "a listener without a type hears nothing";
  EXPECT_EQ(handlers_error.count(), 0u);
  const Spy marked;
  // Without an id there is nothing to mark, and the refusal comes inside the call.
  realtime.set_received(Value(), marked);
  EXPECT_EQ(marked.only()[1], REALTIME_MSG_ERROR_CODES::CODE_INAVLID_MSG);
}

TEST_F(RealtimeMsgTest, TheOutcomeOfEachCallbackIsLogged) {
  start_chat();
  use<Log>().open_log(true);
  const Spy marked, read;
  announce(announcement(44));
  // The lines are counted as a difference, because earlier lines may hold the same name. Each of
  // the two calls has to add exactly two.
  const int before = logged("set_received");
  use<RealtimeMsg>().set_received(44, marked);
  frames();
  ASSERT_EQ(marked.count(), 1u);
  EXPECT_EQ(logged("set_received"), before + 2);
  const int reads = logged("get_realtime_msgs");
  use<RealtimeMsg>().get_realtime_msgs(map(), read);
  frames();
  ASSERT_EQ(read.count(), 1u);
  EXPECT_EQ(logged("get_realtime_msgs"), reads + 2);
}

TEST_F(ChatClientTest, TranslatesWithThePlayerToken) {
  start_chat();
  const Spy done, refused;
  // The first call names a target language and gets the text back translated; the second leaves
  // to_lang out and is refused as having invalid parameters.
  use<Translate>().translate("hello", map({{"to_lang", "fr"}}), done);
  use<Translate>().translate("hello", map(), refused);
  settle();
  EXPECT_TRUE(includes(done.only()[1], R"({"data":{"text":"[fr] hello"}})")) << show(done.only());
  EXPECT_EQ(refused.only()[1], TRANSLATE_ERROR_CODES::CODE_INVALID_PARAMETERS);
}

}  // namespace
}  // namespace vuvodez::test

namespace vuvodez::test {
namespace {

TEST_F(ChatClientTest, AGroupDeletedDuringASlowUpdateStaysDeleted) {
  Spy updated, deleted;
  start_role_chat(map({{"on_login", heard["on_login"].callback()},
                       {"info_update_group", updated.callback()},
                       {"info_delete_group", deleted.callback()},
                       {"info_create_group", heard["info_create_group"].callback()}}));
  const Value group = map({{"group_id", "group_1"},
                           {"info", map({{"name", "raid"}, {"type", "client_group"}})},
                           {"member_infos", list({map({{"user_id", "7002"}, {"user_type", "player"}})})}});
  // The group is created before any delay is set, so its member's profile arrives at once and the
  // cache holds the group when the update comes.
  chat_server().push(Game::kPlayerId, "chat", map({{"cmd", "info_create_group"}, {"group", group}}));
  frames();
  ASSERT_TRUE(use<ChatCache>().get_group("group_1").is_table());

  backend().delay("/player_api/get_player_info_list", Seconds(3));
  // An update lists what changes as pairs of key and value: here "info" is replaced as a whole and
  // the members are not sent again.
  chat_server().push(
      Game::kPlayerId, "chat",
      map({{"cmd", "info_update_group"},
           {"group_id", "group_1"},
           {"put",
            list({map({{"k", "info"}, {"v", map({{"name", "raid 2"}, {"type", "client_group"}})}})})}}));
  // The deletion is pushed right behind the update, while the update still waits for its profile
  // request. Handled at once, it would be undone when the update later stored the group again.
  chat_server().push(Game::kPlayerId, "chat",
                     map({{"cmd", "info_delete_group"}, {"group_id", "group_1"}, {"reason", 1}}));
  frames();
  EXPECT_EQ(deleted.count(), 0u);  // It waits for the update before it.
  // Four seconds outlast the three of the delay; then both messages are delivered in the order
  // they were sent.
  wait_frames(Seconds(4));
  ASSERT_EQ(updated.count(), 1u);
  EXPECT_EQ(updated.only()[0]["info"]["name"], "raid 2");
  ASSERT_EQ(deleted.count(), 1u);
  EXPECT_EQ(use<ChatCache>().get_group("group_1"), Value());
}

// Works on the connection itself, with a handler registered at the push dispatcher, and without
// role chat in between.
class ChatReadPassTest : public ChatTestOn<Os::kAndroid> {};

TEST_F(ChatReadPassTest, AHandlerThatReconnectsEndsTheReadPassOfTheOldSocket) {
  log_in();
  int pushes = 0;
  // The handler replaces the connection from inside its own call, while the SDK is still reading
  // from the old socket.
  use<ChatPushDispatcher>().register_chat_handlers(DESTINATION::PLAYER, [&](const Value&, const Value& body) {
    ++pushes;
    if (body["reconnect"].truthy()) connection().init(map({{"player_id", Game::kPlayerId}}), true);
  });
  // Both pushes are waiting before any frame runs, so that one read pass finds them together.
  // After the first one reconnects, the second belongs to a socket that is no longer in use and
  // must not be delivered.
  chat_server().push(Game::kPlayerId, "chat", map({{"reconnect", true}}));
  chat_server().push(Game::kPlayerId, "chat", map({{"n", 2}}));
  frames();
  EXPECT_EQ(pushes, 1);
  // The new connection has to work after that: it logs in and gets an answer to a command.
  connection().login(DESTINATION::PLAYER);
  Value reply;
  connection().get_chat_config(DESTINATION::PLAYER, [&](const Value& got) { reply = got; });
  frames();
  EXPECT_TRUE(includes(reply, R"({"code":0})")) << show(reply);
}

}  // namespace
}  // namespace vuvodez::test

namespace vuvodez::test {
namespace {

TEST_F(ChatClientTest, IgnoredGroupTypesMarkMessagesAndComeBackWithTheNextLogin) {
  chat_server().set_groups(Game::kPlayerId, list({map({{"group_id", "group_9"},
                                                       {"info", map({{"name", "world"}, {"type", "world"}})},
                                                       {"member_infos", list()}})}));
  Spy group_msgs;
  start_role_chat(
      map({{"on_login", heard["on_login"].callback()}, {"info_group_msg", group_msgs.callback()}}));
  ASSERT_TRUE(use<ChatCache>().get_group("group_9").is_table());

  Values ignored;
  // The results are copied into Values, as they are read after the callback has returned.
  use<ChatBase>().ignore_group_types("world", [&](Args results) { ignored = Values(results); });
  frames();
  ASSERT_TRUE(ignored[0].is_true()) << show(ignored);
  EXPECT_EQ(show(ignored[1]), R"({"group_types":{"world":true},"sessions":{}})");
  // Compared as exact text, so the order of the keys counts, as does the empty session list going
  // out as [] and not as {}.
  EXPECT_EQ(
      chat_server().requests("ignore").back()["content"],
      R"({"cmd":"ignore","data":{"sessions":[],"group_types":["world"]},"_opentracing":{"span_buz":"ignore"}})");

  // The message names only its session. That it is to be ignored follows from the cached group:
  // group_9 is of type "world", and that type was just ignored. It is delivered all the same, with
  // is_ignore set.
  const Value message =
      map({{"msg_id", 5}, {"session_id", "group_9"}, {"src_type", "system"}, {"content", map()}});
  chat_server().push(Game::kPlayerId, "chat", map({{"cmd", "info_msg"}, {"msgs", list({message})}}));
  frames();
  ASSERT_EQ(group_msgs.count(), 1u);
  EXPECT_TRUE(group_msgs.only()[0].at(0)["is_ignore"].is_true());

  // The end of the connection empties both the groups and the ignored types.
  chat_server().hang_up(Game::kPlayerId);
  frames();
  EXPECT_EQ(use<ChatCache>().get_group("group_9"), Value());
  EXPECT_TRUE(use<ChatCache>().get_ignore_data()["group_types"].empty());
  wait_frames(Seconds(2));
  ASSERT_EQ(heard["on_login"].count(), 2u);
  // This needs both halves of the cache again, the group with its type and the list of ignored
  // types, so it shows that the second login brought back each of them.
  EXPECT_TRUE(use<ChatCache>().is_ignore_session("group_9")) << show(heard["on_login"].last());
}

}  // namespace
}  // namespace vuvodez::test

namespace vuvodez::test {
namespace {

// A fetched profile is merged into what the message knows of its sender, record by record.
TEST_F(ChatClientTest, ASendersFetchedProfileMergesIntoTheRecordsTheMessageCarries) {
  // The directory knows a level and the message a title, both inside player_info. Replacing that
  // record as a whole would lose the title; the merge has to end with title "t" and level 3.
  backend().service<PlayerDirectoryService>().set_profile(
      map({{"player_id", kOther}, {"player_info", map({{"level", 3}})}}));
  start_chat();
  const Value message = map({{"msg_id", 6},
                             {"session_id", concat(Game::kPlayerId, ":", kOther)},
                             {"src_type", "user"},
                             {"src_info", map({{"user_id", kOther}, {"player_info", map({{"title", "t"}})}})},
                             {"content", map({{"type", "text"}, {"data", "hi"}})}});
  chat_server().push(Game::kPlayerId, "chat", map({{"cmd", "info_msg"}, {"msgs", list({message})}}));
  frames();
  ASSERT_EQ(heard["info_personal_msg"].count(), 1u);
  const Value sender = heard["info_personal_msg"].only()[0].at(0)["src_info"];
  EXPECT_TRUE(includes(sender, R"({"player_info":{"title":"t","level":3}})")) << show(sender);
}

TEST_F(ChatClientTest, AFriendAddPushUpdatesTheIdsAndDeliversTheProfile) {
  Spy added;
  // The push carries just an id, so the profile has to be in the directory before the push is
  // handled.
  backend().service<PlayerDirectoryService>().set_profile(
      map({{"player_id", "7002"}, {"player_name", "Bea"}}));
  start_role_chat(map({{"on_login", heard["on_login"].callback()}, {"info_friend_add", added.callback()}}));
  // The last argument is the method of the push. It selects the handler, so the body needs no
  // "cmd".
  chat_server().push(Game::kPlayerId, "chat", map({{"user_list", list({map({{"user_id", "7002"}})})}}),
                     "friend/player/v1/friend_add");
  frames();
  ASSERT_EQ(added.count(), 1u);
  EXPECT_EQ(added.only()[0].at(0)["player_id"], "7002");
  EXPECT_EQ(added.only()[0].at(0)["player"]["player_id"], "7002") << show(added.only());
  EXPECT_TRUE(use<FriendCache>().is_friend_id("7002", "friend"));
}

TEST_F(ChatClientTest, FriendAddAndApplyEntriesThatAreNoRecordsAreLeftOut) {
  Spy added, applied;
  backend().service<PlayerDirectoryService>().set_profile(
      map({{"player_id", "7002"}, {"player_name", "Bea"}}));
  start_role_chat(map({{"on_login", heard["on_login"].callback()},
                       {"info_friend_add", added.callback()},
                       {"info_friend_apply", applied.callback()}}));
  // Of the three entries a text and a number are no records; of the applications below, a list is
  // none. One entry is left in each push, the one for 7002.
  chat_server().push(Game::kPlayerId, "chat",
                     map({{"user_list", list({"7003", map({{"user_id", "7002"}}), 4})}}),
                     "friend/player/v1/friend_add");
  chat_server().push(Game::kPlayerId, "chat",
                     map({{"friend_apply_list", list({list({1}), map({{"user_id", "7002"}})})}}),
                     "friend/player/v1/friend_apply");
  frames();
  for (Spy* spy : {&added, &applied}) {
    ASSERT_EQ(spy->count(), 1u);
    ASSERT_EQ(spy->only()[0].size(), 1u) << show(spy->only());
    EXPECT_EQ(spy->only()[0].at(0)["player"]["player_id"], "7002") << show(spy->only());
  }
  // The bare text "7003" must not be taken for a friend's id either.
  EXPECT_FALSE(use<FriendCache>().is_friend_id("7003", "friend"));
}

TEST_F(ChatClientTest, AFriendDeletePushDeliversOnlyTheProfilesFound) {
  Spy deleted;
  backend().service<PlayerDirectoryService>().set_profile(
      map({{"player_id", "7002"}, {"player_name", "Bea"}}));
  start_role_chat(map({{"on_login", heard["on_login"].callback()}, {"info_friend_del", deleted.callback()}}));
  // Deletions list bare ids where additions list records. 7999 has no profile in the directory and
  // is left out, and the rtype of the push is copied to the entry that remains.
  chat_server().push(Game::kPlayerId, "chat",
                     map({{"user_list", list({"7002", "7999"})}, {"rtype", "friend"}}),
                     "friend/player/v1/friend_del");
  frames();
  ASSERT_EQ(deleted.count(), 1u);
  ASSERT_EQ(deleted.only()[0].size(), 1u) << show(deleted.only());
  EXPECT_EQ(deleted.only()[0].at(0)["player"]["player_id"], "7002");
  EXPECT_EQ(deleted.only()[0].at(0)["rtype"], "friend");
}

TEST_F(ChatClientTest, OldFormFriendMessagesReadTheirInnerDataAndMergeChangedProfiles) {
  game().configure();
  // 7002 is put into the cache before the messages are processed; the outcome of the profile
  // changes depends on who is known there.
  use<PlayerInfoCache>().add_player_info(
      "7002", map({{"player_id", "7002"}, {"account", "a2"}, {"player_info", map({{"player_name", "Bea"}})}}),
      PlayerInfoCache::kSourceHttp);
  // The old form keeps the command and its data one level deeper, under content.data, with the
  // time beside content. The expected records below carry that "ts" of 5.
  const auto message = [](const Value& cmd, const Value& data) {
    return map({{"ts", 5}, {"content", map({{"data", map({{"cmd", cmd}, {"data", data}})}})}});
  };
  const Value changed = list({map({{"player_id", "7002"}, {"player_info", map({{"player_name", "Cy"}})}}),
                              map({{"player_id", "7999"}, {"player_info", map({{"player_name", "Di"}})}})});
  // The results are sorted by command, one list each. An addition is unpacked from its inner
  // "friend" record, while a deletion's data is used as it is.
  const Value records = use<ChatBase>().process_friend_msgs(list({
      message("friend_del", map({{"player", map({{"player_id", "7003"}})}})),
      message("friend_add",
              map({{"friend", map({{"create_time", 3}, {"player", map({{"player_id", "7004"}})}})}})),
      message("friend_info_change", map({{"player_info_list", changed}})),
      message("friend_info_change", map()),
      message("friend_info_change", map({{"player_info_list", list({map({{"player_id", "7005"}})})}})),
  }));
  EXPECT_EQ(show(records["friend_del_msgs"]), R"([{"player":{"player_id":"7003"},"ts":5}])");
  EXPECT_EQ(show(records["friend_add_msgs"]), R"([{"create_time":3,"player":{"player_id":"7004"},"ts":5}])");
  const Value changes = records["friend_info_change_msgs"];
  ASSERT_EQ(changes.size(), 3u) << show(changes);
  // Two changes go in and one comes out: 7002 is in the cache and its name turns from "Bea" to
  // "Cy", while 7999 is not known and is dropped.
  ASSERT_EQ(changes.at(0)["player_info_list"].size(), 1u) << show(changes);
  EXPECT_EQ(show(changes.at(0)["player_info_list"].at(0)["player_info"]),
            R"({"player_id":"7002","player_name":"Cy"})");
  // A change without a list gives an empty list. An entry without player_info, such as 7005, is
  // passed on as it is, although that player is not in the cache either.
  EXPECT_EQ(show(changes.at(1)), R"({"player_info_list":[]})");
  EXPECT_EQ(show(changes.at(2)), R"({"player_info_list":[{"player_id":"7005"}]})");
}

TEST_F(ChatClientTest, MethodPushesAreRoutedByTheirFourPieces) {
  GameHandlers got;
  start_role_chat(got.table({"on_login", "info_friend_apply_refuse", "info_follow_add",
                             "info_follow_info_change", "info_favor_change", "info_offline"}));
  ASSERT_EQ(got["on_login"].count(), 1u);
  // A method counts as four pieces between slashes, and empty ones are skipped, so the doubled
  // slash still gives four. Three or five pieces, another second piece than "player", or dots for
  // slashes reach no handler.
  const struct {
    std::string_view method, handler;
    size_t count;
  } cases[] = {
      {"friend/player/v1/friend_apply_refuse", "info_friend_apply_refuse", 1},
      {"friend//player/v1/friend_apply_refuse", "info_friend_apply_refuse", 1},
      {"friend/player/friend_apply_refuse", "info_friend_apply_refuse", 0},
      {"friend/player/v1/friend_apply_refuse/x", "info_friend_apply_refuse", 0},
      {"friend/channel/v1/friend_apply_refuse", "info_friend_apply_refuse", 0},
      {"follow/player/v1/follow_add", "info_follow_add", 1},
      {"follow/player/v1/follow_info_change", "info_follow_info_change", 1},
      {"favor/player/v1/favor_change", "info_favor_change", 1},
      {"friend.v1.friend_apply_refuse.player", "info_friend_apply_refuse", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // The spies are shared by all cases, so they are cleared to make each count that of one push.
    for (auto& [name, spy] : got.spies) spy.clear();
    // The body also names info_offline as its command. If the body were looked at too, that
    // handler would be called.
    chat_server().push(Game::kPlayerId, "chat", map({{"cmd", "info_offline"}, {"user_list", list()}}),
                       c.method);
    frames();
    EXPECT_EQ(got[std::string(c.handler)].count(), c.count);
    EXPECT_EQ(got["info_offline"].count(), 0u) << "a push with a method is routed by it only";
  }
}

TEST_F(ChatClientTest, AGlobalSearchHearsEachRegionOnce) {
  start_chat();
  std::vector<Value> left;
  // The callback's third argument is the number of regions that have not answered yet.
  use<ChatBase>().set_global_search_cb(
      Callback([&](const Value&, const Value&, const Value& unreached) { left.push_back(unreached); }));
  Values started;
  use<ChatBase>().global_player_search("Ada", map(), [&](Args results) { started = Values(results); });
  settle();
  ASSERT_TRUE(started[0].is_true()) << show(started);
  const int64_t regions = started[2].integer_or(0);
  // The loop runs to regions inclusive and so sends one answer more than expected. With two
  // regions, r0 leaves 1, r1 leaves 0 and r2 is not heard: the search is over when the count
  // reaches zero.
  for (int64_t i = 0; i <= regions; ++i) {
    chat_server().push(
        Game::kPlayerId, "chat",
        map({{"search_id", started[1]}, {"region", concat("r", i)}, {"player_info_list", list()}}),
        "search/global_search_resp");
  }
  frames();
  ASSERT_EQ(left.size(), static_cast<size_t>(regions));
  EXPECT_EQ(left.back(), 0);
}

TEST_F(ChatClientTest, AGlobalSearchAnsweredWithoutAnIdIsNotRegistered) {
  start_chat();
  // Nil, a table and a fraction cannot serve as the key of a running search. The start is still
  // reported as a success, and handling the answer must not throw.
  for (const Value& id : {Value(), Value(map({{"a", 1}})), Value(1.5)}) {
    SCOPED_TRACE(show(id));
    backend().script("/global_player_search",
                     Response::json(map({{"code", 0}, {"search_id", id}, {"region_count", 2}})));
    const Spy started;
    use<ChatBase>().global_player_search("Ada", map(), started);
    EXPECT_NO_THROW(settle());
    ASSERT_EQ(started.count(), 1u);
    EXPECT_TRUE(started.only()[0].is_true());
  }
}

// A global search, on each system, whose region count the service gives badly or at the ends of 64 bits.
template <Os kOs>
class GlobalSearchOn : public ChatTestOn<kOs> {
 protected:
  // Starts a search that the service answers with this count.
  Values search(std::string_view id, const Value& region_count) {
    // The script is set before the search starts, so that this search is the one to receive the
    // given count.
    this->backend().script(
        "/global_player_search",
        Response::json(map({{"code", 0}, {"search_id", id}, {"region_count", region_count}})));
    const Spy started;
    this->template use<ChatBase>().global_player_search("Ada", map(), started);
    this->settle();
    return started.only();
  }
  // Sends one region's answer with no players found, which is enough to move the count of
  // unreached regions.
  void answer_region(std::string_view id) {
    this->chat_server().push(Game::kPlayerId, "chat",
                             map({{"search_id", id}, {"region", "r"}, {"player_info_list", list()}}),
                             "search/global_search_resp");
    this->frames();
  }

  void check() {
    GameHandlers heard;
    this->start_role_chat(heard.table());
    this->wait_frames(3s);  // The iOS lookup of the chat host takes polls.
    ASSERT_EQ(heard["on_login"].count(), 1u);
    std::vector<Value> left;
    this->template use<ChatBase>().set_global_search_cb(
        Callback([&](const Value&, const Value&, const Value& unreached) { left.push_back(unreached); }));
    // A number beyond the range of a double, negative ones, a fraction, a missing value, a table
    // and plain text: each has to be refused rather than rounded or cut to some count.
    const Value worst[] = {"1e999", -1, Value(), map({{"a", 1}}), INT64_MIN, 1.5, "many"};
    for (const Value& count : worst) {
      SCOPED_TRACE(show(count));
      EXPECT_EQ(show(search("s-bad", count)), R"([false,-1,"invalid region_count"])");
      // A refused search must not stay registered, so an answer that comes for its id reaches no
      // callback.
      answer_region("s-bad");
      EXPECT_TRUE(left.empty());
    }
    // The largest 64-bit count is valid and has to arrive exactly. A way through a double would
    // round it, and adding one to it would overflow; the first answer has to leave INT64_MAX - 1.
    EXPECT_EQ(search("s-big", INT64_MAX)[2], INT64_MAX);
    answer_region("s-big");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], INT64_MAX - 1);
  }
};
using GlobalSearchOnAndroid = GlobalSearchOn<Os::kAndroid>;
using GlobalSearchOnIos = GlobalSearchOn<Os::kIos>;
using GlobalSearchOnWindows = GlobalSearchOn<Os::kWindows>;

TEST_F(GlobalSearchOnAndroid, ARegionCountThatIsNoCountFails) { check(); }
TEST_F(GlobalSearchOnIos, ARegionCountThatIsNoCountFails) { check(); }
TEST_F(GlobalSearchOnWindows, ARegionCountThatIsNoCountFails) { check(); }

}  // namespace
}  // namespace vuvodez::test

namespace vuvodez::test {
namespace {

TEST_F(ChatClientTest, GroupAndSettingCommandsSendWhatTheServerExpects) {
  start_chat();
  const Spy created, configured, refused;
  // The member list is empty, yet the server receives ["7001"]: the player who creates the group
  // is added to it.
  use<RoleChat>().create_group(list(), "join us", "raid", created);
  use<RoleChat>().set_chat_config(map({{"push", map({{"push_on_group_types", list()}})}}), configured);
  // No message ids are given, and the command is still sent and answered with a success.
  use<RoleChat>().delete_msg("7001:7002", {}, refused);
  frames();
  EXPECT_TRUE(created.only()[0].is_true());
  EXPECT_TRUE(configured.only()[0].is_true());
  EXPECT_TRUE(refused.only()[0].is_true());
  EXPECT_TRUE(includes(chat_server().requests("create_group").back()["message"],
                       R"({"members":["7001"],"info":{"name":"raid"}})"));
  // The content travels as encoded text, so it is searched as text. An empty list has to stay []
  // here, while the missing ids of the deletion below go out as {}.
  EXPECT_NE(
      chat_server().requests("set_chat_config").back()["content"].text().find(R"("push_on_group_types":[])"),
      std::string::npos);
  EXPECT_NE(chat_server().requests("delete_msg").back()["content"].text().find(R"("msg_ids":{})"),
            std::string::npos);
}

// Only the profile service fetches the player token that chat logs in with.
class ChatWithoutProfileTest : public GameTest {};
// gtest runs a TEST_P suite only where it is given parameters; this supplies the systems on which
// the tests below run.
VUVODEZ_ON_EVERY_OS(ChatWithoutProfileTest);

TEST_P(ChatWithoutProfileTest, TheRoleAndTheLoginAreAnsweredWithAFailure) {
  // Set before configure(), like the log switch on the next line, which the count of log lines at
  // the end depends on.
  game().with_tesh = false;
  game().params.set("open_log", true);
  game().configure();
  GameHandlers heard;
  use<Init>().chat(heard.table({"on_login"}));
  game().login();
  const Spy role;
  Gateway& gateway = use<Gateway>();
  gateway.set_player_info(map({{"server_id", "s1"}, {"player_id", "7001"}, {"player_name", "Ada"}}), {},
                          role);
  // Both failures are known at once but are put off, so that the game's callbacks do not run while
  // its own call is still on the stack.
  EXPECT_EQ(heard["on_login"].count(), 0u) << "not inside the game's own call";
  EXPECT_EQ(role.count(), 0u);
  settle();

  // The role and the chat login fail for the same reason, each in its own form: the role gets a
  // record, and on_login gets a code and a message that ends in the same text.
  EXPECT_EQ(show(role.only()),
            R"([false,{"code":7000022,"msg":"tesh not init","type":"GET_PLAYER_TOKEN_FAIL"}])");
  EXPECT_EQ(show(heard["on_login"].only()), R"([false,7017010,"player token is nil: tesh not init"])");
  EXPECT_EQ(logged("tesh is not initialised"), 2);
}

// Without automatic login only the game's own login is answered, once, however long it waits.
TEST_P(ChatWithoutProfileTest, AManualLoginIsAnsweredWithAFailure) {
  game().with_tesh = false;
  game().configure();
  GameHandlers heard;
  use<Init>().chat(heard.table({"on_login"}), false);
  game().login();
  use<Gateway>().set_player_info(map({{"server_id", "s1"}, {"player_id", "7001"}, {"player_name", "Ada"}}),
                                 {}, {});
  // The failed player token is known after this, and without a login to answer, chat stays silent
  // about it.
  settle();
  EXPECT_EQ(heard["on_login"].count(), 0u) << "no login was asked for";
  use<RoleChat>().login();
  EXPECT_EQ(heard["on_login"].count(), 0u) << "not inside the game's own call";
  // A whole minute, so that a repeated attempt with an answer of its own would break the check for
  // a single call.
  wait(60s);
  EXPECT_EQ(show(heard["on_login"].only()), R"([false,7017010,"player token is nil: tesh not init"])");
}

}  // namespace
}  // namespace vuvodez::test
