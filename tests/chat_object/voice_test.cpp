#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "sandbox/backend/config_center_service.h"
#include "sandbox/host/channel_service.h"
#include "sandbox/host/channels/voice_engine.h"
#include "sandbox/host/key_store_service.h"
#include "sandbox/host/log_service.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/voice/voice.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/agora/agora.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kGroup = "g1";

class VoiceTest : public GameTest {
 protected:
  VoiceTest() {
    for (const char* event : {"on_join_channel_succ", "on_join_channel_fail", "on_leave_channel_succ",
                              "on_leave_channel_fail", "on_user_joined", "on_rejoin_channel_succ"}) {
      listener.set(event, heard[event].callback());
    }
  }

  // A role online, the voice facade ready as after a role-chat login, and the engine started.
  void start(bool token_join = false) {
    engine().token_join = token_join;
    game().enter();
    voice().init();
    voice().set_listener(listener);
    use<Agora>().init({}, [](bool) {});
    voice().add_channel_param(kGroup, map({{"token", "group-token"}}));
    settle();
  }
  void join() {
    voice().join_channel(kGroup);
    settle();
  }

  Voice& voice() { return use<Voice>(); }
  VoiceEngineSdk& engine() { return host().service<VoiceEngineSdk>(); }
  Channel& channel() { return host().service<ChannelService>().channel("AGORA"); }
  std::vector<std::string> casts() {
    std::vector<std::string> codes;
    for (const ChannelCall& call : channel().calls()) {
      if (call.code.starts_with("CAST_")) codes.push_back(call.code);
    }
    return codes;
  }

  Value listener = map();
  std::map<std::string, Spy> heard;
};
VUVODEZ_ON_EVERY_OS(VoiceTest);

TEST_P(VoiceTest, AChannelIsJoinedMutedAndLeftOnTheEngine) {
  start();
  const Spy states = listen("voice_onstatechange");
  const Spy statuses = listen("voice_channel_status_update");
  const Spy joined = listen("voice_on_join_channel_succ");
  channel().forget_calls();
  join();
  EXPECT_EQ(casts(), (std::vector<std::string>{"CAST_SET_PARAMETERS", "CAST_SET_PARAMETERS",
                                               "CAST_SET_DEFAULT_AUDIO_ROUTE_TO_SPEAKER",
                                               "CAST_SET_AUDIO_PROFILE", "CAST_JOIN_CHANNEL"}));
  EXPECT_EQ(show(channel().calls("CAST_JOIN_CHANNEL")[0].params),
            R"({"token":"group-token","uid":"7001","voice_channel":"g1"})");
  EXPECT_EQ(show(heard["on_join_channel_succ"].only()), R"(["g1","7001"])");
  EXPECT_EQ(show(joined.only()), R"(["g1","7001"])");
  ASSERT_EQ(states.count(), 2u);
  EXPECT_EQ(show(states.calls()[0]), R"(["not_join","joining"])");
  EXPECT_EQ(show(states.calls()[1]), R"(["joining","joined"])");
  EXPECT_EQ(statuses.only()[1], "joined");
  EXPECT_EQ(voice().get_state(), "joined");
  EXPECT_EQ(voice().get_curr_channel_id(), "g1");
  EXPECT_TRUE(voice().get_channel_param(kGroup)["use_account_join"].is_true());

  const Spy muted;
  voice().mute_local(true, muted);
  EXPECT_EQ(show(muted.only()), "[true]");
  EXPECT_EQ(show(channel().calls("CAST_MUTE_LOCAL").back().params), R"({"mute":true})");
  EXPECT_EQ(show(statuses.last()), R"(["g1","joined",true,null,null])");
  EXPECT_TRUE(voice().get_mute_local_value());

  voice().leave_channel(kGroup);
  settle();
  EXPECT_EQ(show(heard["on_leave_channel_succ"].only()), R"(["g1"])");
  EXPECT_EQ(voice().get_voice_status(), "not_join");
  EXPECT_TRUE(voice().get_curr_channel_id().is_nil());
  EXPECT_EQ(show(statuses.last()), R"(["g1","not_join",true,null,null])");
  EXPECT_EQ(show(states.last()), R"(["leaving","not_join"])");
}

