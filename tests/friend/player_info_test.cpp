/*
 * Checks the player directory, its cache and its scene definitions against a simulated backend.
 * The usual path is to start the SDK, enter the game as a role, place profiles or scripted replies
 * at the service, issue a query with a Spy or callback, settle so that pending requests get their
 * replies, and then compare the answer, the request bodies and the cached records. Other tests
 * write to the cache directly and let time pass with wait to reach an expiry. Directory and tests
 * share one cache, so what a query stores can be read back through cache().
 */
#include "vuvodez/player/player_info.h"

#include <functional>
#include <limits>
#include <tuple>
#include <utility>
#include "sandbox/backend/player_directory_service.h"
#include "sandbox/host/log_service.h"
#include "tests/friend/friend_fixture.h"
#include "tests/support/analytics.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/player/player_info_cache.h"
#include "vuvodez/player/player_info_scene.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kPlayers = "/player_api/get_player_info_list";

class PlayerInfoTest : public FriendTest {
 protected:
  PlayerInfo& directory() { return use<PlayerInfo>(); }
  PlayerInfoCache& cache() { return use<PlayerInfoCache>(); }
  PlayerDirectoryService& service() { return backend().service<PlayerDirectoryService>(); }

  // Profiles p<from> to p<to - 1> at the service.
  Value profiles(int from, int to) {
    Value ids = list();
    for (int i = from; i < to; ++i) {
      const std::string id = concat("p", i);
      // The title is there to be cut: the friend and chat scenes leave it out of their answers, so
      // a test can tell a filtered profile from a whole one.
      service().set_profile(map({{"player_id", id},
                                 {"account", concat("a", i)},
                                 {"server_id", "s1"},
                                 {"player_info", map({{"name", id}, {"level", i}, {"title", "x"}})}}));
      ids.push(id);
    }
    return ids;
  }
  // Ids per profile request, in sending order. The list covers all requests since the test began
  // or since forget_requests, so a later call adds to the earlier sizes.
  std::vector<size_t> batch_sizes() {
    std::vector<size_t> sizes;
    for (const Value& body : bodies(kPlayers)) sizes.push_back(body["player_id_list"].size());
    return sizes;
  }
};
VUVODEZ_ON_EVERY_OS(PlayerInfoTest);

TEST_P(PlayerInfoTest, ProfilesGoOutInBatchesOf200AndAreServedFromTheCacheUntilTheyExpire) {
  start();
  game().enter();
  // 450 gives two full batches of 200 and a rest of 50, so both the split and the short last batch
  // are seen.
  const Value ids = profiles(0, 450);
  const Spy first;
  directory().get_player_infos(ids, map({{"scene", "friend"}}), first);
  // A plain line, written also while the log is closed.
  EXPECT_EQ(logged("get player, uncache player ids: 450 "), 1);
  settle();
  EXPECT_EQ(batch_sizes(), (std::vector<size_t>{200, 200, 50}));
  EXPECT_EQ(bodies(kPlayers)[0]["scene_id"], "friend");
  ASSERT_EQ(first.only()[0], true);
  // The answer joins the three batches in the order asked, which is why index 3 holds p3. Its
  // title is missing because the friend scene does not list that field.
  EXPECT_EQ(first.only()[1].size(), 450u);
  EXPECT_EQ(
      show(first.only()[1].at(3)),
      R"({"_sdk_src":"user_info_http","account":"a3","player_id":"p3","player_info":{"level":3,"name":"p3"},"server_id":"s1"})");

  const Spy again;
  directory().get_player_infos(ids, map({{"scene", "friend"}}), again);
  // There is no settle before this check: with every id cached the answer must arrive inside the
  // call, and the request count stays at 3.
  EXPECT_EQ(again.count(), 1u);
  EXPECT_EQ(batch_sizes().size(), 3u);

  // 61 minutes outlast the lifetime that entries have when none is set. All 450 ids are then asked
  // for again, 3 more requests and 6 in total.
  wait(std::chrono::minutes(61));
  directory().get_player_infos(ids, map({{"scene", "friend"}}), {});
  settle();
  EXPECT_EQ(batch_sizes().size(), 6u);
}

// Profiles fetched for a role that has left (to another role, offline or by a logout) are not cached for the
// next one, and their caller hears its cut-off once, when the role leaves.
TEST_P(PlayerInfoTest, ProfilesOfTheRoleThatLeftAreNotCached) {
  start();
  const Value ids = profiles(0, 3);
  expect_cut_off_as_the_role_leaves(
      kPlayers,
      [&](const Spy& late) {
        directory().get_player_infos(ids, map({{"scene", "friend"}}), late);
      },
      R"([false,7000002,"get_player_infos cut off by logout"])",
      [this] { EXPECT_TRUE(cache().get_player_info(Value("p1"), "friend").is_nil()); });
}

// So are the account and customer records.
TEST_P(PlayerInfoTest, AccountRecordsOfTheRoleThatLeftAreNotCached) {
  start();
  game().enter();
  const Value uid = use<Session>().USER_INFO.get("uid");
  const Value customer = "acc_9";
  // The list query and the single query share a path but name themselves differently in the
  // cut-off answer, so each has its own row.
  const std::tuple<std::string_view, std::function<void(const Spy&)>, std::string_view> queries[] = {
      {"/client_api/get_account_infos",
       [&](const Spy& late) { directory().get_account_infos(list({uid}), late); },
       R"([false,7000002,"get_account_infos cut off by logout"])"},
      {"/client_api/get_account_infos", [&](const Spy& late) { directory().get_account_info(uid, late); },
       R"([false,7000002,"get_account_info cut off by logout"])"},
      {"/player_api/get_chat_customer_info_list",
       [&](const Spy& late) { directory().get_customer_infos(list({customer}), late); },
       R"([false,7000002,"get_customer_infos cut off by logout"])"},
  };
  for (const auto& [path, query, answer] : queries) {
    SCOPED_TRACE(answer);
    expect_cut_off_as_the_role_leaves(path, query, answer, [&] {
      EXPECT_TRUE(cache().get_account_info(uid).is_nil());
      EXPECT_TRUE(cache().get_customer_info(customer).is_nil());
    });
  }
}

