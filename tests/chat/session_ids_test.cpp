/*
 * Checks how chat session ids are read and built, how failed replies are reported and answered,
 * and which constants and notice handlers the modules offer. Many checks go through call() with a
 * module and a method name, others use ChatBase directly. The answers depend on who has entered:
 * the player's own side of an id is known only after game().enter(), so the order of enter() and
 * the queries matters. Reported events are read back through one Analytics object whose counts run
 * on through a test, so the expected totals include the calls before them.
 */
#include <gtest/gtest.h>

#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "vuvodez/chat/chat_base.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"

namespace vuvodez::test {
namespace {

class SessionIdsTest : public GameTestOn<Os::kAndroid> {
 protected:
  ChatBase& base() { return use<ChatBase>(); }
  Value kind_of(std::string_view id) { return call("vuvodez_chat_base", "get_session_type", {id}).first(); }
  Analytics analytics{*this};
};

// An id with two parties is read from the player's side: the half that is the role's id or the
// account's "acc_" id becomes "my", the other "from", whatever their order. So "7000:" before the
// role's id gives from "7000", and the account's own id before "acc_u9" gives from "u9". The
// "acc_" prefix is dropped in "from" and kept in "from_chat_user_id", while "cs_7" keeps its
// prefix in both.
TEST_F(SessionIdsTest, SessionKindsAndPartiesFromTheId) {
  game().enter();
  const std::string uid = to_text(use<Gateway>().user_info()["uid"]);
  const std::string me = std::string(Game::kPlayerId);
  const struct {
    std::string id, expected;
  } cases[] = {
      {"group_123:x", R"({"type":"group","from":"group_123"})"},
      {"group_123", R"({"type":"group","from":"group_123"})"},
      {"system:p1", R"({"type":"system","from":""})"},
      {"system_chat_group:p1", R"({"type":"system","from":"chat_group"})"},
      {"system_quarvel:p1", R"({"type":"system","from":"quarvel"})"},
      {concat("7000:", me),
       concat(R"({"type":"personal","from":"7000","from_chat_user_id":"7000","my":")", me,
              R"(","my_chat_user_id":")", me, R"(","personal_user_type":"player"})")},
      {concat("acc_", uid, ":acc_u9"),
       concat(R"({"type":"personal","from":"u9","from_chat_user_id":"acc_u9","my":")", uid,
              R"(","my_chat_user_id":"acc_)", uid, R"(","personal_user_type":"account"})")},
      {concat("acc_", uid, ":cs_7"), R"({"type":"personal","from":"cs_7","personal_user_type":"cs"})"},
      {concat("cs_7:acc_", uid), R"({"type":"personal","from":"cs_7","personal_user_type":"cs"})"},
      // An agent makes the session "cs" before a role's id too.
      {concat("cs_7:", me), concat(R"({"type":"personal","from":"cs_7","from_chat_user_id":"cs_7","my":")",
                                   me, R"(","my_chat_user_id":")", me, R"(","personal_user_type":"cs"})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(includes(kind_of(c.id), c.expected)) << show(kind_of(c.id));
  }
  // None of the ids above reports the event, not even "system:p1", whose "from" is empty too.
  EXPECT_TRUE(analytics.actions("mivo_chat_from_nil_check").empty());

  // With the role on both sides there is no other party, so its own id is also the "from".
  EXPECT_TRUE(includes(kind_of(concat(me, ":", me)),
                       concat(R"({"from":")", me, R"(","from_chat_user_id":")", me, R"("})")));
  const Value empty = kind_of("");
  EXPECT_EQ(empty["from"], "");
  EXPECT_TRUE(empty["personal_user_type"].is_nil());
  // The count was zero after the table, so both events belong to the two ids that follow it; the
  // last one shows the empty session id.
  ASSERT_EQ(analytics.actions("mivo_chat_from_nil_check").size(), 2u);
  EXPECT_EQ(analytics.actions("mivo_chat_from_nil_check").back()["err_info"], "session:,def:");
}

