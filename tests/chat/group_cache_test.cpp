#include <gtest/gtest.h>

#include "sandbox/backend/player_directory_service.h"
#include "tests/chat/chat_fixture.h"
#include "vuvodez/chat/callback_manager.h"
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/chat/voice/voice.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/text.h"
#include "vuvodez/player/player_info.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kCache = "vuvodez_chat_cache";

// `mute` is false here, so a "!" shown by voice_users() can come only from the second flag.
Value voice_user(std::string_view id, bool management_mute) {
  return map({{"user_id", id}, {"mute", false}, {"management_mute", management_mute}});
}

// Both voice users may be sent as muted by management, but only 7001 is an administrator of the
// channel. That pair shows the exemption: once stored, the list reads "7001 7002! ". The type
// "team" and `enable_voice` matter to the tests of the listing, the ignore settings and the voice
// channel.
Value voice_group(std::string_view id) {
  return map({{"group_id", id},
              {"info", map({{"name", "raid"}, {"type", "team"}})},
              {"attr", map({{"enable_voice", true}, {"voice_channel_administrator", list({"7001"})}})},
              {"member_infos", list()},
              {"voice_channel_users", list({voice_user("7001", true), voice_user("7002", true)})}});
}

// The user ids of the cached group's voice users, with "!" after those muted by management.
std::string voice_users(const Value& group) {
  std::string shown;
  for (const Value& user : group["voice_channel_users"].items()) {
    // An entry without an id is shown as "nil", and an absent flag counts as not muted, so
    // {"mute": true} alone gives "nil ".
    shown += to_text(user["user_id"]) + (user["management_mute"].is_true() ? "! " : " ");
  }
  return shown;
}

class GroupCacheTest : public ChatTestOn<Os::kAndroid> {
 protected:
  // Gives the first result of the call, which is nil for a group that is not cached. Fetch again
  // after a change: a Value obtained earlier does not follow the cache.
  Value cached(std::string_view id) { return call(kCache, "get_group", {id})[0]; }
};

TEST_F(GroupCacheTest, StoresCopiesKeepsOtherGroupsAndNeverMutesAnAdministratorByManagement) {
  // Created before the login list is stored, to show that login_group adds to the cache and does
  // not replace it.
  call(kCache, "create_group", {map({{"group_id", "group_c"}})});
  const Value a = voice_group("group_a");
  // The third entry has no group id. It must be passed over without stopping the two before it
  // from being stored.
  call(kCache, "login_group", {list({a, map({{"group_id", "group_b"}}), map({{"name", "no id"}})})});
  for (const std::string_view id : {"group_a", "group_b", "group_c"})
    EXPECT_TRUE(cached(id).is_table()) << id;
  // Both users were sent with the flag set; storing the record cleared it for 7001, who is in the
  // administrator list.
  EXPECT_EQ(voice_users(cached("group_a")), "7001 7002! ");

  // Neither the stored record nor a copy handed out reaches the cache.
  a["info"].set("name", "changed");
  // A const Value still lets its table be changed, so constness protects nothing here. The copies
  // made by the cache do, both when it stores and when it hands out.
  cached("group_a")["info"].set("name", "changed too");
  EXPECT_EQ(cached("group_a")["info"]["name"], "raid");

  // Removals come first; a removed and updated user comes back with the update's fields only.
  call(kCache, "voice_channel_user_change_update_group",
       {"group_a", map({{"7002", true}}),
        map({{"7001", map({{"management_mute", true}})},
             {"7002", map({{"user_id", "7002"}, {"mute", true}})},
             {"7003", map({{"user_id", "7003"}, {"management_mute", true}})}})});
  const Value group = cached("group_a");
  // Traced: the list starts as 7001, 7002!. Removing 7002 leaves 7001. The updates then set the
  // flag on 7001, where it is cleared again for an administrator, append 7002 with no flag, and
  // append 7003, whose flag stays.
  EXPECT_EQ(voice_users(group), "7001 7002 7003! ");
  // Had the update been merged before the removal, 7002 would be gone; had the removal been
  // skipped, the old `management_mute` would still be in this table.
  EXPECT_EQ(show(group["voice_channel_users"].at(1)), R"({"mute":true,"user_id":"7002"})");
  // A change for a group that is not cached creates no record, and nil is accepted in place of the
  // updates.
  call(kCache, "voice_channel_user_change_update_group", {"group_z", map({{"7001", true}}), Value()});
  EXPECT_EQ(cached("group_z"), Value());

  call(kCache, "delete_group", {"group_b"});
  EXPECT_EQ(cached("group_b"), Value());
  EXPECT_EQ(variable(kCache, "EXPRIED_TIME"), 60);

  // A type that cannot key the listing leaves its group out of it.
  call(kCache, "create_group", {map({{"group_id", "group_t"}, {"info", map({{"type", map({{"a", 1}})}})}})});
  // The result is keyed by group type, with the groups of that type below each key.
  const Value by_type = call(kCache, "get_all_groups")[0];
  EXPECT_EQ(by_type["team"].size(), 1u) << show(by_type);
  // Three groups are cached at this point: group_a, group_c and group_t. Only group_a has a type
  // that is text, so "team" is the only key; group_c, which has no type at all, adds none either.
  EXPECT_EQ(by_type.size(), 1u) << show(by_type);
  call(kCache, "set_ignore_data", {map({{"group_types", list({"team"})}})});
  // The ignored type is compared with a type that is a table. The answer has to be a plain false,
  // not nil or an error.
  EXPECT_TRUE(call(kCache, "is_ignore_session", {"group_t"})[0].is_false());
}

