/*
 * Drives chat models against a scripted chat server and backend, and checks both what the game's
 * handler hears and what the model holds. A typical test starts a player, ticks it online, lets
 * the server push, reply or hang up, and then compares the recorded notices with the state behind
 * impl(). Work advances through settle, frames, wait_frames and the model's tick, so the order of
 * these calls is part of what a test states. A smaller group of tests covers the shared handler
 * class and the modules reached by name.
 */
#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "sandbox/host/log_service.h"
#include "tests/chat/chat_fixture.h"
#include "vuvodez/chat/account_chat.h"
#include "vuvodez/chat/chat_model_impl.h"
#include "vuvodez/chat/chat_token.h"
#include "vuvodez/chat/export/chat_handler.h"
#include "vuvodez/chat/export/chat_model.h"
#include "vuvodez/chat/object/session_msgs.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

// Serves both as the id of a second online player and as a sender or peer for whom the test starts
// no player.
constexpr std::string_view kOther = "7002";

// What a game's handler hears: one line per notice, and the notices themselves.
struct Heard final : ChatBaseHandler {
  // Kept in the order heard, so a test can compare the whole history and would notice a repeated
  // or an extra report.
  std::vector<std::string> states;
  // Each entry keeps the arguments in call order, and the tests index by position. For
  // session_changes and group_changes, [0] is adds, [1] updates and [2] removes; for msgs, [1] is
  // the session id and [2] the message list; for results, [1] is the task name and [2] the result.
  std::vector<Values> results, session_changes, msgs, group_changes;

  void info_chat_state(const Value& state) override { states.push_back(state.text()); }
  void info_chat_rpc_result(const Value& task_id, const Value& task_name, const Value& result) override {
    results.push_back({task_id, task_name, result});
  }
  void info_chat_session_change(const Value& adds, const Value& updates, const Value& removes) override {
    session_changes.push_back({adds, updates, removes});
  }
  void info_chat_msgs(const Value& session_type, const Value& session_id, const Value& list) override {
    msgs.push_back({session_type, session_id, list});
  }
  void info_group_changes(const Value& adds, const Value& updates, const Value& removes) override {
    group_changes.push_back({adds, updates, removes});
  }
  // The last result of that task name.
  Value result_of(std::string_view name) const {
    // Searches from the newest entry, since one task name can have several results in a test. A
    // name with no result gives a default Value.
    for (auto it = results.rbegin(); it != results.rend(); ++it) {
      if ((*it)[1] == name) return (*it)[2];
    }
    return {};
  }
};

// A player's model on its own device, ticked by the frames.
struct Player {
  // Not owned. The first player points at the fixture's own device, later ones at a device added
  // for them.
  Device* device;
  // Stays null for the first player, which plays on the fixture's game(); later players own
  // theirs.
  std::unique_ptr<Game> game;
  // Shared with the model, so the records can still be read after the model has been destroyed.
  std::shared_ptr<Heard> heard = std::make_shared<Heard>();
  // Declared last, so it is torn down first, while the handler and the game it was made with still
  // exist.
  std::unique_ptr<ChatModel> model;

  ChatModelImpl& impl() { return model->impl(); }
};

// Adds players with models to the Android chat fixture. start makes them one by one, and ticks
// drives all of them in step, so that what one side sends can reach the other.
class ChatModelTest : public ChatTestOn<Os::kAndroid> {
 protected:
  // A role online on this device, with a model made for it.
  Player& start(std::string_view player_id = Game::kPlayerId, const Value& init_param = {}) {
    Player& player = players_.emplace_back();
    // The new player is already in the list here, so size 1 means it is the first one and takes
    // the fixture's device and game. Any later player gets its own, which keeps two roles from
    // sharing a device.
    if (players_.size() == 1) {
      player.device = &device();
      game().configure();
      game().enter(player_id);
    } else {
      player.device = &add_chat_device();
      player.game = std::make_unique<Game>(world(), *player.device);
      player.game->configure();
      player.game->enter(player_id);
    }
    // Lets the work begun by enter run before the model is built. A model that ticks without an
    // account logs "account not login try login" and opens no connection.
    settle();
    player.model = std::make_unique<ChatModel>(player.device->sdk(), player.heard, init_param);
    return player;
  }
  // Game frames: every model ticks until nothing is left to read or send.
  void ticks(int count = 6) {
    // One round gives each model exactly one tick, between a settle and a frames call. Tests that
    // count reports rely on this, as in six rounds giving six "offline" reports.
    for (int i = 0; i < count; ++i) {
      settle();
      for (Player& player : players_) {
        // A player is in the list before start has built its model, so the pointer can be null.
        if (player.model) player.model->tick();
      }
      frames();
    }
  }
  Player& first() { return players_.front(); }
  // How many lines hold both texts.
  int logged_with(std::string_view one, std::string_view other) {
    int count = 0;
    // Text and record are searched as one string, so the two texts may stand in different halves
    // of a line. A line counts once however often it holds them.
    for (const auto& line : host().service<sandbox::LogService>().lines()) {
      const std::string all = concat(line.text, line.record);
      if (all.find(one) != std::string::npos && all.find(other) != std::string::npos) ++count;
    }
    return count;
  }

  // A deque, because emplace_back at its end leaves references to earlier elements valid. Tests
  // keep the Player& of a first start while they call start again, which a vector could break by
  // moving its elements.
  std::deque<Player> players_;
};

