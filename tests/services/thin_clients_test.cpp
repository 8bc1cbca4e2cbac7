/*
 * Checks small service clients on each system: what a call sends to the backend, and what its
 * callback gets back. Tests enter the game, call an export through ask(), then compare the
 * callback's values with the newest request or with the sandbox service's own state. Replies
 * scripted for a path stand in for the service's usual ones, and simulated waiting drives the
 * heartbeat timers, so the order of scripts, calls and waits matters.
 */
#include "sandbox/backend/services/safebox_service.h"
#include "sandbox/backend/services/support_services.h"
#include "sandbox/backend/services/tesh_media_service.h"
#include "sandbox/host/web_view_service.h"
#include "tests/support/game.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

class ThinClients : public GameTest {
 protected:
  // Calls an export whose last argument is its callback, and settles.
  Values ask(std::string_view module, std::string_view function, Values arguments = {}) {
    // The spy goes in last because these exports take their callback as the final argument, after
    // any nil placeholders that the caller passes for optional ones.
    const Spy cb;
    arguments.push(cb);
    call(module, function, arguments);
    settle();
    return cb.only();
  }
  // This and last_query read the newest request to the path, so one must have been sent before.
  Value last_body(std::string_view path) { return backend().requests(path).back().json(); }
  Value last_query(std::string_view path) { return backend().requests(path).back().query(); }
};
VUVODEZ_ON_EVERY_OS(ThinClients);

TEST_P(ThinClients, TheRobotCarriesItsConversationFromQuestionToQuestion) {
  game().enter();
  EXPECT_EQ(ask("vuvodez_qabot", "ask_question", {map({{"content", "pay"}})})[0], true);
  EXPECT_TRUE(includes(last_query("/chat"), R"({"content":"pay","input_type":"text","language":"en"})"));
  EXPECT_FALSE(last_query("/chat").has("session_id"));

  ask("vuvodez_qabot", "ask_question", {map({{"content", "again"}, {"input_type", "voice"}})});
  EXPECT_EQ(last_query("/chat")["session_id"], "conversation-1");
  EXPECT_EQ(last_query("/chat")["input_type"], "voice");

  // The recommended question consumes this reply, which names another session. The ordinary
  // question after it still sends conversation-1, so such a reply does not replace the
  // conversation being carried.
  backend().script("/chat", Response::json(parse(R"({"code":0,"response":{"session_id":"other"}})")));
  ask("vuvodez_qabot", "ask_recommend_question", {map({{"content", "t"}, {"knowledge_id", 3}})});
  ask("vuvodez_qabot", "ask_question", {map({{"content", "q"}})});
  EXPECT_EQ(last_query("/chat")["session_id"], "conversation-1");
  EXPECT_FALSE(backend().requests("/chat").back().header("acceptable").empty());

  EXPECT_EQ(show(ask("vuvodez_qabot", "ask_question", {map({{"content", "fail"}})})),
            R"([false,75002001,"Nuvesk错误"])");
  EXPECT_EQ(show(ask("vuvodez_qabot", "comment", {map({{"msg_id", "m"}, {"satisfy", false}})})),
            R"([true,"success"])");
  // A false value must arrive as false and not be dropped as if it were absent.
  EXPECT_EQ(last_body("/chat/comment")["satisfy"], false);
  EXPECT_EQ(show(ask("vuvodez_qabot", "comment", {map()})), R"([false,"msg_id missing"])");
  // The same empty map now yields 502, which shows that the request is sent even without msg_id:
  // the "msg_id missing" above was the service's answer, not a check made beforehand.
  backend().script("/chat/comment", Response::failure(502));
  EXPECT_EQ(show(ask("vuvodez_qabot", "comment", {map()})), R"([false,502,"http error"])");
}

