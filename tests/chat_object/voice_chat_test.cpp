#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sandbox/host/channel_service.h"
#include "sandbox/host/channels/voice_engine.h"
#include "tests/chat/chat_fixture.h"
#include "tests/support/analytics.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/chat/voice/voice.h"
#include "vuvodez/core/text.h"
#include "vuvodez/vendors/agora/agora.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kGroup = "group_1";

// Voice over role chat and the stand-in chat server: the token comes from the server, and the server's
// push of the player's own voice status drives the engine's microphone.
template <Os kOs>
class VoiceChatTestOn : public ChatTestOn<kOs> {
 public:
  // Role chat logged in, as `start` begins.
  void start_chat() {
    this->game().configure();
    this->template use<RoleChat>().init(map());
    this->game().enter();
    this->wait_frames(Seconds(2));
    ASSERT_TRUE(this->template use<RoleChat>().is_login_succ());
  }
  using ChatTestOn<kOs>::frames;
  using ChatTestOn<kOs>::chat_server;
  using ChatTestOn<kOs>::use;

 protected:
  void start() {
    start_chat();
    engine().token_join = true;
    voice().init();
    this->template use<Agora>().init({}, [](bool) {});
    this->frames();
  }
  // Started and joined to the group's channel, the game's voice listener `listener`.
  void start_joined(const Value& listener) {
    start();
    voice().set_listener(listener);
    voice().join_channel(kGroup);
    this->frames();
    ASSERT_EQ(voice().get_state(), "joined");
  }
  // Started, in the group's channel, with the microphone closed.
  void start_in_group_muted() {
    start();
    voice().join_channel(kGroup);
    this->frames();
    voice().mute_local(true, {});
    this->frames();
  }
  Voice& voice() { return this->template use<Voice>(); }
  VoiceEngineSdk& engine() { return this->host().template service<VoiceEngineSdk>(); }
  Channel& channel() { return this->host().template service<ChannelService>().channel("AGORA"); }
  std::vector<Value> mic_casts() {
    std::vector<Value> mutes;
    for (const ChannelCall& call : channel().calls("CAST_MUTE_LOCAL")) mutes.push_back(call.params["mute"]);
    return mutes;
  }

  void token_join_and_open_the_microphone() {
    start();
    voice().join_channel(kGroup);
    this->frames();
    const std::vector<Value> asked = this->chat_server().requests("get_agora_channel_token");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]["message"]["group_id"], kGroup);
    ASSERT_EQ(channel().calls("CAST_JOIN_CHANNEL_WITH_TOKEN").size(), 1u);
    const Value joined = channel().calls("CAST_JOIN_CHANNEL_WITH_TOKEN")[0].params;
    EXPECT_EQ(joined["token"], concat("voice-token-", kGroup, "-", Game::kPlayerId));
    EXPECT_EQ(joined["voice_user_id"], 9004);
    EXPECT_EQ(voice().get_state(), "joined");
    const std::vector<Value> statuses = this->chat_server().requests("set_voice_channel_status");
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back()["message"]["channel_status"], "joined");

    channel().forget_calls();
    const Spy opened;
    voice().mute_local(false, opened);
    EXPECT_TRUE(mic_casts().empty());  // not before the server agrees
    this->frames();
    EXPECT_EQ(show(opened.only()), "[true]");
    EXPECT_FALSE(voice().get_mute_local_value());
    EXPECT_EQ(this->chat_server().requests("set_voice_channel_status").back()["message"]["mute"], false);
    // The server's push of the player's own status opens the microphone at the engine.
    EXPECT_EQ(mic_casts(), (std::vector<Value>{false}));
  }

  // Only the Windows engine can take a fresh token; there an expiring one is renewed from the chat server.
  void an_expiring_token_is_renewed_on_windows() {
    start();
    voice().join_channel(kGroup);
    this->frames();
    channel().forget_calls();
    engine().report("EVT_TOKEN_PRIVILEGE_WILL_EXPIRE", map({{"token", "old"}}));
    this->frames();
    const size_t asked = this->chat_server().requests("get_agora_channel_token").size();
    const std::vector<ChannelCall> renewed = channel().calls("CAST_RENEW_TOKEN");
    if (kOs != Os::kWindows) {
      EXPECT_EQ(asked, 1u);
      EXPECT_TRUE(renewed.empty());
      return;
    }
    EXPECT_EQ(asked, 2u);
    ASSERT_EQ(renewed.size(), 1u);
    EXPECT_EQ(renewed[0].params["token"], concat("voice-token-", kGroup, "-", Game::kPlayerId));
  }
};