// Follows one model through its first login, a lost connection, the login after it and a logout,
// checking after each stage what the handler has heard.
TEST_F(ChatModelTest, AModelDrivenByTicksComesOnlineAndBackAfterALoss) {
  // Set before the model exists, so that the first login already carries the group.
  chat_server().set_groups(Game::kPlayerId,
                           list({map({{"group_id", "group_1"},
                                      {"info", map({{"name", "guild"}, {"type", "guild"}})},
                                      {"member_infos", list({map({{"user_id", "7001"}})})}})}));
  Player& player = start();
  use<Log>().open_log(true);
  ticks();
  EXPECT_EQ(player.heard->states, (std::vector<std::string>{"online"}));
  EXPECT_EQ(player.impl().status(), CHAT_MODEL_STATUS::online1);
  // The first login reports the group once and under adds, index 0. The login after the loss
  // reports the same group under updates, index 1.
  ASSERT_EQ(player.heard->group_changes.size(), 1u);
  EXPECT_EQ(player.heard->group_changes[0][0]["group_1"]["info"]["name"], "guild");
  ASSERT_FALSE(player.heard->session_changes.empty());
  EXPECT_TRUE(player.heard->session_changes.back()[0].empty());  // No sessions yet.
  EXPECT_EQ(chat_server().requests("login").back()["destination"], "chat");

  chat_server().hang_up(Game::kPlayerId);
  frames();
  // A single tick after the hang-up is enough for the model to notice the loss and report it.
  player.model->tick();
  EXPECT_EQ(player.heard->states.back(), "offline");
  // The second "online" is expected only after this pause and further ticks; the tick above has
  // reported the loss and nothing more.
  wait_frames(Seconds(2));
  ticks();
  EXPECT_EQ(player.heard->states, (std::vector<std::string>{"online", "offline", "online"}));
  EXPECT_EQ(player.impl().status(), CHAT_MODEL_STATUS::online1);
  // The login of the new connection reports the known group again, as an update.
  EXPECT_TRUE(player.heard->group_changes.back()[1]["group_1"].is_map());

  // The logout reaches the model through the topic alone: nothing here calls destroy, yet the
  // model ends destroyed and the chat token is gone.
  use<Topics>().publish(topic::quarvel::LOGOUT);
  EXPECT_TRUE(player.impl().is_destroyed());
  EXPECT_TRUE(use<ChatTokenUtil>().get_chat_token().is_nil());
  // Counted after the logout, so the tick and the second destroy below are shown to add no report.
  // A call on a destroyed model leaves a log line instead of throwing.
  const size_t states = player.heard->states.size();
  player.model->tick();
  player.model->destroy();
  EXPECT_EQ(player.heard->states.size(), states);
  EXPECT_GE(logged("chat_model has destroy, please new instance"), 1);
}

// A host that lacks a socket function never connects: each attempt of the model's ticks reports it offline.
TEST_F(ChatModelTest, AHostWithoutASocketFunctionReportsEachAttemptOffline) {
  // Removed before the model is made, so no attempt of this model finds the function.
  host().remove("socket.select");
  Player& player = start();
  ticks(6);
  EXPECT_EQ(player.heard->states.size(), 6u) << "one report a tick";
  for (const std::string& state : player.heard->states) EXPECT_EQ(state, "offline");
  EXPECT_EQ(player.impl().status(), CHAT_MODEL_STATUS::offline);
  EXPECT_TRUE(chat_server().requests("login").empty());
  // Six attempts fail but the missing function is logged once, while "offline" is reported at each
  // attempt.
  EXPECT_EQ(logged("socket.select 该函数不存在！！！！！"), 1);
}

TEST_F(ChatModelTest, DestroyingAConnectedModelReportsOfflineOnceAndThenNothing) {
  Player& player = start();
  ticks();
  ASSERT_EQ(player.heard->states, (std::vector<std::string>{"online"}));
  // The report comes from inside destroy: the next line reads it with no tick or frame between.
  // The sessions are emptied in the same call.
  player.model->destroy();
  EXPECT_EQ(player.heard->states, (std::vector<std::string>{"online", "offline"}));
  EXPECT_TRUE(player.impl().sessions().empty());
  // Neither a second destroy nor later ticks of the destroyed model may add another "offline".
  player.model->destroy();
  ticks();
  EXPECT_EQ(player.heard->states, (std::vector<std::string>{"online", "offline"}));
}

// A game that destroys its model when it hears "offline", heard inside the model's own tick.
struct DestroyOnOffline final : ChatBaseHandler {
  // A plain pointer that is filled in after construction, because the model's constructor takes
  // the handler and so the handler must exist first. While it is null, "offline" is ignored.
  ChatModel* model = nullptr;
  void info_chat_state(const Value& state) override {
    if (state == "offline" && model) model->destroy();
  }
};

TEST_F(ChatModelTest, AModelDestroyedInsideItsTickDoesNotReconnect) {
  // Sets up the game by hand instead of through start, which would install a Heard as the handler.
  game().configure();
  game().enter();
  settle();
  const auto heard = std::make_shared<DestroyOnOffline>();
  ChatModel model(sdk(), heard);
  heard->model = &model;
  for (int i = 0; i < 6; ++i) {
    settle();
    model.tick();
    frames();
  }
  // The model must be online with a valid token at this point. Otherwise the missing reconnect
  // below could have another cause than the destruction.
  ASSERT_EQ(model.impl().status(), CHAT_MODEL_STATUS::online1);
  ASSERT_TRUE(use<ChatTokenUtil>().is_chat_token_valid());
  chat_server().send_garbage(Game::kPlayerId);
  model.tick();  // reads the undecodable frame: "offline", and the game destroys the model
  ASSERT_TRUE(model.impl().is_destroyed());
  settle();
  frames();
  // The one accepted connection is the first login's. A tick that went on after its handler had
  // destroyed the model could open a second one.
  EXPECT_EQ(chat_server().accepted(), 1);
  EXPECT_TRUE(connection().get_conn_status().is_nil());
}

