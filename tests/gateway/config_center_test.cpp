/*
 * Exercises the configuration centre from query to cache: polling, subscriptions, storage across
 * restarts, the choice of base address, and the answers to bad or impossible queries. Tests
 * publish records on a simulated service, move the simulated clock or fetch by name, and then
 * compare what callbacks heard, what the cache holds and what the last request carried. Scripted
 * replies are used up before the service answers by itself, so their number and order matter.
 * Tests that count or script queries mostly call `configure` instead of `init`, which would send
 * queries of its own.
 */
#include "vuvodez/gateway/config_center.h"

#include <cmath>

#include "sandbox/backend/config_center_service.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/key_store_service.h"
#include "tests/support/game.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

using namespace CONFIG_CENTER_ERROR_CODES;  // NOLINT

constexpr std::string_view kQuery = ConfigCenterService::kRoute;

class ConfigCenterTest : public GameTest {
 protected:
  ConfigCenter& centre() { return use<ConfigCenter>(); }
  // Returns the served record itself, so a caller can still change its version or test flag, and
  // the next query sees the change.
  Value publish(std::string_view name, int n) {
    return backend().service<ConfigCenterService>().publish(name, map({{"n", n}}));
  }
  Value cached(std::string_view name) { return centre().get_config(name)["config"]["n"]; }
  Value last_query() { return backend().requests(kQuery).back().json(); }
  // Keeps the order of the request, so an expectation fixes the order of the namespaces as well as
  // their set.
  std::string last_asked() {
    std::vector<std::string> names;
    for (const Value& entry : last_query()["data"]["namespaceList"].items())
      names.push_back(entry["namespace"].text());
    return join(names, " ");
  }
  // The answer starts with a success flag. After a success the fetched records follow; after a
  // failure an error code and a message, as in [false,204,"request error"].
  Values fetch(const std::vector<std::string>& names) {
    const Spy answer;
    centre().get_configs_from_server(names, answer);
    settle();
    return answer.only();
  }
};
VUVODEZ_ON_EVERY_OS(ConfigCenterTest);

TEST_P(ConfigCenterTest, ThePollTellsOfNewContentOnly) {
  publish("game_res", 1).set("version", 5);
  game().init();
  const Spy heard;
  // The throwing handler is subscribed first: the one after it must still be called. `heard` is
  // subscribed twice and yet hears one call.
  centre().subscribe("game_res", [] { fail("a broken handler"); });
  centre().subscribe("game_res", heard);
  centre().subscribe("game_res", heard);
  // 119 seconds and then 2 more enclose the poll at 120 seconds.
  wait(119s);
  EXPECT_EQ(heard.count(), 0u);
  wait(2s);
  EXPECT_TRUE(includes(heard.only()[0], R"({"config":{"n":1},"product_code":"demo"})"));

  // Handlers are told when content changes, not when the version does. Content 1 at version 6
  // updates the cached version silently. Content 2 at version 4 is older than the cached 6 and is
  // refused; at version 6 it is accepted, since an equal version will do. A test record passes
  // even with a lower version, so 2 replaces 6.
  const struct {
    int content, version;
    bool is_test, is_told;
    int cached_version;
  } steps[] = {
      {1, 6, false, false, 6}, {2, 4, false, false, 6}, {2, 6, false, true, 6},
      {3, 2, true, true, 2},   {4, 7, false, true, 7},
  };
  for (const auto& step : steps) {
    heard.clear();
    publish("game_res", step.content).update(map({{"version", step.version}, {"test", step.is_test}}));
    wait(120s);
    EXPECT_EQ(heard.count(), step.is_told ? 1u : 0u) << step.version;
    EXPECT_EQ(centre().get_config("game_res")["version"], step.cached_version);
  }
}

