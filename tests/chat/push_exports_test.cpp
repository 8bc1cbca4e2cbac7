/*
 * Calls the chat modules' push, reply and connection functions by module and function name, the
 * way call() reaches them, with a dotted name leading into a table such as SERVER_HANDLERS.
 * Results come back as return values or through a Spy given as the callback. Other effects are
 * checked in the C++ objects behind the modules, such as PlayerInfoCache and the handlers
 * registered with ChatCallbackManager. Order matters where a function needs earlier state: the
 * connection events need `init`, and the tests that fill the profile cache first configure and
 * enter the game and get the common scene.
 */
#include <gtest/gtest.h>

#include "tests/chat/chat_fixture.h"
#include "vuvodez/chat/account_chat.h"
#include "vuvodez/chat/callback_manager.h"
#include "vuvodez/core/text.h"
#include "vuvodez/player/player_info_cache.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kBase = "vuvodez_chat_base";

class PushExportsTest : public ChatTestOn<Os::kAndroid> {};

TEST_F(PushExportsTest, ThePushOperationsAreReachableByName) {
  const Value data = map({{"player_id", "7002"}});
  // The first element spells out std::pair so that the type of the list can be deduced; the others
  // are converted to it.
  for (const auto& [module, name] : {std::pair{kBase, "process_player_follow_add"},
                                     {kBase, "process_player_follow_be_add"},
                                     {kBase, "process_player_follow_del"},
                                     {kBase, "process_player_follow_be_del"},
                                     {kBase, "process_favor_change"},
                                     {"vuvodez_chat_friend", "process_friend_player_apply_refuse"},
                                     {"vuvodez_chat_friend", "process_friend_player_apply_delete"}}) {
    // A new Spy for each function, so that a count of 1 belongs to that function alone. Each
    // answers true and then the data it was given.
    const Spy answered;
    call(module, name, {data, answered});
    ASSERT_EQ(answered.count(), 1u) << name;
    EXPECT_TRUE(answered.only()[0].is_true()) << name;
    EXPECT_EQ(answered.only()[1], data) << name;
  }
  call("vuvodez_chat_friend", "process_friend_player_apply_refuse", {data});  // No callback: nothing.

  // The inner `cmd` selects the result list, and the entry is the inner `data` with the message's
  // `ts` added: {"player": "7002"} and 9 become one table.
  const Value friends =
      call(kBase, "process_friend_msgs",
           {list({map({{"ts", 9},
                       {"content", map({{"data", map({{"cmd", "friend_del"},
                                                      {"data", map({{"player", "7002"}})}})}})}})})})[0];
  EXPECT_EQ(show(friends["friend_del_msgs"]), R"([{"player":"7002","ts":9}])");

  const Spy sorted;
  // The part of the session id before the colon decides the bucket, here `quarvel`.
  call(kBase, "process_info_msg",
       {list({map({{"session_id", "system_quarvel:7001"}, {"msg_id", "1"}})}), sorted});
  ASSERT_EQ(sorted.count(), 1u);
  EXPECT_EQ(sorted.only()[0]["quarvel"].size(), 1u);

  const Spy channel_friend_add;
  use<ChatCallbackManager>().register_callback("chat",
                                               map({{"info_fb_friend_add", channel_friend_add.callback()}}));
  // The handler's name is put together from the arguments: "FB" in lower case and "friend_add"
  // give info_fb_friend_add. The last argument is passed on as it is.
  call(kBase, "callback_channel", {"chat", "FB", "friend_add", "entries"});
  EXPECT_EQ(show(channel_friend_add.only()), R"(["entries"])");

  // Before `init` there is no server-handler table, and the events do nothing.
  call(kBase, "SERVER_HANDLERS.on_connect_error", {"refused"});
  EXPECT_EQ(call(kBase, "get_last_error_msg")[0], "");
  // From here on the same event has an effect: its text becomes the last error message.
  call(kBase, "init");
  call(kBase, "SERVER_HANDLERS.on_connect_error", {"refused"});
  EXPECT_EQ(call(kBase, "get_last_error_msg")[0], "refused");

  const Spy login;
  call(kBase, "login", {"chat", login});
  frames();
  ASSERT_EQ(login.count(), 1u);
  // The game has not been configured in this test. The login still answers its callback, once, and
  // with a code other than 0.
  EXPECT_NE(login.only()[0]["code"], 0) << show(login.only());
}

