// A chat model follows its role: another role, set with or without the role going offline first, starts
// from an empty store under its own id, and nothing that the earlier role started reaches it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/chat/chat_fixture.h"
#include "vuvodez/chat/chat_model_impl.h"
#include "vuvodez/chat/export/chat_handler.h"
#include "vuvodez/chat/export/chat_model.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kOther = "7002", kNext = "7003";

struct Heard final : ChatBaseHandler {
  std::vector<std::string> states;
  std::vector<Values> results, session_changes;

  void info_chat_state(const Value& state) override { states.push_back(state.text()); }
  void info_chat_rpc_result(const Value& task_id, const Value& task_name, const Value& result) override {
    results.push_back({task_id, task_name, result});
  }
  void info_chat_session_change(const Value& adds, const Value& updates, const Value& removes) override {
    session_changes.push_back({adds, updates, removes});
  }
  void info_chat_msgs(const Value&, const Value&, const Value&) override {}
  void info_group_changes(const Value&, const Value&, const Value&) override {}
};

Value message(int64_t id, std::string_view session, std::string_view from) {
  return map({{"msg_id", id},
              {"session_id", session},
              {"src_id", from},
              {"reader_status", 0},
              {"content", map({{"type", "text"}, {"data", "hi"}})}});
}

template <class T>
class ChatModelRoleTest : public ChatTestOn<T::value> {
 protected:
  // The game's frames, a second apart (an address lookup takes one on iOS): the model ticks, and chat runs
  // until it is quiet.
  void ticks(ChatModel& model, int count = 6) {
    for (int i = 0; i < count; ++i) {
      this->settle();
      model.tick();
      this->wait_frames(Seconds(1));
    }
  }
  std::string personal(std::string_view a, std::string_view b) { return concat(a, ":", b); }

  std::shared_ptr<Heard> heard = std::make_shared<Heard>();
};

using Oses = ::testing::Types<std::integral_constant<Os, Os::kAndroid>, std::integral_constant<Os, Os::kIos>,
                              std::integral_constant<Os, Os::kWindows>>;
TYPED_TEST_SUITE(ChatModelRoleTest, Oses);

// Set without "player_offline" and with it: the next role's model holds none of the first role's sessions,
// logs in as the next role, and counts unread against its own id.
TYPED_TEST(ChatModelRoleTest, ANextRoleStartsFromAnEmptyStoreUnderItsOwnId) {
  for (const bool offline_first : {false, true}) {
    SCOPED_TRACE(offline_first ? "offline first" : "set over");
    this->game().enter(Game::kPlayerId);
    ChatModel model(this->sdk(), this->heard);
    this->ticks(model);
    const std::string first = this->personal(Game::kPlayerId, kOther);
    this->chat_server().push(Game::kPlayerId, "chat",
                             map({{"cmd", "info_msg"}, {"msgs", list({message(5, first, kOther)})}}));
    this->frames();
    ASSERT_TRUE(model.impl().sessions().has(first));

    if (offline_first) this->template use<Gateway>().player_offline();
    this->game().enter(kNext);
    if (offline_first) {
      EXPECT_TRUE(model.impl().is_destroyed()) << "a role that goes offline takes its model along";
      continue;
    }
    this->ticks(model);
    EXPECT_EQ(model.impl().user_id(), kNext);
    EXPECT_FALSE(model.impl().sessions().has(first));
    EXPECT_EQ(model.impl().session_msgs(first), nullptr);
    EXPECT_EQ(model.impl().get_to_user_session_id(kOther), this->personal(kOther, kNext));
    EXPECT_EQ(model.impl().status(), CHAT_MODEL_STATUS::online1);
    EXPECT_EQ(this->chat_server().requests("login").back()["player_id"], kNext);

    // The next role's own message, echoed to it, is no unread message of its own.
    const std::string next = this->personal(kOther, kNext);
    this->chat_server().push(kNext, "chat",
                             map({{"cmd", "info_msg"}, {"msgs", list({message(6, next, kNext)})}}));
    this->frames();
    ASSERT_TRUE(model.impl().sessions().has(next));
    EXPECT_EQ(model.impl().sessions().get(next)["session_info"]["unread"], 0);
    model.destroy();
  }
}

