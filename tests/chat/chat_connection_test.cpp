#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

#include "sandbox/host/key_store_service.h"
#include "sandbox/host/log_service.h"
#include "tests/chat/chat_fixture.h"
#include "vuvodez/chat/chat_states.h"
#include "vuvodez/chat/chat_token.h"
#include "vuvodez/chat/push_dispatcher.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class ChatConnectionTest : public ChatTestOn<Os::kAndroid> {
 protected:
  Value stored_port() { return host().service<KeyStoreService>().stored("CHAT_SERVER_LAST_PORT_NUM"); }
};

TEST_F(ChatConnectionTest, LogsInWithThePlayerTokenAndCompressesAfterTheServerDoes) {
  const Value reply = log_in();
  EXPECT_TRUE(includes(reply, R"({"code":0})")) << show(reply);
  EXPECT_EQ(connection().get_conn_status(), "CONNECTED");

  connection().rpc_chat(map({{"cmd", "get_chat_config"}}));
  frames();
  const auto requests = chat_server().requests();
  ASSERT_EQ(requests.size(), 2u);
  // The V1 prefix travels in the first frame only.
  EXPECT_EQ(requests[0]["plain_prefix"].text().substr(0, 1), std::string(1, '\0'));
  EXPECT_EQ(requests[1]["plain_prefix"], "");
  EXPECT_TRUE(includes(requests[0]["message"], R"({"cmd":"login","accept_encoding":["deflate"],
      "_opentracing":{"span_buz":"login"}})"));
  EXPECT_EQ(requests[0]["header"]["content_encoding"], Value());
  EXPECT_EQ(requests[1]["header"]["content_encoding"], "deflate");
  EXPECT_EQ(requests[1]["header"]["destination"], "chat");
  EXPECT_EQ(requests[1]["header"]["session"], requests[1]["header"]["trace"]);
}

TEST_F(ChatConnectionTest, AChatTokenMakesAV2LoginAndANewConnectionStartsPlainAgain) {
  game().enter();
  Values answer;
  use<ChatApi>().get_chat_token([&](Args results) { answer = Values(results); });
  settle();
  ASSERT_TRUE(answer[0].is_true()) << show(answer);
  use<ChatTokenUtil>().update_token_data(answer[1]);
  ASSERT_TRUE(use<ChatTokenUtil>().is_chat_token_valid());

  connection().init(map({{"player_id", Game::kPlayerId}}), true);
  frames();
  connection().login(DESTINATION::PLAYER);
  frames();
  EXPECT_EQ(use<ChatTokenUtil>().curr_login_version, ChatTokenUtil::LOGIN_V2);
  const Value first = chat_server().requests().back();
  EXPECT_EQ(first["plain_prefix"].text().substr(0, 2), std::string("\x01\x04"));
  EXPECT_TRUE(includes(first["message"], concat(R"({"token":")", answer[1]["chat_token"].text(), R"("})")));

  connection().init(map({{"player_id", Game::kPlayerId}}), true);
  frames();
  connection().login(DESTINATION::PLAYER);
  frames();
  const Value again = chat_server().requests().back();
  EXPECT_NE(again["plain_prefix"], "");
  EXPECT_EQ(again["header"]["content_encoding"], Value());
}

// A chat token's expiry as the server may send it: only a whole time beyond now keeps the token, and the
// ends of 64 bits neither overflow nor pass.
template <Os kOs>
class ChatTokenExpiryOn : public ChatTestOn<kOs> {
 protected:
  void check() {
    ChatTokenUtil& tokens = this->template use<ChatTokenUtil>();
    const Value stale[] = {INT64_MIN, -1, 0, "1e999", HUGE_VAL, Value(), map({{"a", 1}})};
    for (const Value& expiry : stale) {
      SCOPED_TRACE(show(expiry));
      tokens.update_token_data(
          map({{"chat_token", "t"}, {"chat_token_info", map({{"expire_time", expiry}})}}));
      EXPECT_FALSE(tokens.is_chat_token_valid());
    }
    tokens.update_token_data(
        map({{"chat_token", "t"}, {"chat_token_info", map({{"expire_time", INT64_MAX}})}}));
    EXPECT_TRUE(tokens.is_chat_token_valid());
  }
};
using ChatTokenExpiryOnAndroid = ChatTokenExpiryOn<Os::kAndroid>;
using ChatTokenExpiryOnIos = ChatTokenExpiryOn<Os::kIos>;
using ChatTokenExpiryOnWindows = ChatTokenExpiryOn<Os::kWindows>;