TEST_P(ConfigCenterTest, OnlySubscribedAndResidentNamespacesArePolled) {
  game().init();
  const Spy handler;
  // After the unsubscriptions "apm" leaves the poll, while "vuvodez_core" stays because it is
  // resident and needs no subscriber.
  for (const char* name : {"apm", "network", "vuvodez_core"}) centre().subscribe(name, handler);
  for (const char* name : {"apm", "vuvodez_core"}) centre().unsubscribe(name, handler);
  wait(121s);
  // A phone's offline web pages keep their own namespace from the start.
  EXPECT_EQ(last_asked(), os() == Os::kWindows ? "vuvodez_core vuvodez_biz network"
                                               : "vuvodez_core vuvodez_biz bz_h5_res network");
}

TEST_P(ConfigCenterTest, TheCacheOutlivesARestartButNotItsProduct) {
  publish("apm", 1);
  game().init();

  game().restart();
  // The first query of the new run fails, so the record found below can come from storage alone.
  // The centre counts as initialised all the same.
  backend().script(kQuery, Response::failure(503));
  const Spy started = listen("config_center_data_init");
  game().init();
  EXPECT_EQ(show(started.only()), R"([false,503,"request error"])");
  EXPECT_TRUE(centre().is_data_inited());
  EXPECT_EQ(cached("apm"), 1);

  // Product codes are compared without regard to case: "DEMO" is the running product "demo", and
  // the cache stays. Another product, "review", empties it.
  centre().delete_with_new_product("DEMO");
  EXPECT_EQ(cached("apm"), 1);
  use<Config>().autoconfig("", "review");
  EXPECT_TRUE(centre().get_configs().empty());

  backend().forget_requests();
  // The three announcements bring one query in all, so a repeated success does not fetch again.
  for (const bool inited : {false, true, true}) {
    use<Topics>().publish(topic::quarvel::INITED, inited);
    settle();
  }
  EXPECT_EQ(backend().requests(kQuery).size(), 1u);
  EXPECT_EQ(centre().get_config("apm")["product_code"], "review");
}

// Only iOS tells a store that cannot be read, as the user defaults may not be, from an empty one. A record
// fetched meanwhile joins the stored ones once the store reads again.
class IosConfigCenterTest : public ConfigCenterTest {};
VUVODEZ_ON(IosConfigCenterTest, Os::kIos);

TEST_P(IosConfigCenterTest, ACacheThatCannotBeReadIsNotWrittenOver) {
  publish("game_res", 1);
  publish("shop", 1);
  game().init();
  fetch({"game_res", "shop"});
  KeyStoreService& stores = host().service<KeyStoreService>();
  // From here every read of the stores fails, until an empty predicate is set. The restart that
  // follows drops the copy in memory, so the run begins with records it cannot see.
  stores.fail_reads([] { return true; });
  game().restart();
  game().init();
  publish("game_res", 2);
  EXPECT_EQ(fetch({"game_res"})[0], true);
  stores.fail_reads({});
  // This fetch is the first with a readable store, where the merge shows: "game_res" keeps the
  // newer 2 over the stored 1, "shop" comes back from storage, and "chat" is added.
  publish("chat", 1);
  fetch({"chat"});
  EXPECT_EQ(show(list({cached("game_res"), cached("shop"), cached("chat")})), "[2,1,1]");
  // A second restart shows that the merged records were written to the store and were not just
  // held in memory.
  game().restart();
  EXPECT_EQ(show(list({cached("game_res"), cached("shop"), cached("chat")})), "[2,1,1]");
}

TEST_P(ConfigCenterTest, BaseUrlsAreTriedInOrderUntilOneAnswers) {
  game().configure();
  centre().set_env("debug");
  centre().set_prioritized_base_urls(list({"https://u1.example.com", "https://u2.example.com"}));
  // The two 500s meet the two prioritised addresses and the last failure meets the address of the
  // "debug" environment. The caller hears the failure of the last address tried, hence 204 and not
  // 500.
  backend().script(kQuery, Response::failure(500), 2);
  backend().script(kQuery, Response::failure(204));
  EXPECT_EQ(show(fetch({"apm"})), R"([false,204,"request error"])");

  std::string hosts;
  for (const Request& request : backend().requests(kQuery)) hosts += request.host + ' ';
  EXPECT_EQ(hosts, "u1.example.com u2.example.com config-test.example.com ");

  // With several regions enabled there is no default address, and the query ends there although
  // the test has not cleared its prioritised list.
  use<Config>().set_config(config_key::MULTI_REGIONS_ENABLED, true);
  EXPECT_EQ(fetch({"apm"})[1], NO_REQUEST_URL);
}

