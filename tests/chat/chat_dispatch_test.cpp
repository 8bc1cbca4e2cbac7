#include <gtest/gtest.h>

#include <stdexcept>

#include "sandbox/backend/cdn_service.h"
#include "tests/chat/chat_fixture.h"
#include "vuvodez/chat/callback_manager.h"
#include "vuvodez/chat/chat_log.h"
#include "vuvodez/chat/chat_socket.h"
#include "vuvodez/chat/chat_states.h"
#include "vuvodez/chat/chat_token.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/libs/http_tracing.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

class ChatDispatchTest : public ChatTestOn<Os::kAndroid> {};

TEST_F(ChatDispatchTest, AFailingPushHandlerIsReportedToTheGameAndTheNextFrameStillArrives) {
  use<Log>().open_log(true);
  Spy handlers_error;
  use<ChatCallbackManager>().register_callback(DESTINATION::PLAYER,
                                               map({{"on_handlers_error", handlers_error.callback()}}));
  const Spy topic = listen("chat_on_handlers_error");
  std::vector<Value> models;
  use<ChatPushDispatcher>().register_chat_handlers(DESTINATION::ACCOUNT, [](const Value&, const Value& body) {
    if (body["boom"].truthy()) throw Error("push handler broke");
  });
  use<ChatPushDispatcher>().register_chat_v2_handlers(
      DESTINATION::ACCOUNT, [&](const Value&, const Value& body) { models.push_back(body); });
  log_in();
  connection().login(DESTINATION::ACCOUNT);
  frames();
  chat_server().push(Game::kPlayerId, DESTINATION::ACCOUNT, map({{"boom", true}, {"token", "secret-1"}}));
  chat_server().push(Game::kPlayerId, DESTINATION::ACCOUNT, map({{"n", 2}}));
  frames();

  EXPECT_EQ(show(handlers_error.only()), R"(["","push handler broke"])");
  EXPECT_EQ(topic.count(), 1u);
  EXPECT_EQ(models.size(), 2u);  // The model handler runs despite the failure before it.
  EXPECT_EQ(logged("secret-1"), 0);
  EXPECT_EQ(logged(use<Profile>().get_player_token().text()), 0);
}

// A game in the process may throw any exception from its handlers, not only the SDK's own.
TEST_F(ChatDispatchTest, AnyExceptionOfAGameHandlerIsCaughtAndTheConnectionStaysUp) {
  Spy handlers_error;
  int throws_left = 1;
  use<ChatCallbackManager>().register_callback(
      DESTINATION::PLAYER, map({{"on_handlers_error", Callback([&](const Value& stack, const Value& text) {
                                   handlers_error.callback()(stack, text);
                                   if (throws_left-- > 0) throw std::logic_error("game handler broke too");
                                 })}}));
  std::vector<Value> pushes;
  use<ChatPushDispatcher>().register_chat_handlers(DESTINATION::PLAYER, [&](const Value&, const Value& body) {
    if (body["boom"].truthy()) throw std::runtime_error("push handler broke");
    pushes.push_back(body);
  });
  log_in();
  use<Log>().open_log(true);  // Entering sets the level of the game's configuration.
  chat_server().push(Game::kPlayerId, DESTINATION::PLAYER, map({{"boom", true}}));
  chat_server().push(Game::kPlayerId, DESTINATION::PLAYER, map({{"n", 2}}));
  connection().get_chat_config(DESTINATION::PLAYER,
                               [](const Value&) { throw std::runtime_error("reply callback broke"); });
  chat_server().push(Game::kPlayerId, DESTINATION::PLAYER, map({{"n", 3}}));
  frames();

  ASSERT_EQ(handlers_error.count(), 2u);
  EXPECT_EQ(show(handlers_error.calls()[0]), R"(["","push handler broke"])");
  EXPECT_EQ(show(handlers_error.calls()[1]), R"(["","reply callback broke"])");
  EXPECT_EQ(logged("chat_notify_cp_error"), 1);
  EXPECT_EQ(pushes.size(), 2u);
  EXPECT_EQ(connection().get_conn_status(), "CONNECTED");
}