// The batches of a server change act for the account: none goes out after a logout.
TEST_P(PlayerInfoTest, ServerChangesStopAtALogout) {
  start();
  game().enter();
  const Value changes = map();
  // 65 changes need three requests, so two are still unsent while the first one waits for its
  // reply.
  for (int i = 0; i < 65; ++i) changes.set(concat("p", i), "s2");
  // The delay keeps the first batch in flight, so the logout below falls between its request and
  // its reply.
  backend().delay("/client_api/batch_player_change_server", Seconds(10));
  const Spy cut;
  directory().batch_player_change_server(changes, cut);
  settle();
  use<Gateway>().logout(true);
  settle();
  EXPECT_EQ(show(cut.only()), R"([false,7000002,"batch_player_change_server cut off by logout"])");
  // 11 seconds outlast the 10 second delay. The late reply meets a call that has already been
  // answered: it must neither answer again nor send the second batch.
  wait(Seconds(11));
  EXPECT_EQ(cut.count(), 1u);
  EXPECT_EQ(backend().requests("/client_api/batch_player_change_server").size(), 1u);
}

TEST_P(PlayerInfoTest, TheAnsweredProfilesAreLoggedAfterTheCallbackAndBeforeTheAnswerRecord) {
  start();
  game().enter();
  use<Log>().open_log(true);
  const Value ids = profiles(0, 2);
  // This fetch fills the cache, so the call measured below is answered without a request and adds
  // just its own log lines.
  directory().get_player_infos(ids, {}, {});
  settle();
  LogService& logger = host().service<LogService>();
  logger.forget_lines();
  size_t at_callback = 0;
  // Both ids are cached, so the callback runs before the call returns and no settle is needed. The
  // number of lines at that moment is the index of the first line written afterwards.
  directory().get_player_infos(list({"p1", "p1"}), {},
                               Callback([&](Args) { at_callback = logger.lines().size(); }));
  std::vector<std::string> after;
  for (size_t i = at_callback; i < logger.lines().size(); ++i) after.push_back(logger.lines()[i].text);
  ASSERT_EQ(after.size(), 2u);
  // The list answered, its one profile twice, and then the answer record.
  EXPECT_NE(after[0].find("log_player_infos"), std::string::npos) << after[0];
  const std::string& line = after[0];
  size_t named = 0;
  // The quotes belong to the pattern, so a longer id such as p10 would not count. A profile holds
  // p1 both as its id and as its name, so two hits for two entries mean that the line names each
  // entry once.
  for (size_t at = line.find("\"p1\""); at != std::string::npos; at = line.find("\"p1\"", at + 1)) ++named;
  EXPECT_EQ(named, 2u) << line;
  EXPECT_NE(after[1].find("api_cb"), std::string::npos) << after[1];
  EXPECT_NE(after[1].find("get_player_infos"), std::string::npos) << after[1];
}

TEST_P(PlayerInfoTest, AFailedBatchIsAnsweredBeforeItsWarningRecord) {
  start();
  game().enter();
  use<Log>().open_log(true);
  const Value ids = profiles(0, 1);
  LogService& logger = host().service<LogService>();
  struct Case {
    Response reply;
    std::string answer, statistic;
  };
  // One row for each way a batch can fail: an HTTP status, an error code in the body, an empty
  // body, and a body that does not parse as JSON. The last two give the same answer and the same
  // statistic.
  Case cases[] = {
      {Response::failure(503), R"([false,503,""])", "get_player_infos_fail_on_http_error"},
      {Response::json(map({{"code", 5}, {"message", "busy"}})), R"([false,5,"busy"])",
       "get_player_infos_fail_on_server_error"},
      {Response::text("", 200), R"([false,-1,"http nil body"])", "get_player_infos_fail_on_body_nil"},
      {Response::text("{", 200), R"([false,-1,"http nil body"])", "get_player_infos_fail_on_body_nil"},
  };
  // A body that cannot be read is no body either.
  cases[3].reply.headers = {{"content-type", "application/json"}};
  Analytics analytics(*this);
  for (const Case& c : cases) {
    // Two rows expect the same statistic, so the count of one holds only if the previous row's
    // records are gone.
    analytics.clear();
    backend().script(kPlayers, c.reply);
    logger.forget_lines();
    size_t at_callback = 0;
    Value answered;
    // A failed fetch stores nothing, so the same single id leads to a new request in every round
    // and meets the reply scripted for that round.
    directory().get_player_infos(ids, {}, Callback([&](Args results) {
                                   at_callback = logger.lines().size();
                                   answered = list({results[0], results[1], results[2]});
                                 }));
    settle();
    EXPECT_EQ(show(answered), c.answer);
    // The size of the log stands for "not found", since no line has that index. The assertion
    // after the loop catches it.
    size_t warned = logger.lines().size();
    for (size_t i = 0; i < logger.lines().size(); ++i) {
      if (logger.lines()[i].text.find("https_get_player_infos_resp_fail") != std::string::npos) warned = i;
    }
    ASSERT_LT(warned, logger.lines().size()) << c.answer;
    // at_callback is the index that the next line would get when the callback ran, so an equal or
    // higher index means the warning was written after the answer.
    EXPECT_GE(warned, at_callback) << c.answer;
    EXPECT_EQ(analytics.actions(c.statistic).size(), 1u) << c.answer;
  }
}