TEST_F(ChatTokenExpiryOnAndroid, OnlyAWholeTimeAheadKeepsTheToken) { check(); }
TEST_F(ChatTokenExpiryOnIos, OnlyAWholeTimeAheadKeepsTheToken) { check(); }
TEST_F(ChatTokenExpiryOnWindows, OnlyAWholeTimeAheadKeepsTheToken) { check(); }

TEST_F(ChatConnectionTest, ARefusedPortMovesTheNextConnectionOnAndThePortIsRemembered) {
  HeardEvents heard;
  use<ChatPushDispatcher>().register_server_handlers(heard.table());
  const int64_t first_port = connection().get_server_port();
  chat_server().refuse_port(first_port);
  connect();
  EXPECT_EQ(connection().get_conn_status(), Value());
  EXPECT_EQ(heard.events.back(), "on_connect_error:connect fd status not ok, err: connection refused");
  EXPECT_EQ(stored_port(), "");

  connection().init(map({{"player_id", Game::kPlayerId}}), true);
  frames();
  EXPECT_EQ(connection().get_conn_status(), "CONNECTED");
  EXPECT_NE(connection().get_server_port(), first_port);
  EXPECT_EQ(stored_port(), to_text(connection().get_server_port()));
  EXPECT_EQ(heard.events.back(), "on_connected");
  EXPECT_EQ(use<ChatStates>().get_current_state(), "no_player_token");  // Nobody followed the topic yet.
}

TEST_F(ChatConnectionTest, RepliesOutOfOrderInPiecesGoToTheirOwnCallbacksAndALateOneToThePushes) {
  log_in();
  std::vector<Value> pushes;
  use<ChatPushDispatcher>().register_chat_handlers(
      DESTINATION::PLAYER, [&](const Value&, const Value& body) { pushes.push_back(body); });
  sockets().faults.byte_by_byte = true;
  chat_server().hold_replies(true);
  std::map<std::string, std::vector<Value>> replies;
  const auto ask = [&](std::string cmd) {
    connection().rpc_chat(map({{"cmd", cmd}}),
                          [&replies, cmd](const Value& reply) { replies[cmd].push_back(reply); });
  };
  ask("get_chat_config");
  ask("get_latest_session");
  frames();
  chat_server().release_replies(true);
  ask("get_player_latest_at_msgs");
  frames();
  wait_frames(Seconds(5));
  chat_server().hold_replies(false);
  chat_server().release_replies();
  frames();

  ASSERT_EQ(replies["get_chat_config"].size(), 1u);
  EXPECT_TRUE(includes(replies["get_chat_config"][0], R"({"code":0,"cmd":"get_chat_config"})"));
  ASSERT_EQ(replies["get_latest_session"].size(), 1u);
  EXPECT_TRUE(includes(replies["get_latest_session"][0], R"({"code":0,"cmd":"get_latest_session"})"));
  ASSERT_EQ(replies["get_player_latest_at_msgs"].size(), 1u);
  EXPECT_TRUE(includes(replies["get_player_latest_at_msgs"][0], R"({"msg":"time out"})"));
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_TRUE(includes(pushes[0], R"({"cmd":"get_player_latest_at_msgs"})"));
}