TEST_F(ChatDispatchTest, StatesFollowTheTopicAndOnlyRoleChatLoginsCount) {
  ChatStates& states = use<ChatStates>();
  EXPECT_EQ(states.get_current_state(), "no_player_token");
  EXPECT_FALSE(states.can_retry_connect());
  states.init();
  states.init();
  connect();
  EXPECT_EQ(states.get_current_state(), "connected");
  states.publish(chat_state::LOGIN_SUCC, map({{"destination", "acc_chat"}}));
  EXPECT_EQ(states.get_current_state(), "connected");
  states.publish(chat_state::LOGIN_FAIL, map({{"destination", "chat"}}));
  EXPECT_TRUE(states.can_retry_connect());
  states.publish(chat_state::RETRY_CONNECT);
  EXPECT_FALSE(states.can_retry_connect());
  const Spy topic = listen(topic::chat::UPDATE_STATE);
  states.reset_current_state();
  EXPECT_EQ(states.get_current_state(), "no_player_token");
  EXPECT_EQ(topic.count(), 0u);
}

TEST_F(ChatDispatchTest, ServerHandlerTablesAreHeardOnceEachInOrder) {
  HeardEvents first, second;
  const ServerHandlersPtr table = first.table();
  ChatPushDispatcher& dispatcher = use<ChatPushDispatcher>();
  dispatcher.register_server_handlers(table);
  dispatcher.register_server_handlers(table);
  dispatcher.register_server_handlers(second.table());
  dispatcher.on_error("lost");
  dispatcher.unregister_server_handlers(table);
  dispatcher.on_disconnect();
  const std::string error = concat("on_error:lost:", CHAT_ERROR_CODES::CODE_DISPATCHER_ON_ERROR_NO_CODE);
  EXPECT_EQ(first.events, std::vector<std::string>{error});
  EXPECT_EQ(second.events, (std::vector<std::string>{error, "on_disconnect"}));
}

TEST_F(ChatDispatchTest, AGameTableIsRegisteredOverTheBridgeOnceAndRemovedOnlyByItself) {
  use<Log>().open_log(true);
  const ExportTable& dispatcher = *sdk().catalog().find("vuvodez_chat_push_dispatcher");
  Spy errors;
  const Value table = map({{"on_error", errors.callback()}});
  dispatcher.function("register_server_handlers")(table);
  dispatcher.function("register_server_handlers")(table);
  dispatcher.function("on_error")("lost");
  dispatcher.function("on_disconnect")();  // The table has no such member.
  dispatcher.function("unregister_server_handlers")(map({{"on_error", errors.callback()}}));
  dispatcher.function("on_error")("still", 7);
  dispatcher.function("unregister_server_handlers")(table);
  dispatcher.function("on_error")("gone", 8);
  ASSERT_EQ(errors.count(), 2u);
  EXPECT_EQ(show(errors.calls()[0]),
            concat(R"(["lost",)", CHAT_ERROR_CODES::CODE_DISPATCHER_ON_ERROR_NO_CODE, "]"));
  EXPECT_EQ(show(errors.calls()[1]), R"(["still",7])");
  EXPECT_EQ(logged("exec_server_handler_method_not_found"), 1);
  EXPECT_THROW(dispatcher.function("register_server_handlers")("not a table"), Error);
}

// The game may fill or change its table after registering it: each event reads the member it has then.
TEST_F(ChatDispatchTest, AGameTableIsReadAtEachEvent) {
  use<Log>().open_log(true);
  const ExportTable& dispatcher = *sdk().catalog().find("vuvodez_chat_push_dispatcher");
  Spy first, second;
  const Value table = map();
  dispatcher.function("register_server_handlers")(table);
  dispatcher.function("on_connected")();
  table.set("on_connected", first.callback());
  dispatcher.function("on_connected")();
  table.set("on_connected", second.callback());
  dispatcher.function("on_connected")();
  table.set("on_connected", Value());
  dispatcher.function("on_connected")();
  EXPECT_EQ(first.count(), 1u);
  EXPECT_EQ(second.count(), 1u);
  EXPECT_EQ(logged("exec_server_handler_method_not_found"), 2);
}

