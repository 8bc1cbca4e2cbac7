#include <functional>
#include <utility>

#include "sandbox/backend/services/badge_backend.h"
#include "sandbox/backend/services/launcher_backend.h"
#include "sandbox/host/badge_service.h"
#include "tests/support/game.h"
#include "vuvodez/badge/badge_anns.h"
#include "vuvodez/badge/badge_facade.h"
#include "vuvodez/badge/badge_manager.h"
#include "vuvodez/badge/badge_tree.h"
#include "vuvodez/chat/push_dispatcher.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

// A lit leaf under a root, with a dark sibling.
Value leaf_tree(std::string_view tree_id, int ttl = 300) {
  return parse(
      concat(R"({"app_id":"box","tree_id":")", tree_id, R"(","cache_ttl":)", ttl,
             R"(,"tree_info":{"node_id":"root","is_activated":true,"children":[)",
             R"({"node_id":"leaf","is_activated":true},{"node_id":"other","is_activated":false}]}})"));
}

TEST(BadgeTree, ClearingFollowsTheRuleAndCarriesUp) {
  struct Case {
    const char* tree;
    const char* node;
    const char* rule;
    bool found;
    const char* after;
  };
  const Case cases[] = {
      // A lit leaf with dark siblings: it and its parent go dark.
      {R"({"node_id":"r","is_activated":true,"children":[{"node_id":"a","is_activated":true},{"node_id":"b"}]})",
       "a", "CURRENT", true,
       R"({"children":[{"is_activated":false,"node_id":"a"},{"node_id":"b"}],"is_activated":false,"node_id":"r"})"},
      // An inner node with a lit child stays lit.
      {R"({"node_id":"r","is_activated":true,"children":[{"node_id":"a","is_activated":true}]})", "r",
       "CURRENT", true,
       R"({"children":[{"is_activated":true,"node_id":"a"}],"is_activated":true,"node_id":"r"})"},
      // The forcing rule clears everything below.
      {R"({"node_id":"r","is_activated":true,"children":[{"node_id":"a","is_activated":true}]})", "r",
       "RECURSION", true,
       R"({"children":[{"is_activated":false,"node_id":"a"}],"is_activated":false,"node_id":"r"})"},
      // A dark node with lit children: nothing changes.
      {R"({"node_id":"r","is_activated":false,"children":[{"node_id":"a","is_activated":true}]})", "r",
       "RECURSION", true,
       R"({"children":[{"is_activated":true,"node_id":"a"}],"is_activated":false,"node_id":"r"})"},
      // A node only inside a linked tree is not found.
      {R"({"node_id":"r","is_activated":true,"ref_tree_info":{"node_id":"x","is_activated":true}})", "x",
       "CURRENT", false,
       R"({"is_activated":true,"node_id":"r","ref_tree_info":{"is_activated":true,"node_id":"x"}})"},
  };
  for (const Case& c : cases) {
    const Value root = parse(c.tree);
    EXPECT_EQ(deactivate_node_in(root, c.node, c.rule), c.found) << c.tree;
    EXPECT_EQ(show(root), c.after) << c.tree;
  }
}

TEST(BadgeTree, ClearingInsideAnEmbeddedTreeCarriesUpTheOuterTree) {
  const Value outer = parse(R"({"node_id":"u","is_activated":true,"children":[
      {"node_id":"link","ref_tree_id":"t","is_activated":true,
       "ref_tree_info":{"node_id":"t-root","is_activated":true,"children":[{"node_id":"leaf","is_activated":true}]}},
      {"node_id":"dark","is_activated":false}]})");
  const Value paths = find_all_nodes(outer, "t", IdType::kRefTree);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths.at(0).at(0)["node_id"], "link");
  EXPECT_TRUE(deactivate_node_in(paths.at(0).at(0)["ref_tree_info"], "leaf", "CURRENT", paths.at(0)));
  EXPECT_EQ(outer["is_activated"], false);
  EXPECT_EQ(outer["children"].at(0)["is_activated"], false);
  EXPECT_FALSE(contains_text(show(outer), "visited"));

  const Value path = list();
  EXPECT_TRUE(find_node(outer, "leaf", path));
  EXPECT_EQ(path.size(), 4u);  // leaf, the linked root, the link, the root.
}

class BadgeCacheTest : public SdkTestOn<Os::kAndroid> {};