TEST_P(PlayerInfoTest, ALaterFailingBatchStillAnswersWhatCameBefore) {
  start();
  game().enter();
  // These two are cached under the chat scene first, so that the mixed query below has something
  // to answer without a request.
  const Value cached = profiles(0, 2);
  directory().get_player_infos(cached, map({{"scene", "chat"}}), {});
  settle();
  backend().forget_requests();
  const Value fresh = profiles(10, 460);
  // Scripted replies are used up one per request, in order. The first batch passes through to the
  // real handler, the second gets the 500 below.
  backend().script(kPlayers,
                   [](const Request& request, const Backend::Handler& next) { return next(request); });
  backend().script(kPlayers, Response::failure(500));
  Value ids = deep_copy(fresh);
  for (const Value& id : cached.items()) ids.push(id);
  const Spy answer;
  // With playerid_to_info the answer is a map by player id instead of a list, which the lookup of
  // p0 below relies on.
  directory().get_player_infos(ids, map({{"scene", "chat"}, {"playerid_to_info", true}}), answer);
  settle();
  // 450 fresh ids would take three requests. The failure of the second ends the sequence, so the
  // third is never sent.
  EXPECT_EQ(batch_sizes().size(), 2u);
  ASSERT_EQ(answer.only()[0], true);
  // 200 profiles from the first batch and the 2 cached ones. The call still reports success,
  // although a later batch failed.
  EXPECT_EQ(answer.only()[1].size(), 202u);
  EXPECT_FALSE(answer.only()[1]["p0"].is_nil());

  // A first batch that fails answers its failure.
  backend().script(kPlayers, Response::json(map({{"code", 5}, {"message", "busy"}})));
  const Spy failed;
  // Taken in the order asked, the failed second batch held p210 to p409. p300 is therefore not
  // cached, and this call has to send a request of its own.
  directory().get_player_infos(list({"p300"}), map(), failed);
  settle();
  EXPECT_EQ(show(failed.only()), R"([false,5,"busy"])");
}

TEST_P(PlayerInfoTest, AnOlderVersionNeverReplacesANewerOne) {
  start();
  game().enter();
  profiles(0, 1);
  const Spy fetched;
  directory().get_player_info("p0", map(), fetched);
  settle();
  const Value held = fetched.only()[1];
  ASSERT_TRUE(held["update_time"].is_number());

  // The record carries a version but no update_time, so it can be refused only if the cache
  // decodes the version before comparing. The time 5 stands for a moment before the held one.
  const Value older = map({{"player_id", "p0"},
                           {"account", "a0"},
                           {"player_info", map({{"name", "old"}})},
                           {"version", PlayerDirectoryService::version_of(5)}});
  cache().add_player_info("p0", older, "chat_info_msg");
  EXPECT_EQ(cache().get_player_info("p0")["player_info"]["name"], "p0");
  // The content matches the refused record, and just the version differs: one past the held time.
  // A changed name can thus come from nothing but the comparison.
  const Value newer =
      map({{"player_id", "p0"},
           {"account", "a0"},
           {"player_info", map({{"name", "old"}})},
           {"version", PlayerDirectoryService::version_of(held["update_time"].integer_or(0) + 1)}});
  cache().add_player_info("p0", newer, "chat_info_msg");
  EXPECT_EQ(cache().get_player_info("p0")["player_info"]["name"], "old");
}

TEST_P(PlayerInfoTest, ANewSceneDefinitionChangesTheFieldsAnswered) {
  start();
  game().enter();
  profiles(0, 2);
  const Spy before;
  directory().get_player_info("p0", map({{"scene", "chat"}}), before);
  settle();
  EXPECT_FALSE(before.only()[1]["player_info"].has("title"));

  // The new tree lists player_info without children, which means the whole nested record, so title
  // comes back. It does not list account, so that field disappears from the answer.
  service().set_scene("chat", map({{"children", map({{"player_id", map()}, {"player_info", map()}})}}));
  const Spy after;
  // p0 is already cached from the first query. p1 is not, so this call reaches the service, where
  // the new definition is.
  directory().get_player_info("p1", map({{"scene", "chat"}}), after);
  settle();
  EXPECT_EQ(after.only()[1]["player_info"]["title"], "x");
  EXPECT_TRUE(after.only()[1]["account"].is_nil());
  EXPECT_NE(bodies(kPlayers).back()["scene_hash"], "");
}

TEST_P(PlayerInfoTest, SceneEntriesWithoutAUsableIdAreSkipped) {
  start();
  const Value schema = map({{"children", map({{"a", map()}})}});
  Value data = list();
  // A boolean, a fraction, a map and a list. The list wraps the very id that is asked for, so an
  // id read too loosely would pass for "s". All four carry the hash "bad", which would show in the
  // answer if one slipped through.
  for (const Value& id : {Value(true), Value(1.5), map({{"x", 1}}), list({"s"})}) {
    data.push(map({{"scene_id", id}, {"hash", "bad"}, {"params", map({{"player_info", schema}})}}));
  }
  data.push(map({{"scene_id", "s"}, {"hash", "h"}, {"params", map({{"player_info", schema}})}}));
  backend().script("/params_manage/get_scene_info", Response::json(map({{"code", 200}, {"data", data}})));
  const Spy answer;
  use<PlayerInfoScene>().get_scene_infos(list({"s"}), answer);
  settle();
  // After the success flag come three maps keyed by scene id: the tree of fields with true at its
  // leaves, a flag, and the hash.
  EXPECT_EQ(show(answer.only()), R"([true,{"s":{"a":true}},{"s":false},{"s":"h"}])");
}