// Pushes whose users are still being fetched when the model is destroyed.
TEST_F(ChatModelTest, PushesThatAreStillBeingFilledAtDestructionAreDropped) {
  Player& me = start();
  ticks();
  const std::string stranger = "7009";
  // The profile answers take five seconds and the wait after destroy is six, so they fall due when
  // the model is already gone.
  backend().delay("/player_api/get_player_info_list", Seconds(5), 2);
  chat_server().push(Game::kPlayerId, "chat",
                     map({{"cmd", "info_msg"},
                          {"msgs", list({map({{"msg_id", 3},
                                              {"session_id", concat(Game::kPlayerId, ":", stranger)},
                                              {"src_id", stranger},
                                              {"src_info", map({{"user_id", stranger}})},
                                              {"reader_status", 0},
                                              {"content", map({{"type", "text"}, {"data", "hi"}})}})})}}));
  chat_server().push(Game::kPlayerId, "chat",
                     map({{"cmd", "info_create_group"},
                          {"group", map({{"group_id", "group_9"},
                                         {"member_infos", list({map({{"user_id", stranger}})})}})}}));
  frames();  // both wait for the stranger's profile
  // Taken while both pushes are still waiting. The handler outlives the destruction, so any later
  // notice would raise one of these counts.
  const size_t msgs = me.heard->msgs.size(), sessions = me.heard->session_changes.size(),
               groups = me.heard->group_changes.size();
  me.model->destroy();
  wait_frames(Seconds(6));
  EXPECT_TRUE(me.impl().sessions().empty());
  EXPECT_TRUE(me.impl().groups().empty());
  EXPECT_EQ(me.heard->msgs.size(), msgs);
  EXPECT_EQ(me.heard->session_changes.size(), sessions);
  EXPECT_EQ(me.heard->group_changes.size(), groups);
}

// A session still being built from a push when the model is destroyed: the destroyed model keeps it not.
TEST_F(ChatModelTest, ASessionStillBeingBuiltAtDestructionIsDropped) {
  Player& me = start();
  ticks();
  const std::string session = concat(Game::kPlayerId, ":7009");
  backend().delay("/player_api/get_player_info_list", Seconds(5), 2);
  // The user's own message from another device: its sender is known, the peer is fetched for the session.
  chat_server().push(Game::kPlayerId, "chat",
                     map({{"cmd", "info_msg"},
                          {"msgs", list({map({{"msg_id", 4},
                                              {"session_id", session},
                                              {"src_id", Game::kPlayerId},
                                              {"reader_status", 0},
                                              {"content", map({{"type", "text"}, {"data", "hi"}})}})})}}));
  frames();
  const size_t msgs = me.heard->msgs.size(), sessions = me.heard->session_changes.size();
  me.model->destroy();
  wait_frames(Seconds(6));
  EXPECT_TRUE(me.impl().sessions().empty());
  // A null pointer, not an empty store: the destroyed model holds no message store for the session
  // at all.
  EXPECT_EQ(me.impl().session_msgs(session), nullptr);
  EXPECT_EQ(me.heard->msgs.size(), msgs);
  EXPECT_EQ(me.heard->session_changes.size(), sessions);
}

TEST_F(ChatModelTest, ModelsWithoutAnAccountOrOfAnUnknownKind) {
  // Configures the game but enters no role, so the model has no account to log in with.
  game().configure();
  use<Log>().open_log(true);
  const auto heard = std::make_shared<Heard>();
  ChatModel model(sdk(), heard);
  model.tick();
  EXPECT_GE(logged("account not login try login"), 1);
  EXPECT_EQ(chat_server().accepted(), 0);
  // An unknown user_type is refused by the constructor itself, so no half-made model is left to
  // tick.
  EXPECT_THROW(ChatModel(sdk(), heard, map({{"user_type", "guild"}})), Error);
}

// The same chat fixture on iOS. Its test builds the model directly and has no need of the Player
// helpers.
class ChatModelIosTest : public ChatTestOn<Os::kIos> {};

TEST_F(ChatModelIosTest, ASocketClosedDuringItsLookupDoesNotBlockTheModel) {
  game().configure();
  game().enter();
  settle();
  // Keeps the name lookup unanswered, so the connection is still waiting on it through the three
  // ticks below.
  sockets().lookup = LookupResult::kPending;
  const auto heard = std::make_shared<Heard>();
  ChatModel model(sdk(), heard);
  for (int i = 0; i < 3; ++i) {
    model.tick();
    frames();
  }
  // Closed from outside the model and in the middle of the lookup. The status must read "STOP" so
  // that later ticks can start a new attempt and do not wait for the old one.
  connection().close();
  ASSERT_EQ(connection().get_conn_status(), "STOP");
  sockets().lookup = LookupResult::kAddress;
  for (int i = 0; i < 8; ++i) {
    model.tick();
    wait_frames(Seconds(1));
  }
  EXPECT_EQ(model.impl().status(), CHAT_MODEL_STATUS::online1);
  // The attempt that was closed had not come online, and it leaves no "offline" in the history:
  // the first state heard is "online".
  EXPECT_EQ(heard->states, (std::vector<std::string>{"online"}));
}

TEST_F(ChatModelTest, ADestroyedModelDropsItsChatTokenAnswer) {
  game().configure();
  game().enter();
  settle();
  const auto heard = std::make_shared<Heard>();
  ChatModel model(sdk(), heard);  // asks for a chat token
  // Destroyed before settle, so the token answer comes back to a model that no longer exists for
  // the game.
  model.destroy();
  settle();
  // Proves that the request did go out. The empty token below therefore means that the answer was
  // dropped, not that nothing was asked.
  EXPECT_EQ(backend().requests("/api/get_chat_token").size(), 1u);
  EXPECT_TRUE(use<ChatTokenUtil>().get_chat_token().is_nil());
}

TEST_F(ChatModelTest, AnAccountModelLogsInOnAccountChat) {
  // The init parameter alone makes the difference: it turns the login destination to "acc_chat"
  // and puts "acc_" before the user id.
  Player& account = start(Game::kPlayerId, map({{"user_type", "account"}}));
  ticks();
  EXPECT_EQ(account.impl().get_destination(), "acc_chat");
  // Searching backwards from position 0 can match only at the start of the text, so a result of 0
  // means that the id has this prefix.
  EXPECT_EQ(account.impl().user_id().rfind("acc_", 0), 0u);
  EXPECT_EQ(account.heard->states, (std::vector<std::string>{"online"}));
  EXPECT_EQ(chat_server().requests("login").back()["destination"], "acc_chat");
}