// A chat host configured empty: the header leaves the address out and still names the port.
TEST_F(ChatDispatchTest, TheLogHeaderNamesThePortOfAServerWithoutAnAddress) {
  game().restart();
  game().params = map({{"overseas", true}, {"server_domain", "games.example.org"}, {"publish_area", "sg"}});
  game().configure();
  backend().service<CdnService>().entry("sg")["pf_chat"].set("host", "");
  use<CdnConfig>().init_config(Callback([] {}));
  settle();
  game().enter();
  std::string header;
  auto table = std::make_shared<ServerHandlers>();
  table->on_connect_start = [&] {
    ChatLogUtil& log = use<ChatLogUtil>();
    log.resset_header();
    header = log.header().text_or("");
  };
  use<ChatPushDispatcher>().register_server_handlers(table);
  connection().init(map({{"player_id", Game::kPlayerId}}), true);
  frames();
  use<ChatPushDispatcher>().unregister_server_handlers(table);
  EXPECT_TRUE(contains_text(header, "socket_port=")) << header;
  EXPECT_FALSE(contains_text(header, "socket_addr=")) << header;
}

TEST_F(ChatDispatchTest, GlobalCallbacksReachEveryTableAndPublishOnce) {
  ChatCallbackManager& manager = use<ChatCallbackManager>();
  Spy role, account;
  manager.register_callback("chat", map({{"on_connected", role.callback()}}));
  manager.register_callback("acc_chat", map({{"on_connected", account.callback()}}));
  const Spy topic = listen("chat_on_connected"), account_topic = listen("acc_chat_on_connected");
  manager.global_callback(HANDLER_NAME::ON_CONNECTED);
  EXPECT_EQ(role.count() + account.count() + topic.count(), 3u);
  EXPECT_EQ(account_topic.count(), 0u);

  const Spy login_topic = listen("acc_chat_on_login");
  manager.unregister_callback("acc_chat");
  manager.callback("acc_chat", HANDLER_NAME::ON_LOGIN, {true});
  EXPECT_EQ(login_topic.count(), 1u);
  EXPECT_EQ(manager.get_channel_handler_name("FB", "friend_del"), "info_fb_friend_del");
  EXPECT_EQ(manager.get_channel_handler_name({}, "friend_del"), Value());

  // A game that registers no table for role chat has none: its events are heard as unhandled.
  use<Log>().open_log(true);
  call("vuvodez_chat_callback_manager", "register_callback", {"chat", Value()});
  manager.callback("chat", HANDLER_NAME::ON_LOGIN, {true});
  EXPECT_EQ(logged("get_game_handler_fail"), 1);
}

TEST_F(ChatDispatchTest, TheSeventeenthRejectionWithinFourMinutesIsATokenError) {
  game().enter();
  HeardEvents heard;
  use<ChatPushDispatcher>().register_server_handlers(heard.table());
  chat_server().reject_logins("CHAT 400 token rejected\r\n", 18);
  for (int attempt = 0; attempt < 18; ++attempt) {
    connection().init(map({{"player_id", Game::kPlayerId}}), false);
    frames();
    connection().login(DESTINATION::PLAYER);
    frames();
    wait(Seconds(1));
  }
  std::vector<std::string> errors;
  for (const std::string& event : heard.events) {
    if (event.starts_with("on_error:")) errors.push_back(event.substr(event.rfind(':') + 1));
  }
  ASSERT_EQ(errors.size(), 18u);
  EXPECT_EQ(errors[15], "400");
  EXPECT_EQ(errors[16], to_text(CHAT_ERROR_CODES::CODE_SOCKET_TOKEN_ERROR));
  EXPECT_EQ(errors[17], "400");
}