TEST_F(ChatConnectionTest, AReplyWithoutAMessageAnswersItsRequestAsInvalid) {
  log_in();
  chat_server().script_reply("get_chat_config", "");
  chat_server().script_reply("get_latest_session", "not json");
  std::vector<Value> replies;
  connection().get_chat_config(DESTINATION::PLAYER, [&](const Value& reply) { replies.push_back(reply); });
  connection().get_latest_session(DESTINATION::PLAYER, [&](const Value& reply) { replies.push_back(reply); });
  frames();
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(show(replies[0]), R"({"code":-1,"message":"invalid reply"})");
  EXPECT_EQ(show(replies[1]), R"({"code":-1,"message":"invalid reply"})");
  EXPECT_EQ(connection().get_conn_status(), "CONNECTED");
}

TEST_F(ChatConnectionTest, TwoConnectionsInOneSecondKeepAPendingRequestWithItsOwnCallback) {
  log_in();
  chat_server().hold_replies(true);
  std::vector<Value> first, second;
  connection().get_chat_config(DESTINATION::PLAYER, [&](const Value& reply) { first.push_back(reply); });
  frames();
  connection().init(map({{"player_id", Game::kPlayerId}}), true);
  frames();
  chat_server().hold_replies(false);
  connection().login(DESTINATION::PLAYER);
  connection().get_latest_session(DESTINATION::PLAYER, [&](const Value& reply) { second.push_back(reply); });
  frames();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_TRUE(includes(second[0], R"({"cmd":"get_latest_session"})"));
  wait_frames(Seconds(5));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(includes(first[0], R"({"msg":"time out"})"));
  EXPECT_EQ(second.size(), 1u);
}

TEST_F(ChatConnectionTest, FiveHeartbeatTimeOutsEndTheConnectionAndTheNextTakesAnotherPort) {
  log_in();
  HeardEvents heard;
  use<ChatPushDispatcher>().register_server_handlers(heard.table());
  const int64_t port = connection().get_server_port();
  chat_server().drop_heartbeats = true;
  wait_frames(Seconds(60 * 5));
  EXPECT_EQ(connection().get_conn_status(), "CONNECTED");  // Four time-outs so far.
  wait_frames(Seconds(10));
  EXPECT_EQ(heard.events, (std::vector<std::string>{"on_disconnect", concat("on_error:heartbeat_timeout:",
                                                                            RPC_ERROR_CODES::CODE_TIMEOUT)}));
  EXPECT_EQ(connection().get_conn_status(), Value());
  connection().init(map({{"player_id", Game::kPlayerId}}), true);
  EXPECT_NE(connection().get_server_port(), port);
}

TEST_F(ChatConnectionTest, AHeartbeatSuccessBetweenTimeOutsKeepsTheConnection) {
  log_in();
  chat_server().drop_heartbeats = true;
  wait_frames(Seconds(60 * 4 + 5));
  chat_server().drop_heartbeats = false;
  wait_frames(Seconds(60));
  chat_server().drop_heartbeats = true;
  wait_frames(Seconds(60 * 4));
  EXPECT_EQ(connection().get_conn_status(), "CONNECTED");
}

TEST_F(ChatConnectionTest, AGarbageFrameClosesTheConnection) {
  log_in();
  HeardEvents heard;
  use<ChatPushDispatcher>().register_server_handlers(heard.table());
  chat_server().send_garbage(Game::kPlayerId);
  frames();
  EXPECT_EQ(heard.events, (std::vector<std::string>{
                              "on_disconnect", concat("on_error:pack decrypt fail:",
                                                      CHAT_ERROR_CODES::CODE_DISPATCHER_ON_ERROR_NO_CODE)}));
  EXPECT_EQ(connection().get_conn_status(), Value());
}

