/*
 * Runs the requests of role chat and ChatBase against the chat server of the sandbox and checks
 * the caller's answer, the message the server received and the records in the log. A test usually
 * logs in with start_chat, scripts a reply if it needs one, makes the call with a Spy as callback
 * and then runs frames, since requests and replies only move while chat ticks. Answers that need
 * no server are checked before any frame runs. Record counts need the log opened first, and a
 * scripted reply has to be in place before the frames that fetch it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "sandbox/backend/friend_service.h"
#include "sandbox/backend/player_directory_service.h"
#include "sandbox/host/log_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/chat/chat_fixture.h"
#include "tests/log/recording_monitor.h"
#include "vuvodez/chat/account_chat.h"
#include "vuvodez/chat/chat_base.h"
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/core/text.h"
#include "vuvodez/friend/friends.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

// The other player in these tests; the sender's own id is Game::kPlayerId.
constexpr std::string_view kOther = "7002";

class ChatRequestsTest : public ChatTestOn<Os::kAndroid> {
 protected:
  // Role chat logs in by itself once the role is online, so no login call is needed; the check
  // stops a failed login from showing up later as a puzzling request error.
  void start_chat() {
    start_role_chat(map());
    ASSERT_TRUE(use<RoleChat>().is_login_succ());
  }
  RoleChat& chat() { return use<RoleChat>(); }
  // A personal session id is the two player ids joined by a colon, here with the own id first.
  std::string session() const { return concat(Game::kPlayerId, ":", kOther); }
  // Callback records of a function, as the log holds them.
  int callback_records(std::string_view api, std::string_view cb = {}) {
    // Quotes are escaped inside a record, so the raw strings search for the backslashes too. The
    // closing quote keeps "get_msg" from also counting "get_msg_by_id".
    const std::string name = concat(R"(api_name\"] => \")", api, R"(\")");
    const std::string given = concat(R"(cb\"] => \")", cb, R"(\")");
    int count = 0;
    for (const LogService::Line& line : host().service<LogService>().lines()) {
      const bool async = line.record.find(R"(cb_type\"] => \"async)") != std::string::npos;
      // Only asynchronous callbacks count. An empty cb accepts whichever callback the record
      // names.
      count += async && line.record.find(name) != std::string::npos &&
               (cb.empty() || line.record.find(given) != std::string::npos);
    }
    return count;
  }
};

TEST_F(ChatRequestsTest, EachCallIsARootSpanWhoseContextRidesInTheFrameHeader) {
  // The APM package and the monitor are set up before chat starts, so the monitor is in place for
  // every request that follows.
  host().service<SamplePackage>().add_sdk("APM");
  RecordingMonitor& monitor = RecordingMonitor::install(sdk());
  start_chat();
  const Spy answer;
  chat().get_msg(session(), {}, answer);
  frames();
  ASSERT_EQ(answer.count(), 1u);
  const std::vector<Value> sent = chat_server().requests("get_session_msg");
  ASSERT_EQ(sent.size(), 1u);
  // The header has the form trace:span:parent:flags. A parent of 0 marks a root span and flags of
  // 1 mark it as sampled.
  const std::vector<std::string> context = split(sent[0]["header"]["uber-trace-id"].text(), ':');
  ASSERT_EQ(context.size(), 4u);
  EXPECT_EQ(context[2], "0");
  EXPECT_EQ(context[3], "1");
  ASSERT_GE(monitor.spans.size(), 1u);
  // Only the last span is compared, because the login before it may have left spans of its own.
  EXPECT_EQ(monitor.spans.at(monitor.spans.size() - 1), "get_session_msg");
}

// Each reply mixes entries of the wrong kind, such as 1, "x" or 5, with tables that lack most
// fields. The read must still answer once, and with success, since one bad entry should not cost
// the caller the rest of the page.
TEST_F(ChatRequestsTest, BrokenEntriesOfAReadAreLeftAsTheyCameAndTheCallerIsAnswered) {
  start_chat();
  const Value good = map({{"session_info", map({{"id", "group_1"}})}, {"last_msgs", list()}});
  const struct {
    std::string_view cmd;
    Value reply;
    std::function<void(Callback)> read;
  } cases[] = {
      {"get_session_msg", map({{"code", 0}, {"msgs", list({1, "x", map({{"session_id", "group_1"}})})}}),
       [this](Callback cb) { chat().get_msg("group_1", {}, cb); }},
      {"get_session_msg", map({{"code", 0}, {"msgs", list({1, map({{"session_id", "group_1"}})})}}),
       [this](Callback cb) { chat().get_msg_by_id("group_1", list({"1"}), cb); }},
      {"get_latest_session", map({{"code", 0}, {"sessions", list({5, map({{"last_msgs", list()}}), good})}}),
       [this](Callback cb) { chat().get_latest_session(cb); }},
      {"get_latest_session", map({{"code", 0}, {"sessions", list({5, map({{"last_msgs", list()}}), good})}}),
       [this](Callback cb) { chat().get_latest_session_v2(cb); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    // The same command appears in several cases, so its reply is scripted anew for each read.
    chat_server().script_reply(c.cmd, c.reply);
    const Spy read;
    c.read(read);
    frames();
    ASSERT_EQ(read.count(), 1u);
    EXPECT_TRUE(read.only()[0].is_true()) << show(read.only());
  }
}

TEST_F(ChatRequestsTest, RichTextAndResourceSendsKeepTheirRecordsUntilAResendSucceeds) {
  start_chat();
  // The frames after the hang-up let the client notice the lost connection. Both sends then fail
  // at once, which is why their answers are checked with no frame in between.
  chat_server().hang_up(Game::kPlayerId);
  frames();
  const Spy rich, resource;
  chat().send_rich_text_msg("<b>hi</b>", map({{"k", 1}}), session(), rich, list({kOther}));
  chat().send_resource_msg("voice", "audio", "res-1", {}, session(), {}, resource);
  ASSERT_EQ(rich.count(), 1u);
  ASSERT_EQ(resource.count(), 1u);
  EXPECT_TRUE(rich.only()[0].is_false());
  // The fourth value of a send's answer is its send id, the key under which the failed message is
  // kept for a resend.
  const Value rich_id = rich.only()[3], resource_id = resource.only()[3];
  EXPECT_TRUE(resource.only()[4].is_map());

  // Two seconds with frames are enough for chat to reconnect and log in again by itself; a resend
  // before that would fail like the first send.
  wait_frames(Seconds(2));
  ASSERT_TRUE(chat().is_login_succ());
  const Spy resent_rich, resent_resource;
  chat().resend_rich_text_msg(rich_id, resent_rich);
  chat().resend_resource_msg(resource_id, resent_resource);
  frames();
  EXPECT_TRUE(resent_rich.only()[0].is_true()) << show(resent_rich.only());
  EXPECT_TRUE(resent_resource.only()[0].is_true()) << show(resent_resource.only());
  const std::vector<Value> sent = chat_server().requests("send");
  ASSERT_GE(sent.size(), 2u);
  // The last two requests are the resends in call order, rich text first. The message keeps its
  // first send id, content and at_list, although the resend was given nothing but the id.
  const Value rich_sent = sent[sent.size() - 2]["message"];
  EXPECT_EQ(rich_sent["send_id"], rich_id);
  EXPECT_EQ(show(rich_sent["content"]),
            R"({"data":{"extend_data":{"k":1},"text":"<b>hi</b>"},"type":"rich_text"})");
  EXPECT_EQ(show(rich_sent["at_list"]), R"(["7002"])");
  EXPECT_EQ(show(sent.back()["message"]["content"]),
            R"({"data":{"extend_data":{},"res_id":"res-1","res_type":"audio","text":"voice"},"type":"res"})");

  // The successful resend removed the record, so the same id is now unknown to all three resend
  // methods. Each answers at once with -1 and its own name in the message.
  for (const auto& [resend, name] : {std::pair{&RoleChat::resend_rich_text_msg, "resend_rich_text_msg"},
                                     std::pair{&RoleChat::resend_resource_msg, "resend_resource_msg"},
                                     std::pair{&RoleChat::resend_text_msg, "resend_text_msg"}}) {
    const Spy again;
    (chat().*resend)(rich_id, again);
    EXPECT_EQ(show(again.only()), concat(R"([false,-1,")", name,
                                         " error! send data not found, send_id = ", rich_id.text(), R"("])"));
  }
}

TEST_F(ChatRequestsTest, SendAnswersItsSendIdAtOnce) {
  start_chat();
  const Spy sent;
  const std::string send_id =
      use<ChatBase>().send(DESTINATION::PLAYER, session(), map({{"type", "text"}, {"data", "x"}}), {}, sent);
  EXPECT_FALSE(send_id.empty());
  EXPECT_EQ(sent.count(), 0u);
  frames();
  EXPECT_TRUE(sent.only()[0].is_true());
  EXPECT_EQ(sent.only()[3], send_id);
  EXPECT_EQ(chat_server().requests("send").back()["message"]["send_id"], send_id);
}

TEST_F(ChatRequestsTest, GroupReadsNeedTheLoginAndRoleChat) {
  game().configure();
  // Role chat is not logged in yet. The group list is refused with CODE_NOT_LOGIN, while a single
  // group that is not known answers true with null; neither waits for a frame.
  const Spy before, group;
  chat().get_my_groups(before);
  chat().get_group("group_1", group);
  EXPECT_EQ(show(before.only()),
            concat("[false,", CHAT_ERROR_CODES::CODE_NOT_LOGIN, R"(,"not login chat"])"));
  EXPECT_EQ(show(group.only()), "[true,null]");

  // The groups are set before the login because get_my_groups below answers without a frame, from
  // what chat already holds by then.
  chat_server().set_groups(Game::kPlayerId,
                           list({map({{"group_id", "group_1"}, {"info", map({{"type", "guild"}})}}),
                                 map({{"group_id", "group_2"}, {"info", map({{"type", "guild"}})}}),
                                 map({{"group_id", "group_3"}})}));
  start_chat();
  use<Log>().open_log(true);
  const Spy mine;
  chat().get_my_groups(mine);
  // Groups are gathered under their type: group_1 and group_2 share "guild", so the answer has one
  // key with two entries.
  EXPECT_EQ(mine.only()[1]["guild"].size(), 2u);
  EXPECT_EQ(mine.only()[1].size(), 1u);  // no type, not listed
  EXPECT_EQ(callback_records("get_my_groups"), 1);
  const Spy account;
  // Asking for the account destination is refused by ChatBase itself, again without a frame.
  use<ChatBase>().get_group(DESTINATION::ACCOUNT, "group_1", account);
  EXPECT_EQ(show(account.only()), concat("[false,", CHAT_ERROR_CODES::CODE_GROUPS_ONLY_SUPPOT_PLATER_CHAT,
                                         R"(,"groups only support player chat"])"));
}

TEST_F(ChatRequestsTest, LatestSessionsByKind) {
  // The directory needs this profile, as the group member below carries only an id and a type and
  // has to be filled from it.
  backend().service<PlayerDirectoryService>().set_profile(map({{"player_id", kOther}}));
  start_chat();
  const auto session_of = [](std::string_view id) {
    return map({{"session_info", map({{"id", id}, {"unread", 0}})}, {"last_msgs", list()}});
  };
  const Value group = session_of("group_1");
  // Setting through the const name works because it changes the table the value refers to; the
  // scripted reply then holds the completed group.
  group["session_info"].set(
      "info", map({{"group_id", "group_1"},
                   {"member_infos", list({map({{"user_id", kOther}, {"user_type", "player"}})})}}));
  // One session of each kind, told apart by the id: two player ids, a group with its info, and the
  // system_chat_rule_msg prefix.
  chat_server().script_reply(
      "get_latest_session",
      map({{"code", 0},
           {"sessions", list({session_of(session()), group,
                              session_of(concat("system_chat_rule_msg:", Game::kPlayerId))})}}));
  const Spy sessions;
  chat().get_latest_session_v2(sessions);
  frames();
  ASSERT_TRUE(sessions.only()[0].is_true()) << show(sessions.only());
  const Value split = sessions.only()[1];
  EXPECT_EQ(split["personal"].size(), 1u);
  EXPECT_EQ(split["group"].size(), 1u);
  EXPECT_EQ(split["system"].size(), 1u);
  // A kind without sessions comes as an empty list rather than nil, so a caller can loop over it
  // unchecked.
  EXPECT_TRUE(split["other"].is_list() && split["other"].empty());
  // The sender is worked out from the session id as the half that is not the own player.
  EXPECT_EQ(split["personal"].at(0)["_session_type_info"]["from"], kOther);
  EXPECT_FALSE(split["group"].at(0)["session_info"]["is_ignore"].truthy());
  const Value member = split["group"].at(0)["session_info"]["info"]["member_infos"].at(0);
  EXPECT_EQ(member["chat_user_id"], kOther) << show(member);  // the member's profile, filled
  // The system session gets no is_ignore field at all, while for the group it is merely not true.
  EXPECT_TRUE(split["system"].at(0)["session_info"]["is_ignore"].is_nil());
}

TEST_F(ChatRequestsTest, PagesWriteOneCallbackRecordPerFiveMessages) {
  start_chat();
  use<Log>().open_log(true);
  const Value page = list();
  // Six messages are one more than fits in a record, so the count of 2 below stands for 5 + 1.
  for (int64_t i = 0; i < 6; ++i) page.push(map({{"msg_id", 100 + i}, {"session_id", session()}}));
  chat_server().script_reply("get_session_msg", map({{"code", 0}, {"msgs", page}}));
  const Spy messages;
  chat().get_msg(session(), {}, messages);
  frames();
  EXPECT_EQ(messages.only()[1].size(), 6u);
  EXPECT_EQ(callback_records("get_msg"), 2);
  // The empty options given to get_msg are filled with defaults: direction -1 and at most 50
  // messages.
  const Value asked = chat_server().requests("get_session_msg").back()["message"];
  EXPECT_EQ(asked["search_direction"], -1);
  EXPECT_EQ(asked["max_msg_count"], 50);
}

// A sender id of another kind than a text or a number names no one: the message comes without a profile.
TEST_F(ChatRequestsTest, AMessageFromASenderWithoutAnIdStillAnswers) {
  start_chat();
  // The user_id is a table here, so no profile can be looked up for it; the read must not wait for
  // one or drop the message.
  const Value page = list({map({{"msg_id", 1},
                                {"session_id", session()},
                                {"src_type", "user"},
                                {"src_info", map({{"user_id", map({{"a", 1}})}})}})});
  chat_server().script_reply("get_session_msg", map({{"code", 0}, {"msgs", page}}));
  const Spy messages;
  chat().get_msg(session(), {}, messages);
  frames();
  ASSERT_EQ(messages.count(), 1u);
  EXPECT_EQ(messages.only()[0], true);
  EXPECT_EQ(messages.only()[1].size(), 1u);
}

TEST_F(ChatRequestsTest, TheStateQuestionsWriteACallAndAReturnRecord) {
  game().configure();
  use<RoleChat>().init(map());
  use<AccountChat>().init(map());
  use<Log>().open_log(true);
  LogService& logger = host().service<LogService>();
  const auto records = [&logger](std::string_view kind) {
    int count = 0;
    for (const LogService::Line& line : logger.lines()) count += contains_text(line.record, kind);
    return count;
  };
  for (const auto& [module, api] :
       {std::pair{"vuvodez_chat", "get_status"}, std::pair{"vuvodez_chat", "get_last_error_msg"},
        std::pair{"vuvodez_chat_account", "get_status"}}) {
    SCOPED_TRACE(concat(module, ".", api));
    // Lines are forgotten before each question, so that the counts belong to this one call.
    logger.forget_lines();
    call(module, api);
    // Both the call and the return name the api, which makes 2, but only one of them carries the
    // sync callback type.
    EXPECT_EQ(records(concat(R"(api_name\"] => \")", api, R"(\")")), 2);
    EXPECT_EQ(records(R"(cb_type\"] => \"sync)"), 1);
  }
}

// The open notice of the friend service is not a call of the game: it leaves no "open" call record.
TEST_F(ChatRequestsTest, TheOpenNoticeOpensAccountChatUnderItsOwnRecord) {
  start_chat();
  use<AccountChat>().init(map());
  use<Log>().open_log(true);
  LogService& logger = host().service<LogService>();
  // Forgetting the lines after init leaves only what the notice itself writes.
  logger.forget_lines();
  use<Topics>().publish("account_chat_open");
  frames();
  EXPECT_TRUE(use<AccountChat>().is_login_succ());
  int opens = 0, notices = 0;
  for (const LogService::Line& line : logger.lines()) {
    // The quotes on both sides limit this to the api named exactly "open"; without them,
    // listen_account_chat_open could be counted as well.
    opens += contains_text(line.record, R"(api_name\"] => \"open\")");
    notices += contains_text(line.record, "listen_account_chat_open");
  }
  EXPECT_EQ(opens, 0);
  EXPECT_EQ(notices, 1);
}

TEST_F(ChatRequestsTest, GroupCommandsAndTheInvitationHistory) {
  start_chat();
  const Spy older;
  // The callback stands directly after the group id, where no inviter is given, so the request
  // must go out without inviter_user_id instead of with something made from the callback.
  chat().reply_add_group_member("ok", true, "group_1", older.callback());
  frames();
  EXPECT_EQ(older.count(), 1u);
  EXPECT_TRUE(chat_server().requests("reply_add_group_member").back()["message"]["inviter_user_id"].is_nil());

  const Spy empty;
  // An empty history has no inviters to look up and must still be answered, with an empty list.
  chat_server().script_reply("get_group_be_invited_history",
                             map({{"code", 0}, {"be_invited_history", list()}}));
  chat().get_group_be_invited_history(empty);
  frames();
  EXPECT_EQ(show(empty.only()), "[true,[]]");

  // The first entry names an inviter by id alone and the second has none, so the profiles are
  // filled for one entry while the other must not hold up the answer.
  chat_server().script_reply(
      "get_group_be_invited_history",
      map({{"code", 0},
           {"be_invited_history",
            list({map({{"group_id", "group_9"}, {"inviter", map({{"user_id", Game::kPlayerId}})}}),
                  map({{"group_id", "group_8"}})})}}));
  const Spy history;
  chat().get_group_be_invited_history(history);
  frames();
  ASSERT_TRUE(history.only()[0].is_true()) << show(history.only());
  const Value inviter = history.only()[1].at(0)["inviter"];
  EXPECT_EQ(inviter["user_id"], Game::kPlayerId);
  EXPECT_GT(inviter.size(), 1u) << show(inviter);  // the profile, not the bare id

  const Spy brokers, switched;
  chat_server().script_reply("get_user_group_broker_info",
                             map({{"code", 0}, {"group_brokers", list({"b1"})}}));
  chat().get_user_group_broker_info(map({{"group_broker_id", "b1"}}), brokers);
  // Both requests are under way before the frames run, and each answer has to reach its own
  // callback.
  chat().switch_group_id("b1", "group_2", switched);
  frames();
  EXPECT_EQ(show(brokers.only()), R"([true,["b1"]])");
  EXPECT_EQ(show(switched.only()), "[true]");
}

TEST_F(ChatRequestsTest, VoiceModesAndManagement) {
  start_chat();
  use<Log>().open_log(true);
  const Spy mode;
  chat().set_voice_channel_mode("group_1", "administrator_only", mode);
  frames();
  EXPECT_EQ(show(mode.only()), "[true]");
  EXPECT_EQ(chat_server().requests("set_voice_channel_mode").back()["message"]["mode"], "administrator_only");

  // The scripted refusal meets a call made without a callback, so the log is the only place where
  // its outcome can be seen: one record under the name "_cb_miss".
  chat_server().script_reply(
      "manage_voice_channel_status",
      map({{"code", 5}, {"cmd", "manage_voice_channel_status"}, {"message", "no right"}}));
  use<ChatBase>().manage_voice_channel_status("group_1", list({map({{"user_id", kOther}, {"mute", true}})}));
  frames();
  EXPECT_EQ(show(chat_server().requests("manage_voice_channel_status").back()["message"]["operations"]),
            R"([{"mute":true,"user_id":"7002"}])");
  EXPECT_EQ(callback_records("manage_voice_channel_status", "_cb_miss"), 1);
}

TEST_F(ChatRequestsTest, ProfilesAndFriendsWithTheirSessions) {
  game().configure();
  use<Friends>().init();
  use<RoleChat>().init(map());
  // The friendships exist before the role enters, so they are already there when the friend list
  // is first read.
  backend().service<sandbox::FriendService>().befriend(std::string(Game::kPlayerId), std::string(kOther));
  backend().service<sandbox::FriendService>().befriend(std::string(Game::kPlayerId), "7003");
  game().enter();
  frames();
  const Spy profile;
  chat().get_player_info_at("get_player_info_chat_scene", kOther, profile);
  settle();
  EXPECT_TRUE(profile.only()[0].is_true()) << show(profile.only());
  // Wrong arguments throw at the call instead of reaching the callback: an empty id, and a single
  // text where a list of ids belongs.
  EXPECT_THROW(chat().get_player_info("", profile), Error);
  EXPECT_THROW(chat().get_player_infos(kOther, profile), Error);

  // Both friends are roles the backend knows.
  std::vector<std::unique_ptr<Game>> others;
  for (const std::string_view id : {kOther, std::string_view("7003")}) {
    others.push_back(std::make_unique<Game>(world(), add_chat_device()));
    others.back()->configure();
    others.back()->enter(id);
  }
  frames();
  // This message gives 7002 a session with the player, while 7003 stays without one.
  chat().send_text_msg("hi", session(), {});
  frames();
  const Spy friends;
  chat().get_friend_with_latest_session(friends);
  wait_frames(Seconds(1));
  ASSERT_EQ(friends.count(), 1u);
  ASSERT_TRUE(friends.only()[0].is_true()) << show(friends.only());
  const Value by_id = friends.only()[1];
  // A friend without a session still gets a latest_session, with unread and ts at 0, so the caller
  // need not test for a missing one.
  EXPECT_EQ(by_id["7003"]["latest_session"]["unread"], 0);
  EXPECT_EQ(by_id["7003"]["latest_session"]["ts"], 0);
  EXPECT_EQ(by_id[kOther]["latest_session"]["session_info"]["id"], session());
  EXPECT_FALSE(by_id[kOther]["latest_session"]["ts"].is_nil());
}

TEST_F(ChatRequestsTest, AVoiceStatusChangeReachesTheServerThroughTheLoggedRequest) {
  start_chat();
  use<Log>().open_log(true);
  // The topic's values are sent on as a request to the server. No game callback belongs to it, so
  // its answer is logged once as "_cb_miss".
  use<Topics>().publish("voice_channel_status_update", "group_1", "joined", false, "v1", map());
  frames();
  const std::vector<Value> sent = chat_server().requests("set_voice_channel_status");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent.back()["message"]["group_id"], "group_1") << show(sent.back());
  EXPECT_EQ(callback_records("set_voice_channel_status", "_cb_miss"), 1);
}

}  // namespace
}  // namespace vuvodez::test