TEST_F(PushExportsTest, RoleChatHandsEachBucketOfAMessagePushToItsHandler) {
  GameHandlers heard;
  use<ChatCallbackManager>().register_callback(
      "chat", heard.table({"info_system_msg", "info_chat_msg", "info_update_group", "info_friend_del",
                           "info_quarvel_msg"}));
  // One message serves three buckets. Its session id says "system_game", yet under `quarvel` it
  // goes to info_quarvel_msg: at this stage the bucket decides, and the id is not looked at again.
  const Value message = map({{"session_id", "system_game:7001"}, {"msg_id", "1"}});
  const Value friend_del =
      map({{"ts", 9},
           {"content", map({{"data", map({{"cmd", "friend_del"}, {"data", map({{"player", "7002"}})}})}})}});
  // The group bucket calls its handler once for each group, so two groups give two calls. Friend
  // messages are told apart by their inner `cmd`, which leads to info_friend_del.
  const struct {
    std::string_view bucket;
    Value messages;
    std::string_view handler;
    size_t calls;
  } cases[] = {
      {"system", list({message}), "info_system_msg", 1},
      {"chat_msg", list({message}), "info_chat_msg", 1},
      {"quarvel", list({message}), "info_quarvel_msg", 1},
      {"friend", list({friend_del}), "info_friend_del", 1},
      {"group", list({map({{"group_id", "group_1"}}), map({{"group_id", "group_2"}})}), "info_update_group",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bucket);
    call("vuvodez_chat", concat("INFO_MSG.", c.bucket), {c.messages});
    EXPECT_EQ(heard[std::string(c.handler)].count(), c.calls);
  }
}

TEST_F(PushExportsTest, TheChatInterfacesOfferTheirConnectionTablesByName) {
  game().configure();
  // Separate recorders, so that a call meant for one interface cannot be counted for the other.
  GameHandlers role, account;
  use<RoleChat>().init(role.table(), false);
  use<AccountChat>().init(account.table({"on_login", "info_system_msg"}));
  for (const std::string_view module : {"vuvodez_chat", "vuvodez_chat_account"}) {
    SCOPED_TRACE(module);
    GameHandlers& heard = module == "vuvodez_chat" ? role : account;
    EXPECT_TRUE(call(module, "RPC_CALL_HANDLERS.on_check_rpc_call_start")[0].is_false());
    // Marks the fetch of the chat token as running. The login that follows is therefore refused as
    // a repeated one, with the code checked below; without this step that code would not be
    // expected.
    call(module, "SERVER_INIT_HANDLERS.get_chat_token_start");
    call(module, "login");
    ASSERT_EQ(heard["on_login"].count(), 1u);
    EXPECT_EQ(heard["on_login"].only()[1], CHAT_ERROR_CODES::CODE_REPEAT_LOGIN_ON_GET_CHAT_TOKEN);
    call(module, "SERVER_INIT_HANDLERS.get_chat_token_end");
    call(module, "SERVER_INIT_HANDLERS.on_server_init_start");
    call(module, "SERVER_HANDLERS.on_disconnect");
    call(module, "SERVER_HANDLERS.on_error", {"broken", 1});
    // None of the events above amounts to a login, so the state must still be a plain false.
    EXPECT_TRUE(call(module, "is_login_succ")[0].is_false());
  }
  call("vuvodez_chat_account", "INFO_MSG.system", {list({map({{"session_id", "system_game:7001"}})})});
  EXPECT_EQ(account["info_system_msg"].count(), 1u);
}