// The two ids are joined in text order, so both players get the same session id whoever asks. As
// text "800" comes after an id such as "7002", because 8 follows 7, though as a number it is
// smaller. Before a role has entered there is no own id to join, and the result is an empty text.
TEST_F(SessionIdsTest, APersonalSessionIdOrdersItsPartiesAsText) {
  base().init(false);
  EXPECT_EQ(call("vuvodez_chat_base", "personal_session_id", {"800"}).first(), "");
  game().enter();
  EXPECT_EQ(call("vuvodez_chat_base", "personal_session_id", {"800"}).first(),
            concat(Game::kPlayerId, ":800"));
  EXPECT_EQ(call("vuvodez_chat_base", "personal_session_id", {"10"}).first(), concat("10:", Game::kPlayerId));
  EXPECT_NE(error_of([&] {
              call("vuvodez_chat_base", "personal_session_id", {Value()});
            }).find("with_player_id is nil!"),
            std::string::npos);
}

// The cap limits only the reported events: the callback still hears the 31st failure. Each pass
// makes one failure of "delete_msg" and one of "send", and the same code 7 under two commands has
// two caps, so 31 passes report 30 + 30 = 60 events.
TEST_F(SessionIdsTest, AFailedReplyIsCountedThirtyTimesPerCommandAndCodeAndAlwaysAnswered) {
  const Spy asked, sent;
  for (int i = 0; i < 31; ++i) {
    EXPECT_TRUE(base().check_ret_fail(asked, map({{"code", 7}, {"message", "m"}}), "delete_msg"));
    EXPECT_TRUE(base().check_send_ret_fail(sent, map({{"code", 7}}), Value()));
  }
  EXPECT_EQ(asked.count(), 31u);
  // The reply carried no message, so the callback gets an empty text in its place.
  EXPECT_EQ(show(sent.last()), "[false,7,\"\",null,{}]");
  const std::vector<Value> events = analytics.actions("mivo_chat_ret_fail");
  ASSERT_EQ(events.size(), 60u);
  // The events alternate as the loop made them: index 0 is from check_ret_fail, index 1 from
  // check_send_ret_fail.
  EXPECT_TRUE(includes(events[0], R"({"code":7,"message":"m","cmd":"delete_msg","send_id":""})"))
      << show(events[0]);
  EXPECT_TRUE(includes(events[1], R"({"code":7,"message":"","cmd":"send","send_id":""})")) << show(events[1]);
  // Code 0 is no failure, so the result is false as long as there is a callback to take the reply;
  // without one it is true even for code 0.
  EXPECT_FALSE(base().check_ret_fail(asked, map({{"code", 0}}), "delete_msg"));
  EXPECT_TRUE(base().check_ret_fail({}, map({{"code", 0}}), "delete_msg"));  // nobody to answer
}

// A code of another kind has only its address for a text, new with each reply: it would make a cap of its own
// each time.
TEST_F(SessionIdsTest, AFailureCodeWithoutATextSharesOneCap) {
  const Spy asked, sent;
  for (int i = 0; i < 31; ++i) {
    // A new table in each pass has a new address, so a cap keyed by that address would never fill
    // and all 62 failures would be reported instead of 60.
    EXPECT_TRUE(base().check_ret_fail(asked, map({{"code", map()}}), "delete_msg"));
    EXPECT_TRUE(base().check_send_ret_fail(sent, map({{"code", list()}}), "s1"));
  }
  EXPECT_EQ(asked.count(), 31u);
  EXPECT_EQ(sent.count(), 31u);
  const std::vector<Value> events = analytics.actions("mivo_chat_ret_fail");
  EXPECT_EQ(events.size(), 60u);
  // The address must not reach the event either; "0x" is how it would show.
  for (const Value& event : events) EXPECT_EQ(show(event).find("0x"), std::string::npos) << show(event);
}

TEST_F(SessionIdsTest, EveryInterfaceAsksForASessionId) {
  for (const std::string_view module : {"vuvodez_chat_base", "vuvodez_chat", "vuvodez_chat_account"}) {
    SCOPED_TRACE(module);
    EXPECT_NE(error_of([&] { call(module, "get_session_type", {Value()}); }).find("session_id is nil!"),
              std::string::npos);
  }
}