TEST_F(ChatDispatchTest, AnAcceptedFrameWhoseHandlerReconnectsStillStartsTheRejectionCountOver) {
  game().enter();
  HeardEvents heard;
  use<ChatPushDispatcher>().register_server_handlers(heard.table());
  const std::string line = "CHAT 400 token rejected\r\n";
  chat_server().reject_logins(line, 16);
  for (int attempt = 0; attempt < 16; ++attempt) {
    connection().init(map({{"player_id", Game::kPlayerId}}), false);
    frames();
    connection().login(DESTINATION::PLAYER);
    frames();
  }
  connection().init(map({{"player_id", Game::kPlayerId}}), false);
  frames();
  connection().login(DESTINATION::PLAYER, [&](const Value&) {
    connection().init(map({{"player_id", Game::kPlayerId}}), false);
  });
  frames();
  chat_server().reject_logins(line, 1);
  connection().login(DESTINATION::PLAYER);
  frames();
  // A new window opens: the rejection is not the token error of the old one.
  EXPECT_TRUE(heard.events.back().ends_with(":400")) << heard.events.back();
}

class ChatResolverTest : public ChatTestOn<Os::kIos> {};

TEST_F(ChatResolverTest, ALookupThatNeverEndsFailsAfterFifteenPolls) {
  game().enter();
  HeardEvents heard;
  use<ChatPushDispatcher>().register_server_handlers(heard.table());
  sockets().lookup = LookupResult::kPending;
  connection().init(map({{"player_id", Game::kPlayerId}}), true);
  wait_frames(Seconds(3));
  ASSERT_EQ(heard.events.size(), 2u);
  EXPECT_EQ(heard.events[1], "on_connect_error:lresolve err: resolve request timeout limit:3 ret:nil");

  sockets().lookup = LookupResult::kAddress;
  connection().init(map({{"player_id", Game::kPlayerId}}), true);
  wait_frames(Seconds(1));
  EXPECT_EQ(connection().get_conn_status(), "CONNECTED");
  EXPECT_EQ(sockets().lookups(), 2);
}

TEST_F(ChatResolverTest, LookupsWithoutAnAddressFail) {
  game().enter();
  HeardEvents heard;
  use<ChatPushDispatcher>().register_server_handlers(heard.table());
  for (const LookupResult result : {LookupResult::kEmpty, LookupResult::kNoAddr, LookupResult::kFailed}) {
    sockets().lookup = result;
    connection().init(map({{"player_id", Game::kPlayerId}}), true);
    wait_frames(Seconds(1));
  }
  std::vector<std::string> errors;
  for (const std::string& event : heard.events) {
    if (event.starts_with("on_connect_error:")) errors.push_back(event);
  }
  EXPECT_EQ(errors, (std::vector<std::string>{"on_connect_error:lresolve: dns resolve count 0",
                                              "on_connect_error:lresolve: dns resolve target_addr is nil",
                                              "on_connect_error:lresolve err: host not found"}));
}

// A host that writes its empty answer as {} has found no address, as one that writes [].
TEST_F(ChatResolverTest, AnEmptyRecordFromTheHostIsALookupWithoutAddresses) {
  game().enter();
  HeardEvents heard;
  use<ChatPushDispatcher>().register_server_handlers(heard.table());
  host().sync_function("resolve.request_wait", [](int64_t) -> Values { return {true, map()}; });
  connection().init(map({{"player_id", Game::kPlayerId}}), true);
  wait_frames(Seconds(1));
  EXPECT_EQ(heard.events.back(), "on_connect_error:lresolve: dns resolve count 0");
}