TEST_P(VoiceTest, RefusalsReachTheListener) {
  game().enter();
  voice().set_listener(listener);
  voice().join_channel(kGroup);
  EXPECT_EQ(show(heard["on_join_channel_fail"].only()),
            concat("[", CHAT_ERROR_CODES::CODE_VOICE_STATE_INVALID_JOIN_FAIL,
                   R"(,"only NOT_JOIN state can join"])"));
  voice().leave_channel(kGroup);
  EXPECT_EQ(heard["on_leave_channel_fail"].only()[1], "only JOINED state can leave");

  start();
  heard["on_join_channel_fail"].clear();
  voice().join_channel("unknown");
  EXPECT_EQ(show(heard["on_join_channel_fail"].only()),
            concat("[", CHAT_ERROR_CODES::CODE_VOICE_NO_CHANNEL,
                   ",\"current channel_id is not valid\xEF\xBC\x8Cmaybe current player not in the group\"]"));
  const Spy opened;
  voice().mute_local(false, opened);
  EXPECT_EQ(show(opened.only()),
            concat("[false,", CHAT_ERROR_CODES::CODE_VOICE_NO_CHANNEL, R"(,"no current voice channel"])"));
  const Spy remote;
  voice().mute_remote("7002", true, remote);
  EXPECT_EQ(remote.only()[1], "channel states must is joined");
}

TEST_P(VoiceTest, AJoinGivenUpWhilePendingLeavesTheChannelWhenItSucceeds) {
  start();
  engine().answers = false;
  const Spy statuses = listen("voice_channel_status_update");
  join();
  voice().uninit();
  EXPECT_EQ(voice().get_state(), "not_ready");
  engine().answers = true;
  engine().report("EVT_JOIN_CHANNEL_SUCC", map({{"channel", kGroup}, {"uid", "7001"}}));
  engine().channel = std::string(kGroup);
  settle();
  EXPECT_EQ(heard["on_join_channel_succ"].count(), 0u);
  // The server hears of the leave alone.
  for (const Values& status : statuses.calls()) EXPECT_EQ(status[1], "not_join");
  EXPECT_EQ(channel().calls("CAST_LEAVE_CHANNEL").size(), 1u);
  EXPECT_TRUE(voice().get_curr_channel_id().is_nil());
  voice().init();
  EXPECT_EQ(voice().get_state(), "not_join");
}

TEST_P(VoiceTest, AConnectionLossWhileJoinedEndsAsAnyLeave) {
  start();
  join();
  engine().answers = false;
  voice().uninit();
  EXPECT_EQ(voice().get_state(), "leaving");
  // The second report of the connection loss, while the leave is pending.
  voice().uninit();
  EXPECT_EQ(voice().get_state(), "leaving");
  engine().report("EVT_LEAVE_CHANNEL_SUCC", map());
  settle();
  EXPECT_EQ(show(heard["on_leave_channel_succ"].only()), R"(["g1"])");
  EXPECT_EQ(voice().get_state(), "not_join");
}

TEST_P(VoiceTest, ADescriptionIsCutAtTheLastWholeCharacter) {
  start();
  const Value info = map({{"desc", std::string(199, 'a') + "\xC3\xA9" + std::string(10, 'b')}});
  voice().join_channel(kGroup, info);
  EXPECT_EQ(info["desc"], std::string(199, 'a'));
}

TEST_P(VoiceTest, AnEngineInAnotherChannelIsNoJoinSuccess) {
  start();
  join();
  // The engine stays in g1 although the facade believes it left.
  engine().answers = false;
  voice().leave_channel(kGroup);
  engine().report("EVT_LEAVE_CHANNEL_FAIL", map({{"code", 3}, {"message", "busy"}}));
  settle();
  voice().uninit();
  voice().init();
  engine().report("EVT_ERROR", map({{"code", 18}, {"message", "not in channel"}}));
  settle();
  voice().add_channel_param("g2", map({{"token", "t2"}}));
  engine().answers = true;
  engine().join_error = 17;
  voice().join_channel("g2");
  settle();
  EXPECT_EQ(show(heard["on_join_channel_fail"].last()),
            R"json([17,"join refused (last channel status error, call leave channel first)"])json");
}