TEST_F(PushExportsTest, TheReplyChecksAndTheSenderCacheAreReachableByName) {
  const Spy told;
  // The result tells the caller whether to stop. Code 0 with a callback gives false and calls
  // nothing.
  EXPECT_TRUE(call(kBase, "check_ret_fail", {told, map({{"code", 0}})})[0].is_false());
  // Without a callback the answer is true even for code 0, as there is nobody to give a result to.
  EXPECT_TRUE(call(kBase, "check_ret_fail", {Value(), map({{"code", 0}})})[0].is_true());
  EXPECT_TRUE(
      call(kBase, "check_ret_fail", {told, map({{"code", 5}, {"message", "m"}}), "get_msg"})[0].is_true());
  // `told` was passed to two checks but called by one: the failure hands on false, the code and
  // the message.
  EXPECT_EQ(show(told.only()), R"([false,5,"m"])");
  const Spy sent;
  EXPECT_TRUE(call(kBase, "check_send_ret_fail", {sent, map({{"code", 6}}), "s1"})[0].is_true());
  // The send variant adds the session id and an empty table, and a reply without a message gives
  // empty text.
  EXPECT_EQ(show(sent.only()), R"([false,6,"","s1",{}])");

  game().configure();
  game().enter();
  call(kBase, "get_common_scene");
  frames();
  // The sender has a user id and no player id, and the profile can still be looked up by that id
  // below.
  call(kBase, "_msgs_player_to_cache",
       {list({map({{"src_type", "user"},
                   {"reader_status", 0},
                   {"src_info", map({{"user_id", "7009"}, {"player_info", map({{"name", "Ida"}})}})}})})});
  EXPECT_TRUE(use<PlayerInfoCache>().get_player_info("7009", "chat").is_table());
}

TEST_F(PushExportsTest, ChangedProfilesMergeUnderTheirPlayerId) {
  // The older profile must be in the cache first, so that there is something to merge with.
  use<PlayerInfoCache>().add_player_info(
      "7002", map({{"player_id", "7002"}, {"account", "a2"}, {"player_info", map({{"player_name", "Bea"}})}}),
      PlayerInfoCache::kSourceHttp);
  for (const std::string_view name :
       {"process_friend_player_info_change", "process_player_follow_info_change"}) {
    const Spy changed;
    // The user id differs from the player id on purpose. A merge keyed by "7002x" would miss the
    // cached record.
    const Value entry =
        map({{"player_id", "7002"}, {"user_id", "7002x"}, {"player_info", map({{"player_name", "Cy"}})}});
    call(kBase, name, {map({{"user_list", list({entry})}}), changed});
    ASSERT_EQ(changed.count(), 1u) << name;
    // The answer is a list whose entries each hold a `player_info_list`. The changed name, "Cy",
    // must win over the cached "Bea".
    EXPECT_EQ(changed.only()[1].at(0)["player_info_list"].at(0)["player_info"]["player_name"], "Cy")
        << name << " " << show(changed.only());
  }
}

TEST_F(PushExportsTest, OnlyPersonalAndGroupMessagesLeaveTheirSendersProfilesInTheCache) {
  game().configure();
  game().enter();
  call(kBase, "get_common_scene");
  frames();
  // Each sender brings a full profile, so only the kind of session can explain why one is cached
  // and another is not.
  const auto from = [](std::string_view session, std::string_view sender) {
    return map({{"session_id", session},
                {"src_type", "user"},
                {"reader_status", 0},
                {"src_info", map({{"user_id", sender},
                                  {"player_id", sender},
                                  {"account", "a1"},
                                  {"player_info", map({{"name", sender}})}})}});
  };
  const Spy sorted;
  call(
      kBase, "process_info_msg",
      {list({from("system_game:7001", "7008"), from("7001:7009", "7009"), from("group_5", "7010")}), sorted});
  PlayerInfoCache& cache = use<PlayerInfoCache>();
  // The system message was sorted along with the others, but its sender leaves no profile.
  // "7001:7009" is a personal session and "group_5" a group, and both of their senders are kept.
  EXPECT_TRUE(cache.get_player_info("7008", "chat").is_nil());
  EXPECT_TRUE(cache.get_player_info("7009", "chat").is_table());
  EXPECT_TRUE(cache.get_player_info("7010", "chat").is_table());
}

}  // namespace
}  // namespace vuvodez::test