TEST_F(ChatModelTest, ALaterModelKeepsItsPushesWhenAnEarlierOneIsDestroyed) {
  Player& player = start();
  ticks();
  const auto later_heard = std::make_shared<Heard>();
  // Built on the same sdk as the first model, and not in the list of players. The ticks helper
  // does not reach it, so the test ticks it by hand.
  ChatModel later(sdk(), later_heard);
  later.tick();
  frames();
  // Destroying the first model must not take away the push handling that the later model has set
  // up since.
  player.model->destroy();
  ticks();
  later.tick();
  frames();
  later.tick();
  frames();
  chat_server().push(Game::kPlayerId, "chat",
                     map({{"cmd", "info_msg"},
                          {"msgs", list({map({{"msg_id", 5},
                                              {"session_id", concat(Game::kPlayerId, ":", kOther)},
                                              {"src_id", kOther},
                                              {"reader_status", 0},
                                              {"content", map({{"type", "text"}, {"data", "hi"}})}})})}}));
  frames();
  ASSERT_FALSE(later_heard->msgs.empty());
  EXPECT_EQ(later_heard->msgs.back()[1], concat(Game::kPlayerId, ":", kOther));
}

TEST_F(ChatModelTest, ASendTurnsFromSendingIntoTheEchoedMessageAndCountsUnreadOnce) {
  Player& me = start();
  Player& peer = start(kOther);
  ticks();
  ASSERT_EQ(me.impl().status(), CHAT_MODEL_STATUS::online1);
  ASSERT_EQ(peer.impl().status(), CHAT_MODEL_STATUS::online1);
  const Value session = me.model->get_to_user_session_id(kOther);
  // The own id comes first and the peer's second. Further down, the peer's model holds the
  // conversation under this same key, so both sides agree on it.
  EXPECT_EQ(session, concat(Game::kPlayerId, ":", kOther));

  use<Log>().open_log(true);
  // Returns a task id at once. The notice that shows the message follows after settle, and the
  // server's answer after the ticks below.
  const Value task = me.model->send(session, map({{"type", "text"}, {"data", "hello"}}));
  ASSERT_TRUE(task.is_text());
  EXPECT_TRUE(me.model->add_callback(task, Callback([](Args) {})).is_true());
  settle();  // the peer's profile for the new session
  ASSERT_FALSE(me.heard->msgs.empty());
  const Value sending = me.heard->msgs.back()[2].at(0);
  EXPECT_EQ(sending["reader_status"], MSG_STATUS::sending);
  // A local message has no msg_id until the server has echoed it. Until then its send_id
  // identifies it.
  EXPECT_TRUE(sending["msg_id"].is_nil());
  // The debug line of the notice names the local message by its send id.
  EXPECT_EQ(logged_with("info_chat_msgs", sending["send_id"].text()), 1);
  // A session that the model did not hold comes first, unread 0 since the sender is the user.
  ASSERT_FALSE(me.heard->session_changes.empty());
  EXPECT_EQ(me.heard->session_changes.back()[0][session.text()]["session_info"]["unread"], 0);

  ticks(2);
  EXPECT_EQ(me.heard->result_of("send")["code"], 0);
  const SessionMsgModel* kept = me.impl().session_msgs(session.text());
  ASSERT_NE(kept, nullptr);
  // The echo replaces the local message and is not added beside it. The send_id is the same before
  // and after, which ties the two together, and the msg_id is now filled in.
  ASSERT_EQ(kept->count(), 1u);
  EXPECT_FALSE(kept->get_sorted_msg().at(0)["msg_id"].is_nil());
  EXPECT_EQ(kept->get_sorted_msg().at(0)["send_id"], sending["send_id"]);

  EXPECT_EQ(peer.impl().sessions()[session.text()]["session_info"]["unread"], 1);
  // The same push again is not unread again.
  const Value echoed = deep_copy(kept->get_sorted_msg().at(0));
  // Pushes a deep copy, so the peer receives a separate record and not the very one that the
  // sender's model holds.
  chat_server().push(kOther, "chat", map({{"cmd", "info_msg"}, {"msgs", list({echoed})}}));
  frames();
  EXPECT_EQ(peer.impl().sessions()[session.text()]["session_info"]["unread"], 1);

  // Without a time the whole session counts as read, so unread drops from 1 to 0 and the message
  // is reported again with its new status.
  peer.model->set_msg_received(session);
  ticks(1);
  EXPECT_EQ(peer.heard->result_of("set_msg_received")["code"], 0);
  EXPECT_EQ(peer.impl().sessions()[session.text()]["session_info"]["unread"], 0);
  EXPECT_EQ(peer.heard->msgs.back()[2].at(0)["reader_status"], MSG_STATUS::user_received);
}

TEST_F(ChatModelTest, AnUnreadCountAtTheEndOfTheRangeStaysThere) {
  Player& me = start();
  ticks();
  const std::string session = concat(Game::kPlayerId, ":7002");
  const auto push = [&](int64_t id) {
    chat_server().push(Game::kPlayerId, "chat",
                       map({{"cmd", "info_msg"},
                            {"msgs", list({map({{"msg_id", id},
                                                {"session_id", session},
                                                {"src_id", "7002"},
                                                {"reader_status", 0},
                                                {"ts", 100 + id},
                                                {"content", map({{"type", "text"}, {"data", "x"}})}})})}}));
    frames();
  };
  push(10);
  // This Value refers to the model's own record: a count set through it is what the model works
  // with next, and what the model writes can be read back here.
  const Value info = me.impl().sessions()[session]["session_info"];
  ASSERT_EQ(info["unread"], 1);
  // A count as a server may give it, at the top of the 64-bit range.
  info.set("unread", std::numeric_limits<int64_t>::max());
  // One more unread message would push a signed 64-bit count past its maximum, which is undefined
  // in C++. The count must stop at the top instead.
  push(11);
  EXPECT_EQ(info["unread"], std::numeric_limits<int64_t>::max());
}