// A query that cannot go out, without an address or with extra information that JSON cannot carry, fails at a
// later tick, as one that went out and failed.
TEST_P(ConfigCenterTest, AQueryThatCannotGoOutFailsAtALaterTick) {
  game().configure();
  const Spy unwritable, unaddressed;
  // NaN has no form in JSON, so the body of this query cannot be written.
  centre().set_ex_info("bz_patch", map({{"v", std::nan("")}}));
  centre().get_configs_from_server({"apm"}, unwritable);
  // Clearing the extra information leaves the second query with one reason to fail, the address.
  // The setting is switched after the first call so that the first fails for its body alone.
  centre().set_ex_info("bz_patch", map());
  use<Config>().set_config(config_key::MULTI_REGIONS_ENABLED, true);
  centre().get_configs_from_server({"apm"}, unaddressed);
  EXPECT_EQ(unwritable.count() + unaddressed.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(show(unwritable.only()), concat("[false,", HTTP_REQUEST_FAIL, R"(,"request error"])"));
  EXPECT_EQ(show(unaddressed.only()), concat("[false,", NO_REQUEST_URL, R"(,"default base url is nil"])"));
}

// Two queries in flight for one namespace, one of them answered late: each hears its own answer once.
TEST_P(ConfigCenterTest, TwoQueriesInFlightForOneNamespaceEachAnswerOnce) {
  game().configure();
  publish("apm", 1);
  // The delay holds back the first query, so the second is answered before it. The late reply then
  // brings content that is already cached, and still counts as a success.
  backend().delay(kQuery, 5s);
  const Spy first, second;
  centre().get_configs_from_server({"apm"}, first);
  centre().get_configs_from_server({"apm"}, second);
  wait(1min);
  EXPECT_TRUE(first.only()[0].is_true());
  EXPECT_TRUE(second.only()[0].is_true());
  EXPECT_EQ(cached("apm"), 1);
}

TEST_P(ConfigCenterTest, BadRepliesEndTheQueryAndKeepTheCache) {
  game().configure();
  publish("apm", 1);
  fetch({"apm"});
  // The default address would come after this one. A reply that arrives but is bad must end the
  // query, as going on would reach the service there and succeed.
  centre().set_prioritized_base_urls(list({"https://u1.example.com"}));

  // A reply that is no JSON, a state without a code and a state with an error code are told apart.
  // The last carries a record at version 9, which must not reach the cache.
  const std::pair<const char*, Value> cases[] = {
      {"<html>", PARSE_DATA_FAIL},
      {R"({"state":{}})", SERVICE_ERROR},
      {R"({"state":{"code":5000003},"data":{"configList":[{"namespace":"apm","version":9}]}})", 5000003},
  };
  for (const auto& [body, code] : cases) {
    backend().script(kQuery, Response::text(body));
    EXPECT_EQ(fetch({"apm"})[1], code) << body;
  }
  // The reply as a whole is sound, so its bad entries do not fail the query. Of the three entries
  // one is reported, and the cached content stays at 1.
  backend().script(kQuery, Response::text(R"({"state":{"code":2000000},
      "data":{"configList":[3,{"hash":"x"},{"namespace":"apm","hash":"unversioned"}]}})"));
  EXPECT_EQ(fetch({"apm", "network"})[1].size(), 1u);
  EXPECT_EQ(cached("apm"), 1);
}

TEST_P(ConfigCenterTest, TheKindsOfQuery) {
  game().configure();
  publish("apm", 1).set("version", 9);
  const Spy answer;
  // With every name outside the whitelist no query is needed, but the refusal still comes at a
  // later tick. In a mixed list the refused names are dropped and the others are asked for.
  centre().get_configs_in_whitelist({"network"}, answer);
  EXPECT_EQ(answer.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(answer.only()[1], NAMESPACE_NOT_IN_WHITE_LIST);
  centre().get_configs_in_whitelist({"network", "apm"}, answer);
  settle();
  EXPECT_EQ(last_asked(), "apm");

  // Version 1 is below the cached 9. A query with options still returns this content, under the
  // lower-cased product code, and by default leaves the cache as it was.
  publish("apm", 2).set("version", 1);
  const Value options = map({{"product_code", "OTHER"}});
  centre().get_configs_with_options(options, {"apm"}, answer);
  settle();
  EXPECT_TRUE(includes(answer.last()[1].at(0), R"({"config":{"n":2},"product_code":"other"})"));
  EXPECT_EQ(last_query()["data"]["type"], CONFIG_CENTER_UPDATE_TYPE::ALL);
  EXPECT_EQ(cached("apm"), 1);

  // Once the cache may be updated, the result of such a query replaces the cached record even
  // though its version is lower.
  options.set("disable_update_cache", false);
  centre().get_configs_with_options(options, {"apm"}, answer);
  settle();
  EXPECT_EQ(cached("apm"), 2);
  EXPECT_TRUE(call("vuvodez_config_center", "get_config").first().is_nil());
}

TEST_P(ConfigCenterTest, QueriesDescribeTheClientItsAccountAndItsRole) {
  game().login();
  const Value first_id = last_query()["id"];
  const Value uid = use<Gateway>().user_info()["uid"];
  const Value role = parse(R"({"server_id":"s1","player_id":"7","player_name":"Ada","player_level":3})");
  use<Gateway>().set_player_info(role);
  // A role set without a type does not enter the client description; the same role set with
  // "enter" does.
  EXPECT_EQ(centre().role_info()["playerId"], "");
  use<Gateway>().set_player_info(role, "enter");
  centre().set_ex_info("bz_patch", parse(R"({"v":1})"));
  // The name goes out in lower case. Nothing is cached for it, which the query states as an empty
  // hash and version -1.
  fetch({"APM"});

  EXPECT_TRUE(includes(last_query(), R"({
      "data":{"type":1,"namespaceList":[{"namespace":"apm","hash":"","version":-1}],"exInfos":{"bz_patch":{"v":1}}},
      "client":{"appId":"100001","env":"demo","contextInfo":{
          "devInfo":{"publishArea":"cn"},"roleInfo":{"playerId":"7","playerLevel":3}}}})"));
  // Ids rise by one per query, so this also shows that setting the role sent no query in between.
  EXPECT_EQ(last_query()["id"], *first_id.integer() + 1);
  const Request request = backend().requests(kQuery).back();
  EXPECT_EQ(request.query()["os"], name_of(os()));
  EXPECT_EQ(request.header("gid"), "100001");
  EXPECT_EQ(request.header("did").size(), 32u);

  // A logout empties the role but keeps the account id of the last user in the description.
  use<Gateway>().logout();
  const Value context = centre().env_info();
  EXPECT_TRUE(includes(context["roleInfo"], R"({"playerId":"","uid":""})"));
  EXPECT_EQ(context["accInfo"]["accountId"], uid);
}

class CutoutConfigTest : public GameTestOn<Os::kAndroid> {};

TEST_F(CutoutConfigTest, TheModelsEntryReachesTheHost) {
  // The model is set before `init`, during which the published entry is matched with it. Of M1 and
  // M2 the host receives M1 alone.
  host().service<DeviceService>().profile().model = "M1";
  backend().service<ConfigCenterService>().publish(
      "vuvodez_biz", parse(R"({"cutout_infos":{"M1":{"type":1},"M2":{"type":2}}})"));
  game().init();
  EXPECT_EQ(show(host().calls("UPATE_CUTOUT_INFO").at(0)[0]), R"({"cutout_info":{"M1":{"type":1}}})");
}

}  // namespace
}  // namespace vuvodez::test