// A scene's hash that is no text or number is none: the profile request goes without one, never with the
// table's address.
TEST_P(PlayerInfoTest, ASceneHashOfAnotherKindIsSentAsNone) {
  start();
  game().enter();
  profiles(0, 1);
  const Value schema = map({{"children", map({{"player_id", map()}, {"player_info", map()}})}});
  // Everything but the hash is well formed, so the scene stays usable and the profile query must
  // still succeed.
  backend().script(
      "/params_manage/get_scene_info",
      Response::json(map({{"code", 200},
                          {"data", list({map({{"scene_id", "chat"},
                                              {"hash", map({{"k", 1}})},
                                              {"params", map({{"player_info", schema}})}})})}})));
  const Spy answer;
  directory().get_player_info("p0", map({{"scene", "chat"}}), answer);
  settle();
  EXPECT_EQ(answer.only()[0], true);
  EXPECT_EQ(bodies(kPlayers).back()["scene_hash"], "");
}

TEST_P(PlayerInfoTest, AChatDisconnectEmptiesTheCacheButKeepsTheScenes) {
  start();
  game().enter();
  profiles(0, 1);
  directory().get_player_info("p0", map({{"scene", "friend"}}), {});
  settle();
  // This lookup ignores lifetimes, so a nil from it further down means that the entry was removed
  // and not merely that it is stale.
  ASSERT_FALSE(cache().get_player_info_with_ignore_expire_time("p0", "friend").is_nil());
  // A connection error leaves the cached profiles alone. Only the disconnect state that follows
  // empties the cache.
  use<Topics>().publish("chat_update_state", "connect_error");
  EXPECT_FALSE(cache().get_player_info_with_ignore_expire_time("p0", "friend").is_nil());
  use<Topics>().publish("chat_update_state", "disconnect");
  EXPECT_TRUE(cache().get_player_info_with_ignore_expire_time("p0", "friend").is_nil());
  EXPECT_NE(use<PlayerInfoScene>().get_scene_md5("friend"), "");
}

TEST_P(PlayerInfoTest, ADroppedPlayerTakesItsSceneStampsAlong) {
  start();
  // friend_note is listed by the friend scene alone and nick by the chat scene alone, so storing
  // for one scene gives nothing new for the other.
  const Value tree = map({{"player_id", true}, {"friend_note", true}});
  use<PlayerInfoScene>().set_scene_info("friend", tree, false, "h1");
  use<PlayerInfoScene>().set_scene_info("chat", map({{"player_id", true}, {"nick", true}}), false, "h2");
  cache().set_expire_time(1);
  // The entry leaves by removal, or by expiring on a lookup without scene.
  const std::pair<std::string_view, std::function<void(std::string_view)>> drops[] = {
      {"removed", [this](std::string_view id) { cache().remove_player_info(id); }},
      {"expired",
       [this](std::string_view id) {
         // The lifetime was set to one minute. The lookup matters as well as the wait, because it
         // is what takes the expired entry out of the cache.
         wait(Seconds(61));
         EXPECT_TRUE(cache().get_player_info(id).is_nil());
       }},
  };
  for (const auto& [how, drop] : drops) {
    SCOPED_TRACE(how);
    // Each way of dropping gets its own id, so nothing left by the first row can influence the
    // second.
    const std::string id = concat("p_", how);
    cache().add_player_info(
        id, map({{"player_id", id}, {"account", "a"}, {"player_info", map()}, {"update_time", 1}}),
        "user_info_http");
    // Storing with a scene marks the entry as fresh for that scene, in addition to the whole
    // profile stored just before.
    cache().add_player_info(id, map({{"player_id", id}, {"friend_note", "best"}, {"update_time", 1}}),
                            "user_info_http", "friend");
    drop(id);
    // The entry is created anew with chat fields only. Had the friend stamp outlived the old
    // entry, the friend lookup below would answer from this record, which has no friend_note.
    cache().add_player_info(id, map({{"player_id", id}, {"nick", "n"}, {"update_time", 2}}), "chat_info_msg",
                            "chat");
    EXPECT_FALSE(cache().get_player_info(id, "chat").is_nil());
    // No fresh friend fields are held, so the friend view must be fetched again.
    EXPECT_TRUE(cache().get_player_info(id, "friend").is_nil());
  }
}

TEST_P(PlayerInfoTest, SceneStoresMergeByTheSceneAndLookupsCutToIt) {
  start();
  PlayerInfoScene& scenes = use<PlayerInfoScene>();
  // A node without children becomes true, meaning the whole field, and a node with children
  // becomes a nested map.
  EXPECT_EQ(show(PlayerInfoScene::transform_to_scene_info(
                parse(R"({"children":{"a":{},"b":{"children":{"c":{}}}}})"))),
            R"({"a":true,"b":{"c":true}})");
  scenes.set_scene_info("s", parse(R"({"a":true,"b":{"c":true},"f":true})"), false, "h");
  // d and b.e are dropped because the scene does not list them. f is listed, but its value is
  // false, and that is left out too.
  EXPECT_EQ(show(scenes.filter_player_info("s", parse(R"({"a":1,"d":3,"b":{"c":7,"e":2},"f":false})"))),
            R"({"a":1,"b":{"c":7}})");

  cache().add_player_info("p", parse(R"({"a":1,"b":{"c":2},"z":9})"), "chat_info_msg", "s");
  // This record has no a, and its b has no c. So a disappears, and b is replaced instead of
  // merged, becoming {"e":5}. The lookup then cuts e, which the scene does not list, and leaves b
  // as an empty map.
  cache().add_player_info("p", parse(R"({"b":{"e":5}})"), "chat_info_msg", "s");
  // The scene's fields follow the newest record; others stay.
  EXPECT_EQ(show(cache().get_player_info_with_ignore_expire_time("p", "s")),
            R"({"_sdk_src":"chat_info_msg","b":{}})");
  // The entry exists, but it was stored only for a scene and has no ids, so it cannot serve as a
  // whole profile.
  EXPECT_TRUE(cache().get_player_info("p").is_nil());
  cache().set_scene_expire_time("s", 1);
  wait(Seconds(61));
  EXPECT_TRUE(cache().get_player_info("p", "s").is_nil());
}