TEST_F(ChatModelTest, APushOfTwoSessionsUpdatesBoth) {
  Player& me = start();
  ticks();
  const auto message = [](std::string_view session, int64_t id, std::string_view from) {
    return map({{"msg_id", id},
                {"session_id", session},
                {"src_id", from},
                {"reader_status", 0},
                {"ts", 100 + id},
                {"content", map({{"type", "text"}, {"data", "x"}})}});
  };
  const std::string first = concat(Game::kPlayerId, ":7002"), second = concat(Game::kPlayerId, ":7003");
  // Ids 12 and 10 go to the first session and id 11 twice to the second, interleaved and out of
  // order. The model has to split the list by session, sort each part and drop the repeat, giving
  // unread counts of 2 and 1.
  chat_server().push(Game::kPlayerId, "chat",
                     map({{"cmd", "info_msg"},
                          {"msgs", list({message(first, 12, "7002"), message(second, 11, "7003"),
                                         message(first, 10, "7002"), message(second, 11, "7003")})}}));
  frames();
  EXPECT_EQ(me.impl().sessions()[first]["session_info"]["unread"], 2);
  EXPECT_EQ(me.impl().sessions()[second]["session_info"]["unread"], 1);  // its message came twice
  // Each batch arrives ascending.
  EXPECT_EQ(me.impl().session_msgs(first)->get_sorted_msg().at(0)["msg_id"], 10);
  // The newest message is the last one, although 10 stands after 12 in the push.
  EXPECT_EQ(me.impl().sessions()[first]["last_msgs"].at(0)["msg_id"], 12);

  // With a time, only messages not newer than it are read, and the count drops by as many.
  me.model->set_msg_received(first, 110);
  ticks(1);
  // The times are 100 plus the id, so id 10 has 110 and id 12 has 112. A limit of 110 includes its
  // own moment: it covers id 10 and leaves id 12, and the count goes from 2 to 1.
  EXPECT_EQ(me.impl().sessions()[first]["session_info"]["unread"], 1);

  // An older page of a session without send ids keeps the newest message as the last one.
  const std::string system = concat("system_chat_rule_msg:", Game::kPlayerId);
  me.impl().update_session_msgs(system, list({message(system, 30, "sys")}));
  // Message 20 comes in after 30 but is older, so it must not take the place of the last message.
  me.impl().update_session_msgs(system, list({message(system, 20, "sys")}));
  EXPECT_EQ(me.impl().sessions()[system]["last_msgs"].at(0)["msg_id"], 30);
}

// A push whose sender was still being fetched reports the session as it is then, not as an earlier
// notice copied it.
TEST_F(ChatModelTest, ALatePushReportsTheSessionAsItIsNow) {
  Player& me = start();
  ticks();
  const std::string session = concat(Game::kPlayerId, ":", kOther);
  const auto push = [&](int64_t id) {
    chat_server().push(Game::kPlayerId, "chat",
                       map({{"cmd", "info_msg"},
                            {"msgs", list({map({{"msg_id", id},
                                                {"session_id", session},
                                                {"src_id", kOther},
                                                {"src_info", map({{"user_id", kOther}})},
                                                {"reader_status", 0},
                                                {"content", map({{"type", "text"}, {"data", "x"}})}})})}}));
    frames();
  };
  // Opens the session first, so that the later pushes meet one already held and are reported as
  // updates, index 1.
  push(5);
  settle();
  frames();
  ASSERT_TRUE(me.impl().sessions()[session].is_map());
  backend().delay("/player_api/get_player_info_list", Seconds(5));
  // Message 20 is pushed first but finishes last. Message 10 overtakes it, and the notice of that
  // moment shows 10 as the last message.
  push(20);  // waits for its sender
  push(10);
  settle();
  frames();
  ASSERT_EQ(me.heard->session_changes.back()[1][session]["last_msgs"].at(0)["msg_id"], 10);
  wait_frames(Seconds(6));
  const Value reported = me.heard->session_changes.back()[1][session];
  EXPECT_EQ(reported["last_msgs"].at(0)["msg_id"], 20);
  // Messages 5, 10 and 20 make three. A session copied when 20 arrived would miss message 10 and
  // report two.
  EXPECT_EQ(reported["session_info"]["unread"], 3);
}

// Two batches of a session not yet held: the second is built while the first still waits for its fill.
TEST_F(ChatModelTest, TwoBatchesOfANewSessionKeepBothCounts) {
  Player& me = start();
  ticks();
  const std::string session = concat(Game::kPlayerId, ":7004");
  const auto message = [&session](int64_t id) {
    return map({{"msg_id", id},
                {"session_id", session},
                {"src_id", "7004"},
                {"reader_status", 0},
                {"content", map({{"type", "text"}, {"data", "x"}})}});
  };
  // Nothing settles between the two calls, so the second batch finds no finished session either.
  // If each batch built its own session from zero, the later one would overwrite the other's
  // count.
  me.impl().update_session_msgs(session, list({message(11)}));
  me.impl().update_session_msgs(session, list({message(12)}));
  ticks(2);
  // One unread message from each batch, 1 + 1, and both messages are in the store.
  EXPECT_EQ(me.impl().sessions()[session]["session_info"]["unread"], 2);
  EXPECT_EQ(me.impl().sessions()[session]["last_msgs"].at(0)["msg_id"], 12);
  EXPECT_EQ(me.impl().session_msgs(session)->count(), 2u);
}