TEST_F(BadgeCacheTest, AKeyIsMadeOfTextsAndNumbersOnly) {
  EXPECT_EQ(call("vuvodez_badge_tree_cache", "cal_key", {"app", 7})[0], "app/7");
  EXPECT_FALSE(error_of([&] { call("vuvodez_badge_tree_cache", "cal_key", {map(), 7}); }).empty());
  EXPECT_FALSE(error_of([&] {
                 call("vuvodez_badge_tree_cache", "cal_key", {"app", Callback([] {})});
               }).empty());
}

TEST_F(BadgeCacheTest, ATreeLivesForItsTimeToLive) {
  auto& cache = use<BadgeTreeCache>();
  cache.add_badge_tree("a", "t", map(), {}, 300);
  cache.add_badge_tree("a", "zero", map(), {}, 0);
  EXPECT_FALSE(cache.get_cache_tree("a", "zero").is_nil());
  wait(300s);
  EXPECT_FALSE(cache.get_cache_tree("a", "t").is_nil());
  EXPECT_TRUE(cache.get_cache_tree("a", "zero").is_nil());
  wait(1s);
  EXPECT_TRUE(cache.get_cache_tree("a", "t").is_nil());
}

TEST_F(BadgeCacheTest, TheExportedClearingTakesOnlyAnAbsentRuleAsTheDefault) {
  use<Log>().open_log(true);
  const Value tree = leaf_tree("t")["tree_info"];
  EXPECT_EQ(call("badge.vuvodez_badge_tree_op", "deactivate", {tree, "leaf", 5})[0], true);
  EXPECT_EQ(tree["children"].at(0)["is_activated"], true);  // Another rule changes nothing.
  EXPECT_EQ(call("badge.vuvodez_badge_tree_op", "deactivate", {tree, "leaf"})[0], true);
  EXPECT_EQ(tree["children"].at(0)["is_activated"], false);

  EXPECT_EQ(call("badge.vuvodez_badge_tree_op", "deactivate", {tree, "nowhere"})[0], false);
  EXPECT_EQ(logged("nowhere"), 1);
}

class BadgeManagerTest : public GameTest {
 protected:
  BadgeBackend& service() { return backend().service<BadgeBackend>(); }
  const std::vector<Value>& configurations() { return host().service<BadgeService>().configurations(); }
  Value last_configuration() { return configurations().empty() ? Value() : configurations().back(); }
};
VUVODEZ_ON_MOBILE(BadgeManagerTest);

TEST_P(BadgeManagerTest, ABatchReachesTheHostAndIsFetchedAgainAfterItsTimeToLive) {
  service().put_tree(leaf_tree("t", 60));
  service().put_tree(leaf_tree("u", 120));
  const Value queries = parse(R"([{"app_id":"platform/announcement","ann_type":"login"},
                                  {"app_id":"box","tree_id":"t"},{"app_id":"box","tree_id":"u"}])");
  const Spy cb;
  use<BadgeManager>().batch_get_tree(queries, cb);
  EXPECT_EQ(show(cb.only()), R"([false,-1,"no login"])");
  EXPECT_EQ(queries.size(), 2u);

  game().enter();
  use<BadgeManager>().batch_get_tree(queries, cb);
  settle();
  EXPECT_EQ(cb.last()[0], true);
  EXPECT_EQ(last_configuration()["box"]["t"]["is_activated"], true);
  EXPECT_EQ(last_configuration()["box"]["u"]["is_activated"], true);

  const auto fetches = [&] { return backend().requests("/v1/get_tree").size(); };
  wait(60s);
  EXPECT_EQ(fetches(), 1u);
  wait(60s);  // u's first, and t's second at the application's latest interval.
  EXPECT_EQ(fetches(), 3u);
}