TEST_P(PlayerInfoTest, ALifetimeBeyondAnyCountOfSecondsNeverEndsOrHasEnded) {
  start();
  use<PlayerInfoScene>().set_scene_info("s", map({{"player_id", true}}), false, "h");
  // 4e18 minutes fit into 64 bits, whose signed limit is about 9.2e18, but multiplied by 60 they
  // are 2.4e20 seconds and do not. A product that wrapped could change its sign and turn an
  // endless lifetime into one already over, or the reverse.
  const struct {
    Value minutes;
    bool kept;
  } cases[] = {
      {60, true},
      {4e18, true},
      {std::numeric_limits<int64_t>::max(), true},
      {-4e18, false},
      {std::numeric_limits<int64_t>::min(), false},
  };
  int64_t update_time = 0;
  for (const auto& [minutes, kept] : cases) {
    SCOPED_TRACE(show(minutes));
    const auto add = [&] {
      const Value record = map({{"player_id", "p"}, {"account", "a"}, {"player_info", map()}});
      // The time rises with each store, since a record older than the one held would be refused.
      record.set("update_time", ++update_time);
      cache().add_player_info("p", record, "user_info_http");
    };
    add();
    cache().set_scene_expire_time("s", minutes);
    // The record was stored without a scene. A whole profile also answers a lookup by scene, and
    // is then judged by that scene's lifetime.
    EXPECT_EQ(cache().get_player_info("p", "s").is_nil(), !kept);
    EXPECT_EQ(cache().get_player_info_with_expire("p", minutes, Value()).is_nil(), !kept);
    // A lookup that finds the lifetime over can remove the entry, so the record is stored again
    // before the cache-wide lifetime is tried.
    add();
    cache().set_expire_time(minutes);
    EXPECT_EQ(cache().get_player_info("p").is_nil(), !kept);
  }
}

TEST_P(PlayerInfoTest, UndecodableVersionsLeaveTheUpdateTimeOut) {
  start();
  struct Case {
    std::string version;
    bool decoded;
    std::string_view report;  // The kind reported, each at most once in a process.
  };
  const std::string good = PlayerDirectoryService::version_of(77);
  // Starting from a good version and changing just the first byte keeps the length and the rest
  // intact, so the format number is the one thing wrong.
  std::string bad_format = *use<Crypt>().base64decode(good);
  bad_format[0] = 2;
  // The order of the rows matters. The second and third both start with the byte 2, but the second
  // has already used up the one report of that kind, so the third expects none. The last two rows
  // fail without a report: one is not base64, the other is too short to hold a time.
  const Case cases[] = {
      {good, true, ""},
      {use<Crypt>().base64encode("\x02"), false, "version_num_unknown"},
      {use<Crypt>().base64encode(bad_format), false, ""},
      {PlayerDirectoryService::version_of(0), false, "update_time_illegal"},
      {"not base64!", false, ""},
      {use<Crypt>().base64encode("\x01short"), false, ""},
  };
  Analytics analytics(*this);
  for (const Case& c : cases) {
    analytics.clear();
    const Value record = map({{"version", c.version}});
    // The result is written into the record passed in, so each round needs a new one. Otherwise
    // the time from the first row would still be there for the rows that must not decode.
    cache().decode_update_time(record);
    EXPECT_EQ(record["update_time"].is_number(), c.decoded) << c.version;
    // Both kinds are counted for every row, so a failure reported under the wrong name is caught
    // as well.
    for (const std::string_view kind : {"version_num_unknown", "update_time_illegal"}) {
      EXPECT_EQ(analytics.actions(kind).size(), kind == c.report ? 1u : 0u) << c.version << " " << kind;
    }
  }
}

TEST_P(PlayerInfoTest, AWholeProfileNeedsItsIdsAndANestedRecordWrittenEitherWay) {
  start();
  Analytics analytics(*this);
  struct Case {
    std::string_view profile;
    bool stored;
  };
  // An empty list counts as an empty nested record, while text does not. The last row lacks its
  // account id.
  const Case cases[] = {
      {R"({"player_id":"p","account":"a","player_info":{"name":"n"},"update_time":1})", true},
      {R"({"player_id":"p","account":"a","player_info":[],"update_time":2})", true},
      {R"({"player_id":"p","account":"a","player_info":"n","update_time":3})", false},
      {R"({"player_id":"p","player_info":{},"update_time":4})", false},
  };
  for (const Case& c : cases) {
    analytics.clear();
    const Value profile = parse(c.profile);
    cache().add_player_info("p", profile, "chat_info_msg");
    // Every row has its own update_time, which shows whose record is held. After the refused third
    // row the cache still has 2 from the second, and 2 is not 3.
    EXPECT_EQ(cache().get_player_info("p")["update_time"] == profile["update_time"], c.stored) << c.profile;
    EXPECT_EQ(analytics.actions("found_no_valid_player_info").size(), c.stored ? 0u : 1u) << c.profile;
  }
}