TEST_F(ChatConnectionTest, TheTrafficLogNamesTheCommandOfEachReceivedFrame) {
  game().enter();
  use<Log>().open_log(true);
  log_in();
  connection().get_chat_config(DESTINATION::PLAYER, [](const Value&) {});
  connection().get_latest_session(DESTINATION::PLAYER, [](const Value&) {});
  frames();
  // The command of each received record, as the record names it beside its tag.
  std::vector<std::string> received;
  for (const LogService::Line& line : host().service<LogService>().lines()) {
    if (line.record.find(R"(\"rpc_resp\")") == std::string::npos) continue;
    const std::string marker = R"(cmd\"] => \")";
    const size_t at = line.record.find(marker, line.record.find(R"(tag\"] => \"chat#server\")"));
    const size_t from = at + marker.size();
    received.push_back(line.record.substr(from, line.record.find('\\', from) - from));
  }
  EXPECT_EQ(received, (std::vector<std::string>{"get_chat_config", "get_latest_session"}));
}

TEST_F(ChatConnectionTest, AFailureInsideInitIsAConnectErrorAndNeverRaised) {
  game().enter();
  use<Log>().open_log(true);
  const std::function<void()> failures[] = {[] { throw Error("handler broke"); },
                                            [] { throw std::runtime_error("handler broke"); }};
  for (const auto& fail : failures) {
    HeardEvents heard;
    auto handlers = std::make_shared<ServerHandlers>(*heard.table());
    handlers->on_connect_start = fail;
    const ServerHandlersPtr table = handlers;
    use<ChatPushDispatcher>().register_server_handlers(table);
    EXPECT_NO_THROW(connection().init(map({{"player_id", Game::kPlayerId}}), true));
    EXPECT_EQ(heard.events, std::vector<std::string>{"on_connect_error:init_server_error"});
    use<ChatPushDispatcher>().unregister_server_handlers(table);
  }
  EXPECT_EQ(logged("init_server_fail"), 2);
}

TEST_F(ChatConnectionTest, LocalFailuresAnswerAtOnce) {
  use<Log>().open_log(true);
  std::vector<Value> replies;
  const RpcCallback keep = [&](const Value& reply) { replies.push_back(reply); };
  connection().rpc_chat(map({{"cmd", "get_chat_config"}}), keep);
  game().enter();
  use<Log>().open_log(true);  // Entering sets the level of the game's configuration.
  sockets().faults.never_writable = true;
  connection().init(map({{"player_id", Game::kPlayerId}}), true);
  connection().rpc_chat(map({{"cmd", "get_chat_config"}}), keep);
  sockets().faults.never_writable = false;
  wait_frames(Seconds(1));
  bool logged_in = false;
  connection().register_rpc_call_handlers(DESTINATION::PLAYER, [&] { return logged_in; });
  connection().rpc_chat(map({{"cmd", "get_chat_config"}}), keep);
  connection().login(DESTINATION::PLAYER, keep);
  frames();
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(show(replies[0]), R"({"code":-1,"message":"socket not init"})");
  EXPECT_EQ(show(replies[1]), R"({"code":-1,"message":"socket not connected"})");
  EXPECT_EQ(show(replies[2]), concat(R"({"code":)", CHAT_ERROR_CODES::CODE_NOT_LOGIN,
                                     R"(,"message":"call rpc on not login"})"));
  EXPECT_TRUE(includes(replies[3], R"({"code":0,"cmd":"login"})"));
  // The warnings name the failure in their own words, apart from the caller's text.
  for (const std::string_view msg : {"socket_not_init", "socket_not_connected", "check_rpc_call_start"})
    EXPECT_EQ(logged(concat(R"(msg\"] => \")", msg, R"(\")")), 1) << msg;
}

TEST_F(ChatConnectionTest, TheCommandWrappersAreReachableByName) {
  log_in();
  std::vector<Value> replies;
  const Callback keep([&](const Value& reply) { replies.push_back(reply); });
  call("vuvodez_chat_server", "delete_msg", {"chat", "s1", Value(), keep});
  call("vuvodez_chat_server", "ignore", {map(), keep});
  call("vuvodez_chat_server", "create_group", {list(), "hi", "g", keep});
  frames();
  const auto requests = chat_server().requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(show(requests[1]["message"]["msg_ids"]), "{}");
  EXPECT_EQ(show(requests[2]["message"]["data"]), R"({"group_types":[],"sessions":[]})");
  EXPECT_EQ(show(requests[3]["message"]["members"]), concat(R"([")", Game::kPlayerId, R"("])"));
  EXPECT_EQ(replies.size(), 3u);
}