// The engine's settings go to the host as JSON: a value without a JSON form stops there.
TEST_P(VoiceTest, AnEngineSettingThatJsonCannotCarryNeverReachesTheHost) {
  start();
  use<Log>().open_log(true);
  channel().forget_calls();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  call("chat.voice.vuvodez_voice", "set_enable_speaker", {nan});
  call("chat.voice.vuvodez_voice", "adjust_playing_volume", {Callback([] {})});
  call("chat.voice.vuvodez_voice", "adjust_record_volume", {50});
  settle();
  EXPECT_EQ(casts(), (std::vector<std::string>{"CAST_ADJUST_RECORD_VOLUME"}));
  EXPECT_EQ(logged("refused: JSON cannot carry its parameters"), 2);
}

TEST_P(VoiceTest, ARemoteMuteOfAnIdOfAnotherKindIsRefusedAndNotStored) {
  start();
  join();
  for (const Value& id : {map({{"a", 1}}), list({"7002"}), Value(true), Value(Callback([] {}))}) {
    const Spy refused;
    voice().mute_remote(id, true, refused);
    EXPECT_EQ(show(refused.only()), "[" + std::to_string(CHAT_ERROR_CODES::CODE_VOICE_PARAMS_INVALID) +
                                        ",\"target_player_id miss\"]")
        << show(id);
  }
  EXPECT_TRUE(channel().calls("CAST_MUTE_REMOTE").empty());
  EXPECT_EQ(show(voice().get_mute_remote_config_by_user()), "{}");
}

TEST_P(VoiceTest, RemoteMutesAreRememberedPerRoleAndTheAdministrationsMuteStands) {
  start();
  join();
  use<ChatCache>().update_group(
      map({{"group_id", kGroup},
           {"voice_channel_users",
            list({map({{"user_id", "7002"}, {"voice_user_id", "88"}, {"management_mute", true}}),
                  map({{"user_id", "7004"}, {"voice_user_id", "89"}, {"management_mute", true}})})}}));
  voice().mute_remote("7003", true);
  voice().mute_remote("7002", false);
  voice().mute_remote(7004, false);  // the game may give the id as a number
  const auto remote = channel().calls("CAST_MUTE_REMOTE");
  ASSERT_EQ(remote.size(), 3u);
  EXPECT_EQ(show(remote[0].params), R"({"mute":true,"uid":"7003"})");
  EXPECT_EQ(show(remote[1].params), R"({"mute":true,"uid":"7002","voice_user_id":"88"})");
  EXPECT_EQ(remote[2].params["mute"], true);
  EXPECT_EQ(show(voice().get_mute_remote_config_by_user()), R"({"7003":true})");

  // After a restart the remembered mute reaches the engine before the game hears of the join.
  restart();
  game().restart();
  heard.clear();
  for (const char* event : {"on_join_channel_succ"}) listener.set(event, heard[event].callback());
  size_t mutes_before_event = 0;
  listener.set("on_join_channel_succ", Callback([&] {
                 mutes_before_event =
                     host().service<ChannelService>().channel("AGORA").calls("CAST_MUTE_REMOTE").size();
               }));
  start();
  channel().forget_calls();
  join();
  EXPECT_EQ(mutes_before_event, 1u);
  EXPECT_EQ(show(channel().calls("CAST_MUTE_REMOTE")[0].params), R"({"mute":true,"uid":"7003"})");
}