using VoiceChatAndroidTest = VoiceChatTestOn<Os::kAndroid>;
using VoiceChatIosTest = VoiceChatTestOn<Os::kIos>;
using VoiceChatWindowsTest = VoiceChatTestOn<Os::kWindows>;

TEST_F(VoiceChatAndroidTest, ATokenJoinAndAnOpenedMicrophone) { token_join_and_open_the_microphone(); }
TEST_F(VoiceChatIosTest, ATokenJoinAndAnOpenedMicrophone) { token_join_and_open_the_microphone(); }
TEST_F(VoiceChatWindowsTest, ATokenJoinAndAnOpenedMicrophone) { token_join_and_open_the_microphone(); }

TEST_F(VoiceChatAndroidTest, AnExpiringTokenIsRenewedOnWindows) { an_expiring_token_is_renewed_on_windows(); }
TEST_F(VoiceChatWindowsTest, AnExpiringTokenIsRenewedOnWindows) { an_expiring_token_is_renewed_on_windows(); }

TEST_F(VoiceChatIosTest, AServerWithoutTokensLeadsToTheAccountJoin) {
  start();
  voice().add_channel_param(kGroup, map({{"token", "group-token"}}));
  this->chat_server().script_reply("get_agora_channel_token",
                                   map({{"code", 0}, {"cmd", "get_agora_channel_token"}}));
  voice().join_channel(kGroup);
  this->frames();
  EXPECT_TRUE(channel().calls("CAST_JOIN_CHANNEL_WITH_TOKEN").empty());
  ASSERT_EQ(channel().calls("CAST_JOIN_CHANNEL").size(), 1u);
  EXPECT_TRUE(voice().get_channel_param(kGroup)["use_account_join"].is_true());
  EXPECT_EQ(voice().get_state(), "joined");
}

TEST_F(VoiceChatAndroidTest, ARefusedOpeningKeepsTheMicrophoneClosed) {
  start_in_group_muted();
  this->chat_server().script_reply(
      "set_voice_channel_status",
      map({{"code", 403}, {"cmd", "set_voice_channel_status"}, {"message", "muted"}}));
  channel().forget_calls();
  const Spy opened;
  voice().mute_local(false, opened);
  this->frames();
  EXPECT_EQ(show(opened.only()), R"([false,403,"muted"])");
  EXPECT_TRUE(voice().get_mute_local_value());
  EXPECT_TRUE(mic_casts().empty());
}

TEST_F(VoiceChatIosTest, AClosingWhileAnOpeningIsPendingWins) {
  start_in_group_muted();
  Analytics analytics(*this);
  channel().forget_calls();
  const Spy opened, closed;
  voice().mute_local(false, opened);
  voice().mute_local(true, closed);
  this->frames();
  EXPECT_EQ(show(closed.only()), "[true]");
  // The server agrees to the opening, but the closing asked since holds.
  EXPECT_EQ(show(opened.only()), R"([false,-1,"mute_local canceled"])");
  EXPECT_TRUE(voice().get_mute_local_value());
  EXPECT_TRUE(analytics.bizids("mic.user.online").empty());
  // The server hears the closing last, and its push of it leaves the microphone closed.
  ASSERT_FALSE(mic_casts().empty());
  EXPECT_EQ(mic_casts().back(), true);
}