TEST_P(ThinClients, TheLiveHeartbeatFollowsTheServiceAndStopsWhenArchived) {
  game().enter();
  auto& service = backend().service<TeshMediaService>();
  const Spy handler;
  EXPECT_EQ(show(ask("vuvodez_live_api", "live_sched_tick", {Value()})),
            show(Values{false, BASE_API_COMMON_ERROR::CODE_INVALID_PARAMETER, "invalid sched_id"}));

  service.next_heartbeat = parse(R"({"next_interval":5})");
  call("vuvodez_live_api", "start_live_sched_loop_tick", {"s1", handler});
  call("vuvodez_live_api", "start_live_sched_loop_tick", {"s1", Spy()});  // Already running: nothing.
  settle();
  const auto beats = [&] { return backend().requests("/live_sched/api/tick").size(); };
  EXPECT_EQ(beats(), 1u);
  wait(9s);
  EXPECT_EQ(beats(), 1u);
  wait(1s);  // Five seconds are raised to ten.
  EXPECT_EQ(beats(), 2u);

  // The reply of the second beat already set the next one for 20 s, and that third beat brings -1.
  // The handler still receives it, then the loop ends: an hour adds no beat.
  service.next_heartbeat = parse(R"({"next_interval":-1})");
  wait(10s);
  EXPECT_EQ(handler.count(), 3u);
  EXPECT_EQ(handler.last()[0]["next_interval"], -1);
  wait(1h);
  EXPECT_EQ(beats(), 3u);

  // A loop stopped while its heartbeat is in flight ends there; the new one goes on.
  service.next_heartbeat = {};
  backend().delay("/live_sched/api/tick", 1s);
  call("vuvodez_live_api", "start_live_sched_loop_tick", {"s2", handler});
  call("vuvodez_live_api", "stop_live_sched_loop_tick");
  call("vuvodez_live_api", "start_live_sched_loop_tick", {"s2", handler});
  wait(2s);
  // Two more requests went out, but the handler rose only from 3 to 4: the reply to the stopped
  // loop is not delivered.
  EXPECT_EQ(handler.count(), 4u);
  wait(60s);
  // Three beats before, two starts and one repeat make six. Had the stopped loop gone on as well,
  // its repeat would make seven.
  EXPECT_EQ(beats(), 6u);

  // An interval that is no duration counts as none given.
  size_t beaten = 6;
  // A text and a number too large for a duration, the largest 64-bit integer, and a table.
  for (const char* interval : {R"("1e999")", "1e300", "9223372036854775807", "{}"}) {
    SCOPED_TRACE(interval);
    // The loop of the previous round is still running, and its beats would blur the count.
    call("vuvodez_live_api", "stop_live_sched_loop_tick");
    service.next_heartbeat = parse(concat(R"({"next_interval":)", interval, "}"));
    call("vuvodez_live_api", "start_live_sched_loop_tick", {concat("s3", interval), handler});
    settle();
    EXPECT_EQ(beats(), ++beaten);
    wait(180s);
    // Exactly one repeat in 180 s puts an even interval above 90 s and at most at 180 s, so a bad
    // value neither speeds the loop up nor stalls it.
    EXPECT_EQ(beats(), ++beaten);
  }
}

TEST_P(ThinClients, TheGameSetsTheHeartbeatIntervalForRepliesThatNameNone) {
  game().enter();
  // The reply has a body but no next_interval, which is the case where the game's default applies.
  backend().service<TeshMediaService>().next_heartbeat = parse(R"({"sched_info":{}})");
  const auto beats = [&] { return backend().requests("/live_sched/api/tick").size(); };
  call("vuvodez_live_api", "set_default_tick_interval", {30});
  for (const Value& refused : {Value("1e999"), Value(-5), Value(1e300), Value(map())})
    call("vuvodez_live_api", "set_default_tick_interval", {refused});  // Refused: 30 stays.
  EXPECT_EQ(variable("vuvodez_live_api", "default_tick_interval"), 30);
  call("vuvodez_live_api", "start_live_sched_loop_tick", {"s1", Spy()});
  settle();
  wait(29s);
  EXPECT_EQ(beats(), 1u);
  wait(1s);
  EXPECT_EQ(beats(), 2u);

  // The new default does not touch a timer already set. The beat at 30 s had scheduled the next
  // for 60 s, so the first 30 s of waiting bring one beat; its reply then uses ten, and the fourth
  // comes at 70 s.
  call("vuvodez_live_api", "set_default_tick_interval", {3});  // Raised to ten.
  wait(30s);
  EXPECT_EQ(beats(), 3u);
  wait(10s);
  EXPECT_EQ(beats(), 4u);
}