TEST_F(GroupCacheTest, IgnoreSettingsAndTheLifetimeSetting) {
  call(kCache, "login_group", {list({map({{"group_id", "group_untyped"}})})});
  call(kCache, "set_ignore_data", {map({{"group_types", list({""})}})});
  // A cached group without a type has the type "".
  EXPECT_TRUE(call(kCache, "is_ignore_session", {"group_untyped"})[0].is_true());
  // The rule for untyped groups needs a cached record. An id the cache does not know is not taken
  // for an untyped group.
  EXPECT_FALSE(call(kCache, "is_ignore_session", {"group_other"})[0].is_true());

  // Ids of the wrong kind from the server are left out, the others kept.
  call(kCache, "set_ignore_data", {map({{"sessions", list({map(), "7001:7002", 1.5})}})});
  // A session id is matched by itself, with no cached group behind it. The table before it in the
  // list and the 1.5 after it do not disturb the match.
  EXPECT_TRUE(call(kCache, "is_ignore_session", {"7001:7002"})[0].is_true());
  const Value odd = voice_group("group_odd");
  // The unusable administrator id stands first on purpose: 7001 behind it must still be recognised
  // and exempted.
  odd["attr"].set("voice_channel_administrator", list({map(), "7001"}));
  odd["voice_channel_users"].push(map({{"mute", true}}));  // No user id.
  call(kCache, "create_group", {odd});
  call(kCache, "voice_channel_user_change_update_group",
       {"group_odd", map(), map({{"7002", map({{"mute", true}})}})});
  // Here 7002 is updated without being removed, so {"mute": true} is merged into the old entry and
  // its management flag survives. Compare the test above, where removal first dropped that flag.
  // The entry without an id stays, at the end.
  EXPECT_EQ(voice_users(cached("group_odd")), "7001 7002! nil ");

  // Text is refused even when it reads as a number. The error comes before anything is assigned,
  // which is why the value checked below is still 60 after both refused calls.
  EXPECT_NE(error_of([&] { call(kCache, "set_expried_time", {"10"}); }).find("expried_time must be number"),
            std::string::npos);
  EXPECT_NE(error_of([&] { call(kCache, "init", {"10"}); }).find("expried_time must be number"),
            std::string::npos);
  EXPECT_EQ(variable(kCache, "EXPRIED_TIME"), 60);
  call(kCache, "init", {30});
  EXPECT_EQ(variable(kCache, "EXPRIED_TIME"), 30);
}