TEST_F(VoiceChatAndroidTest, ASecondOpeningDoesNotCancelTheFirst) {
  start_in_group_muted();
  Analytics analytics(*this);
  const Spy first, second;
  voice().mute_local(false, first);
  voice().mute_local(false, second);
  this->frames();
  // Only a closing makes an opening stale; the server agreed to both.
  EXPECT_EQ(show(first.only()), "[true]");
  EXPECT_EQ(show(second.only()), "[true]");
  EXPECT_FALSE(voice().get_mute_local_value());
  EXPECT_EQ(analytics.bizids("mic.user.online").size(), 2u);
}

TEST_F(VoiceChatWindowsTest, ARefusalOfAnOpeningClosedSinceStillNamesTheServersReason) {
  start();
  voice().join_channel(kGroup);
  this->frames();
  this->chat_server().script_reply(
      "set_voice_channel_status",
      map({{"code", 403}, {"cmd", "set_voice_channel_status"}, {"message", "muted"}}));
  const Spy opened;
  voice().mute_local(false, opened);
  voice().mute_local(true, {});
  this->frames();
  EXPECT_EQ(show(opened.only()), R"([false,403,"muted"])");
  EXPECT_TRUE(voice().get_mute_local_value());
}

// With auto-join on, a voice group that the login reply lists is joined with a token of the chat server,
// which the login has just accepted although the group check is still running.
TEST_F(VoiceChatAndroidTest, AutoJoinAtLoginFetchesTheTokenOfTheLoginsVoiceGroup) {
  chat_server().set_groups(Game::kPlayerId, list({map({{"group_id", kGroup},
                                                       {"attr", map({{"enable_voice", true}})},
                                                       {"member_infos", list()},
                                                       {"voice_channel_users", list()}})}));
  game().configure();
  engine().token_join = true;
  use<Agora>().init({}, [](bool) {});
  voice().set_auto_join_channel(true);
  const Spy failed;
  voice().set_listener(map({{"on_join_channel_fail", failed.callback()}}));
  use<RoleChat>().init(map());
  game().enter();
  wait_frames(Seconds(2));
  EXPECT_EQ(failed.count(), 0u);
  EXPECT_EQ(chat_server().requests("get_agora_channel_token").size(), 1u);
  EXPECT_EQ(channel().calls("CAST_JOIN_CHANNEL_WITH_TOKEN").size(), 1u);
  EXPECT_EQ(voice().get_state(), "joined");
}

// Role chat initialised a second time (the badge manager does so too) still tells the chat server of each
// voice status once.
TEST_F(VoiceChatIosTest, ASecondInitOfRoleChatSendsEachVoiceStatusOnce) {
  start();
  use<RoleChat>().init(map());
  use<RoleChat>().real_init({}, {});
  voice().join_channel(kGroup);
  frames();
  ASSERT_EQ(voice().get_state(), "joined");
  size_t joined = 0;
  for (const Value& request : chat_server().requests("set_voice_channel_status")) {
    if (request["message"]["channel_status"] == "joined") ++joined;
  }
  EXPECT_EQ(joined, 1u);
}

// A voice user id that is a table, from the engine or the game, is no id: the status goes without one rather
// than with the table's address. A number goes as its text.
template <Os kOs>
void a_voice_user_id_of_another_kind_is_left_out(VoiceChatTestOn<kOs>& test) {
  test.start_chat();
  RoleChat& chat = test.template use<RoleChat>();
  chat.set_voice_channel_status(kGroup, "joined", false, map({{"a", 1}}), {}, {});
  chat.set_voice_channel_status(kGroup, "joined", false, 9004, {}, {});
  test.frames();
  const std::vector<Value> sent = test.chat_server().requests("set_voice_channel_status");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FALSE(sent[0]["message"].has("voice_user_id")) << show(sent[0]);
  EXPECT_EQ(sent[1]["message"]["voice_user_id"], "9004");
}
TEST_F(VoiceChatAndroidTest, AVoiceUserIdOfAnotherKindIsLeftOut) {
  a_voice_user_id_of_another_kind_is_left_out(*this);
}
TEST_F(VoiceChatIosTest, AVoiceUserIdOfAnotherKindIsLeftOut) {
  a_voice_user_id_of_another_kind_is_left_out(*this);
}
TEST_F(VoiceChatWindowsTest, AVoiceUserIdOfAnotherKindIsLeftOut) {
  a_voice_user_id_of_another_kind_is_left_out(*this);
}