// A mute made after the remembered ones could not be read at the join is added to them, and one made while
// they cannot be read is not stored over them: the role's earlier mutes stay remembered.
TEST_P(VoiceTest, AMuteWhileTheRememberedOnesCannotBeReadKeepsThem) {
  KeyStoreService& stores = host().service<KeyStoreService>();
  start();
  join();
  voice().mute_remote("7003", true);
  for (const bool at_the_mute : {false, true}) {
    restart();
    game().restart();
    // The guest logs in before the device locks: a guest token that cannot be read logs no one in.
    game().enter();
    stores.fail_reads([] { return true; });
    start();
    join();
    if (!at_the_mute) stores.fail_reads({});
    voice().mute_remote(at_the_mute ? "7006" : "7005", true);
    stores.fail_reads({});
    // A read that succeeds again writes what the stores held meanwhile.
    LazyKeyStore(sdk(), "MVVOICE_Mute_Remote_Cache", {.is_json = true, .permanent = false}).get();
  }
  restart();
  game().restart();
  start();
  channel().forget_calls();
  join();
  const Value remembered = list();
  for (const ChannelCall& call : channel().calls("CAST_MUTE_REMOTE")) remembered.push(call.params["uid"]);
  // The mute made while nothing could be read is heard by the engine, and not remembered over the others.
  EXPECT_EQ(show(remembered), R"(["7003","7005"])");
}

// A voice user whose id is no id (the server's record is broken) is passed over; the join still completes.
TEST_P(VoiceTest, AVoiceUserWithoutAProperIdDoesNotStopTheJoin) {
  start();
  use<ChatCache>().update_group(
      map({{"group_id", kGroup},
           {"voice_channel_users", list({map({{"user_id", 1.5}, {"voice_user_id", "87"}}),
                                         map({{"user_id", "7002"}, {"voice_user_id", "88"}})})}}));
  join();
  EXPECT_EQ(voice().get_state(), "joined");
  EXPECT_EQ(heard["on_join_channel_succ"].count(), 1u);
  const auto remote = channel().calls("CAST_MUTE_REMOTE");
  ASSERT_EQ(remote.size(), 2u);
  EXPECT_EQ(show(remote[1].params), R"({"mute":false,"uid":"7002","voice_user_id":"88"})");
}

TEST_P(VoiceTest, StatisticsNameTheRoleUnlessTheConfigurationForbidsItsName) {
  for (const bool forbid : {false, true}) {
    SCOPED_TRACE(forbid);
    if (forbid) {
      restart();
      game().restart();
      backend().service<ConfigCenterService>().publish(
          "vuvodez_biz", map({{"agora", map({{"is_forbid_upload_role_name", true}})}}));
    }
    Analytics analytics(*this);
    analytics.clear();
    start();
    join();
    const std::vector<Value> online = analytics.bizids("voice.user.online");
    ASSERT_EQ(online.size(), 1u);
    EXPECT_EQ(online[0]["roleId"], Game::kPlayerId);
    EXPECT_EQ(online[0]["roleName"].is_nil(), forbid);
    EXPECT_EQ(online[0]["type"], "");
  }
}

TEST_P(VoiceTest, UserEventsWaitForThePlayerIdOfTheirVoiceUser) {
  start();
  join();
  Agora& agora = use<Agora>();
  agora.update_id_maps(kGroup, "7004", "123");
  engine().report("EVT_USER_JOINED", map({{"uid", ""}, {"voice_user_id", 123}}));
  engine().report("EVT_USER_JOINED", map({{"uid", ""}, {"voice_user_id", 456}}));
  settle();
  ASSERT_EQ(heard["on_user_joined"].count(), 1u);
  EXPECT_EQ(show(heard["on_user_joined"].last()), R"(["7004"])");
  use<ChatCache>().update_group(
      map({{"group_id", kGroup},
           {"voice_channel_users", list({map({{"user_id", "7005"}, {"voice_user_id", "456"}})})}}));
  voice().voice_channel_user_change(kGroup, map({{"7005", map({{"voice_user_id", "456"}})}}), {});
  ASSERT_EQ(heard["on_user_joined"].count(), 2u);
  EXPECT_EQ(show(heard["on_user_joined"].last()), R"(["7005"])");
}

// A voice user that the chat server names by a number is found by the player id's text.
TEST_P(VoiceTest, ARemoteMuteFindsTheVoiceUserOfAPlayerGivenAsANumber) {
  start();
  join();
  use<ChatCache>().update_group(
      map({{"group_id", kGroup},
           {"voice_channel_users", list({map({{"user_id", 7002}, {"voice_user_id", 88}})})}}));
  channel().forget_calls();
  voice().mute_remote("7002", true);
  ASSERT_EQ(channel().calls("CAST_MUTE_REMOTE").size(), 1u);
  EXPECT_EQ(channel().calls("CAST_MUTE_REMOTE")[0].params["voice_user_id"], 88);
  EXPECT_EQ(use<Agora>().get_cache_voice_user_id_with(kGroup, "7002"), 88);
  EXPECT_EQ(use<Agora>().get_cache_voice_user_id_with(kGroup, 7002), 88);
}