// Role chat logged in, with the game's handlers of group pushes.
class GroupPushTest : public ChatTestOn<Os::kAndroid> {
 protected:
  // Only the handlers named here are recorded in `heard`. A failed ASSERT leaves this function
  // alone and not the test that called it, and it needs a void return type.
  void start_chat() {
    start_role_chat(
        heard.table({"on_login", "info_update_group", "info_create_voice_group", "info_delete_voice_group",
                     "info_delete_group", "info_group_msg", "on_handlers_error"}));
    ASSERT_EQ(heard["on_login"].count(), 1u);
  }
  void push(Value body) {
    // The push is delivered while frames run, so a check made before frames() would see the state
    // from before it.
    chat_server().push(Game::kPlayerId, "chat", body);
    frames();
  }
  // Counts add up over a whole test and are not reset by a push, so later checks must expect
  // running totals.
  GameHandlers heard;
};

// Both members carry the same user id and differ only in kind, so the kind alone decides which of
// them is filled from the profile set here.
TEST_F(GroupPushTest, AFilledMemberKeepsItsIdsAndKind) {
  backend().service<PlayerDirectoryService>().set_profile(map({{"player_id", "7002"},
                                                               {"account", "a1"},
                                                               {"server_id", "s1"},
                                                               {"player_info", map({{"name", "Bea"}})}}));
  start_chat();
  const Value group = voice_group("group_m");
  group.set("member_infos", list({map({{"user_id", "7002"}, {"user_type", "player"}}),
                                  map({{"user_id", "7002"}, {"user_type", "robot"}})}));
  push(map({{"cmd", "info_create_group"}, {"group", group}}));
  const Value member = use<ChatCache>().get_group("group_m")["member_infos"].at(0);
  EXPECT_EQ(member["player_info"]["name"], "Bea") << show(member);
  EXPECT_EQ(show(use<ChatCache>().get_group("group_m")["member_infos"].at(1)),
            R"({"user_id":"7002","user_type":"robot"})")
      << "a kind without profiles stays as sent";
  // Compared as a subset, because the filled member also carries what the profile brought, such as
  // `player_info`.
  EXPECT_TRUE(includes(member, R"({"user_id":"7002","chat_user_id":"7002","user_type":"player"})"))
      << show(member);
}

TEST_F(GroupPushTest, AGroupWhoseIdCannotKeyTheCacheIsLeftOutAndTheLoginStands) {
  // Set before start_chat(), since the login is what fetches the groups. The two unusable ids come
  // first, so group_ok is reached only if they are passed over one by one.
  chat_server().set_groups(
      Game::kPlayerId, list({map({{"group_id", map({{"a", 1}})}, {"attr", map({{"enable_voice", true}})}}),
                             map({{"group_id", 1.5}}), map({{"group_id", "group_ok"}})}));
  start_chat();
  EXPECT_TRUE(heard["on_login"].only()[0].is_true()) << show(heard["on_login"].only());
  EXPECT_TRUE(use<ChatCache>().get_group("group_ok").is_table());
  push(map({{"cmd", "info_create_group"}, {"group", map({{"group_id", list({1})}})}}));
  push(map({{"cmd", "info_update_group"}, {"group_id", 2.5}, {"put", list()}}));
  // The cache can hold nothing under 2.5, yet the game is still told of the update once.
  EXPECT_EQ(heard["info_update_group"].count(), 1u);
  // A voice token under such an id names no voice channel.
  for (const Value& id : {map({{"a", 1}}), Value(2.5)}) {
    push(map({{"cmd", "info_update_group"},
              {"group_id", id},
              {"group", map({{"group_id", id}, {"personal_info", map({{"agora_channel_token", "t"}})}})}}));
  }
  // Covers all the pushes above: an id that cannot be used must be handled quietly and not end as
  // an error raised inside a handler.
  EXPECT_EQ(heard["on_handlers_error"].count(), 0u);
}

