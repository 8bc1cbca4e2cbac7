#include "vuvodez/gateway/profile.h"

#include <cmath>

#include "sandbox/backend/multipart.h"
#include "sandbox/backend/profile_service.h"
#include "sandbox/backend/user_info_service.h"
#include "sandbox/host/web_view_service.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/user_info_api.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kTokenRoute = UserInfoService::kTokenRoute;

class ProfileTest : public GameTest {
 protected:
  Profile& profile() { return use<Profile>(); }

  // Calls an export with a callback after the arguments, and gives what that heard.
  Values ask(std::string_view module, std::string_view function, Values args = {}) {
    const Spy answer;
    args.push(answer);
    call(module, function, args);
    settle();
    return answer.only();
  }
  Values ask_profile(std::string_view function, Values args = {}) {
    return ask("vuvodez_tesh", function, args);
  }
  Values ask_user_info(std::string_view function, Values args = {}) {
    return ask("server_api.vuvodez_user_info", function, args);
  }
  void refuse(std::string_view route) {
    backend().script(route, Response::json(parse(R"({"code":7,"message":"no"})")));
  }
};
VUVODEZ_ON_EVERY_OS(ProfileTest);

TEST_P(ProfileTest, TheTokenComesBeforeOnlineAndLeavesWithTheRole) {
  game().login();
  use<Log>().open_log(true);
  std::string order;
  for (const char* name : {"get_player_token", "player_online"}) {
    use<Topics>().subscribe(
        name, [&order, name](const std::string& token) { order += name + ('=' + token + ' '); });
  }
  game().enter("7");
  EXPECT_EQ(order, "get_player_token=player-7-1 player_online=player-7-1 ");
  EXPECT_EQ(logged("player-7-1"), 0);
  EXPECT_EQ(ask_profile("re_get_player_token")[1]["tiklo_token"], "player-7-2");

  use<Gateway>().logout();
  EXPECT_EQ(profile().get_player_token(), "player-7-2");
  use<Gateway>().player_offline();
  EXPECT_TRUE(profile().get_player_token_body().is_nil());
  const Spy without_role;
  call("vuvodez_tesh", "re_get_player_token", {without_role});
  EXPECT_EQ(without_role.count(), 0u) << "at a later tick, as a fetch answers";
  settle();
  EXPECT_EQ(show(without_role.only()), R"([false,7000001,"player_info or player_id miss"])");
}

TEST_P(ProfileTest, FailuresAreRetriedThriceSoonAndThenSlowly) {
  game().login();
  std::vector<double> times;
  const auto failing = [&](const Request&, const Backend::Handler&) {
    times.push_back(world().clock().elapsed().count());
    return times.size() == 2 ? Response::json(parse(R"({"code":0,"tiklo_token":""})"))
                             : Response::failure(502);
  };
  backend().script(kTokenRoute, failing, 5);
  const Spy failures = listen("get_player_token_fail"), online = listen("player_online");
  game().enter();
  wait(125s);

  const Value waits = list();
  for (size_t i = 1; i < times.size(); ++i) waits.push(std::lround(times[i] - times[i - 1]));
  EXPECT_EQ(show(waits), "[1,1,1,60]");
  EXPECT_EQ(show(failures.last()), R"([{"code":502,"msg":"HTTP error"}])");
  EXPECT_EQ(online.count(), 1u);
  EXPECT_EQ(Analytics(*this).actions("get_player_token_http_fail").size(), 3u);

  backend().script(kTokenRoute, Response::failure(502));
  game().enter("another");
  wait(2s);
  EXPECT_EQ(online.count(), 2u);
}

TEST_P(ProfileTest, AFetchEndsWithItsRole) {
  game().login();
  const Spy online = listen("player_online");
  backend().delay(kTokenRoute, 10s);
  game().enter("old");
  game().enter("new");
  wait(40s);
  EXPECT_EQ(online.only()[0], "player-new-2");
  EXPECT_EQ(profile().get_player_token(), "player-new-2");

  backend().script(kTokenRoute, Response::failure(502));
  game().enter("gone");
  EXPECT_TRUE(profile().get_player_token().is_nil());
  use<Gateway>().player_offline();
  wait(100s);
  EXPECT_EQ(backend().requests(kTokenRoute).size(), 3u);
}