// An id that is a table has no text: it is neither kept nor found under its address.
TEST_P(VoiceTest, TheIdMapsKeepNoIdsOfAnotherKind) {
  start();
  join();
  Agora& agora = use<Agora>();
  const Value table = map({{"a", 1}});
  agora.update_id_maps(kGroup, table, 77);
  agora.update_id_maps(kGroup, "7006", table);
  EXPECT_TRUE(agora.get_cache_voice_user_id_with(kGroup, table).is_nil());
  EXPECT_TRUE(agora.get_cache_voice_user_id_with(kGroup, to_text(table)).is_nil());
  EXPECT_TRUE(agora.get_cache_player_id(table).is_nil());
  EXPECT_TRUE(agora.get_cache_player_id(77).is_nil());
  EXPECT_TRUE(agora.get_cache_voice_user_id_with(table, "7006").is_nil());
  agora.update_id_maps(kGroup, "7006", 78);
  EXPECT_EQ(agora.get_cache_player_id(78), "7006");
}

// A user who leaves the channel is gone from the cached voice users by the time the game hears of it; one
// whose player id is unknown is told at once, with no player id.
TEST_P(VoiceTest, AUserWhoLeavesIsRemovedFromTheChannelsVoiceUsersFirst) {
  start();
  join();
  use<ChatCache>().update_group(
      map({{"group_id", kGroup},
           {"voice_channel_users", list({map({{"user_id", "7002"}, {"voice_user_id", "88"}}),
                                         map({{"user_id", "7003"}, {"voice_user_id", "89"}})})}}));
  std::vector<std::string> heard_left;
  listener.set("on_user_leave", Callback([&](const Value& uid, const Value& reason) {
                 const Value users = use<ChatCache>().get_group(kGroup)["voice_channel_users"];
                 heard_left.push_back(concat(uid, "/", reason, "/", users.size()));
               }));
  engine().report("EVT_USER_OFFLINE", map({{"uid", ""}, {"voice_user_id", 88}, {"reason", 1}}));
  engine().report("EVT_USER_OFFLINE", map({{"uid", ""}, {"voice_user_id", 404}, {"reason", 2}}));
  settle();
  EXPECT_EQ(heard_left, (std::vector<std::string>{"7002/1/1", "/2/1"}));
}

// The engine's listener is set through the adapter's own API, and the call is on the record.
TEST_P(VoiceTest, SettingTheEnginesListenerIsRecorded) {
  game().enter();
  use<Log>().open_log(true);
  LogService& logger = host().service<LogService>();
  logger.forget_lines();
  use<Agora>().init({}, [](bool) {});
  const auto recorded = [&logger](std::string_view name) {
    for (const LogService::Line& line : logger.lines()) {
      if (contains_text(line.text, "call_api") && contains_text(line.text, name)) return true;
    }
    return false;
  };
  EXPECT_TRUE(recorded("\"set_listener\""));
  EXPECT_FALSE(recorded("\"is_support_token_join\""));
}

// A listener record given on the bridge hears the engine's events by their names.
TEST_P(VoiceTest, TheEnginesListenerCanBeSetOnTheBridge) {
  game().enter();
  use<Agora>().init({}, [](bool) {});
  const Spy joined;
  call("vendors.agora", "set_listener", {map({{"on_user_joined", joined.callback()}})});
  engine().report("EVT_USER_JOINED", map({{"uid", "7009"}}));
  settle();
  EXPECT_EQ(show(joined.only()), R"(["7009"])");
}