// Group 41 goes by a server push and group 42 by the cache module's own function. One has a type
// and the other has none, so both deletions have to cope with a number as the key.
TEST_F(GroupPushTest, AGroupWithANumberIdIsDeletedByItsPushAndByTheGame) {
  start_chat();
  push(map(
      {{"cmd", "info_create_group"}, {"group", map({{"group_id", 41}, {"info", map({{"type", "team"}})}})}}));
  push(map({{"cmd", "info_create_group"}, {"group", map({{"group_id", 42}})}}));
  ASSERT_TRUE(use<ChatCache>().get_group(41).is_table());
  push(map({{"cmd", "info_delete_group"}, {"group_id", 41}, {"reason", 1}}));
  EXPECT_EQ(heard["info_delete_group"].count(), 1u);
  EXPECT_TRUE(use<ChatCache>().get_group(41).is_nil());
  call(kCache, "delete_group", {42});
  EXPECT_TRUE(use<ChatCache>().get_group(42).is_nil());
}

TEST_F(GroupPushTest, AnUpdateEntryWithoutAUsableFieldNameIsSkippedAndTheOthersApply) {
  start_chat();
  push(map({{"cmd", "info_create_group"}, {"group", map({{"group_id", "group_u"}, {"owner", "7001"}})}}));
  // Of the four `put` entries one has no `k`, one has a table as `k`, and one is the number 7,
  // which leaves `info`. Of the three `delete` entries only `owner` names a field.
  push(map({{"cmd", "info_update_group"},
            {"group_id", "group_u"},
            {"put", list({map({{"v", 1}}), map({{"k", map()}, {"v", 2}}),
                          map({{"k", "info"}, {"v", map({{"type", "team"}})}}), 7})},
            {"delete", list({map(), map({{"k", "owner"}}), "x"})}}));
  // One push gives one call to the game, however many entries it lists or skips.
  EXPECT_EQ(heard["info_update_group"].count(), 1u);
  const Value group = use<ChatCache>().get_group("group_u");
  EXPECT_EQ(group["info"]["type"], "team") << show(group);
  EXPECT_TRUE(group["owner"].is_nil()) << show(group);
}

TEST_F(GroupPushTest, VoiceUserChangesReachTheCachedVoiceUsers) {
  start_chat();
  push(map({{"cmd", "info_create_group"}, {"group", voice_group("group_v")}}));
  push(map({{"cmd", "info_voice_channel_user_change"},
            {"group_id", "group_v"},
            {"updates", list({map({{"user_id", map()}}), map({{"user_id", "7003"}, {"mute", true}})})},
            {"removes", list({"7002"})}}));
  // The push sends lists, while the cache function called by name takes tables keyed by user id.
  // Traced: 7002 is removed, the entry whose id is a table is dropped, and 7003 is appended
  // without a management flag. 7001 lost its flag when the group was stored.
  EXPECT_EQ(voice_users(use<ChatCache>().get_group("group_v")), "7001 7003 ");
}