// A caller waiting for the token hears once, at a later tick, when its role goes first; the late reply and
// the next role's token answer nobody.
TEST_P(ProfileTest, ATokenCallerHearsOnceWhenItsRoleGoes) {
  game().login();
  game().enter("7");
  const struct {
    std::string_view name;
    std::function<void()> leave;
  } leavings[] = {
      {"offline", [this] { use<Gateway>().player_offline(); }},
      {"replaced", [this] { game().enter("8"); }},
      {"logout", [this] { use<Gateway>().logout(true); }},
  };
  for (const auto& leaving : leavings) {
    SCOPED_TRACE(leaving.name);
    game().enter("7");
    backend().delay(kTokenRoute, 10s);
    const Spy answer;
    call("vuvodez_tesh", "re_get_player_token", {answer});
    settle();
    leaving.leave();
    wait(40s);
    EXPECT_EQ(show(answer.only()), R"([false,7000001,"player token fetch cut off by the role leaving"])");
  }
}

TEST_P(ProfileTest, AnAttemptIsAnsweredOnceEvenWithoutTheServersTime) {
  backend().script("get_server_time", Response::failure(500), Backend::kAlways);
  game().acquire();
  const size_t syncs = backend().requests("get_server_time").size();
  const Spy answer;
  use<UserInfoApi>().get_player_token_http("7", answer);
  settle();
  EXPECT_EQ(backend().requests("get_server_time").size(), syncs + 1);
  wait(31s);
  EXPECT_EQ(answer.only()[0], true);
}

TEST_P(ProfileTest, AReplyAfterThirtySecondsIsIgnored) {
  game().acquire();
  const std::string post = os() == Os::kAndroid ? "HTTP_POST" : "http_post";
  host().hold_replies(post);
  const Spy answer;
  use<UserInfoApi>().get_player_token_http("7", answer);
  wait(29s);
  EXPECT_EQ(answer.count(), 0u);
  wait(2s);
  host().release_replies(post);
  settle();
  EXPECT_EQ(show(answer.only()), R"([false,7000021,"time out"])");
}

TEST_P(ProfileTest, ThePlayerTokenSignsTheRolesRequests) {
  game().acquire();
  EXPECT_EQ(show(ask_user_info("get_punishment")), R"([false,-1,"player token is nil"])");
  game().enter("7");
  const std::string uid = use<Gateway>().user_info()["uid"].text();
  backend().service<UserInfoService>().role(uid, "7").punishments.push("muted");

  EXPECT_EQ(show(ask_user_info("get_punishment")), R"([true,["muted"]])");
  EXPECT_EQ(show(ask_user_info("get_punishment_details", {map()})), "[true,[]]");
  const Values players = ask_user_info("get_players", {"ignored"});
  EXPECT_EQ(players[0], true);
  EXPECT_TRUE(includes(players[1], R"([{"player_id":"7"}])")) << show(players);
  for (const char* function : {"get_players_v2", "get_players_with_query"}) {
    EXPECT_TRUE(ask_user_info(function, {map({{"with_punishment", true}})})[1].at(0).has("punishments"))
        << function;
  }
  const Value label = parse(R"({"label_id":"vip","label":"gold"})");
  EXPECT_EQ(ask_user_info("set_label_ext_info", {label})[0], false);
  EXPECT_EQ(ask_user_info("set_label", {label})[0], true);
  EXPECT_EQ(backend().service<UserInfoService>().label(uid, "vip")["label"], "gold");

  refuse("/client_api/get_players");
  refuse("/client_api/get_players");
  EXPECT_EQ(show(ask_user_info("get_players", {Value()})), R"([false,7,"no"])");
  EXPECT_EQ(ask_user_info("get_players2")[3]["code"], 7);
  use<Gateway>().logout();
  EXPECT_EQ(error_of([&] { ask_user_info("get_global_players"); }), "need login");
}

