/*
 * Exercises the start-up side of the resource update on the Android fixtures: the stored
 * configuration, the analytics events and the manager that records the game's entries and talks to
 * its listeners. Objects are reached through use<T>() or by name through the export tables, so
 * both ways in are held to the same results. A manager test builds entries and listeners as maps,
 * starts a run, calls settle() so that pending work finishes, and reads what a Spy heard.
 * restart() stands between two starts of the app; what a later start knows then comes from stored
 * records, so objects are fetched again after it.
 */
#include <limits>
#include <utility>
#include <vector>

#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/res/namespace_dispatcher.h"
#include "vuvodez/res/res_stat.h"
#include "vuvodez/res/startup/startup_res_config.h"
#include "vuvodez/res/startup/startup_res_manager.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topic_names.h"

namespace vuvodez::test {
namespace {

// Needs no configured game, unlike the two fixtures below that derive from GameTestOn: these tests
// only write values into the configuration object and read them back.
class StartupConfigTest : public SdkTestOn<Os::kAndroid> {
 protected:
  StartupResConfig& config() { return use<StartupResConfig>(); }
};

// The middle value of the state, and the result of the update, is true only in the row where the
// flag is set, both codes are present and they differ by more than case. "PQA1" against "pqa1" is
// the same product, so nothing changes there.
TEST_F(StartupConfigTest, TheReviewRuleComparesProductCodesApartFromCase) {
  EXPECT_EQ(show(config().get_review_state()), "[false,false,null]");
  const struct {
    Value public_code, is_review, review_code;
    bool changed;
    std::string state;
  } cases[] = {
      {"PQA1", true, "PQB2", true, R"([true,true,"PQB2"])"},
      {"PQA1", true, "pqa1", false, R"([true,false,"pqa1"])"},
      {"PQA1", true, {}, false, "[true,false,null]"},
      {{}, true, "PQB2", false, R"([true,false,"PQB2"])"},
      {"PQA1", false, "PQB2", false, R"([false,false,"PQB2"])"},
  };
  // The rows share one configuration object, so their order matters: the second row starts from
  // [true,true,"PQB2"] and must take the middle value back to false instead of keeping it.
  for (const auto& [public_code, is_review, review_code, changed, state] : cases) {
    config().update_public_product_code(public_code);
    EXPECT_EQ(config().update_review_state(is_review, review_code), changed) << state;
    EXPECT_EQ(show(config().get_review_state()), state);
  }
}

// Options arrive in the second map. An empty one leaves the force flag off and the retry limit at
// its default of 3.
TEST_F(StartupConfigTest, StartUpOptionsSetTheForceFlagAndTheRetryLimit) {
  config().update_game_startup_params(map(), map());
  EXPECT_FALSE(config().is_force_check_update());
  EXPECT_EQ(config().get_max_retry_times(), 3);
  config().update_game_startup_params(map(), map({{"max_retry_times", 0}, {"force_check_update", true}}));
  // Zero is a limit in its own right, meaning no retries. Code that treated 0 as "not given" would
  // answer 3 here.
  EXPECT_EQ(config().get_max_retry_times(), 0);
  EXPECT_TRUE(config().is_force_check_update());
  // A limit that is no count from 0 that an int holds is the default.
  for (const auto& [limit, taken] : std::vector<std::pair<Value, int>>{
           {"2", 2}, {-1, 3}, {2.5, 3}, {int64_t(4294967296), 3}, {"1e999", 3}, {map(), 3}}) {
    // Text that reads as a count is taken, so "2" gives 2. 4294967296 is two to the power 32: cut
    // down to a 32-bit int it would become 0, a valid limit, so the range has to be checked before
    // the conversion. "1e999" is beyond the range of a double.
    config().update_game_startup_params(map(), map({{"max_retry_times", limit}}));
    EXPECT_EQ(config().get_max_retry_times(), taken) << show(limit);
  }
  // Storing an empty value reads back as an empty table and not as null, so a reader can look up
  // keys without testing the record first.
  config().update_public_startup_config({});
  EXPECT_EQ(show(config().get_public_startup_config()), "{}");
  // The getters hand out the stored record itself.
  const Value infos = map({{"bz_patch", map()}});
  config().update_game_startup_res_update_infos(infos);
  EXPECT_EQ(config().get_game_startup_res_update_infos().identity(), infos.identity());
}

TEST_F(StartupConfigTest, EveryValueAndTableIsReachedByName) {
  // Touches the object before the look-up below, whose result is dereferenced at once and
  // therefore has to be there.
  config();
  const ExportTable& exports = *sdk().catalog().find("res.startup.startup_res_config");
  exports.function("update_public_product_code")("PQA1");
  // A function called by name gives a list of results, so a single true shows as "[true]" where
  // the direct call gives a plain bool.
  EXPECT_EQ(show(exports.function("update_review_state")(true, "PQB2")), "[true]");
  EXPECT_EQ(show(exports.function("get_review_product_code")()), R"(["PQB2"])");
  exports.function("update_game_startup_params")(map(), map({{"max_retry_times", 0}}));
  EXPECT_EQ(show(exports.function("get_max_retry_times")()), "[0]");
  exports.function("update_namespace_ext_infos")(Value());
  EXPECT_EQ(show(exports.function("get_namespace_ext_infos")()), "[{}]");
  EXPECT_EQ(exports.variable("BZ_CONFIG_KEYS")["REVIEW_CONFIG"], "review_config");
  EXPECT_EQ(exports.variable("STARTUP_CORE_MODULE_NAME")["RES_READY"], "STARTUP#RES_READY_FLOW");
  EXPECT_EQ(exports.variable("DEBUG")["debuggable"], true);
  // Pins the size of the exported set: adding or removing an exported function fails here until
  // the number is changed on purpose.
  EXPECT_EQ(exports.function_paths().size(), 24u);
}

// The game starts without a product code; each test calls game().configure() at the point where it
// wants events to flow.
class ResStatTest : public GameTestOn<Os::kAndroid> {};

// An event sent before there is a product code is dropped with one log line and not queued for
// later. Configuring alone sends nothing either: the vendor is initialised by the next event,
// whose own record then follows.
TEST_F(ResStatTest, EventsWaitForAProductCodeAndTheFirstInitialisesTheVendor) {
  Analytics analytics(*this);
  use<ResStat>().stat_startup_init_end(false, 7, "broken");
  EXPECT_TRUE(analytics.events("sdk.vesk.action").empty());
  EXPECT_EQ(logged("not configed, cannot init jf."), 1);

  game().configure();
  use<ResStat>().stat_startup_init_end(false, 7, "broken");
  use<ResStat>().stat_res_download_result("bz_patch", "k", "1.2", false, 3, "lost");
  use<ResStat>().stat_update_wait_confirm_result("bz_patch", "k", "1.2", false);
  const std::vector<Value> events = analytics.events("sdk.vesk.action");
  // Three calls give four events, the first being the vendor's initialisation. Had the call made
  // before configure() been kept, there would be five.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_TRUE(includes(events[0], R"({"action":"res_update_begin","type":"init_jf"})"));
  EXPECT_TRUE(includes(events[1],
                       R"({"action":"startup_init_end","type":"","result":false,"code":7,"msg":"broken"})"));
  // The result flag is not sent as a field here but picks the action's name, "fail" for false.
  // Namespace and key are joined as "bz_patch-k", and the version travels in the result field.
  EXPECT_TRUE(includes(events[2],
                       R"({"action":"su_res_download_fail","type":"bz_patch-k","result":"1.2","code":3})"));
  // The player's answer is a bool in the call but goes out as the text "false" in msg.
  EXPECT_TRUE(includes(events[3], R"({"action":"su_update_wait_confirm_ret","result":"1.2","msg":"false"})"));
}

TEST_F(ResStatTest, TheActionOperationsAreReachedByName) {
  game().configure();
  use<ResStat>();
  const ExportTable& exports = *sdk().catalog().find("res.res_stat");
  Analytics analytics(*this);
  // The arguments do not land in the order they are given: the version "2" becomes p2, the count 3
  // becomes p1 and the cost 0 becomes p3, followed by code and message.
  exports.function("stat_down_files_end")("ns", "k", "2", 3, false, 0, 9, "lost");
  // A version that is nil is sent as empty text, so the field is present in the event in any case.
  exports.function("stat_update_wait_confirm")("ns", "k", Value());
  exports.function("stat_on_res_complete_apply_end")(true, "patch", 4);
  const std::vector<Value> events = analytics.events("sdk.vesk.action");
  ASSERT_EQ(events.size(), 4u);
  EXPECT_TRUE(includes(events[1], R"({"action":"su_down_files_end","type":"ns-k","result":false,"p1":3,)"
                                  R"("p2":"2","p3":0,"code":9,"msg":"lost"})"));
  EXPECT_TRUE(includes(events[2], R"({"action":"su_update_wait_confirm","type":"ns-k","result":""})"));
  EXPECT_TRUE(includes(events[3], R"({"action":"on_res_complete_apply_succ","type":"patch","result":"4"})"));
  EXPECT_EQ(exports.function_paths().size(), 31u);
}

// Converting NaN, an infinity or 1e300 to an integer type is undefined behaviour in C++, so such a
// cost has to be replaced by 0 before the conversion. An ordinary fraction is cut, not rounded:
// 2.7 is sent as 2.
TEST_F(ResStatTest, ADownloadCostThatIsNoCountOfSecondsIsSentAsNone) {
  game().configure();
  const ExportTable& exports = *sdk().catalog().find("res.res_stat");
  Analytics analytics(*this);
  const double costs[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300, 2.7};
  for (const double cost : costs) exports.function("stat_down_files_end")("ns", "k", "2", 3, true, cost);
  std::vector<Value> events = analytics.events("sdk.vesk.action");
  ASSERT_EQ(events.size(), 6u);  // The first initialises the vendor.
  // Events 1 to 4 belong to the four costs that are no count, in the order of the array; event 5
  // belongs to 2.7.
  for (size_t i = 1; i < 5; ++i) EXPECT_TRUE(includes(events[i], R"({"p3":0})")) << show(events[i]);
  EXPECT_TRUE(includes(events[5], R"({"p3":2})")) << show(events[5]);
}

class StartupManagerTest : public GameTestOn<Os::kAndroid> {};

TEST_F(StartupManagerTest, AConfigurationWithoutAProductCodeTellsOnlyThatCallsListener) {
  Spy complete;
  // The refusal is heard without a settle(), so it is given inside the call itself and not from
  // later work.
  use<StartupResManager>().init_startup_res("", map(), map(),
                                            map({{"on_startup_update_complete", complete}}));
  EXPECT_EQ(show(complete.only()),
            concat("[false,", BASE_API_COMMON_ERROR::CODE_INVALID_PARAMETER, R"(,"product code invalid"])"));

  // A forced configuration that leaves no product code is not taken as configured: the next call configures
  // again, rather than running without a product code.
  const Value listeners = map({{"on_startup_update_complete", complete}});
  StartupResManager& manager = use<StartupResManager>();
  manager.init_startup_res("aaa", map(), map(), listeners);
  // Lets the first run end, so that the forced call below meets a manager that is configured and
  // has no run in progress.
  settle();
  manager.init_startup_res("", map(), map({{"force_check_update", true}}), listeners);
  EXPECT_EQ(complete.last()[0], false);
  manager.init_startup_res("bbb", map(), map(), listeners);
  settle();
  // The stored product code is what shows that the third call configured again: a manager that
  // still took itself as configured would not have put "bbb" there.
  EXPECT_EQ(show(use<Config>().get_config("product")), R"("bbb")");
  EXPECT_EQ(show(complete.last()), "[true]");
}

// The entry's own version wins even over a newer cached one, as in row e. Without it the greater
// of package and cache is recorded, and null when there is neither. Versions compare by their
// numbers: 1.10.0 is above 1.2.0, although as text it would sort below.
TEST_F(StartupManagerTest, EntriesAreRecordedWithTheirDefaultsAndTheGreaterOfPackageAndCachedVersion) {
  const struct {
    const char* key;
    Value version, pkg_version, cached;
    std::string recorded;
  } cases[] = {
      {"a", {}, "1.2.0", "1.10.0", R"("1.10.0")"},
      {"b", {}, "1.2.0", "1.1.9", R"("1.2.0")"},
      {"c", {}, {}, "2.0", R"("2.0")"},
      {"d", {}, {}, {}, "null"},
      {"e", "1.0.0", {}, "2.0.0", R"("1.0.0")"},
  };
  const Value entries = list();
  for (const auto& c : cases) {
    // A row without a cached version writes no record at all, which is a different case from a
    // record that holds a null version.
    if (!c.cached.is_nil()) {
      use<LocalResStore>().static_update_cached_res_info_by_type(
          "game_res_namespace", c.key, INFO_TYPE_KEY::TYPE_USING_RES_INFO, map({{"version", c.cached}}));
    }
    // Neither namespace nor type is given, so the entry falls under "game_res_namespace" with type
    // "bz_patch". The cached versions above are stored under that same default namespace, or they
    // would not be found.
    entries.push(map({{"res_key", c.key}, {"version", c.version}, {"pkg_res_version", c.pkg_version}}));
  }
  StartupResManager& manager = use<StartupResManager>();
  manager.startup_check_update(map({{"current_res_info_arr", entries}}), map(), map());
  // Held across the second call below and read again after it, so the test also requires that call
  // to update this very table instead of putting a new one in its place.
  const Value table = manager.game_res_local_infos();
  for (const auto& c : cases) {
    EXPECT_EQ(show(table["game_res_namespace"][c.key]["version"]), c.recorded) << c.key;
    EXPECT_EQ(show(table["game_res_namespace"][c.key]["res_type"]), R"("bz_patch")");
  }
  // A later call that names one resource keeps the records of the others.
  manager.startup_check_update(
      map({{"current_res_info_arr", list({map({{"res_key", "a"}, {"version", "3"}})})}}), map(), map());
  EXPECT_EQ(show(table["game_res_namespace"]["a"]["version"]), R"("3")");
  EXPECT_EQ(show(table["game_res_namespace"]["b"]["version"]), R"("1.2.0")");
}

TEST_F(StartupManagerTest, AFailureWithoutAMessageReachesListenersAsTextAndTheTopicUnchanged) {
  Spy complete;
  Spy topic = listen(topic::bz_startup_update::BZ_STARTUP_UPDATE_STATE_CHANGED);
  use<NamespaceDispatcher>().register_startup_listeners(map({{"on_startup_update_complete", complete}}));
  use<Log>().open_log(true);
  // The message is nil on purpose. A listener is given the text "nil" in its place, while
  // subscribers of the topic get the null as it is.
  call("res.startup_res_manager", "on_global_failed", {7, Value()});
  EXPECT_EQ(show(complete.only()), R"([false,7,"nil"])");
  // The manager's lines carry the start-up flow's tag before the resource area's.
  EXPECT_EQ(logged("STARTUP#res_check#startup_res_manager#start-up update failed: 7"), 1);
  EXPECT_EQ(show(topic.last()), R"(["startup_update_failed",7,null])");
  call("res.startup_res_manager", "on_global_succ");
  EXPECT_EQ(show(complete.last()), "[true]");
}

// After an install over an older package the caches that no longer fit are removed and the game is told,
// until its handler accepts; declared resources of one type never count against each other.
TEST_F(StartupManagerTest, AnInstallOverAnOlderPackageTellsTheGameOfUnfitCachesUntilItAccepts) {
  // A cache consists of two records under one key: the version in use with its type, and the state
  // of the update that brought it.
  const auto cache = [this](const char* key, const char* update_version) {
    LocalResStore& store = use<LocalResStore>();
    store.static_update_cached_res_info_by_type("ns", key, INFO_TYPE_KEY::TYPE_USING_RES_INFO,
                                                map({{"version", update_version}, {"res_type", "bz_patch"}}));
    store.static_update_cached_res_info_by_type("ns", key, INFO_TYPE_KEY::TYPE_RES_UPDATE_STATE,
                                                map({{"version", update_version}}));
  };
  // Against the package's 1.2.0, "a" is older, "b" newer and "c" equal, while "old" belongs to no
  // declared resource. Each stands for one branch of the rules.
  cache("a", "1.1.0");
  cache("b", "1.3.0");
  cache("c", "1.2.0");
  cache("old", "0.9");
  const Value entries = list();
  for (const char* key : {"a", "b", "c"}) {
    entries.push(map({{"namespace", "ns"}, {"res_key", key}, {"pkg_res_version", "1.2.0"}}));
  }
  std::vector<std::string> told;
  // The listener reads this by reference, so one listener map serves both the refusing and the
  // accepting starts.
  bool accept = false;
  Spy complete;
  const Value listeners =
      map({{"on_startup_update_complete", complete},
           {"on_cache_res_incompatible",
            Callback([&](const Value&, const Value&, const Value& data, const Value&, Callback cb) {
              told.push_back(show(data));
              accept ? cb(true) : cb(false, 9, "kept");
            })}});
  // Clears the list first, so that it holds the questions of one start only. The manager is
  // fetched inside the lambda because restart() comes between the calls.
  const auto start = [&] {
    told.clear();
    use<StartupResManager>().startup_check_update(map({{"current_res_info_arr", entries}}), map(), listeners);
    settle();
  };
  start();
  // The key rule comes first; the refusal stops the list there.
  EXPECT_EQ(told,
            (std::vector<std::string>{
                R"({"cache_res_key":"old","is_res_key_incompatible":true,"is_version_incompatible":false,)"
                R"("pkg_res_version":"1.2.0","res_key":"a","res_version":"0.9"})"}));
  EXPECT_EQ(show(complete.last()), R"([false,9,"kept"])");

  // The handling did not finish, so the next start takes it up again, though the app version is the same.
  restart();
  accept = true;
  start();
  // "b" is absent because 1.3.0 is newer than the package. "c" is asked about although both flags
  // are false, since an equal version is not newer either. "old" does not come back, even though
  // the question about it was refused.
  const std::vector<std::string> expected = {
      R"({"cache_res_key":"a","is_res_key_incompatible":false,"is_version_incompatible":true,)"
      R"("pkg_res_version":"1.2.0","res_key":"a","res_version":"1.1.0"})",
      R"({"cache_res_key":"c","is_res_key_incompatible":false,"is_version_incompatible":false,)"
      R"("pkg_res_version":"1.2.0","res_key":"c","res_version":"1.2.0"})"};
  EXPECT_EQ(told, expected);

  // Once accepted, a later start of the same app version asks nothing.
  restart();
  start();
  EXPECT_TRUE(told.empty());
}

// A handling of unfit caches that finished in this process stays finished: a second run of the same process
// leaves nothing for the next start to take up again.
TEST_F(StartupManagerTest, ASecondRunAfterTheHandlingFinishedLeavesTheNextStartAlone) {
  // The cached version equals the package's, which is enough to raise one question, so the count
  // shows exactly how often the handling ran.
  LocalResStore& store = use<LocalResStore>();
  store.static_update_cached_res_info_by_type("ns", "c", INFO_TYPE_KEY::TYPE_USING_RES_INFO,
                                              map({{"version", "1.2.0"}, {"res_type", "bz_patch"}}));
  store.static_update_cached_res_info_by_type("ns", "c", INFO_TYPE_KEY::TYPE_RES_UPDATE_STATE,
                                              map({{"version", "1.2.0"}}));
  const Value entries = list({map({{"namespace", "ns"}, {"res_key", "c"}, {"pkg_res_version", "1.2.0"}})});
  Spy told;
  const Value listeners =
      map({{"on_cache_res_incompatible",
            Callback([&](const Value&, const Value&, const Value&, const Value&, Callback cb) {
              told.callback()();
              cb(true);
            })}});
  const auto start = [&] {
    use<StartupResManager>().startup_check_update(map({{"current_res_info_arr", entries}}), map(), listeners);
    settle();
  };
  start();
  EXPECT_EQ(told.count(), 1u);
  // The second run in the same process must ask nothing, and must not mark the handling as pending
  // again either. The second fault would only show after the restart below, as a count of 2.
  start();
  EXPECT_EQ(told.count(), 1u);
  restart();
  start();
  EXPECT_EQ(told.count(), 1u) << "the next start took up a handling that had finished";
}

// An answer of false replaces the game's 2.0.0 by the package's 1.0.0 in the local versions that
// the query reports. Calling back without a value counts as acceptance, so "b" keeps its 2.0.0.
TEST_F(StartupManagerTest, ARejectedResourceFallsBackToItsPackageVersionInTheRequest) {
  const Value entries = list(
      {map({{"namespace", "ns"}, {"res_key", "a"}, {"version", "2.0.0"}, {"pkg_res_version", "1.0.0"}}),
       map({{"namespace", "ns"}, {"res_key", "b"}, {"version", "2.0.0"}, {"pkg_res_version", "1.0.0"}})});
  const Value listeners =
      map({{"on_res_valid_check", Callback([](const Value&, const Value& key, Callback cb) {
              key == Value("a") ? cb(false) : cb();
            })}});
  use<StartupResManager>().startup_check_update(map({{"current_res_info_arr", entries}}), map(), listeners);
  settle();
  const Value sent = use<StartupResConfig>().get_startup_local_res_infos()["ns"];
  EXPECT_EQ(show(sent["a"]["version"]), R"("1.0.0")");
  EXPECT_EQ(show(sent["b"]["version"]), R"("2.0.0")");
}

// The game answers each question of the start-up once; an answer given twice changes nothing, and the run
// waits for every question it asked.
TEST_F(StartupManagerTest, AQuestionThatTheGameAnswersTwiceCountsOnce) {
  // A cached key that no entry declares makes the start-up ask about unfit caches too, so the
  // double answer is tried on that question as well.
  use<LocalResStore>().static_update_cached_res_info_by_type(
      "ns", "old", INFO_TYPE_KEY::TYPE_USING_RES_INFO, map({{"version", "0.9"}, {"res_type", "bz_patch"}}));
  const Value entries = list(
      {map({{"namespace", "ns"}, {"res_key", "a"}, {"version", "2.0.0"}, {"pkg_res_version", "1.0.0"}}),
       map({{"namespace", "ns"}, {"res_key", "b"}, {"version", "2.0.0"}, {"pkg_res_version", "1.0.0"}})});
  Callback held;
  Spy complete;
  const auto twice = [](Callback cb) {
    cb(true);
    cb(true);
  };
  const Value listeners = map(
      {{"on_startup_update_complete", complete},
       {"on_res_valid_check", Callback([&](const Value&, const Value& key, Callback cb) {
          // "a" is answered twice at once and "b" not until later. With a plain count of answers,
          // the second one for "a" would pass for the one that "b" still owes. The cast to void
          // gives both branches of the conditional the same type.
          key == Value("a") ? twice(cb) : void(held = cb);
        })},
       {"on_cache_res_incompatible",
        Callback([&](const Value&, const Value&, const Value&, const Value&, Callback cb) { twice(cb); })},
       {"on_startup_config_changed",
        Callback([&](const Value&, const Value&, const Value&, const Value&, Callback cb) { twice(cb); })}});
  use<StartupResManager>().startup_check_update(map({{"current_res_info_arr", entries}}), map(), listeners);
  settle();
  EXPECT_EQ(complete.count(), 0u) << "the run went on before every resource was checked";
  ASSERT_TRUE(held);
  // The late answer both lets the run go on and rejects "b", which is why its version below is the
  // package's. The single completion shows that no doubled answer started a second pass.
  held(false);
  settle();
  EXPECT_EQ(show(complete.only()), "[true]");
  EXPECT_EQ(show(use<StartupResConfig>().get_startup_local_res_infos()["ns"]["b"]["version"]), R"("1.0.0")");
}

}  // namespace
}  // namespace vuvodez::test