TEST_F(GroupPushTest, EachPinnedMessageGivesAGroupCopyAndTheCacheKeepsThePins) {
  start_chat();
  push(map({{"cmd", "info_create_group"}, {"group", voice_group("group_p")}}));
  // `sticky_data` is what makes a message a pin; the text in it is what the group's list shows.
  const auto pinned = [](std::string_view msg_id, std::string_view text) {
    return map({{"msg_id", msg_id},
                {"session_id", "group_p"},
                {"src_type", "system"},
                {"content", map()},
                {"sticky_data", map({{"text", text}})}});
  };
  // Four pins, three for the cached group. The second m1 replaces the first in its place and does
  // not move behind m2.
  push(map({{"cmd", "info_msg"},
            {"msgs", list({pinned("m1", "first"), pinned("m2", "second"), pinned("m1", "first again"),
                           map({{"msg_id", "m9"},
                                {"session_id", "group_unknown"},
                                {"src_type", "system"},
                                {"sticky_data", map({{"text", "lost"}})}})})}}));
  const Spy& updated = heard["info_update_group"];
  ASSERT_EQ(updated.count(), 3u);
  const auto pins = [](const Value& group) {
    std::string shown;
    for (const Value& pin : group["sticky_data"].items())
      shown += concat(pin["msg_id"], "=", pin["text"], " ");
    return shown;
  };
  // The three calls are read only after the whole push is over. If they shared one table, the
  // first would already show m2 and "first again".
  EXPECT_EQ(pins(updated.calls()[0][0]), "m1=first ");
  EXPECT_EQ(pins(updated.calls()[1][0]), "m1=first m2=second ");
  EXPECT_EQ(pins(updated.calls()[2][0]), "m1=first again m2=second ");
  EXPECT_EQ(pins(use<ChatCache>().get_group("group_p")), "m1=first again m2=second ");
  // A pin for a group that is not cached gives no update and must not create a record.
  EXPECT_EQ(use<ChatCache>().get_group("group_unknown"), Value());
  // What the game got is its own.
  updated.calls()[2][0].set("sticky_data", list());
  EXPECT_EQ(use<ChatCache>().get_group("group_p")["sticky_data"].size(), 2u);
}

TEST_F(GroupPushTest, ADeletedGroupLeavesTheVoiceChannelThatWasJoinedForIt) {
  start_chat();
  size_t deleted = 0;
  for (const Value& id : {Value("group_d"), Value(44)}) {  // A number from the server is its own id too.
    // voice_group() takes text only, so the id is set afterwards to let the loop use the number 44
    // as well.
    const Value group = voice_group("");
    group.set("group_id", id);
    push(map({{"cmd", "info_create_group"}, {"group", group}}));
    // Creating a group with voice enabled is enough for its channel to be known; the deletion
    // below depends on that.
    ASSERT_TRUE(use<Voice>().is_voice_channel(id)) << show(id);
    // The group's record loses its voice settings; the join parameters stay with the voice facade.
    push(map({{"cmd", "info_update_group"}, {"group_id", id}, {"delete", list({map({{"k", "attr"}})})}}));
    // With `attr` already gone, the cached record no longer tells that the group had voice.
    // Leaving the channel has to rest on what was kept from the join.
    push(map({{"cmd", "info_delete_group"}, {"group_id", id}, {"reason", 1}}));
    ++deleted;
    ASSERT_EQ(heard["info_delete_voice_group"].count(), deleted) << show(id);
    EXPECT_EQ(heard["info_delete_voice_group"].last()[0], id);
    EXPECT_FALSE(use<Voice>().is_voice_channel(id));
    EXPECT_EQ(heard["info_delete_group"].count(), deleted);
  }
}

TEST_F(GroupPushTest, AGameHandlerThatThrowsHoldsBackNoLaterPushOfItsGroup) {
  start_chat();
  int updates = 0;
  use<ChatCallbackManager>().register_callback("chat", map({{"info_update_group", Callback([&] {
                                                               if (++updates == 1)
                                                                 throw Error("the game's own fault");
                                                             })}}));
  // Answered at once, and after a profile fetch.
  for (const Value& members : {list(), list({map({{"user_id", "7002"}, {"user_type", "player"}})})}) {
    // Starts the count again so that the first update of each round throws, once without members
    // and once with a member to look up.
    updates = 0;
    const Value update = map(
        {{"cmd", "info_update_group"}, {"group", map({{"group_id", "group_t"}, {"member_infos", members}})}});
    push(update);
    push(update);
    // Traced: the first push raises the count to 1 and throws, the second raises it to 2. If the
    // throw left the group's pushes waiting, the count would stay at 1.
    EXPECT_EQ(updates, 2) << show(members);
  }
}