// An id of another kind has only its address for a text, which names no party.
TEST_F(SessionIdsTest, AnIdThatIsNoTextOrNumberIsRefused) {
  for (const std::string_view module : {"vuvodez_chat_base", "vuvodez_chat", "vuvodez_chat_account"}) {
    SCOPED_TRACE(module);
    EXPECT_NE(error_of([&] { call(module, "get_session_type", {map()}); }).find("session_id must be"),
              std::string::npos);
  }
  // Refused whether or not a role or an account is in chat.
  EXPECT_FALSE(error_of([&] { call("vuvodez_chat_base", "personal_session_id", {map()}); }).empty());
  // No role has entered in this test. A valid id is then answered with an empty text, as the test
  // of the party order shows, so an error here means that the argument is checked before the role.
  EXPECT_FALSE(error_of([&] { call("vuvodez_chat_account", "personal_session_id", {map()}); }).empty());
  // A number is accepted and read as its decimal text.
  EXPECT_EQ(call("vuvodez_chat_base", "get_session_type", {42})[0]["from"], "42");
  EXPECT_FALSE(error_of([&] { call("player_info", "get_user_type_info", {map({{"a", 1}})}); }).empty());
  EXPECT_FALSE(error_of([&] { call("player_info", "classify_ids", {map(), list()}); }).empty());
  // The "acc_" prefix marks an account and is no part of the user id.
  EXPECT_EQ(call("player_info", "get_user_type_info", {"acc_5"})[0]["user_id"], "5");
}

TEST_F(SessionIdsTest, TheModuleAndBothChatInterfacesNameTheSessionKinds) {
  for (const std::string_view module : {"vuvodez_chat_base", "vuvodez_chat", "vuvodez_chat_account"}) {
    SCOPED_TRACE(module);
    for (const auto& [name, value] :
         {std::pair{"TYPE_PERSONAL", "personal"}, {"TYPE_GROUP", "group"}, {"TYPE_SYSTEM", "system"}}) {
      EXPECT_EQ(variable(module, name), value) << name;
    }
  }
  // The kinds of system session are asked of the two chat interfaces here; the base module's
  // SYSTEM_QUARVEL is checked with the notice handlers.
  for (const std::string_view module : {"vuvodez_chat", "vuvodez_chat_account"}) {
    SCOPED_TRACE(module);
    for (const auto& [name, value] : {std::pair{"SYSTEM_CHAT_GROUP", "chat_group"},
                                      {"SYSTEM_FRIEND", "friend"},
                                      {"SYSTEM_GAME", "game"}}) {
      EXPECT_EQ(variable(module, name), value) << name;
    }
  }
  // Role chat names the failure that a login whose groups cannot be filled reports.
  EXPECT_EQ(variable("vuvodez_chat", "GET_PLAYER_INFO_FAIL_CODE"), -400001);
  EXPECT_EQ(variable("vuvodez_chat", "GET_PLAYER_INFO_FAIL_MESSAGE"), "get player info fail");
}

// Handlers are kept per destination. The chat token notices go to "chat" and "acc_chat", in that
// order; "badge" has a full table as well and must hear none of them.
TEST_F(SessionIdsTest, AGameTableOfServerInitNoticesIsCalledForItsDestinationOnly) {
  std::vector<std::string> heard;
  const auto table = [&](std::string destination) {
    Value handlers = map();
    for (const std::string name : {"on_server_init_start", "get_chat_token_start", "get_chat_token_end"}) {
      // The callback runs long after table() has returned, so it holds destination and name by
      // value; only heard, which outlives the calls, is held by reference.
      handlers.set(
          name, Callback([&heard, destination, name] { heard.push_back(concat(destination, ":", name)); }));
    }
    return handlers;
  };
  for (const std::string destination : {"chat", "acc_chat", "badge"})
    call("vuvodez_chat_base", "register_server_init_handlers", {destination, table(destination)});
  call("vuvodez_chat_base", "call_get_chat_token_start");
  EXPECT_EQ(heard, (std::vector<std::string>{"chat:get_chat_token_start", "acc_chat:get_chat_token_start"}));
  heard.clear();
  call("vuvodez_chat_base", "unregister_server_init_handlers", {"chat"});
  // Registering a destination again replaces its table. If the empty table were merged into the
  // old one, "acc_chat" would still hear the two notices below.
  call("vuvodez_chat_base", "register_server_init_handlers", {"acc_chat", map()});
  call("vuvodez_chat_base", "call_on_server_init_start");
  call("vuvodez_chat_base", "call_get_chat_token_end");
  // The "badge" table is still registered at this point, so the empty result also shows that these
  // two notices pass it by.
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(variable("vuvodez_chat_base", "GET_PLAYER_INFO_FAIL_MESSAGE"), "get player info fail");
  EXPECT_EQ(variable("vuvodez_chat_base", "SYSTEM_QUARVEL"), "quarvel");
}

}  // namespace
}  // namespace vuvodez::test