TEST_P(PlayerInfoTest, AnEmptyNestedRecordWrittenAsAListMergesNothing) {
  start();
  cache().add_player_info("p",
                          parse(R"({"player_id":"p","account":"a","player_info":{"name":"n","tags":["x"]}})"),
                          "chat_info_msg");
  // Taken literally, the empty list would replace the nested map and lose name and tags. It is
  // read as an empty map instead, which has nothing to merge.
  const Value merged = cache().update_player_info("p", parse(R"({"player_info":[],"level":2})"));
  EXPECT_EQ(show(merged["player_info"]), R"({"name":"n","tags":["x"]})");
  // A list in place of a list still replaces it.
  EXPECT_EQ(show(cache().update_player_info("p", parse(R"({"player_info":{"tags":[]}})"))["player_info"]),
            R"({"name":"n","tags":[]})");
}

TEST_P(PlayerInfoTest, ChatUserIdsAreSortedByTheirPrefix) {
  start();
  struct Case {
    std::string id, kind, user_id;
  };
  // The prefix is matched by case and at the start only, and just one is taken off: acc_cs_7 is
  // the account cs_7. Customer ids keep their cs_ prefix, and a bare acc_ gives an empty user id.
  const Case cases[] = {{"acc_10086", "account", "10086"}, {"cs_42", "cs", "cs_42"},
                        {"acc_cs_7", "account", "cs_7"},   {"ACC_1", "player", "ACC_1"},
                        {"Cs_1", "player", "Cs_1"},        {"acc_", "account", ""}};
  for (const Case& c : cases) {
    const Value info = directory().get_user_type_info(c.id);
    EXPECT_EQ(info["personal_user_type"], c.kind) << c.id;
    EXPECT_EQ(info["user_id"], c.user_id) << c.id;
  }
  const Value ids = map();
  // The groups are added to the map passed in. Account ids go in without their prefix, the empty
  // id is passed over, and the repeated p1 is kept twice.
  for (const char* id : {"acc_5", "", "p1", "p1", "cs_2"}) directory().classify_ids(ids, id);
  EXPECT_EQ(show(ids), R"({"account_ids":["5"],"customer_account_ids":["cs_2"],"player_ids":["p1","p1"]})");

  const Value combined = parse(R"({"account_infos":{"5":{"nick":"x"}}})");
  // The account is found under "5", the id without its prefix, and the copy is given the chat id,
  // the plain id and the kind as extra fields.
  const Value found = directory().find_and_copy_in_combined_infos(combined, "acc_5");
  EXPECT_EQ(show(found), R"({"chat_user_id":"acc_5","nick":"x","user_id":"5","user_type":"account"})");
  // A write to the result must not reach the combined infos, which may be read again for the same
  // id.
  found.set("nick", "y");
  EXPECT_EQ(combined["account_infos"]["5"]["nick"], "x");
  EXPECT_TRUE(directory().find_and_copy_in_combined_infos(combined, "p1").is_nil());

  // The directory's bridge also reaches the profile cache itself, and the kind constants.
  const ExportTable& exports = *sdk().catalog().find("player_info");
  EXPECT_EQ(exports.variable("USER_ID_PREFIX_ACCOUNT"), "acc_");
  ASSERT_TRUE(exports.has("CACHE.add_player_info"));
  // A record stored through the bridge has to be visible through cache(), so both must work on the
  // same instance.
  exports.function("CACHE.add_player_info")
      .apply(Values{"p9", parse(R"({"player_id":"p9","account":"a9","player_info":{}})"), "chat_info_msg"});
  EXPECT_EQ(cache().get_player_info("p9")["account"], "a9");
}

TEST_P(PlayerInfoTest, ABatchFetchAsksOnlyForTheKindsItHasAndAnswersOnce) {
  start();
  game().enter();
  const Spy empty;
  // With no ids of any kind there is nothing to ask for, and the answer comes inside the call.
  directory().batch_get_infos(map(), empty);
  EXPECT_EQ(show(empty.only()), "[true,{}]");

  service().set_customer("cs_1", map({{"name", "desk"}}));
  const Spy customers;
  // The id is given twice, but the request below names it once.
  directory().batch_get_infos(map({{"customer_account_ids", list({"cs_1", "cs_1"})}}), customers);
  settle();
  EXPECT_TRUE(backend().requests(kPlayers).empty());
  EXPECT_EQ(show(bodies("/player_api/get_chat_customer_info_list")[0]), R"({"chat_user_ids":["cs_1"]})");
  EXPECT_EQ(show(customers.only()),
            R"([true,{"customer_infos":{"cs_1":{"account_id":"cs_1","account_info":{"name":"desk"}}}}])");

  // A record under an id that can be no key is left out.
  backend().script(
      "/player_api/get_chat_customer_info_list",
      Response::json(map({{"code", 0},
                          {"account_list", list({map({{"account_id", true}}),
                                                 map({{"account_id", "cs_2"}, {"account_info", 1}})})}})));
  const Spy odd;
  directory().batch_get_infos(map({{"customer_account_ids", list({"cs_2"})}}), odd);
  settle();
  EXPECT_EQ(show(odd.only()), R"([true,{"customer_infos":{"cs_2":{"account_id":"cs_2","account_info":1}}}])");

  backend().script(kPlayers, Response::failure(503));
  const Spy failed;
  // Two kinds are asked for together and only the profile request is scripted to fail. That
  // failure becomes the single answer for the whole fetch, in place of a partial result.
  directory().batch_get_infos(map({{"player_ids", list({"7001"})}, {"account_ids", list({"x"})}}), map(),
                              failed);
  settle();
  EXPECT_EQ(show(failed.only()), R"([false,503,""])");
}