// A service request under the account's or the player's token is that account's or role's work: when the
// scope ends first, the caller hears the cut-off once, at a later tick, and nothing of the late reply.
TEST_P(ProfileTest, AServiceRequestEndsWithTheScopeWhoseTokenItCarries) {
  const struct {
    std::string_view function, route;
    std::function<void()> leave;
    std::string_view heard;
  } cases[] = {
      {"get_players", "/client_api/get_players", [this] { use<Gateway>().logout(true); },
       R"([false,7000002,"client_api/get_players cut off by logout"])"},
      {"get_punishment", "/player_api/get_punishments", [this] { use<Gateway>().player_offline(); },
       R"([false,7000002,"player_api/get_punishments cut off by logout",)"
       R"({"code":7000002,"message":"player_api/get_punishments cut off by logout"}])"},
      {"get_punishment", "/player_api/get_punishments", [this] { use<Gateway>().clear_user_info(); },
       R"([false,7000002,"player_api/get_punishments cut off by logout",)"
       R"({"code":7000002,"message":"player_api/get_punishments cut off by logout"}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    game().acquire();
    game().enter("7");
    backend().delay(c.route, 5s);
    const Spy answer;
    Values args = c.function == "get_players" ? Values{Value()} : Values{};
    args.push(answer);
    call("server_api.vuvodez_user_info", c.function, args);
    settle();
    c.leave();
    EXPECT_EQ(answer.count(), 0u) << "never inside the call";
    wait(1min);
    EXPECT_EQ(show(answer.only()), c.heard);
  }
}

TEST_P(ProfileTest, OnlyASuccessReplacesTheProfile) {
  game().acquire();
  EXPECT_EQ(show(ask_profile("set_info", {"Ada", 2, "1990-01-01", ""})),
            R"([true,{"bio":"","birthday":"1990-01-01","gender":2,"name":"Ada","user_id":"10001"}])");
  EXPECT_EQ(ask_profile("update_location", {1.5, 2})[1]["location"]["longitude"], 1.5);
  EXPECT_EQ(ask_profile("set_avatar", {"TESH", "p1"})[1]["avatar"]["id"], "p1");

  refuse("user/info");
  backend().script("user/info", Response::text("<html>"));
  backend().script("show/avatar", Response::json(map()));
  EXPECT_EQ(show(ask_profile("get_info")), "[false]");
  EXPECT_EQ(show(ask_profile("get_info")), "[false]");
  EXPECT_EQ(show(ask_profile("set_avatar", {"TESH", "p2"})), "[false]");
  refuse("user/info");
  refuse("user/info/location");
  EXPECT_EQ(show(ask_profile("set_info", {"Bob", 1, "", ""})), "[false]");
  EXPECT_EQ(show(ask_profile("update_location", {9, 9})), "[false]");
  EXPECT_EQ(profile().info()["name"], "Ada");
  EXPECT_EQ(profile().info()["location"]["longitude"], 1.5);
  EXPECT_EQ(profile().info()["avatar"]["id"], "p1");

  EXPECT_EQ(ask_profile("user_infos", {std::vector<std::string>(30, "10001")})[1].size(), 30u);
  for (const size_t count : {0, 31}) {
    EXPECT_EQ(error_of([&] { profile().user_infos(std::vector<std::string>(count, "1"), {}); }),
              "ids amount should not larger then 30");
  }
}

TEST_P(ProfileTest, Addresses) {
  game().product = "DEMO";
  game().configure();
  use<Config>().set_config("tesh", "T");
  use<Config>().set_config("tesh-cdn", "C");
  EXPECT_EQ(profile().tesh_url("translate"), "T/tesh/demo/api/1/api/translate");
  EXPECT_EQ(profile().tesh_url("unknown"), std::nullopt);
  EXPECT_EQ(profile().get_audio_url("ab12cd34"), "C/demo/audio/cd/34/ab12cd34.amr");

  const struct {
    const char *source, *id;
    Value thumbnail, original;
  } photos[] = {
      {"TESH", "ab12cd34", "C/demo/image/cd/34/ab12cd34_t.jpg", "C/demo/image/cd/34/ab12cd34_o.png"},
      {"TESH", "abc", "C/demo/image/a/bc/abc_t.jpg", "C/demo/image/a/bc/abc_o.png"},
      {"MOMO", "a", "https://album.example.com/album/a//a_S.jpg",
       "https://album.example.com/album/a//a_L.jpg"},
      {"FB", "https://example.com/p", "https://example.com/p", "https://example.com/p"},
      {"BI", "1", {}, {}},
  };
  for (const auto& photo : photos) {
    const Value record = map({{"source", photo.source}, {"id", photo.id}, {"type", "png"}});
    EXPECT_EQ(Value(profile().get_thumb_url(record)), photo.thumbnail);
    EXPECT_EQ(Value(profile().get_origin_url(record)), photo.original);
  }
}

TEST_P(ProfileTest, TheEditorOpensLoggedInOrNotAtAll) {
  game().acquire();
  WebViewService& views = host().service<WebViewService>();
  const Spy failures = listen("tesh");
  refuse("user/login_token");
  profile().edit(true);
  settle();
  EXPECT_TRUE(failures.only()[0].has_text());
  EXPECT_EQ(views.showing(), nullptr);

  profile().edit(true, "p");
  wait(2s);
  const Request page("GET", views.page().url());
  EXPECT_TRUE(page.path.ends_with("/api/1/login_cb"));
  EXPECT_EQ(page.query()["login_token"], "page-login-1");
  EXPECT_TRUE(page.query()["cb"].text().ends_with("/tesh/demo/#!/home?package=p"));
}

TEST_P(ProfileTest, SpeechGoesUpAsAForm) {
  game().enter();
  const Spy answer;
  const auto recognise = [&](std::string_view opt, const Value& ext = {}) {
    profile().speech_recognize(parse(opt), answer, ext);
    settle();
    return backend().requests("v2/transform").back();
  };

  const MultipartForm amr(recognise(R"({"format":"amr","bytes":"hello"})"));
  EXPECT_TRUE(includes(answer.last()[0], R"({"succ":true,"text":"hello","type":"amr"})"));
  EXPECT_EQ(amr.find("audio")->filename, "audioamr");
  EXPECT_EQ(show(parse(amr.data("_json"))), R"({"lan":"zh","rate":16000,"transform":1})");

  const Request as_player =
      recognise(R"({"format":"aac","bytes":"x","transform":false})", map({{"use_tiklo_token", true}}));
  EXPECT_EQ(answer.last()[0]["succ"], true);
  EXPECT_EQ(as_player.header("mivo-token"), "");
  EXPECT_EQ(MultipartForm(as_player).find("audio")->content_type, "audio/m4a");
  EXPECT_EQ(show(parse(MultipartForm(as_player).data("_json"))), R"({"lan":"zh","rate":0,"transform":0})");

  recognise(R"({"format":"amr","bytes":""})");
  EXPECT_EQ(show(answer.last()), R"([{"message":"no audio","succ":false,"text":""}])");
  backend().script("v2/transform", Response::failure(502));
  recognise(R"({"format":"amr","bytes":"x"})");
  EXPECT_EQ(answer.last()[0]["message"], "http error: 502");
}

TEST_P(ProfileTest, TheDeviceScoreIsFetchedUntilOneIsStored) {
  constexpr std::string_view kRoute = "device_score/evaluate";
  game().configure();
  backend().service<ProfileService>().device_score.set("cpu", -1);
  refuse(kRoute);
  backend().script(kRoute, Response::json(parse(R"({"code":0})")));
  EXPECT_EQ(show(ask_profile("get_device_score")), R"([false,7,"no"])");
  EXPECT_EQ(ask_profile("get_device_score")[0], false);
  EXPECT_EQ(show(ask_profile("get_device_score")), R"([true,{"cpu":-1,"gpu":70}])");
  EXPECT_EQ(backend().requests(kRoute).back().json()["device_info"].has("gm"), os() == Os::kWindows);
  EXPECT_EQ(Analytics(*this).actions("device_score_missing").size(), 1u);

  game().restart();
  EXPECT_EQ(ask_profile("get_device_score")[1]["gpu"], 70);
  EXPECT_EQ(backend().requests(kRoute).size(), 3u);
}

// A host without the hardware interface is told so at a later tick, and nothing is sent.
TEST_P(ProfileTest, TheDeviceScoreWithoutTheHardwareInterfaceFailsAtALaterTick) {
  game().configure();
  if (os() == Os::kAndroid) {
    host().sync_command("IS_SUPPORT_HARDWARE_INFO", [](const Command&) { return map({{"value", false}}); });
  } else {
    host().remove(os() == Os::kIos ? "sysinfo_cores_count" : "get_cpu_info_async");
  }
  const Spy score;
  call("vuvodez_tesh", "get_device_score", {score});
  EXPECT_EQ(score.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(show(score.only()), concat("[false,", DEVICE_SCORE_CODES::CODE_NATIVE_API_NOT_SUPPORT,
                                       R"(,"native api not support"])"));
  EXPECT_TRUE(backend().requests("device_score/evaluate").empty());
}

}  // namespace
}  // namespace vuvodez::test