// The parts of a request default when absent, and are refused when they are of another kind than the part.
TEST_F(ChatConnectionTest, ARequestPartOfAnotherKindIsRefused) {
  connect();
  EXPECT_TRUE(call("vuvodez_chat_data_pack", "pack_data", {map()})[0].is_text());
  for (const Value& request : {Value("str"), map({{"content_header", "str"}}), map({{"content_body", 5}}),
                               map({{"rpc_header", map()}}), map({{"content_header", Callback([] {})}})}) {
    EXPECT_FALSE(error_of([&] { call("vuvodez_chat_data_pack", "pack_data", {request}); }).empty())
        << show(request);
  }
}

// An older host that lacks one of the socket functions that the chat connection needs.
class ChatWithoutSocketTest : public ::testing::WithParamInterface<std::tuple<Os, std::string_view>>,
                              public Fixture {
 public:
  ChatWithoutSocketTest() : Fixture(std::get<0>(GetParam())) {}

 protected:
  std::string_view lacking() const { return std::get<1>(GetParam()); }
  // A minute of frames that tick chat each second.
  void frames_for_a_minute() {
    for (int second = 0; second < 60; ++second) {
      wait(Seconds(1));
      use<RoleChat>().tick();
    }
  }
  Game game_{world(), device()};
};
std::string without_socket_label(const ::testing::TestParamInfo<ChatWithoutSocketTest::ParamType>& info) {
  std::string name = os_label({std::get<0>(info.param), info.index}) + '_';
  for (const char c : std::get<1>(info.param)) name += std::isalpha(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}
INSTANTIATE_TEST_SUITE_P(, ChatWithoutSocketTest,
                         ::testing::Combine(::testing::Values(Os::kAndroid, Os::kIos, Os::kWindows),
                                            ::testing::Values("socket.connect", "socket.select",
                                                              "socket.status")),
                         without_socket_label);

// The attempts end at once, as a cycle does: every chat user hears that the connection is lost.
TEST_P(ChatWithoutSocketTest, TheLoginFailsAtALaterFrameAndIsNotRetried) {
  host().remove(lacking());
  game_.configure();
  GameHandlers heard;
  use<RoleChat>().init(heard.table({"on_login", "on_connect_lost"}));
  const Spy states = listen("chat_update_state");
  game_.enter();
  frames_for_a_minute();

  const std::string failure = concat(R"([false,7018004,"fd is nil, err: host lacks )", lacking(), R"("])");
  EXPECT_EQ(show(heard["on_login"].only()), failure);
  EXPECT_EQ(show(heard["on_connect_lost"].only()), "[0]");
  EXPECT_EQ(use<RoleChat>().get_last_error_msg(), concat("fd is nil, err: host lacks ", lacking()));
  const auto connect_errors = [&] {
    return std::count_if(states.calls().begin(), states.calls().end(),
                         [](const Values& call) { return call[0] == "connect_error"; });
  };
  EXPECT_EQ(connect_errors(), 1);

  // The game may ask again; each attempt answers, and the host's lack is logged once.
  const size_t frame = heard["on_login"].count();
  use<RoleChat>().retry_connect();
  EXPECT_EQ(heard["on_login"].count(), frame);
  frames_for_a_minute();
  EXPECT_EQ(heard["on_login"].count(), 2u);
  EXPECT_EQ(show(heard["on_login"].last()), failure);
  EXPECT_EQ(heard["on_connect_lost"].count(), 2u);
  EXPECT_EQ(connect_errors(), 2);
  EXPECT_EQ(logged(concat(lacking(), " 该函数不存在！！！！！")), 1);
}

}  // namespace
}  // namespace vuvodez::test