TEST_P(ThinClients, SecondPasswordsAreEncipheredForTheService) {
  game().enter();
  const std::string uid = use<Gateway>().user_info()["uid"].text();
  EXPECT_EQ(ask("vuvodez_second_password", "set_password", {"246810"})[0], true);
  EXPECT_EQ(backend().service<SafeboxService>().password_of(uid), "246810");
  // The service ends up with the plain password while the body carries something else, so it was
  // enciphered on the way and deciphered there.
  EXPECT_NE(last_body("/sdk_api/password/set_password")["password"], "246810");
  EXPECT_EQ(last_body("/sdk_api/password/set_password")["type"], 1);

  EXPECT_EQ(ask("vuvodez_second_password", "verify", {"246810"})[0], true);
  EXPECT_EQ(ask("vuvodez_second_password", "verify", {"000000"})[1], SafeboxService::kWrongPassword);
  EXPECT_EQ(ask("vuvodez_second_password", "change_password", {"246810", "135790"})[0], true);
  EXPECT_EQ(backend().service<SafeboxService>().password_of(uid), "135790");
  EXPECT_EQ(show(ask("vuvodez_second_password", "get_status")), R"([true,{"state":"unlocked"}])");
  // A number is accepted and sent as its text.
  EXPECT_EQ(ask("vuvodez_second_password", "remove", {123456})[0], true);
  EXPECT_EQ(last_body("/sdk_api/password/remove")["message"], "123456");
  // Tables and booleans raise an error in the call itself, before anything is sent, so the request
  // count below stays at one.
  for (const Value& odd : {map({{"a", 1}}), list({1}), Value(true)}) {
    EXPECT_NE(error_of([&] { call("vuvodez_second_password", "remove", {odd, Spy()}); }), "") << show(odd);
  }
  EXPECT_EQ(backend().requests("/sdk_api/password/remove").size(), 1u);

  // A host that cannot encipher gets a refusal, and no password in another form reaches the service.
  const size_t changes = backend().requests("/sdk_api/password/change_password").size();
  for (const char* primitive : {"crypt.base64encode", "crypt.rc4_encrypt"}) {
    // Nothing puts a primitive back, so the second round runs with both gone.
    host().remove(primitive);
    EXPECT_EQ(show(ask("vuvodez_second_password", "set_password", {"111111"})),
              R"([false,-1,"password encipher failed"])");
    EXPECT_EQ(show(ask("vuvodez_second_password", "change_password", {"135790", "111111"})),
              R"([false,-1,"password encipher failed"])");
  }
  EXPECT_EQ(backend().requests("/sdk_api/password/set_password").size(), 1u);
  EXPECT_EQ(backend().requests("/sdk_api/password/change_password").size(), changes);
}

TEST_P(ThinClients, AFailedAppealOpensThePageOfAManualOne) {
  game().enter();
  auto& web = host().service<WebViewService>();
  EXPECT_EQ(ask("vuvodez_second_password", "password_appeal")[1], SafeboxService::kAppealFailed);
  ASSERT_EQ(web.pages().size(), 1u);
  EXPECT_TRUE(web.pages().back().url().starts_with(backend().service<SafeboxService>().appeal_page));

  // Scripted replies are used in order: code 10410 without a page address, then code 5 with one.
  // The page count stays at one from the first appeal, so an address alone does not open a page.
  backend().script("/sdk_api/password/appeal", Response::json(parse(R"({"code":10410,"data":{}})")));
  backend().script("/sdk_api/password/appeal",
                   Response::json(parse(R"({"code":5,"data":{"submitCasePageUrl":"x"}})")));
  EXPECT_EQ(ask("vuvodez_second_password", "password_appeal")[1], 10410);
  EXPECT_EQ(ask("vuvodez_second_password", "password_appeal")[1], 5);
  EXPECT_EQ(web.pages().size(), 1u);
}