// The same first message of a stranger pushed twice while the stranger's profile is still being fetched.
TEST_F(ChatModelTest, AFirstMessagePushedTwiceWhileItsSessionIsBuiltCountsOnce) {
  Player& me = start();
  ticks();
  const std::string stranger = "7009";
  const std::string session = concat(Game::kPlayerId, ":", stranger);
  backend().delay("/player_api/get_player_info_list", Seconds(5), 4);
  const Value push = map({{"cmd", "info_msg"},
                          {"msgs", list({map({{"msg_id", 3},
                                              {"session_id", session},
                                              {"src_id", stranger},
                                              {"src_info", map({{"user_id", stranger}})},
                                              {"reader_status", 0},
                                              {"content", map({{"type", "text"}, {"data", "hi"}})}})})}});
  chat_server().push(Game::kPlayerId, "chat", push);
  frames();
  // A separate copy with the same msg_id, so the repeat has to be recognised by its id and not by
  // being the same record.
  chat_server().push(Game::kPlayerId, "chat", deep_copy(push));
  frames();
  // Long enough for two delays of five seconds one after the other, with two seconds to spare.
  wait_frames(Seconds(12));
  ASSERT_TRUE(me.impl().sessions()[session].is_map());
  EXPECT_EQ(me.impl().sessions()[session]["session_info"]["unread"], 1);
  EXPECT_EQ(me.impl().session_msgs(session)->count(), 1u);
}

TEST_F(ChatModelTest, AFailedSendIsResentWhenOnlineAgain) {
  Player& me = start();
  ticks();
  const Value session = me.model->get_to_user_session_id(kOther);
  // Opens the session while online, so the failing send below meets a session already held and has
  // no new one to build.
  me.model->create_to_user_session(kOther);
  ticks(1);
  EXPECT_TRUE(me.impl().sessions()[session.text()].is_map());
  chat_server().hang_up(Game::kPlayerId);
  frames();
  // Cleared so that the count of two below covers the failed send alone.
  me.heard->msgs.clear();
  const Value task = me.model->send(session, map({{"type", "text"}, {"data", "later"}}));
  // The transport refused at once: the result, then the failed message twice.
  EXPECT_NE(me.heard->result_of("send")["code"], 0);
  ASSERT_EQ(me.heard->msgs.size(), 2u);
  EXPECT_EQ(me.heard->msgs[0][2].at(0)["reader_status"], MSG_STATUS::failed);
  EXPECT_EQ(me.heard->msgs[1][2].at(0)["reader_status"], MSG_STATUS::failed);
  // The request ended inside the call: its callback still hears the result at once.
  const Spy late;
  EXPECT_TRUE(me.model->add_callback(task, late).is_true());
  // The callback has run before add_callback returned; no tick or frame lies between.
  ASSERT_EQ(late.count(), 1u);
  EXPECT_EQ(late.only()[1], "send");
  // A task id that the model does not know is refused, and the callback is not kept for it.
  EXPECT_FALSE(me.model->add_callback("0", late).is_true());

  wait_frames(Seconds(2));
  ticks();
  // A message that failed has no id from the server to be named by, so resend takes its send_id.
  // The loss is given time to heal first.
  const Value failed_send_id = me.heard->msgs[0][2].at(0)["send_id"];
  const Value again = me.model->resend(failed_send_id);
  ASSERT_TRUE(again.is_text());
  ticks(2);
  EXPECT_EQ(me.heard->result_of("resend")["code"], 0);
  // The resend goes out as a message of its own beside the failed one, which makes two.
  EXPECT_EQ(me.impl().session_msgs(session.text())->count(), 2u);  // the failed one stays
}

TEST_F(ChatModelTest, OpeningAHeldPersonalSessionKeepsItsCountAndLastMessage) {
  Player& me = start();
  ticks();
  const std::string session = concat(Game::kPlayerId, ":", kOther);
  chat_server().push(Game::kPlayerId, "chat",
                     map({{"cmd", "info_msg"},
                          {"msgs", list({map({{"msg_id", 7},
                                              {"session_id", session},
                                              {"src_id", kOther},
                                              {"reader_status", 0},
                                              {"content", map({{"type", "text"}, {"data", "hey"}})}})})}}));
  frames();
  // The session already exists through the push. Opening it again must answer with its count of 1
  // and message 7, not with a fresh empty session, and it is reported under updates.
  me.model->create_to_user_session(kOther);
  ticks(1);
  const Value result = me.heard->result_of("create_to_user_session");
  EXPECT_EQ(result["session_info"]["unread"], 1);
  EXPECT_EQ(result["last_msgs"].at(0)["msg_id"], 7);
  EXPECT_TRUE(me.heard->session_changes.back()[1][session].is_map());
}

TEST_F(ChatModelTest, APageOfSixtyKeepsTheFiftyNewest) {
  Player& me = start();
  ticks();
  const std::string session = concat(Game::kPlayerId, ":", kOther);
  const Value page = list();
  // The ids run from 1000 to 1059 in ascending order.
  for (int64_t i = 0; i < 60; ++i) {
    page.push(map({{"msg_id", 1000 + i}, {"session_id", session}, {"src_id", kOther}, {"reader_status", 1}}));
  }
  chat_server().script_reply("get_session_msg",
                             map({{"code", 0}, {"cmd", "get_session_msg"}, {"msgs", page}}));
  me.model->get_session_msg(map({{"session_id", session}}), -1, 60);
  ticks(1);
  // The game receives the full page of 60; the limit of 50 applies to what the model keeps.
  EXPECT_EQ(me.heard->result_of("get_session_msg")["msgs"].size(), 60u);
  const SessionMsgModel* kept = me.impl().session_msgs(session);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->count(), 50u);
  // Ten of the sixty are dropped from the old end, 1000 to 1009, so the oldest one kept is 1010.
  EXPECT_EQ(kept->get_sorted_msg().at(0)["msg_id"], 1010);
}