TEST_P(PlayerInfoTest, AccountsComeWithTheirLastRole) {
  start();
  game().enter();
  const Value uid = use<Session>().USER_INFO.get("uid");
  const Spy filled;
  directory().get_filled_player_account_infos(list({uid}), map({{"scene", "friend"}}), filled);
  settle();
  ASSERT_EQ(filled.only()[0], true);
  // The account record holds just the id of the last player. The answer has the player's profile
  // in its place, so it must be filled into a copy and not into the cached record.
  EXPECT_EQ(filled.only()[1][uid.text()]["official_info"]["last_login_player"]["player_id"], "7001");
  // The cache keeps the player id.
  EXPECT_EQ(use<PlayerInfoCache>().get_account_info(uid)["official_info"]["last_login_player"], "7001");

  const Spy self;
  // No settle follows: the answer has to be there when the call returns.
  directory().get_self_account_info(self);
  EXPECT_EQ(self.only()[0], true);
}

TEST_P(PlayerInfoTest, ServerChangesGoOutThirtyAtATimeAndStopAtTheFirstFailure) {
  start();
  game().enter();
  const Value changes = map();
  for (int i = 0; i < 65; ++i) changes.set(concat("p", i), "s2");
  // The first batch is let through and the second fails, so the batch with the remaining 5 changes
  // must not be sent: 2 requests instead of 3.
  backend().script("/client_api/batch_player_change_server",
                   [](const Request& request, const Backend::Handler& next) { return next(request); });
  backend().script("/client_api/batch_player_change_server", Response::failure(500));
  const Spy failed;
  directory().batch_player_change_server(changes, failed);
  settle();
  EXPECT_EQ(show(failed.only()), R"([false,500,""])");
  EXPECT_EQ(backend().requests("/client_api/batch_player_change_server").size(), 2u);

  backend().forget_requests();
  const Spy changed;
  directory().batch_player_change_server(changes, changed);
  settle();
  std::vector<size_t> sizes;
  for (const Value& body : bodies("/client_api/batch_player_change_server")) {
    sizes.push_back(body["change_info_list"].size());
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{30, 30, 5}));
  // The answer gathers the results of all three batches, 30 + 30 + 5.
  EXPECT_EQ(changed.only()[1].size(), 65u);

  const Spy refused;
  // An empty server id is refused inside the call, before the player is looked at by the service.
  directory().player_change_server("p1", "", refused);
  EXPECT_EQ(show(refused.only()), R"([false,7000006,"server id is nil"])");
}

TEST_P(PlayerInfoTest, AGlobalSearchAnswersItsIdAndRegionCount) {
  start();
  const Spy without_token;
  // No role has entered yet, so there is no player token and the search is refused at once.
  directory().global_player_search("ada", {}, without_token);
  EXPECT_EQ(show(without_token.only()), R"([false,-100,"no player token"])");
  // Empty search text raises an error instead of answering through the callback. It is checked
  // before the token, which is still missing here.
  EXPECT_EQ(error_of([&] { directory().global_player_search("", {}, {}); }), "search_data is empty!");

  game().enter();
  const Spy found;
  // The caller's options and the search text go out together in one request body.
  directory().global_player_search("ada", map({{"search_type", 2}}), found);
  settle();
  EXPECT_EQ(show(found.only()), R"([true,"search-1",2])");
  EXPECT_EQ(show(bodies("/global_player_search")[0]), R"({"search_data":"ada","search_type":2})");
}

TEST_P(PlayerInfoTest, TheVipRecordNeedsAPlatformTokenAndARole) {
  start();
  game().enter();
  const Spy guest;
  // Entering the game gives a role but no platform token here, so the query is refused inside the
  // call and nothing is sent.
  directory().get_player_vip_info("7001", guest);
  EXPECT_EQ(show(guest.only()), R"([false,-1,"user ptoken or mivo_token is invalid"])");
  EXPECT_TRUE(backend().requests("/account_vip_info").empty());
}

// A chatty server cannot grow the cache without end: past its size the least recently used entry goes,
// and what has outlived every lifetime goes as new entries come in.
TEST_P(PlayerInfoTest, TheCacheHoldsAFixedNumberOfEntriesAndDropsWhatHasExpired) {
  const auto record = [](const std::string& id) {
    return map({{"player_id", id}, {"account", "a"}, {"player_info", map({{"name", id}})}});
  };
  const auto store = [&](const std::string& id) { cache().add_player_info(id, record(id), "chat_info_msg"); };
  store("old");
  wait(std::chrono::minutes(61));
  // Storing a new entry is what clears out expired ones. "old" is looked up without regard to its
  // lifetime, so nil proves it is gone.
  store("kept");
  EXPECT_TRUE(cache().get_player_info_with_ignore_expire_time("old").is_nil());
  store("new");
  // "new" was stored after "kept", but this lookup makes "kept" the more recently used of the two.
  EXPECT_EQ(cache().get_player_info("kept")["player_info"]["name"], "kept");

  // Two entries are already held, so adding kMaxEntries - 2 fills the cache exactly and pushes
  // nothing out.
  for (size_t i = 0; i + 2 < PlayerInfoCache::kMaxEntries; ++i) store(concat("p", i));
  EXPECT_FALSE(cache().get_player_info("kept").is_nil());  // Used just now, so "new" is the oldest.
  store("one more");
  EXPECT_TRUE(cache().get_player_info_with_ignore_expire_time("new").is_nil());
  // p0 is the next in line after "new". That it is still held shows that one entry too many costs
  // exactly one.
  for (const char* id : {"kept", "p0", "one more"})
    EXPECT_FALSE(cache().get_player_info_with_ignore_expire_time(id).is_nil()) << id;

  cache().add_account_info("acc", map({{"nick", "x"}}));
  // Account records are bounded too: this many newer ones push "acc" out.
  for (size_t i = 0; i < PlayerInfoCache::kMaxEntries; ++i) cache().add_account_info(concat("a", i), map());
  EXPECT_TRUE(cache().get_account_info("acc").is_nil());
}