TEST_P(ThinClients, ReportsAndCampaignsSendWhatTheyAreGiven) {
  game().enter();
  EXPECT_EQ(ask("vuvodez_report_mailbox", "report",
                {"cheat", "aimbot", Value(), map({{"player_id", "9"}}), list()})[0],
            true);
  // The nil third argument leaves no key in the report, while the empty list is kept as contents.
  EXPECT_EQ(
      show(backend().service<SupportServices>().reports.back()),
      R"({"contents":[],"report_desc":"aimbot","report_type_id":"cheat","suspect_info":{"player_id":"9"}})");
  EXPECT_EQ(ask("vuvodez_report_mailbox", "get_report_types")[0], true);
  EXPECT_EQ(backend().requests("/get_report_types").back().body, "{}");

  ask("vuvodez_stake", "get_batch_list", {"st", true, Value(), Value()});
  // Nil page and count are filled in as 1 and 10.
  EXPECT_EQ(show(last_body("/register/get_batch_list")),
            R"({"count":10,"descending_order":true,"page":1,"stake_id":"st"})");
  ask("vuvodez_stake", "get_result", {"st", "b", Value(), 2});
  EXPECT_TRUE(
      includes(last_query("/draw/get_result"), R"({"stake_id":"st","batch_id":"b","last_page_index":"2"})"));

  // Nil ids are sent as an empty object under their key, unlike the reserve server list below,
  // where a nil argument leaves the whole body empty.
  EXPECT_EQ(show(ask("campaign_center", "get_center_list", {Value()})), R"([true,[{"center_ids":{}}]])");
  EXPECT_EQ(backend().requests("/center/list").back().body, R"({"center_ids":{}})");
  // Success without data gives an empty list, not a failure.
  backend().script("/center/list", Response::json(parse(R"({"code":0})")));
  EXPECT_EQ(show(ask("campaign_center", "get_center_list", {list({"c1"})})), "[true,[]]");
  backend().script("/page/list", Response::json(parse(R"({"code":3,"message":"no"})")));
  EXPECT_EQ(show(ask("campaign_center", "get_page_list", {"c1", "en"})), R"([false,3,"no"])");
  backend().script("/client_api/get_rt_counter", Response::json(parse(R"({"code":3,"message":"no"})")));
  // This failure passes four values to its callback, where get_page_list passes three.
  EXPECT_EQ(ask("vuvodez_whorlex", "get_rt_counter", {"r"}).size(), 4u);

  backend().script("/get_reserve_server_list",
                   Response::json(parse(R"({"code":0,"data":{"reserve_server_list":[1]}})")));
  EXPECT_EQ(show(ask("game_adapter_ex", "get_reserve_server_list", {Value()})), "[true,[1]]");
  EXPECT_EQ(backend().requests("/get_reserve_server_list").back().body, "{}");
  EXPECT_FALSE(backend().requests("/get_reserve_server_list").back().header("mivo-token").empty());
}

TEST_P(ThinClients, AGameReportKeepsTheReportedRoleOnEveryPost) {
  game().enter();
  const Value report = map({{"content", "spam"}, {"report_role_id", "42"}, {"report_role_name", "Eve"}});
  auto& records = backend().service<TeshMediaService>().records;
  // Both posts use the same map. Posting moves the role fields into extend and takes them out of
  // the map, so the second round proves that they are remembered for later posts.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(show(ask("vuvodez_game_report", "post_game_report_content", {report})), "[true]");
    EXPECT_TRUE(
        includes(records.back(), concat(R"({"type":8,"feedback_type":0,"extend":{"report_role_id":"42",)",
                                        R"("report_role_name":"Eve","sy":")", name_of(os()), R"("}})")));
    EXPECT_FALSE(records.back().has("report_role_id"));
  }
  EXPECT_FALSE(report.has("report_role_name"));
  // Type 8 is only the default; a type set by the game wins.
  report.set("type", 3);
  ask("vuvodez_game_report", "post_game_report_content", {report});
  EXPECT_EQ(records.back()["type"], 3);
}

}  // namespace
}  // namespace vuvodez::test