TEST_F(ChatModelTest, AGroupIsCreatedJoinedAndDissolvedOnBothSides) {
  Player& owner = start();
  Player& guest = start(kOther);
  ticks();
  use<Log>().open_log(true);
  // An empty member list is refused on the spot: the error is the return value, and the server
  // sees no request.
  const Value refused = owner.model->create_group(list(), "join us", {});
  EXPECT_EQ(refused["message"], "sdk_inner_error");
  EXPECT_EQ(chat_server().requests("create_group").size(), 0u);

  // Creating the group reports it under adds and also gives the owner a session for it with
  // nothing unread.
  owner.model->create_group(list({kOther}), "join us", map({{"name", "crew"}}));
  ticks(2);
  const Value group_id = owner.heard->result_of("create_group")["group_id"];
  ASSERT_TRUE(group_id.is_text());
  EXPECT_TRUE(owner.heard->group_changes.back()[0][group_id.text()].is_map());
  EXPECT_GE(logged_with("info_group_changes", group_id.text()), 1);
  EXPECT_EQ(owner.impl().sessions()[group_id.text()]["session_info"]["unread"], 0);

  // The guest holds the group and its session after accepting. The owner's copy grows to two
  // members, and its session is reported as an update.
  guest.model->reply_add_group_member("ok", true, group_id);
  ticks(2);
  EXPECT_TRUE(guest.impl().groups()[group_id.text()].is_map());
  EXPECT_TRUE(guest.impl().sessions()[group_id.text()].is_map());
  EXPECT_EQ(owner.impl().groups()[group_id.text()]["member_infos"].size(), 2u);
  EXPECT_TRUE(owner.heard->session_changes.back()[1][group_id.text()].is_map());

  owner.model->delete_group(group_id);
  ticks(2);
  // Both sides must hear the removal of the group and of its session, index 2, and must no longer
  // hold either of them. The guest learns of it from the server.
  for (Player* side : {&owner, &guest}) {
    EXPECT_TRUE(side->heard->group_changes.back()[2][group_id.text()].is_map());
    EXPECT_TRUE(side->heard->session_changes.back()[2][group_id.text()].is_map());
    EXPECT_TRUE(side->impl().groups()[group_id.text()].is_nil());
    EXPECT_TRUE(side->impl().sessions()[group_id.text()].is_nil());
  }
}

TEST_F(ChatModelTest, GroupPushesChangeOnlyWhatTheyName) {
  chat_server().set_groups(
      Game::kPlayerId,
      list({map({{"group_id", "group_1"}, {"member_infos", list({map({{"user_id", "7001"}})})}})}));
  Player& me = start();
  ticks();
  const auto push = [&](const Value& body) {
    chat_server().push(Game::kPlayerId, "chat", body);
    frames();
  };
  // Members already present are not appended again; the group and its session are still reported.
  push(map({{"cmd", "info_add_group_member"},
            {"group_id", "group_1"},
            {"add_member_infos",
             list({map({{"user_id", "7001"}}), map({{"user_id", "7005"}}), map({{"user_id", "7005"}})})}}));
  // The group starts with 7001. The push names 7001 once and 7005 twice, so just one member is
  // added: 1 + 1 = 2. A repeat inside the pushed list is caught as well as one against the members
  // already held.
  EXPECT_EQ(me.impl().groups()["group_1"]["member_infos"].size(), 2u);
  EXPECT_TRUE(me.heard->group_changes.back()[1]["group_1"].is_map());
  EXPECT_TRUE(me.heard->session_changes.back()[0]["group_1"].is_map());  // its first session

  // Naming no member to remove changes nothing, so no group notice may follow.
  const size_t reports = me.heard->group_changes.size();
  push(map({{"cmd", "info_remove_group_member"}, {"group_id", "group_1"}, {"removes", list()}}));
  EXPECT_EQ(me.heard->group_changes.size(), reports);

  // A dissolved group that the model does not hold removes nothing.
  push(map({{"cmd", "info_delete_group"}, {"group_id", "group_7"}, {"reason", 1}}));
  EXPECT_TRUE(me.heard->group_changes.back()[2].empty());
  EXPECT_TRUE(me.heard->session_changes.back()[2].empty());
  EXPECT_TRUE(me.impl().groups()["group_1"].is_map());

  push(map({{"cmd", "info_remove_group_member"}, {"group_id", "group_1"}, {"removes", list({"7001"})}}));
  // Two members less 7001 leaves 7005.
  EXPECT_EQ(me.impl().groups()["group_1"]["member_infos"].size(), 1u);
  EXPECT_TRUE(me.impl().sessions()["group_1"].is_map());  // the user left; group and session stay
}

TEST_F(ChatModelTest, AnEmptyListOfPushedGroupTypesGoesOutAsAnArray) {
  Player& me = start();
  ticks();
  // An empty map could be packed as either a record or an array. The model has to settle it, since
  // the server is to see a list here.
  me.model->set_chat_config(map({{"push", map({{"push_on_group_types", map()}})}}));
  me.model->set_chat_config(map({{"push", map({{"push_on_offline", true}})}}));
  ticks(1);
  const std::vector<Value> sent = chat_server().requests("set_chat_config");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(sent[0]["message"]["config"]["push"]["push_on_group_types"].is_list());
  // Options for the packing are for the sender's own use and must not show up in the message.
  EXPECT_TRUE(sent[0]["message"]["vuvodez_pack_data_options"].is_nil());
  // The second config does not name the field, so it must stay absent and not turn into an empty
  // list.
  EXPECT_TRUE(sent[1]["message"]["config"]["push"]["push_on_group_types"].is_nil());
}

TEST_F(ChatModelTest, TheSharedHandlerClassAnswersWhatTheGameLeftOut) {
  ChatHandlerClass& handlers = use<ChatHandlerClass>();
  const Value shared = handlers.createSubClass();
  // The class is made once and handed out again, so a method set on it by one caller is seen by
  // all who use it.
  EXPECT_EQ(handlers.createSubClass(), shared);
  const Spy states;
  shared.set("info_chat_state", states.callback());
  const auto made = handlers.New(shared);
  made->info_chat_state("online");
  made->info_group_changes(map(), map(), map());  // left to the base
  // A handler made from the shared class has taken the state through the game's method, while the
  // method that the game left out went quietly to the base.
  EXPECT_EQ(show(states.only()), R"(["online"])");
  const auto own = handlers.New(map({{"info_chat_state", states.callback()}}));
  // A plain record that did not come from createSubClass has no base to fall back on, so calling a
  // method it lacks throws.
  EXPECT_THROW(own->info_chat_msgs("personal", "a:b", list()), Error);
  EXPECT_EQ(call("vuvodez_chat_handler", "createSubClass")[0], shared);
}