// The engine names a newcomer by voice user id alone; the chat server's push of the channel's users,
// applied to the chat cache, tells who it is.
TEST_F(VoiceChatAndroidTest, AUserEventWaitsUntilTheServersPushNamesThePlayer) {
  chat_server().set_groups(Game::kPlayerId, list({map({{"group_id", kGroup},
                                                       {"attr", map({{"enable_voice", true}})},
                                                       {"member_infos", list()},
                                                       {"voice_channel_users", list()}})}));
  const Spy user_joined;
  start_joined(map({{"on_user_joined", user_joined.callback()}}));
  engine().report("EVT_USER_JOINED", map({{"uid", ""}, {"voice_user_id", 456}}));
  frames();
  EXPECT_EQ(user_joined.count(), 0u);
  chat_server().push(
      Game::kPlayerId, "chat",
      map({{"cmd", "info_voice_channel_user_change"},
           {"group_id", kGroup},
           {"updates", list({map({{"user_id", "7005"}, {"voice_user_id", 456}, {"mute", true}})})}}));
  frames();
  EXPECT_EQ(show(user_joined.only()), R"(["7005"])");
  EXPECT_EQ(voice().get_voice_group_info(kGroup)["voice_channel_users"].size(), 2u);
}

// The server's pushes carry only what changed: a user's own opening of the microphone leaves the
// administration's mute of that user standing, and a change without the player's own mute state leaves
// the player's microphone as it is.
TEST_F(VoiceChatIosTest, APartialVoiceUserChangeKeepsTheMutesItDoesNotName) {
  chat_server().set_groups(
      Game::kPlayerId,
      list({map({{"group_id", kGroup},
                 {"attr", map({{"enable_voice", true}})},
                 {"member_infos", list()},
                 {"voice_channel_users",
                  list({map({{"user_id", "7002"}, {"voice_user_id", 88}, {"management_mute", true}})})}})}));
  start_in_group_muted();
  const auto push = [this](const Value& update) {
    chat_server().push(
        Game::kPlayerId, "chat",
        map({{"cmd", "info_voice_channel_user_change"}, {"group_id", kGroup}, {"updates", list({update})}}));
    frames();
  };
  channel().forget_calls();
  push(map({{"user_id", "7002"}, {"mute", false}}));
  ASSERT_EQ(channel().calls("CAST_MUTE_REMOTE").size(), 1u);
  EXPECT_EQ(channel().calls("CAST_MUTE_REMOTE")[0].params["mute"], true);
  push(map({{"user_id", Game::kPlayerId}, {"management_mute", true}}));
  for (const Value& mute : mic_casts()) EXPECT_EQ(mute, true);
  EXPECT_TRUE(voice().get_mute_local_value());
}

// A lost role-chat connection takes the player out of the voice channel, and the game hears of the leave.
TEST_F(VoiceChatWindowsTest, AHeartbeatTimeOutWhileJoinedLeavesTheChannel) {
  const Spy left;
  start_joined(map({{"on_leave_channel_succ", left.callback()}}));
  chat_server().drop_heartbeats = true;
  wait_frames(Seconds(60 * 5 + 10));
  EXPECT_EQ(channel().calls("CAST_LEAVE_CHANNEL").size(), 1u);
  EXPECT_EQ(show(left.only()), R"(["group_1"])");
  EXPECT_EQ(voice().get_state(), "not_join");
  EXPECT_TRUE(voice().get_curr_channel_id().is_nil());
}

}  // namespace
}  // namespace vuvodez::test