TEST_P(VoiceTest, DevicesAnswerNeutrallyWithoutAnEngineAndOnPhones) {
  game().enter();
  EXPECT_EQ(show(call("vuvodez_voice", "get_count", {"playback"})), "[0]");
  EXPECT_EQ(show(call("vuvodez_voice", "get_playback_device")), R"([""])");
  EXPECT_EQ(show(call("vuvodez_voice", "is_start_echo_test_process")), "[]");
  engine().playback_devices = list({map({{"id", "d1"}, {"name", "Speakers"}})});
  use<Agora>().init({}, [](bool) {});
  const std::string devices = show(call("vuvodez_voice", "get_count", {"playback"}));
  EXPECT_EQ(devices, os() == Os::kWindows ? "[1]" : "[0]");
  EXPECT_EQ(channel().calls("SYNC_GET_COUNT").size(), os() == Os::kWindows ? 1u : 0u);
}

// A neutral answer is the caller's own: filling in one empty device record leaves the next one empty.
TEST_P(VoiceTest, AnEmptyDeviceRecordIsTheCallersOwn) {
  start();
  for (const char* query : {"get_default_device", "get_playback_device_info"}) {
    SCOPED_TRACE(query);
    const Value first = voice().pass_through(query, {"playback"}).first();
    ASSERT_TRUE(first.is_map());
    first.set("name", "changed by the game");
    EXPECT_EQ(show(voice().pass_through(query, {"playback"}).first()), "{}");
  }
}

TEST_P(VoiceTest, TheMicrophoneOpensAtTheEngineOnlyWhenTheServerSaysSo) {
  start();
  join();
  voice().mute_local(true);
  channel().forget_calls();
  const Spy opened;
  voice().mute_local(false, opened);
  // Without a role-chat connection the chat server refuses; the engine stays muted.
  ASSERT_EQ(opened.only()[0], false);
  EXPECT_TRUE(channel().calls("CAST_MUTE_LOCAL").empty());
  EXPECT_TRUE(voice().get_mute_local_value());
  voice().voice_channel_user_change(kGroup, map({{"7001", map({{"mute", false}})}}), {});
  EXPECT_EQ(show(channel().calls("CAST_MUTE_LOCAL").at(0).params), R"({"mute":false})");
  EXPECT_FALSE(voice().get_mute_local_value());
  // A push for another channel changes nothing.
  voice().voice_channel_user_change("g9", map({{"7001", map({{"mute", true}})}}), {});
  EXPECT_FALSE(voice().get_mute_local_value());
  // Removed from the channel, the player leaves it.
  voice().voice_channel_user_change(kGroup, {}, map({{"7001", true}}));
  settle();
  EXPECT_EQ(heard["on_leave_channel_succ"].count(), 1u);
}

// The channel's record of the player without a microphone state leaves the microphone as it is.
TEST_P(VoiceTest, AVoiceUserRecordWithoutAMuteStateLeavesTheMicrophone) {
  start();
  join();
  voice().mute_local(true);
  use<ChatCache>().update_group(
      map({{"group_id", kGroup},
           {"voice_channel_users", list({map({{"user_id", "7001"}, {"voice_user_id", "1"}})})}}));
  channel().forget_calls();
  voice().update_voice_mute(kGroup);
  EXPECT_TRUE(channel().calls("CAST_MUTE_LOCAL").empty());
  EXPECT_TRUE(voice().get_mute_local_value());
}

// The chat server may name the player by a number: the player's own entry is still the player's.
TEST_P(VoiceTest, ThePlayersOwnVoiceEntryIsFoundWhenItsIdIsANumber) {
  start();
  join();
  voice().mute_local(true);
  channel().forget_calls();
  const Value updates = map();
  updates.put(Value(7001), map({{"user_id", 7001}, {"mute", false}}));
  voice().voice_channel_user_change(kGroup, updates, {});
  EXPECT_EQ(show(channel().calls("CAST_MUTE_LOCAL").at(0).params), R"({"mute":false})");
  EXPECT_TRUE(channel().calls("CAST_MUTE_REMOTE").empty());
  use<ChatCache>().update_group(
      map({{"group_id", kGroup}, {"voice_channel_users", list({map({{"user_id", 7001}, {"mute", true}})})}}));
  channel().forget_calls();
  voice().update_voice_mute(kGroup);
  EXPECT_EQ(show(channel().calls("CAST_MUTE_LOCAL").at(0).params), R"({"mute":true})");
  EXPECT_TRUE(channel().calls("CAST_MUTE_REMOTE").empty());
}