// A time to live that is no duration (infinite, negative, beyond 30 days, no number) counts as the default.
TEST_P(BadgeManagerTest, ATimeToLiveThatIsNoDurationCountsAsTheDefault) {
  game().enter();
  const auto fetches = [&](const std::string& tree_id) {
    size_t count = 0;
    for (const Request& request : backend().requests("/v1/get_tree"))
      count += contains_text(request.url + request.body, tree_id) ? 1 : 0;
    return count;
  };
  int trees = 0;
  for (const Value& ttl :
       {Value("1e999"), Value(-1), Value("-1"), Value(1e300), Value(INT64_MAX), Value(map())}) {
    SCOPED_TRACE(show(ttl));
    const std::string tree_id = concat("tree", ++trees);
    const Value tree = leaf_tree(tree_id);
    tree.set("cache_ttl", ttl);
    service().put_tree(tree);
    const Spy cb;
    use<BadgeManager>().batch_get_tree(parse(concat(R"([{"app_id":"box","tree_id":")", tree_id, R"("}])")),
                                       cb);
    settle();
    EXPECT_EQ(cb.only()[0], true);
    EXPECT_EQ(last_configuration()["box"][tree_id]["is_activated"], true);
    wait(299s);
    EXPECT_EQ(fetches(tree_id), 0u);
    wait(1s);
    EXPECT_EQ(fetches(tree_id), 1u);
  }
  auto& cache = use<BadgeTreeCache>();
  for (const Value& ttl : {Value("1e999"), Value("-1"), Value(INT64_MAX), Value(map())}) {
    SCOPED_TRACE(show(ttl));
    cache.add_badge_tree("a", "t", map(), {}, ttl);
    wait(300s);
    EXPECT_FALSE(cache.get_cache_tree("a", "t").is_nil());
    wait(1s);
    EXPECT_TRUE(cache.get_cache_tree("a", "t").is_nil());
  }
}

// An application or tree id that is nil or a table names no tree: the host hears of none.
TEST_P(BadgeManagerTest, ARecordWithoutUsableIdsIsNotStored) {
  game().enter();
  use<BadgeManager>().init();
  for (const char* ids :
       {R"("app_id":{},"tree_id":"t")", R"("app_id":"box")", R"("app_id":"box","tree_id":[1])"}) {
    SCOPED_TRACE(ids);
    const Value pushed =
        parse(concat("{", ids, R"(,"tree_info":{"children":[{"node_id":"n","is_activated":true}]}})"));
    use<ChatPushDispatcher>().handle_message(map({{"destination", "badge"}}),
                                             map({{"event", "badge_change"}, {"event_msg", pushed}}));
    const Value configuration = last_configuration();
    EXPECT_TRUE(configuration.is_nil() || show(configuration) == "{}") << show(configuration);
  }
}

TEST_P(BadgeManagerTest, AConsumeFromTheHostClearsTheTreeAndItsLinkedCopies) {
  game().enter();
  service().put_tree(leaf_tree("t"));
  service().put_tree(parse(R"({"app_id":"box","tree_id":"u","tree_info":{"node_id":"u","is_activated":true,
      "children":[{"node_id":"link","ref_tree_id":"t","is_activated":true,"ref_tree_info":
      {"node_id":"root","is_activated":true,"children":[{"node_id":"leaf","is_activated":true}]}}]}})"));
  use<BadgeManager>().batch_get_tree(
      parse(R"([{"app_id":"box","tree_id":"t"},{"app_id":"box","tree_id":"u"}])"));
  settle();

  host().service<BadgeService>().report_consume("box", "t", "");  // Incomplete: nothing happens.
  settle();
  EXPECT_TRUE(service().visits.empty());
  const Spy incomplete;
  use<BadgeManager>().consume("box", "", "leaf", incomplete);
  EXPECT_EQ(incomplete.count(), 0u);  // Never inside the caller's own call.
  settle();
  EXPECT_EQ(show(incomplete.only()), R"([false,-1,"consume needs an app_id, a tree_id and a node_id"])");
  EXPECT_TRUE(service().visits.empty());
  host().service<BadgeService>().report_consume("box", "t", "leaf");
  settle();
  EXPECT_EQ(service().visits, std::vector<std::string>{"leaf"});
  EXPECT_EQ(last_configuration()["box"]["t"]["is_activated"], false);
  EXPECT_EQ(last_configuration()["box"]["u"]["is_activated"], false);
  EXPECT_EQ(last_configuration()["box"]["u"]["tree_info"]["children"].at(0)["is_activated"], false);
}