TYPED_TEST(ChatModelRoleTest, AModelMadeBeforeAnyRoleTakesTheRoleSetLater) {
  this->game().login();
  ChatModel model(this->sdk(), this->heard);
  this->ticks(model, 2);
  this->game().enter(Game::kPlayerId);
  this->ticks(model);
  EXPECT_EQ(model.impl().user_id(), Game::kPlayerId);
  EXPECT_EQ(model.impl().get_to_user_session_id(kOther), this->personal(Game::kPlayerId, kOther));
  EXPECT_EQ(model.impl().status(), CHAT_MODEL_STATUS::online1);
}

// A request of the first role whose reply is held back: its caller hears the cut-off once, and the reply,
// had it come, changes nothing for the next role.
TYPED_TEST(ChatModelRoleTest, ARequestOfTheRoleThatLeftHearsItsCutOffOnce) {
  this->game().enter(Game::kPlayerId);
  ChatModel model(this->sdk(), this->heard);
  this->ticks(model);
  this->chat_server().hold_replies(true);
  const std::string task = model.impl().set_msg_received(Value(this->personal(Game::kPlayerId, kOther)));
  this->frames();
  this->game().enter(kNext);
  this->chat_server().hold_replies(false);
  this->chat_server().release_replies();
  this->ticks(model);
  int heard_for_task = 0;
  for (const Values& result : this->heard->results) {
    if (result[0] != task) continue;
    ++heard_for_task;
    EXPECT_EQ(result[2]["code"], 7000002);
    EXPECT_EQ(result[2]["message"], "set_msg_received cut off by logout");
  }
  EXPECT_EQ(heard_for_task, 1);
  EXPECT_EQ(model.impl().user_id(), kNext);
}

// Role chat's router hears the pushes of "chat" from the dispatcher; a model beside it does not hand the
// same push to the router again.
TYPED_TEST(ChatModelRoleTest, APushWithAMethodReachesTheGameOnceBesideTheRouter) {
  GameHandlers game_handlers;
  const std::vector<std::pair<std::string_view, std::string_view>> pushes = {
      {"friend/player/v1/friend_apply_refuse", "info_friend_apply_refuse"},
      {"follow/player/v1/follow_add", "info_follow_add"},
      {"favor/player/v1/favor_change", "info_favor_change"},
      {"mail_update_push", "info_mail_update_push"}};
  std::vector<std::string_view> names;
  for (const auto& [method, name] : pushes) names.push_back(name);
  const Value table = map();
  for (const std::string_view name : names) table.set(name, game_handlers[name].callback());
  this->game().configure();
  this->template use<RoleChat>().init(table);
  this->game().enter(Game::kPlayerId);
  // The game's table stays the destination's while the model lives.
  ChatModel model(this->sdk(), this->heard, map({{"old_chat_handler", table}}));
  this->ticks(model);
  for (const auto& [method, name] : pushes) {
    SCOPED_TRACE(method);
    this->chat_server().push(Game::kPlayerId, "chat", map({{"user_id", kOther}}), method);
    this->ticks(model, 2);
    EXPECT_EQ(game_handlers[name].count(), 1u);
  }
}

// Without role chat, the model is the one road of such a push to the game.
TYPED_TEST(ChatModelRoleTest, APushWithAMethodReachesTheGameThroughAModelAlone) {
  GameHandlers game_handlers;
  const Value table = map({{"info_follow_add", game_handlers["info_follow_add"].callback()}});
  this->game().enter(Game::kPlayerId);
  ChatModel model(this->sdk(), this->heard, map({{"old_chat_handler", table}}));
  this->ticks(model);
  this->chat_server().push(Game::kPlayerId, "chat", map({{"user_id", kOther}}),
                           "follow/player/v1/follow_add");
  this->ticks(model, 2);
  EXPECT_EQ(game_handlers["info_follow_add"].count(), 1u);
}

}  // namespace
}  // namespace vuvodez::test