TEST_P(VoiceTest, AVoiceReportCarriesTheTimeInTheChannel) {
  start();
  join();
  wait(Seconds(30));
  const Spy refused, reported;
  voice().report({}, "audio_1", "noise", "7002", {}, refused);
  EXPECT_EQ(refused.count(), 0u) << "the refusal comes at a later tick, as the service's answer does";
  settle();
  EXPECT_EQ(show(refused.only()),
            concat("[false,", BASE_API_COMMON_ERROR::CODE_INVALID_PARAMETER, R"(,"channel_id is nil"])"));
  // The times are written in the device's zone, here fixed to UTC, into the caller's own record.
  setenv("TZ", "UTC0", 1);
  tzset();
  const Value extend = map({{"note", "x"}});
  voice().report(kGroup, "audio_1", "noise", "7002", extend, reported);
  settle();
  const std::vector<Request> sent = backend().requests("/report");
  ASSERT_EQ(sent.size(), 1u);
  const Value content = sent[0].json()["contents"].at(0);
  EXPECT_EQ(content["content_type"], "audio_raw");
  EXPECT_EQ(show(content["audio_raw"]), R"({"channel_name":"g1","voice_user_id":"0"})");
  EXPECT_EQ(content["extend_data"]["report_interval"], 30);
  EXPECT_EQ(extend["report_interval"], 30);
  const auto utc = [](int64_t seconds) {
    const std::time_t time = seconds;
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return std::string(text);
  };
  const int64_t joined = extend["join_timestamp"].integer().value_or(-1);
  EXPECT_EQ(extend["join_time"], utc(joined));
  EXPECT_EQ(extend["report_time"], utc(joined + 30));
  // A reported player that the channel lists is named by its voice user id, as text.
  use<ChatCache>().update_group(
      map({{"group_id", kGroup},
           {"voice_channel_users", list({map({{"user_id", "7002"}, {"voice_user_id", 88}})})}}));
  voice().report(kGroup, "audio_1", "noise", "7002", {}, reported);
  settle();
  ASSERT_EQ(backend().requests("/report").size(), 2u);
  EXPECT_EQ(backend().requests("/report")[1].json()["contents"].at(0)["audio_raw"]["voice_user_id"], "88");
  // The chat server may list the player by a number.
  use<ChatCache>().update_group(
      map({{"group_id", kGroup},
           {"voice_channel_users", list({map({{"user_id", 7003}, {"voice_user_id", 89}})})}}));
  voice().report(kGroup, "audio_1", "noise", "7003", {}, reported);
  settle();
  ASSERT_EQ(backend().requests("/report").size(), 3u);
  EXPECT_EQ(backend().requests("/report")[2].json()["contents"].at(0)["audio_raw"]["voice_user_id"], "89");
  // A voice user id of another kind is no id: it never becomes the text of a table.
  use<ChatCache>().update_group(
      map({{"group_id", kGroup},
           {"voice_channel_users", list({map({{"user_id", "7004"}, {"voice_user_id", map({{"a", 1}})}})})}}));
  voice().report(kGroup, "audio_1", "noise", "7004", {}, reported);
  settle();
  ASSERT_EQ(backend().requests("/report").size(), 4u);
  EXPECT_EQ(backend().requests("/report")[3].json()["contents"].at(0)["audio_raw"]["voice_user_id"], "0");
  EXPECT_EQ(sent[0].json()["suspect_info"]["player_id"], "7002");
}

TEST_P(VoiceTest, ATokenJoinThatGetsNoTokenFails) {
  start(true);
  join();
  // Without a role-chat connection the chat server is never asked.
  ASSERT_EQ(heard["on_join_channel_fail"].count(), 1u);
  EXPECT_EQ(voice().get_state(), "not_join");
  EXPECT_TRUE(channel().calls("CAST_JOIN_CHANNEL_WITH_TOKEN").empty());
  EXPECT_EQ(channel().calls("SYNC_IS_COMPAT_NEW_API").size(), 1u);
}

}  // namespace
}  // namespace vuvodez::test