TEST_F(ChatModelTest, TheReExportedChatsAreGuarded) {
  game().configure();
  // Arguments that send_text_msg rejects, used for every call below so that the replies differ
  // only by the guard.
  const Values bad_send = {"", "7001:7002", Value()};
  // Until a re-export is built, the bare module's argument errors reach the caller as they are.
  EXPECT_THROW(call("chat.vuvodez_chat", "send_text_msg", bad_send), Error);
  // The first call through the export name builds it. The same error now comes back as an answer
  // with a message and a code. The throwing case above has to run first, because the guard stays
  // on from here.
  const Values answer = call("chat.export.vuvodez_chat", "send_text_msg", bad_send);
  EXPECT_EQ(answer[0]["message"], "sdk_inner_error");
  EXPECT_EQ(answer[0]["code"], VUVODEZ_ERROR_CODES::SCRIPT_ERROR);
  // Building it guards the module itself, whichever name reaches it.
  for (const std::string_view name : {"chat.vuvodez_chat", "vuvodez_chat"}) {
    EXPECT_EQ(call(name, "send_text_msg", bad_send)[0]["message"], "sdk_inner_error") << name;
  }
  // Guarding the one chat leaves the account chat alone. That one becomes guarded when its own
  // export is first called, even by a call that merely answers false.
  EXPECT_FALSE(use<AccountChat>().guarded());
  EXPECT_FALSE(call("chat.export.vuvodez_chat_account", "is_login_succ")[0].truthy());
  EXPECT_TRUE(use<AccountChat>().guarded());
}

}  // namespace
}  // namespace vuvodez::test

namespace vuvodez::test {
namespace {

// Ids from the server that cannot key a record (a table, a list, true, a fraction, or no record at all) are
// left out of logins, session lists, pushes and pages; what stands beside them is kept and the game hears
// each answer.
TEST_F(ChatModelTest, ServerIdsThatAreNoKeysAreLeftOutAndTheRestIsKept) {
  const std::string good = concat(Game::kPlayerId, ":7002");
  // Shows the keys of a record as one text, so a comparison also fails when an unwanted key has
  // slipped in.
  const auto keys = [](const Value& records) {
    const Value names = list();
    for (const Value::Entry& entry : records.entries()) names.push(entry.key);
    return show(names);
  };
  // A record, a list, true and a fraction. Each of them is put in place of a group id, a session
  // id and a message id below.
  const Value bad_ids = list({map({{"a", 1}}), list({1}), true, 1.5});
  const Value groups = list({map({{"group_id", "group_1"}, {"info", map({{"type", "guild"}})}})});
  for (const Value& id : bad_ids.items()) groups.push(map({{"group_id", id}, {"info", map()}}));
  chat_server().set_groups(Game::kPlayerId, groups);
  const Value sessions = list({map({{"session_info", map({{"id", good}})}, {"last_msgs", list()}})});
  for (const Value& id : bad_ids.items()) sessions.push(map({{"session_info", map({{"id", id}})}}));
  // The scripted session list holds the one good session and four whose ids cannot be keys. The
  // login has to get through it and report the good one alone.
  chat_server().script_reply("get_latest_session", map({{"code", 0}, {"sessions", sessions}}));
  Player& me = start();
  ticks();
  ASSERT_EQ(me.heard->group_changes.size(), 1u);
  EXPECT_EQ(keys(me.heard->group_changes[0][0]), R"(["group_1"])");
  ASSERT_FALSE(me.heard->session_changes.empty());
  EXPECT_EQ(keys(me.heard->session_changes.back()[0]), show(list({good})));

  const auto message = [](const Value& session, int64_t id) {
    return map({{"msg_id", id},
                {"session_id", session},
                {"src_id", "7002"},
                {"reader_status", 0},
                {"ts", 100 + id},
                {"content", map({{"type", "text"}, {"data", "x"}})}});
  };
  // Begins with an entry that is no record at all, next to the one message that is to be kept.
  const Value pushed = list({1, message(good, 9)});
  for (const Value& id : bad_ids.items()) {
    pushed.push(message(id, 2));
    // Each id is tried in both places: once as the session of a message with a usable id, and once
    // as the message id in a good session.
    const Value unnamed = message(good, 3);
    unnamed.set("msg_id", id);
    pushed.push(unnamed);
  }
  chat_server().push(Game::kPlayerId, "chat", map({{"cmd", "info_msg"}, {"msgs", pushed}}));
  frames();
  // Ten entries were pushed: the number, message 9 and two for each of the four ids. Only message
  // 9 counts.
  EXPECT_EQ(me.impl().sessions()[good]["session_info"]["unread"], 1);
  // No notice may name any session but the good one, so the entries left out are not heard of
  // either.
  for (const Values& heard : me.heard->msgs) EXPECT_EQ(heard[1], good);

  // A page whose entries name another session, or are no records, still answers with its own messages.
  chat_server().script_reply(
      "get_session_msg",
      map({{"code", 0}, {"msgs", list({message(good, 7), 5, message("7001:7003", 6), message(map(), 8)})}}));
  me.model->get_session_msg(map({{"session_id", good}}), -1, 20);
  ticks(1);
  const Value page = me.heard->result_of("get_session_msg");
  EXPECT_EQ(page["code"], 0) << show(page);
  // Message 9 from the push and 7 from the page. The number, the message of another session and
  // the one whose session is a record are left out, and the answer still has code 0.
  EXPECT_EQ(me.impl().session_msgs(good)->count(), 2u);
}

}  // namespace
}  // namespace vuvodez::test