// The trees are the role's: a logout, the role offline or another role set empties the store, and a batch
// reply or a re-fetch begun for the role that has left stores nothing for the next.
TEST_P(BadgeManagerTest, TheRolesEndEmptiesTheStoreAndALateReplyChangesNothing) {
  const std::pair<std::string_view, std::function<void()>> ends[] = {
      {"logout", [&] { use<Gateway>().logout(); }},
      {"player offline", [&] { use<Gateway>().player_offline(); }},
      {"another role", [&] { game().enter("7003"); }},
  };
  use<BadgeManager>().init();
  service().put_tree(leaf_tree("t"));
  backend().service<LauncherBackend>().publish("login", parse(R"([{"_uuid":"a1"}])"));
  for (const auto& [way, end_role] : ends) {
    SCOPED_TRACE(way);
    game().enter();
    use<BadgeManager>().batch_get_tree(
        parse(R"([{"app_id":"platform/announcement","ann_type":"login"},{"app_id":"box","tree_id":"t"}])"));
    settle();
    ASSERT_EQ(last_configuration()["box"]["t"]["is_activated"], true);
    backend().delay("/v1/batch_get_trees", 2s);
    use<BadgeManager>().batch_get_tree(parse(R"([{"app_id":"box","tree_id":"t"}])"));
    const size_t fetched = backend().requests("/v1/get_tree").size();
    end_role();
    wait(3s);
    EXPECT_EQ(show(last_configuration()["box"]), "{}");
    EXPECT_EQ(last_configuration()["platform/announcement"]["login"]["is_activated"], true);
    wait(600s);
    EXPECT_EQ(backend().requests("/v1/get_tree").size(), fetched);
  }

  const Spy tree;
  use<BadgeManager>().get_badge_tree("never", "x", tree);
  EXPECT_EQ(show(tree.only()), "[false]");
  use<Topics>().publish("acquire");
  EXPECT_EQ(show(last_configuration()["never"]), "{}");
}

TEST_P(BadgeManagerTest, PushesAndReadAnnouncementsReachTheHost) {
  game().enter();
  use<BadgeManager>().init();
  backend().service<LauncherBackend>().publish("login", parse(R"([{"_uuid":"a1"},{"_uuid":"a2"}])"));
  use<BadgeManager>().batch_get_tree(parse(R"([{"app_id":"platform/announcement","ann_type":"login"}])"));
  settle();
  const auto announcements = [&] { return last_configuration()["platform/announcement"]["login"]; };
  EXPECT_EQ(announcements()["tree_info"]["children"].size(), 2u);
  EXPECT_EQ(announcements()["is_activated"], true);

  host().service<BadgeService>().report_consume("platform/announcement", "login", "a1");
  host().service<BadgeService>().report_consume("platform/announcement", "login", "a2");
  settle();
  EXPECT_EQ(announcements()["is_activated"], false);

  const Value pushed = leaf_tree("pushed");
  use<ChatPushDispatcher>().handle_message(map({{"destination", "badge"}}),
                                           map({{"event", "badge_change"}, {"event_msg", pushed}}));
  EXPECT_EQ(last_configuration()["box"]["pushed"]["is_activated"], true);
  use<ChatPushDispatcher>().handle_message(map({{"destination", "badge"}}), map({{"event", "other"}}));
  EXPECT_EQ(last_configuration()["box"]["pushed"]["is_activated"], true);

  // Read marks outlive the process.
  game().restart();
  game().enter();
  use<BadgeManager>().init();
  use<BadgeManager>().batch_get_tree(parse(R"([{"app_id":"platform/announcement","ann_type":"login"}])"));
  settle();
  EXPECT_TRUE(backend().requests("/v1/collect").empty());
  EXPECT_EQ(show(use<BadgeAnns>().get_notice_badge("login")["a1"]), R"({"has_read":true,"uuid":"a1"})");
}

class BadgeFacadeTest : public GameTestOn<Os::kAndroid> {};

TEST_F(BadgeFacadeTest, CallersShareOneRequestAndItsTimeOut) {
  game().enter();
  backend().service<BadgeBackend>().put_tree(leaf_tree("t"));
  backend().script("/v1/get_tree", Response{.never = true});
  const Spy first, second;
  call("badge.vuvodez_badge", "get_badge_tree", {"box", "t", first});
  call("badge.vuvodez_badge", "get_badge_tree", {"box", "t", second});
  wait(5s);
  EXPECT_EQ(show(first.only()), R"([false,10001,"请求超时"])");
  EXPECT_EQ(show(second.only()), R"([false,10001,"请求超时"])");
  EXPECT_EQ(backend().requests("/v1/get_tree").size(), 1u);

  // Two clearings wait for one fetch: the newest is answered first, the oldest sees both.
  const Spy x, y;
  call("badge.vuvodez_badge", "deactivate_node", {"box", "t", "other", x});
  call("badge.vuvodez_badge", "deactivate_node", {"box", "t", "leaf", y});
  settle();
  EXPECT_EQ(backend().requests("/v1/get_tree").size(), 2u);
  EXPECT_EQ(y.only()[1]["is_activated"], false);
  EXPECT_EQ(x.only()[1]["children"].at(0)["is_activated"], false);
  EXPECT_EQ(backend().service<BadgeBackend>().visits, (std::vector<std::string>{"leaf", "other"}));

  const Spy cached;
  call("badge.vuvodez_badge", "get_badge_tree", {"box", "t", cached});
  EXPECT_EQ(cached.only()[1]["is_activated"], false);  // At once, from the cache.
}

