#include "sandbox/backend/gateway/replies.h"
#include "sandbox/backend/services/launcher_backend.h"
#include "sandbox/backend/user_info_service.h"
#include "tests/support/game.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/services/launcher/launcher.h"
#include "vuvodez/services/launcher/launcher_ext.h"

namespace vuvodez::test {
namespace {

// Eight servers, live but for s8, crowded in reverse order of their number and loaded in order.
Value servers() {
  const Value all = list();
  for (int i = 1; i <= 8; ++i) all.push(map({{"server_id", concat("s", i)}, {"name", concat("s", i)}}));
  return all;
}

Response live_entries(bool all_alive = true) {
  const Value entries = list();
  for (int i = 1; i <= 8; ++i) {
    entries.push(map({{"name", concat("s", i)},
                      {"alive", all_alive && i != 8},
                      {"crow_propertion", 9 - i},
                      {"load_propertion", i}}));
  }
  return Response::json(map({{"code", 0}, {"servers", entries}}));
}

class ServerInfoTest : public GameTestOn<Os::kAndroid> {
 protected:
  ServerInfoTest() { backend().service<LauncherBackend>().publish_servers(servers()); }

  Values ask(std::string_view function, const Value& params) {
    const Spy cb;
    call("vuvodez_launcher_ext", function, {params, cb});
    settle();
    return cb.only();
  }
};

TEST_F(ServerInfoTest, ServersSortByCrowdingAndTheLeastCrowdedHalfByLoad) {
  const Value list_of = servers();
  for (int i = 1; i <= 8; ++i) {
    list_of.at(i - 1).set("alive_data_info", map({{"crow_propertion", i % 8 == 0 ? Value() : Value(9 - i)},
                                                  {"load_propertion", 10 - i}}));
  }
  LauncherExt::sort_server_info_list(list_of);
  std::string order;
  for (const Value& server : list_of.items()) order += server["name"].text() + " ";
  // s7..s4 are the least crowded and go by load; s3..s1 follow by crowding; s8 has no crowding.
  EXPECT_EQ(order, "s7 s6 s5 s4 s3 s2 s1 s8 ");
}

TEST_F(ServerInfoTest, ANewAccountKeepsItsRecommendedServerUntilLogout) {
  game().login();
  backend().script("/v2/get_alive_servers", live_entries(), Backend::kAlways);
  const Values first = ask("get_my_server_info", map());
  ASSERT_EQ(first[0], true) << show(first);
  EXPECT_EQ(first[1]["server_id"], "s1");  // The only recommended one.
  EXPECT_EQ(first[1]["source_type"], "recommend");
  EXPECT_EQ(first[1]["recommend_data_info"], true);
  const size_t asked = backend().requests("/v2/get_recommend_servers").size();

  const Value params = map({{"source_type", "recommend"}});
  EXPECT_EQ(ask("get_my_server_info", params)[1]["server_id"], "s1");
  EXPECT_FALSE(params.has("source_type"));
  EXPECT_EQ(backend().requests("/v2/get_recommend_servers").size(), asked);

  // Random: one of the first two of the live servers' order.
  const Values random = ask("get_my_server_info", map({{"source_type", "random"}}));
  EXPECT_TRUE(random[1]["server_id"] == "s4" || random[1]["server_id"] == "s5") << show(random);
  EXPECT_EQ(random[1]["recommend_data_info"], false);
  EXPECT_EQ(ask("get_my_server_info", map({{"source_type", "random"}}))[1]["server_id"],
            random[1]["server_id"]);
  use<Topics>().publish("logout");
  EXPECT_EQ(error_of([&] {
              use<LauncherExt>().get_my_server_info(map({{"source_type", "best"}}), {});
            }),
            "source_type of params is invalid");
  // A value that is no text is none of the four either; only an absent one means "pipeline".
  EXPECT_EQ(error_of([&] {
              use<LauncherExt>().get_my_server_info(map({{"source_type", 2}}), {});
            }),
            "source_type of params is invalid");
}

// A proposal still on its way at logout answers its caller, but the next account does not inherit its server.
TEST_F(ServerInfoTest, AProposalThatArrivesAfterLogoutIsNotRemembered) {
  use<Launcher>().init(map());
  game().login();
  backend().script("/v2/get_alive_servers", live_entries(), Backend::kAlways);
  const Value random = map({{"source_type", "random"}});
  backend().delay("/v2/get_recommend_servers", 2s);
  const Spy late;
  call("vuvodez_launcher_ext", "get_my_server_info", {random, late});
  use<Topics>().publish("logout");
  wait(3s);
  ASSERT_EQ(late.only()[0], true) << show(late.only());

  backend().forget_requests();
  ask("get_my_server_info", map({{"source_type", "random"}}));
  // A fresh choice asks for the whole list, not for the one server remembered before.
  const std::vector<Request> tickets = backend().requests("/ann/realm/ticket");
  ASSERT_EQ(tickets.size(), 1u);
  EXPECT_TRUE(tickets[0].query()["server_ids"].is_nil()) << tickets[0].url;
}

TEST_F(ServerInfoTest, AnAccountWithARoleGetsItsLastServer) {
  game().enter();
  const std::string uid = use<Gateway>().user_info()["uid"].text();
  backend().service<UserInfoService>().role(uid, Game::kPlayerId).server_id = "s5";
  backend().script("/v2/get_alive_servers", live_entries(false), Backend::kAlways);
  const Values answer = ask("get_my_server_info", map());
  EXPECT_EQ(answer[1]["server_id"], "s5") << show(answer);
  EXPECT_EQ(answer[1]["source_type"], "last_login");
  EXPECT_EQ(answer[1]["recommend_data_info"], false);
  EXPECT_EQ(answer[1]["alive_data_info"]["alive"], false);  // Whether live or not.
}

// Live data goes by name and recommendations by id: a server without one, or named "nil", takes nothing
// from an entry without one.
TEST_F(ServerInfoTest, AServerWithoutANameTakesNoEntrysLiveData) {
  const Value listed = servers();
  listed.push(map({{"server_id", "s9"}}));
  listed.push(map({{"server_id", "s10"}, {"name", "nil"}}));
  listed.push(map({{"name", "s11"}}));
  backend().service<LauncherBackend>().publish_servers(listed);
  game().login();
  const Value entries = list({map({{"alive", true}, {"crow_propertion", 1}})});
  backend().script("/v2/get_alive_servers", Response::json(map({{"code", 0}, {"servers", entries}})));
  backend().script("/v2/get_recommend_servers", gateway_success({{"servers", parse(R"([null,{}])")}}));
  const Values answer = ask("get_server_info_list", map());
  ASSERT_EQ(answer[0], true) << show(answer);
  int unnamed = 0;
  for (const Value& server : answer[1]["server_list"].items()) {
    if (server["server_id"] != "s9" && server["server_id"] != "s10") continue;
    ++unnamed;
    EXPECT_TRUE(server["alive_data_info"].empty()) << show(server);
  }
  EXPECT_EQ(unnamed, 2);
  // Nor is a server without an id recommended by an id of none.
  int without_id = 0;
  for (const Value& server : answer[1]["server_list"].items()) {
    if (!server["server_id"].is_nil()) continue;
    ++without_id;
    EXPECT_EQ(server["recommend_data_info"], false) << show(server);
  }
  EXPECT_EQ(without_id, 1);
}

TEST_F(ServerInfoTest, TheListFailsOnceWhenTheLiveRequestFails) {
  game().login();
  backend().script("/v2/get_alive_servers", Response::json(parse(R"({"code":9,"message":"down"})")));
  EXPECT_EQ(ask("get_server_info_list", map())[0], false);  // The base area's tag.

  backend().script("/v2/get_alive_servers", live_entries());
  const Values answer = ask("get_server_info_list", map());
  ASSERT_EQ(answer[0], true);
  EXPECT_EQ(answer[1]["server_list"].size(), 8u);
  EXPECT_EQ(answer[1]["server_list"].at(0)["recommend_data_info"], true);
  EXPECT_EQ(answer[1]["server_list"].at(1)["alive_data_info"]["crow_propertion"], 7);
  EXPECT_TRUE(answer[1]["players_list"].is_table());

  // Without the roles the list still comes; the failure is logged under the base area's tag.
  backend().script("/get_players", Response::failure(500));
  use<Log>().open_log(true);
  EXPECT_EQ(ask("get_server_info_list", map())[0], true);
  EXPECT_EQ(logged("base#launcher_ext#player_id_list fail, "), 1);
}

TEST_F(ServerInfoTest, ADetailEntryThatIsNoRecordIsPassedOverNotFilledIn) {
  game().login();
  const Value odd = servers();
  odd.push(5);
  odd.push("s9");
  backend().service<LauncherBackend>().publish_servers(odd);
  backend().script("/v2/get_alive_servers", live_entries(), Backend::kAlways);
  const Values answer = ask("get_server_info_list", map());
  ASSERT_EQ(answer[0], true);
  EXPECT_EQ(answer[1]["server_list"].size(), 10u);
  EXPECT_EQ(answer[1]["server_list"].at(8), 5);

  for (int i = 0; i < 10; ++i) {
    const Values picked = ask("get_my_server_info", map({{"source_type", "random"}}));
    ASSERT_EQ(picked[0], true);
    EXPECT_TRUE(picked[1].is_table());
    call("vuvodez_launcher_ext", "reset_last_server_data");
  }
}

TEST_F(ServerInfoTest, AServerWithoutAnIdIsNotOfferedAgainByIt) {
  game().login();
  const Value nameless = list();
  for (int i = 1; i <= 3; ++i) nameless.push(map({{"name", concat("n", i)}}));
  backend().service<LauncherBackend>().publish_servers(nameless);
  backend().script("/v2/get_alive_servers", live_entries(), Backend::kAlways);
  ASSERT_EQ(ask("get_my_server_info", map({{"source_type", "random"}}))[0], true);
  // No id was remembered, so the next call chooses afresh instead of asking for the servers of no id.
  const Values again = ask("get_my_server_info", map({{"source_type", "random"}}));
  EXPECT_EQ(again[0], true) << show(again);
  EXPECT_FALSE(backend().requests("/ann/realm/ticket").back().query().has("server_ids"));
}

TEST_F(ServerInfoTest, FiltersThatNoAddressCanCarryFailTheProposal) {
  game().enter();
  const std::string uid = use<Gateway>().user_info()["uid"].text();
  backend().service<UserInfoService>().role(uid, Game::kPlayerId).server_id = "s5";
  backend().script("/v2/get_alive_servers", live_entries(), Backend::kAlways);
  // The game's own parameters go into the ticket's address, where a record has no place.
  const Values answer = ask("get_my_server_info", map({{"ext", map({{"lbs", list({map({{"lat", 1}})})}})}}));
  ASSERT_EQ(answer.size(), 3u) << show(answer);
  EXPECT_EQ(answer[0], false);
  EXPECT_EQ(answer[1], QUARVEL_ERROR_CODE::QUARVEL_ERROR_SERVER_LIST_V2_ERROR);
  EXPECT_TRUE(answer[2].text().starts_with("server list v2 error, ")) << show(answer);
  EXPECT_TRUE(backend().requests("/ann/realm/ticket").empty());
}

TEST_F(ServerInfoTest, ServerIdsOfMixedKindsStillGetTheirLiveValues) {
  game().login();
  // The live entries are asked for by id, in an address, where numbers and texts must not mix.
  const Value mixed = servers();
  mixed.push(map({{"server_id", 9}, {"name", "s9"}}));
  mixed.push(map({{"server_id", map()}, {"name", "s10"}}));
  backend().service<LauncherBackend>().publish_servers(mixed);
  backend().script("/v2/get_alive_servers", live_entries(), Backend::kAlways);
  backend().script("/v2/get_recommend_servers", Response::json(parse(R"({"code":0,"servers":["s2",3]})")),
                   Backend::kAlways);
  const Values list_answer = ask("get_server_info_list", map());
  ASSERT_EQ(list_answer.size(), 2u) << show(list_answer);
  EXPECT_EQ(list_answer[1]["server_list"].size(), 10u);
  EXPECT_TRUE(
      contains_text(backend().requests("/v2/get_alive_servers").back().query()["server_ids"].text(), "9"));
  const Values proposal = ask("get_my_server_info", map({{"source_type", "recommend"}}));
  ASSERT_EQ(proposal.size(), 2u) << show(proposal);
  EXPECT_EQ(proposal[1]["server_id"], "s2");
  // So do the game's tags.
  EXPECT_FALSE(ask("get_server_info_list", map({{"tags", list({7, "live"})}})).empty());
  EXPECT_EQ(backend().requests("/v2/get_alive_servers").back().query()["tags"], "7,live");
}

}  // namespace
}  // namespace vuvodez::test