// A table or a callback has no text but its address: the cache takes no such id or scene as a key, while
// what a server sends with one is skipped.
TEST_P(PlayerInfoTest, IdsAndScenesOfAnotherKindNeverBecomeKeys) {
  const Value record = map({{"player_id", "p"}, {"account", "a"}, {"player_info", map({{"name", "p"}})}});
  const Value table = map({{"a", 1}});
  const std::vector<std::pair<std::string_view, Values>> calls = {
      {"add_player_info", {table, record, "chat_info_msg"}},
      {"add_player_info", {"p", record, "chat_info_msg", table}},
      {"add_account_info", {Callback([] {}), map()}},
      {"get_player_info", {table}},
      {"get_player_info", {"p", Callback([] {})}},
      {"update_player_info", {table, map()}},
      {"remove_account_info", {table}},
      {"set_scene_expire_time", {table, 5}},
  };
  for (const auto& [name, args] : calls) {
    EXPECT_FALSE(error_of([&] { call("player.player_info_cache", name, args); }).empty()) << name;
  }
  // One of the calls above pairs the usable id "p" with a scene that is none. Nothing may be
  // stored under "p" before the scene is refused.
  EXPECT_TRUE(cache().get_player_info_with_ignore_expire_time("p").is_nil());

  start();
  game().enter();
  // The same kind of id from a server raises no error: the record is skipped and the query still
  // succeeds.
  backend().script(
      "/client_api/get_account_infos",
      Response::json(map({{"code", 0}, {"account_list", list({map({{"account_id", table}})})}})));
  const Spy answer;
  directory().get_account_info("5", answer);
  settle();
  EXPECT_EQ(answer.only()[0], true);
}

TEST_P(PlayerInfoTest, ExpiriesAreCountedInWindowsOfFiveMinutes) {
  start();
  Analytics analytics(*this);
  const auto record = [](std::string_view id) {
    return map({{"player_id", id}, {"account", "a"}, {"player_info", map()}, {"update_time", 1}});
  };
  for (const char* id : {"e1", "e2", "e3"}) cache().add_player_info(id, record(id), "user_info_http");
  // The lifetime is shortened after the entries were stored and applies to them all the same.
  cache().set_expire_time(1);
  wait(Seconds(61));
  for (const char* id : {"e1", "e2", "e3"}) EXPECT_TRUE(cache().get_player_info(id).is_nil());
  // Gone, not just stale.
  EXPECT_TRUE(cache().get_player_info_with_ignore_expire_time("e1").is_nil());
  // The first expiry opens a window and is reported at once, with a count of 1. The other two fall
  // into the same window and add no further start record.
  ASSERT_EQ(analytics.actions("player_cache_refresh_start").size(), 1u);
  EXPECT_TRUE(
      includes(analytics.action("player_cache_refresh_start"), R"({"last_count":1,"total_count":1})"));
  // 300 seconds complete the window. Its end record sums up all three expiries and names the last
  // player.
  wait(Seconds(300));
  EXPECT_TRUE(includes(analytics.action("player_cache_refresh_end"),
                       R"({"last_count":3,"total_count":3,"last_player_id":"e3"})"));
}

TEST_P(PlayerInfoTest, UpdatesMergeUnlessOlderAndAnswerAfterAMissingSceneArrives) {
  start();
  game().enter();
  const Value stored = map({{"player_id", "u1"},
                            {"account", "a"},
                            {"player_info", map({{"name", "n"}, {"level", 2}})},
                            {"update_time", 5}});
  cache().add_player_info("u1", stored, "user_info_http");
  // An update to a player that is not cached answers nil and creates no entry.
  EXPECT_TRUE(cache().update_player_info("nobody", map({{"x", 1}})).is_nil());
  // Both update forms decode the caller's record first, also for a player that is not cached.
  const Value uncached = map({{"version", PlayerDirectoryService::version_of(8)}});
  const Spy nothing;
  cache().async_update_player_info_at_scene("nobody", uncached, "friend", nothing);
  ASSERT_EQ(nothing.count(), 1u);
  EXPECT_TRUE(nothing.only()[0].is_nil());
  EXPECT_EQ(uncached["update_time"], 8);
  // The time 4 lies before the held 5, so the record comes back unchanged, with level 2.
  const Value older =
      cache().update_player_info("u1", parse(R"({"player_info":{"level":1},"update_time":4})"));
  EXPECT_EQ(older["player_info"]["level"], 2);
  // The time 6 is newer, so level is replaced, while name, which the update does not mention,
  // stays.
  const Value newer =
      cache().update_player_info("u1", parse(R"({"player_info":{"level":3},"update_time":6})"));
  EXPECT_EQ(show(newer["player_info"]), R"({"level":3,"name":"n"})");

  // A scene that the cache does not know yet is fetched first; the answer comes once, afterwards.
  const Spy updated;
  // This update has no update_time and is merged nevertheless.
  cache().async_update_player_info_at_scene("u1", parse(R"({"player_info":{"name":"m"}})"), "bbs", updated);
  EXPECT_EQ(updated.count(), 0u);
  settle();
  ASSERT_EQ(updated.count(), 1u);
  EXPECT_EQ(updated.only()[0]["player_info"]["name"], "m");
  const Spy at_once;
  cache().async_update_player_info_at_scene("u1", parse(R"({"player_info":{"level":9}})"), "friend", at_once);
  EXPECT_EQ(at_once.count(), 1u);
}

}  // namespace
}  // namespace vuvodez::test