// A nil id names no tree: nothing caches or joins under it, and the text "nil" is an id like any other.
TEST_F(BadgeFacadeTest, ATreeOfANilIdIsNeitherCachedNorTakenForTheTextNil) {
  game().enter();
  backend().service<BadgeBackend>().put_tree(leaf_tree("t"));
  EXPECT_TRUE(call("vuvodez_badge_tree_cache", "cal_key", {Value(), "t"})[0].is_nil());
  EXPECT_TRUE(call("vuvodez_badge_tree_cache", "cal_key", {"box", true})[0].is_nil());
  EXPECT_EQ(call("vuvodez_badge_tree_cache", "cal_key", {"nil", "t"})[0], "nil/t");
  const Spy keyless, again, named;
  call("badge.vuvodez_badge", "get_badge_tree", {Value(), "t", keyless});
  call("badge.vuvodez_badge", "get_badge_tree", {Value(), "t", again});
  settle();
  call("badge.vuvodez_badge", "get_badge_tree", {"nil", "t", named});
  settle();
  EXPECT_EQ(keyless.count(), 1u);
  EXPECT_EQ(again.count(), 1u);
  EXPECT_EQ(named.count(), 1u);
  EXPECT_EQ(backend().requests("/v1/get_tree").size(), 3u);
}

// The cached trees are the role's: once it has left (a logout, the role offline, another role), the next asks
// the service again, also for a tree whose reply came after the role left.
class BadgeFacadeRoleTest : public GameTest {};
VUVODEZ_ON_EVERY_OS(BadgeFacadeRoleTest);

TEST_P(BadgeFacadeRoleTest, TreesOfTheRoleThatLeftAreNotServedToTheNext) {
  // The request carries the account's token, so only the account's end cuts it off; after the role's alone
  // who asked still hears the tree.
  const struct {
    std::string_view way;
    std::function<void()> end_role;
    bool cut_off;
  } ends[] = {
      {"logout", [&] { use<Gateway>().logout(); }, true},
      {"player offline", [&] { use<Gateway>().player_offline(); }, false},
      {"another role", [&] { game().enter("7003"); }, false},
  };
  backend().service<BadgeBackend>().put_tree(leaf_tree("t"));
  backend().service<BadgeBackend>().put_tree(leaf_tree("u"));
  const auto fetches = [&] { return backend().requests("/v1/get_tree").size(); };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.way);
    game().enter();
    call("badge.vuvodez_badge", "get_badge_tree", {"box", "t", Spy()});
    settle();
    backend().delay("/v1/get_tree", 2s);
    const Spy late;
    call("badge.vuvodez_badge", "get_badge_tree", {"box", "u", late});
    end.end_role();
    wait(3s);
    EXPECT_EQ(late.only()[0], !end.cut_off);
    if (end.cut_off) {
      EXPECT_EQ(late.only()[1], 7000002);
    }

    game().enter();
    const size_t asked = fetches();
    call("badge.vuvodez_badge", "get_badge_tree", {"box", "t", Spy()});
    call("badge.vuvodez_badge", "get_badge_tree", {"box", "u", Spy()});
    settle();
    EXPECT_EQ(fetches(), asked + 2);
  }
}

TEST_F(BadgeFacadeTest, ARuleThatIsNoneOfTheTwoClearsNothing) {
  game().enter();
  use<BadgeTreeCache>().add_badge_tree("box", "t", leaf_tree("t")["tree_info"], 5, 300);
  const Spy cleared;
  call("badge.vuvodez_badge", "deactivate_node", {"box", "t", "leaf", cleared});
  EXPECT_EQ(cleared.only()[1]["children"].at(0)["is_activated"], true);
}

}  // namespace
}  // namespace vuvodez::test