TEST_F(GroupPushTest, TheListsOfOneMessagePushReachTheGameInTheTablesOrder) {
  std::vector<std::string> order;
  Value handlers = map({{"on_login", heard["on_login"].callback()}});
  for (const std::string_view name :
       {"info_group_invited", "info_system_chat", "info_system_msg", "info_chat_msg", "info_personal_msg",
        "info_group_msg", "info_quarvel_msg", "info_update_group"}) {
    // `order` is captured by reference and outlives the handlers' use of it here; `name` is
    // copied, and the literal it points to lasts.
    handlers.set(name, Callback([&order, name] { order.emplace_back(name); }));
  }
  // 7002 is the sender of the messages and 7003 the inviter. Both must be found, or the invitation
  // would not be reported.
  for (const std::string_view id : {"7002", "7003"}) {
    backend().service<PlayerDirectoryService>().set_profile(map(
        {{"player_id", id}, {"account", "a1"}, {"server_id", "s1"}, {"player_info", map({{"name", id}})}}));
  }
  start_role_chat(handlers);
  push(map({{"cmd", "info_create_group"}, {"group", voice_group("group_o")}}));
  // `extra` replaces whole top-level fields: an invitation's `content` takes the place of the text
  // content and is not merged with it.
  const auto message = [](std::string_view session, Value extra = map()) {
    const Value m = map({{"msg_id", session},
                         {"session_id", session},
                         {"src_type", "user"},
                         {"src_info", map({{"user_id", "7002"}})},
                         {"content", map({{"type", "text"}, {"data", "hi"}})}});
    m.update(extra);
    return m;
  };
  // The messages are sent in an order unlike the expected one, with the invitation last, so that
  // the result cannot come from arrival order.
  push(map(
      {{"cmd", "info_msg"},
       {"msgs",
        list({message("system_quarvel:7001"), message("7001:7002"),
              message("group_o", map({{"sticky_data", map({{"text", "pin"}})}})), message("system_game:7001"),
              message(
                  "system_chat_group:7001",
                  map({{"content", map({{"type", "chat_group_invite"},
                                        {"data", map({{"inviter", map({{"user_id", "7003"}})}})}})}}))})}}));
  // Five messages give seven calls. The personal message is also reported as a chat message, and
  // the pinned group message also gives a group update, which comes last.
  EXPECT_EQ(
      join(order, " "),
      "info_group_invited info_system_msg info_chat_msg info_personal_msg info_group_msg info_quarvel_msg "
      "info_update_group");

  // An inviter who cannot be found holds back nothing else.
  order.clear();
  push(map(
      {{"cmd", "info_msg"},
       {"msgs", list({message("7001:7002"),
                      message("system_chat_group:7001",
                              map({{"content",
                                    map({{"type", "chat_group_invite"},
                                         {"data", map({{"inviter", map({{"user_id", "7999"}})}})}})}}))})}}));
  // No profile exists for 7999, so the invitation is dropped and the personal message in the same
  // push still arrives under its two names.
  EXPECT_EQ(join(order, " "), "info_chat_msg info_personal_msg");
}

TEST_F(GroupPushTest, AChannelFriendAddWhoseAccountsCannotBeFetchedIsLoggedAsAWarning) {
  start_chat();
  // Opened before the pushes so that the lines counted below are written.
  use<Log>().open_log(true);
  backend().script("/client_api/get_account_infos", Response::failure(500), 3);
  const Value entry = map({{"user_id", "u9"}, {"channel", "FB"}});
  for (const std::string_view api : {"friend_add", "friend_del"}) {
    // Sent directly and not through push(), because these events arrive under their own command
    // name and not under "chat".
    chat_server().push(Game::kPlayerId, "chat", map({{"user_list", list({entry})}}),
                       concat("friend/channel/v1/", api));
    frames();
  }
  // Both pushes carry the same entry. Only the add leaves a line about accounts that could not be
  // fetched.
  EXPECT_EQ(logged("friend add, get account infos fail"), 1);
  EXPECT_EQ(logged("friend delete, get account info fail"), 0);
}

}  // namespace
}  // namespace vuvodez::test