TEST_F(ChatResolverTest, AServerAddressThatIsNoNameFailsItsLookupAtOnce) {
  std::vector<std::string> errors;
  ChatSocketHandlers handlers{
      .on_connect_start = [] {},
      .on_connecting = [] {},
      .on_connected = [] {},
      .on_connect_error = [&](const std::string& message, const std::string&) { errors.push_back(message); },
      .on_disconnect = [] {},
      .on_error = [](const std::string&, int64_t) {},
      .on_message = [](std::string_view) { return ChatParse{}; }};
  for (const Value& address : {Value(5), Value("")}) {
    const auto socket =
        ChatSocket::make(sdk(), map({{"addr", address}, {"port", 7100}, {"socket_type", "TCP"}}), handlers);
    socket->run();
    wait_frames(Seconds(4));
  }
  EXPECT_EQ(errors, (std::vector<std::string>{"lresolve err: 5", "lresolve err: "}));
}

TEST_F(ChatDispatchTest, NativeModulesReachTheHandlerNamesSocketStatusAndLogRecordsByName) {
  EXPECT_EQ(variable("vuvodez_chat_callback_manager", "HANDLER_NAME.ON_LOGIN"), "on_login");
  EXPECT_EQ(variable("vuvodez_chat_callback_manager", "HANDLER_NAME.INFO_QUARVEL_MSG"), "info_quarvel_msg");
  EXPECT_EQ(variable("vuvodez_chat_callback_manager", "HANDLER_NAME.CHANNEL_FRIEND_ADD"), "friend_add");
  EXPECT_EQ(variable("vuvodez_chat_socket", "CHAT_CONNECTED"), "CONNECTED");
  EXPECT_TRUE(contains_text(call("vuvodez_chat_log_util", "header")[0].text_or(""), "voice_mute=false"));
  EXPECT_EQ(show(call("vuvodez_chat_log_util", "simple_group_info", {map({{"group_id", "g1"}})})[0]),
            R"({"enable_voice":false,"group_id":"g1","member_infos":[],"name":"name_miss",)"
            R"("sync_member":false,"type":"type_miss","voice_channel_mode":"mode_miss"})");
  EXPECT_EQ(variable("vuvodez_chat_jf", "ACTION.CONNECT_FAIL"), "chat_connect_fail");
  const ExportTable& jf = *sdk().catalog().find("vuvodez_chat_jf");
  EXPECT_TRUE(jf.has("login_succ") && jf.has("re_login"));
  ASSERT_NE(sdk().catalog().find("vuvodez_chat_rpc_tracing"), nullptr);
  EXPECT_EQ(call("vuvodez_chat_rpc_tracing", "RPC.opentracing_enable")[0],
            Value(use<HttpTracing>().opentracing_enable()));
}

TEST_F(ChatDispatchTest, ConnectionConstantsAreReachableByName) {
  EXPECT_EQ(show(variable("vuvodez_chat_server", "DEFAULT_SERVER_PORTS")), "[12345,443,80]");
  EXPECT_EQ(variable("vuvodez_chat_server", "MAX_ID"), 10000000);
  EXPECT_EQ(variable("vuvodez_chat_server", "heart_beat_interval"), 60);
  EXPECT_EQ(variable("vuvodez_chat_server", "heart_beat_max_timeout_count"), 5);
  EXPECT_EQ(variable("vuvodez_chat_socket", "CONNECT_TIMEOUT"), 5);
  EXPECT_EQ(variable("vuvodez_chat_socket", "MAX_GET_NATIVE_RESOLVE_TIMES"), 15);
  EXPECT_EQ(variable("vuvodez_chat_socket", "PRE_GET_NATIVE_SEC"), 0.2);
  EXPECT_EQ(variable("vuvodez_chat_socket", "PRE_RESOLVE_TIMEOUT_SEC"), 3);
  EXPECT_EQ(variable("vuvodez_chat_socket", "appear_400_max_count"), 15);
  EXPECT_EQ(variable("vuvodez_chat_socket", "appear_check_duration"), 240);
}

}  // namespace
}  // namespace vuvodez::test
