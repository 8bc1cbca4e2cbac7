/*
 * Drives the APM package through its facade, by C++ calls and by member names, and checks what
 * reaches the labels, the store, the collections and the sandbox ingester. Labels, engines and
 * modules may be set before start(), while events, spans and call reports made before it are
 * dropped. Call figures gather until a collection takes them, and records stay in the store until
 * retrieve_data() takes them, so one read decides what the next can see. wait() moves the time on
 * which the token loop and the 60 s collection run, and enter_game() brings the role without which
 * frames are not judged.
 */
#include <cmath>

#include "sandbox/backend/ingester_service.h"
#include "sandbox/host/engine_2d.h"
#include "sandbox/host/log_service.h"
#include "tests/apm/monitor_test.h"
#include "tests/support/fixture.h"
#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/apm_package.h"
#include "vuvodez/apm/common/rate_limiter.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/dorix.h"
#include "vuvodez/apm/event/event.h"
#include "vuvodez/apm/label/labeler.h"
#include "vuvodez/apm/stats/app_stats.h"
#include "vuvodez/apm/stats/collector.h"
#include "vuvodez/apm/stats/engine_stats.h"
#include "vuvodez/apm/stats/self_stats.h"
#include "vuvodez/apm/stats/stats.h"
#include "vuvodez/apm/store/store.h"
#include "vuvodez/apm/trace/collector.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

using sandbox::IngesterService;

// The fixture does not start the SDK itself: a test calls start() once its settings are made, so
// that behaviour on both sides of the start can be checked.
class ApmFacadeTest : public MonitorTest {
 protected:
  Dorix& dorix() { return use<Dorix>(); }
  Labeler& labeler() { return use<Labeler>(); }
  IngesterService& ingester() { return backend().service<IngesterService>(); }
  // Creates the package before Apm starts. settle() then runs what init() left pending, the token
  // request among it, so a test can read the token straight after this call.
  void start() {
    use<ApmPackage>();
    use<Apm>().init();
    use<Log>().set_log_level(static_cast<int>(LogLevel::kDebug));  // The start-up keeps only errors.
    settle();
  }
  // Publishes the role without a login. The names cross over in the labels: player_id 42 becomes
  // "uid", and uid "u1" becomes "account".
  void enter_game() {
    use<Topics>().publish(topic::quarvel::SET_PLAYER_INFO,
                          map({{"player_id", 42}, {"uid", "u1"}, {"server_id", 3}}));
  }
  // The records of one kind that the store holds now, of the game's events alone: the SDK posts its own.
  Value queued(DataType type, std::string_view category) {
    const Value out = list();
    // Reading takes the records of this type out of the store, including those the filter below
    // drops. A second call sees just what was queued in between.
    const Value all = use<ApmStore>().retrieve_data(type);
    if (all.is_nil()) return out;
    for (const Value& record : all.items()) {
      const Value name = record["attributes"]["event_name"];
      // These are the names under which the login helper, the scene helper and the tests' own
      // posts appear. An event posted under another name, such as "burst", would not be returned
      // here.
      if (record["type"] == category && (name == "game_login" || name == "loading_scene" || name == "p")) {
        out.push(record);
      }
    }
    return out;
  }
};
VUVODEZ_ON_EVERY_OS(ApmFacadeTest);

// A span as a game may bring it.
class GameSpan final : public ApmSpan {
 public:
  // A parent of 0 means a root span: its record gets no parentSpanId, while "5" is passed on.
  Value parent = 0;
  // Left empty, the name is recorded as "empty_oper".
  std::string name;
  // The key "k" is in the baggage too, so that a test can see which of the two values wins.
  Value tags = map({{"k", "tag"}, {"t", 1}});
  // The identifier is text for a reason: 9007199254740993 is 2^53 + 1, which a double cannot hold,
  // so a trip through a number would change its last digit.
  Value get_trace_id() const override { return "9007199254740993"; }
  Value get_span_id() const override { return "77"; }
  Value get_parent_id() const override { return parent; }
  Value get_baggage() const override { return map({{"k", "bag"}}); }
  Value get_tags() const override { return tags; }
  std::string get_operation_name() const override { return name; }
  // Times are given in milliseconds and recorded as nanosecond texts: 1700000000123 becomes
  // "1700000000123000000".
  int64_t get_start() const override { return 1'700'000'000'123; }
  std::optional<int64_t> get_end() const override { return 1'700'000'000'456; }
};

TEST_P(ApmFacadeTest, LabelsSetBeforeTheStartStayAndCustomKeysFollowTheNamespace) {
  // The rows depend on their order. A namespace is cut to six characters, so "abcdefgh" gives
  // "abcdef", and a refused one leaves the namespace before it in force: the last three rows still
  // write under "a:b_c1".
  const struct {
    Value name_space;
    std::string key;
  } namespaces[] = {{"abcdefgh", "abcdef_k"},
                    {"a:b_c1", "a:b_c1_k"},
                    {"1abc", "a:b_c1_k"},
                    {"", "a:b_c1_k"},
                    {"a-b", "a:b_c1_k"}};
  for (const auto& n : namespaces) {
    dorix().set_namespace(n.name_space);
    dorix().set_static_label("k", 1);
    // A static label is kept as text, so the number 1 comes back as "1".
    EXPECT_EQ(labeler().get_resource(n.key), "1") << to_text(n.name_space);
  }
  dorix().set_static_label("level", 3);
  EXPECT_EQ(labeler().get_resource("a:b_c1_level"), "3");
  // A built-in label name, an empty key and a number are refused as custom keys, so no prefixed
  // label appears for them.
  for (const Value& refused : {Value("os"), Value(""), Value(7)}) dorix().set_static_label(refused, "x");
  EXPECT_TRUE(labeler().get_resource("a:b_c1_os").is_nil());
  dorix().set_game_version("9.9.9");

  start();
  EXPECT_EQ(labeler().get_resource("a:b_c1_level"), "3");
  EXPECT_EQ(labeler().get_resource("game_ver"), "9.9.9");  // The package names no game version.
  EXPECT_EQ(labeler().get_resource("apmsdk_ver"), "v1.2.8");
  EXPECT_EQ(labeler().get_resource("is_login"), "0");
  EXPECT_EQ(labeler().get_resource("collect_interval"), 60);
  EXPECT_EQ(logged("dorix_modules get cpu_score fail"), 1);  // No service address without a product.
  EXPECT_EQ(labeler().get_resource("token"), IngesterService::kToken);
  EXPECT_TRUE(labeler().get_resource("app_name").has_text());
  // The token is a label, but its value must not show up in the log.
  EXPECT_EQ(logged(IngesterService::kToken), 0);

  enter_game();
  EXPECT_EQ(labeler().get_resource("uid"), "42");
  EXPECT_EQ(labeler().get_resource("is_login"), "1");
  // Going offline removes the player's "uid" and resets is_login, while the account outlives the
  // role.
  use<Topics>().publish(topic::quarvel::PLAYER_OFFLINE);
  EXPECT_TRUE(labeler().get_resource("uid").is_nil());
  EXPECT_EQ(labeler().get_resource("account"), "u1");
  EXPECT_EQ(labeler().get_resource("is_login"), "0");
}

TEST_P(ApmFacadeTest, ANativeGameReachesTheFacadeByName) {
  // Values passed by name follow the same rules as the C++ calls: the number 12 is stored as text,
  // and labels may come before the start.
  call("apm.dorix", "set_static_label", {Value("script"), Value(12)});
  EXPECT_EQ(labeler().get_resource("script"), "12");
  EXPECT_EQ(call("apm.dorix", "new_custom_stats", {Value("native"), Value("nat")})[0], "");
  // The name is taken by the call before, so the repeat gives nil where the first gave an empty
  // text.
  EXPECT_TRUE(call("apm.dorix", "new_custom_stats", {Value("native"), Value("nat")})[0].is_nil());
  start();
  call("apm.dorix", "record_login_event", {Value("login"), Value("ok"), Value(9)});
  call("apm.dorix", "count_game_rpc_call", {Value("svc"), Value(true), Value(0), Value(4)});
  EXPECT_EQ(queued(DataType::kStats, "apm_event_stats").size(), 1u);
  // A metric group is a list of JSON texts, so the text has to be decoded before a figure can be
  // read from it.
  EXPECT_EQ(json::decode(use<StatsCollector>().collect()["rpc_metric_group"].at(0).text()).at(0)["cnt"], 1);

  Spy started;
  call("apm.dorix", "register_module", {Value("native_mod"), map({{"init", started.callback()}})});
  // A module's init runs inside the registration, without waiting for the SDK's start.
  EXPECT_EQ(started.count(), 1u);
  // A second module under a known name is logged and its init is not run. The same holds for a nil
  // module and for an init that cannot be called, so the count is still one at the end.
  call("apm.dorix", "register_module", {Value("native_mod"), map({{"init", started.callback()}})});
  EXPECT_EQ(logged("module native_mod has already been registered"), 1);
  call("apm.dorix", "register_module", {Value("empty"), Value()});
  EXPECT_EQ(logged("module empty is nil"), 1);
  call("apm.dorix", "register_module", {Value("plain"), map({{"init", 5}})});
  EXPECT_EQ(logged("module plain doesn't have init()"), 1);
  EXPECT_EQ(started.count(), 1u);
}

// Throws from init() to show what the facade does with a module that cannot start.
class FailingModule final : public ApmModule {
 public:
  void init() override { throw Error("the module cannot start"); }
};

TEST_P(ApmFacadeTest, AFailingMemberCountsTowardTheErrorThresholdAndGivesNothing) {
  // The facade takes ownership of the module. The error stops at the facade: it is logged and
  // counted in exception_times, and the caller goes on.
  dorix().register_module("bad", std::make_unique<FailingModule>());
  EXPECT_EQ(use<SelfStats>().value("exception_times"), 1);
  EXPECT_EQ(logged("the module cannot start"), 1);
  // A failed creation gives a null pointer, so a caller has to check the result before using it.
  EXPECT_EQ(dorix().new_custom_stats("bad", "a-b"), nullptr);
}

TEST_P(ApmFacadeTest, AMemberGivenAMissingOrMistypedArgumentFailsUnderTheProtection) {
  start();
  // The rows differ in what is wrong: no arguments at all, nil for a name, a table for a name, and
  // a registration without name or module.
  const struct {
    std::string_view member;
    Values args;
  } failing[] = {
      {"event_post", {}},
      {"new_custom_stats", {Value(), "ns"}},
      {"new_event_poster", {map(), Callback([] { return map(); })}},
      {"register_module", {}},
  };
  for (const auto& [member, args] : failing) EXPECT_TRUE(call("apm.dorix", member, args).empty()) << member;
  // One failure for each of the four rows. The count also shows that start() added none of its
  // own, and the SDK stays initialized after them.
  EXPECT_EQ(use<SelfStats>().value("exception_times"), 4);
  EXPECT_TRUE(use<Apm>().is_initialized());
}

// Outside the facade, an argument of the wrong kind has an answer of its own.
TEST_P(ApmFacadeTest, TheConfigurationTheStoreAndTheStartUpAnswerArgumentsOfTheWrongKind) {
  start();
  // A category or key that names nothing gives the caller's default. The third call, with a real
  // category and key, shows that the default does not hide a stored value.
  EXPECT_EQ(call("apm.config.configurator", "get", {Value(), Value(), "dflt"}).first(), "dflt");
  EXPECT_EQ(call("apm.config.configurator", "get", {5, "enabled", "dflt"}).first(), "dflt");
  EXPECT_EQ(call("apm.config.configurator", "get", {"stats", "enabled", "dflt"}).first(), true);
  EXPECT_TRUE(call("apm.config.helper", "get", {map(), Value(), Value(), "dflt"}).first() == "dflt");
  // A key is a text or a number: a table names no value, and is never stored under the text of its address.
  const Value stats = use<Configurator>().get_final_conf()[CATEGORY_STATS];
  // The size is taken before the refused writes, so a key stored after all would show as growth.
  const size_t keys = stats.size();
  EXPECT_EQ(call("apm.config.configurator", "get", {"stats", list({1}), "dflt"}).first(), "dflt");
  // Reading under a table key falls back to the default, but writing under one throws, as the
  // value would otherwise be lost without notice.
  EXPECT_THROW(call("apm.config.configurator", "set", {"stats", map({{"k", 1}}), 1}), Error);
  EXPECT_THROW(call("apm.config.helper", "set", {use<Configurator>().get_final_conf(), "stats", list(), 1}),
               Error);
  EXPECT_EQ(stats.size(), keys);
  // A type that is a text, nil, a fraction or a table matches no data type, and the answer is nil
  // rather than an error.
  for (const Value& type : {Value("x"), Value(), Value(2.5), Value(map())}) {
    EXPECT_TRUE(call("apm.store.store", "retrieve_data", {type}).first().is_nil()) << to_text(type);
  }
  EXPECT_TRUE(call("apm", "register_module", {}).empty());
  EXPECT_EQ(logged("module nil is nil"), 1);
  Spy started;
  EXPECT_TRUE(call("apm", "register_module", {map(), map({{"init", started.callback()}})}).empty());
  EXPECT_EQ(logged(" has no name"), 1);
  // A number can serve as a module name, unlike the table before it. This is the one registration
  // here that runs init, hence the count of one.
  call("apm", "register_module", {7, map({{"init", started.callback()}})});
  EXPECT_EQ(logged("initializing module 7"), 1);
  EXPECT_EQ(started.count(), 1u);
  // These members are called outside the facade's protection: the two Errors above went straight
  // to the caller, so nothing was counted.
  EXPECT_EQ(use<SelfStats>().value("exception_times"), 0);
}

TEST_P(ApmFacadeTest, ANewPackageGameVersionReplacesTheGames) {
  // Both versions are set before the start, where they meet, and the package's 2.0 wins over the
  // game's 1.0.
  use<Config>().set_config("game_version", "2.0");
  dorix().set_game_version("1.0");
  start();
  EXPECT_EQ(labeler().get_resource("game_ver"), "2.0");
}

TEST_P(ApmFacadeTest, AGameVersionGivenAsANumberStaysWithoutAPackageOne) {
  dorix().set_game_version(3);
  start();
  // The version keeps its type: 3 comes back as a number, while a static label would have become
  // the text "3".
  EXPECT_EQ(labeler().get_resource("game_ver"), 3);
  EXPECT_EQ(logged("table merging error"), 0);  // Nothing came to merge.
}

TEST_P(ApmFacadeTest, AttributesComeFromTheRegisteredFunctionsForEachRecord) {
  Spy with_args;
  // The list given with the function is spread into its arguments at the call, so the second
  // argument is 2.
  dorix().add_dynamic_label("two", Callback([&](Args args) {
                              with_args.callback().apply(args);
                              return "v";
                            }),
                            list({1, 2}));
  Spy without;
  // Without a list the function gets one argument, an empty table, and its result 5 becomes the
  // text "5".
  dorix().add_dynamic_label("bare", Callback([&](Args args) {
                              without.callback().apply(args);
                              return 5;
                            }));
  // A function that returns nothing and one that throws both leave their label out. The throw is
  // logged, and the remaining labels are still read.
  dorix().add_dynamic_label("empty", Callback([] {}));
  dorix().add_dynamic_label("broken", Callback([]() -> Value { throw Error("no label"); }));
  dorix().set_scene_func(Callback([] { return "town"; }));
  // Two returned values become pos_x and pos_y, and they stay numbers, unlike the results of label
  // functions.
  dorix().set_position_func(Callback([] { return Values{1.5, 2}; }));
  // The namespace comes after the labels were added, so they keep their bare names and the removal
  // below does not find the one it is given.
  dorix().set_namespace("ns");
  dorix().del_dynamic_label("bare");  // Looked up as "ns_bare".

  const Value attributes = labeler().get_attributes();
  EXPECT_TRUE(deep_equal(attributes,
                         map({{"two", "v"}, {"bare", "5"}, {"scene", "town"}, {"pos_x", 1.5}, {"pos_y", 2}})))
      << to_text(json::encode(attributes).value_or(""));
  EXPECT_EQ(with_args.only()[1], 2);
  ASSERT_EQ(without.only().size(), 1u);
  EXPECT_TRUE(without.only()[0].is_table() && without.only()[0].empty());
  EXPECT_EQ(logged("no label"), 1);
}

// A label is text: a table, static or the result of a label function, has none but its address and is left
// out, as nothing is.
TEST_P(ApmFacadeTest, ALabelThatIsATableIsLeftOut) {
  dorix().set_static_label("kept", "v");
  // A refused value does not clear the label either: "kept" still holds "v" from the line before.
  dorix().set_static_label("kept", map({{"a", 1}}));
  dorix().set_static_label("listed", list({1}));
  EXPECT_EQ(labeler().get_resource("kept"), "v");
  EXPECT_TRUE(labeler().get_resource("listed").is_nil());
  dorix().add_dynamic_label("tabled", Callback([] { return map({{"a", 1}}); }));
  dorix().set_scene_func(Callback([] { return list({"town"}); }));
  // Neither the label function nor the scene function gave a text, so not even an empty entry is
  // left for them.
  EXPECT_TRUE(deep_equal(labeler().get_attributes(), map()));
}

TEST_P(ApmFacadeTest, AnAttributeFunctionMayChangeTheRegistryWhileTheAttributesAreRead) {
  int calls = 0;
  // Once known, the label stays static: its function removes itself and replaces the scene function.
  dorix().add_dynamic_label("once", Callback([&] {
                              ++calls;
                              dorix().del_dynamic_label("once");
                              dorix().set_scene_func(Callback([] { return "sea"; }));
                              dorix().set_static_label("once", "v");
                              return "v";
                            }));
  dorix().set_scene_func(Callback([] { return "town"; }));
  // The scene function is looked up after the label functions have run, so the one put in during
  // this read is already used: "sea", not "town".
  EXPECT_TRUE(deep_equal(labeler().get_attributes(), map({{"once", "v"}, {"scene", "sea"}})));
  // The dynamic label is gone by now. Its static namesake belongs to the resource, not to the
  // attributes, so the scene alone is left.
  EXPECT_TRUE(deep_equal(labeler().get_attributes(), map({{"scene", "sea"}})));
  EXPECT_EQ(calls, 1);
}

TEST_P(ApmFacadeTest, ARecordMadeWhileTheAttributesAreReadGetsNoneOfItsOwn) {
  start();
  // No limiter ends the chain.
  use<Configurator>().handle_update(map({{"config", map({{"event", map({{"rate_limit", 0}})}})}}));
  int calls = 0;
  // A scene function that posts an event: the event's record asks for the attributes again.
  dorix().set_scene_func(Callback([&] {
    ++calls;
    dorix().event_post("p", map(), {}, "inner", map());
    return "town";
  }));
  dorix().event_post("p", map(), {}, "outer", map());
  // Two records were made but the scene function ran once: the inner record does not ask for
  // attributes while the outer one is reading them. Otherwise the function would post and call
  // itself without end.
  EXPECT_EQ(calls, 1);
  const Value logs = queued(DataType::kLog, APM_EVENT_LOG);
  // The inner record is stored first, because the outer one is still waiting for its attributes.
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_TRUE(logs.at(0)["attributes"]["scene"].is_nil());  // The inner one.
  EXPECT_EQ(logs.at(1)["attributes"]["scene"], "town");
}

TEST_P(ApmFacadeTest, TheTokenIsRetriedAfterFailuresButNotAfterABadRequest) {
  // Two failures are lined up: one for the request at the start, one for the retry 60 s later. The
  // third request gets the token.
  backend().script("/v1/token", Response::failure(500), 2);
  start();
  EXPECT_EQ(labeler().token(), "");
  EXPECT_EQ(logged("get_token err ,status:500"), 1);
  wait(60s);
  EXPECT_EQ(logged("get_token err ,status:500"), 2);
  EXPECT_EQ(use<SelfStats>().value("failure_get_token"), 1);  // The collection at 60 s cleared one.
  wait(60s);
  EXPECT_EQ(labeler().token(), IngesterService::kToken);
  // The scripted failures do not reach the service's own count, so three requests show up as one.
  EXPECT_EQ(ingester().token_requests(), 1);

  backend().script("/v1/token", Response::failure(400));
  // A change of the network makes the SDK ask again at once, and after the 400 the old token is no
  // longer used.
  use<Topics>().publish(topic::quarvel::NETWORK_STATE_CHANGE, map());
  settle();
  EXPECT_EQ(labeler().token(), "");
  wait(120s);
  EXPECT_EQ(labeler().token(), "");  // A bad request is not retried.
  // After a bad request the next try comes with the normal refresh, 21600 s or six hours, not with
  // the 60 s retry.
  wait(21600s);
  EXPECT_EQ(labeler().token(), IngesterService::kToken);
  EXPECT_EQ(ingester().token_requests(), 2);
}

TEST_P(ApmFacadeTest, EachPassOfTheTokenLoopFromTheFirstLogsAndAsks) {
  use<Configurator>().init();
  // The level has to be in the configuration before start(), since the first pass of the loop logs
  // its message during the start-up. set() in turn needs the configurator's init().
  use<Configurator>().set(CATEGORY_LOG, "open_log_param", map({{"is_save", true}, {"level", "debug"}}));
  start();
  EXPECT_EQ(logged("loop_refresh_token ..."), 1);
  EXPECT_EQ(ingester().token_requests(), 1);
  wait(21600s);
  EXPECT_EQ(logged("loop_refresh_token ..."), 2);
  EXPECT_EQ(ingester().token_requests(), 2);
}

TEST_P(ApmFacadeTest, TheTokenIsTheReplysBodyAsItCameWhateverItsContentType) {
  backend().script("/v1/token", Response::json(map({{"t", "x"}})));
  start();
  // The body is not parsed: a JSON object serves as the token with its braces, and the JSON text
  // below keeps its quotes.
  EXPECT_EQ(labeler().token(), R"({"t":"x"})");
  backend().script("/v1/token", Response::json("abc"));
  use<Topics>().publish(topic::quarvel::NETWORK_STATE_CHANGE, map());
  settle();
  EXPECT_EQ(labeler().token(), R"("abc")");
  // A reply marked enciphered that cannot be read comes as the security layer's record: no token.
  backend().script("/v1/token", Response{200, {{"mivo-rpc-info", "encrypt=true"}}, "short"});
  use<Topics>().publish(topic::quarvel::NETWORK_STATE_CHANGE, map());
  settle();
  EXPECT_EQ(labeler().token(), "");
}

TEST_P(ApmFacadeTest, TokenIntervalsBelowOneSecondKeepTheirDefaults) {
  start();
  // Both values are below one second and are refused, so the defaults of 21600 s and 60 s stay in
  // force.
  use<Configurator>().handle_update(
      map({{"config", map({{"labeler", map({{"normal_refresh_token_interval", 0.5},
                                            {"abnormal_refresh_token_interval", -1}})}})}}));
  wait(21600s);
  EXPECT_EQ(ingester().token_requests(), 2);
  // Had 0.5 s been taken, these ten seconds would have brought about twenty more requests.
  wait(10s);
  EXPECT_EQ(ingester().token_requests(), 2);  // The next one waits another six hours.
  EXPECT_EQ(logged("invalid labeler.normal_refresh_token_interval: 0.5"), 1);
  backend().script("/v1/token", Response::failure(500), 1);
  use<Topics>().publish(topic::quarvel::NETWORK_STATE_CHANGE, map());
  // At 59 s the failed request has not been repeated. The next second completes the default of 60
  // s and brings the token.
  wait(59s);
  EXPECT_EQ(logged("invalid labeler.abnormal_refresh_token_interval: -1"), 1);
  EXPECT_EQ(labeler().token(), "");
  wait(1s);
  EXPECT_EQ(labeler().token(), IngesterService::kToken);
}

TEST_P(ApmFacadeTest, MinimisedLogLabelsKeepTheWhiteListAndTheEnvironment) {
  use<Configurator>().init();
  const Value res = map({{"uid", "1"}, {"os", "x"}, {"env", "p"}});
  EXPECT_EQ(labeler().minimise_resource(res), res);
  use<Configurator>().set(CATEGORY_LOG, "enable_minimised_log_labels", true);
  use<Configurator>().set(CATEGORY_LOG, "whitelist_labels", list({"uid"}));
  EXPECT_EQ(labeler().minimise_resource(res), res);  // The first time, whole.
  // From the second call on, "uid" stays because it is listed and "env" although it is not, while
  // "os" is dropped.
  EXPECT_TRUE(deep_equal(labeler().minimise_resource(res), map({{"uid", "1"}, {"env", "p"}})));
  // Labels have text keys: a number in a white-list from the centre names none of them.
  use<Configurator>().set(CATEGORY_LOG, "whitelist_labels", list({1.5, 2, "uid"}));
  EXPECT_TRUE(deep_equal(labeler().minimise_resource(res), map({{"uid", "1"}, {"env", "p"}})));
  use<Configurator>().set(CATEGORY_LOG, "whitelist_labels", list());
  // An empty white-list switches the reduction off instead of dropping the labels.
  EXPECT_EQ(labeler().minimise_resource(res), res);
}

TEST_P(ApmFacadeTest, SpansBecomeRecordsWithTheirBaggageAmongTheAttributes) {
  GameSpan span;
  // Before the start a span is logged and dropped, not kept for later, so just the two spans
  // collected after it are found below.
  dorix().trace_collect(span);
  EXPECT_EQ(logged("dorix sdk has not initialized"), 1);
  start();
  dorix().trace_collect(span);
  span.parent = "5";
  span.name = "load";
  dorix().trace_collect(span);
  const Value spans = list();  // The SDK's own requests are traced too.
  // Picks the game's spans by their id, as spans of other origin lie in the same store.
  for (const Value& record : use<ApmStore>().retrieve_data(DataType::kTrace).items()) {
    if (record["spanId"] == "77") spans.push(record);
  }
  ASSERT_EQ(spans.size(), 2u);
  // Where baggage and tags share a key the baggage wins, so "k" is "bag", and "t" comes from the
  // tags. The merge must work on a copy, as the span belongs to the game.
  EXPECT_TRUE(deep_equal(spans.at(0), map({{"traceId", "9007199254740993"},
                                           {"spanId", "77"},
                                           {"name", "empty_oper"},
                                           {"startTimeUnixNano", "1700000000123000000"},
                                           {"endTimeUnixNano", "1700000000456000000"},
                                           {"attributes", map({{"k", "bag"}, {"t", 1}})}})));
  EXPECT_EQ(span.tags["k"], "tag");  // The span's own tags stay as they were.
  EXPECT_EQ(spans.at(1)["parentSpanId"], "5");
  EXPECT_EQ(spans.at(1)["name"], "load");

  for (int i = 0; i < 101; ++i) dorix().trace_collect(span);  // The burst is 100.
  // At least one and not an exact number: the SDK's own spans draw on the same limiter.
  EXPECT_GE(use<SelfStats>().value("trace_throttled"), 1);
  // new_limiter() gives either a limiter or an error text. A scene can be registered once, and
  // "trace" already belongs to the span collection.
  EXPECT_EQ(std::get<std::string>(use<RateLimit>().new_limiter(1, 1, "trace")),
            "scene:trace has already registered");
  EXPECT_EQ(std::get<std::string>(use<RateLimit>().new_limiter(1, -1, "x")),
            "illegal param,expect positive burst");
  // A text that looks like a number is refused as well; the rate is not converted.
  EXPECT_EQ(std::get<std::string>(use<RateLimit>().new_limiter("1", 1, "x")), "illegal param,expect numbers");
  EXPECT_EQ(std::get<std::string>(use<RateLimit>().new_limiter(1, 1, "")),
            "illegal param,scene expect a not nil string");

  // The two zeros are treated differently: a rate of 0 turns the limit off, while a burst of 0 is
  // reported as invalid.
  use<Configurator>().handle_update(
      map({{"config", map({{"trace", map({{"rate_limit", 0}, {"burst", 0}})}})}}));
  EXPECT_EQ(logged("invalid burst ,type:number,value:0"), 1);
  const size_t refused = static_cast<size_t>(use<SelfStats>().value("trace_throttled"));
  // With the burst used up before, these ten would have been refused under the old limit, so an
  // unchanged count shows that the update reached the running limiter.
  for (int i = 0; i < 10; ++i) dorix().trace_collect(span);
  EXPECT_EQ(use<SelfStats>().value("trace_throttled"), refused);  // The limit is off.
}

TEST_P(ApmFacadeTest, SpansReachTheIngesterAsOneSpansDocumentWithTheServiceName) {
  start();
  GameSpan span;
  span.parent = "5";
  // Covers the tag kinds in the report: the nested table is sent as a key-value list, while the
  // plain list is left out.
  span.tags = map({{"k", "tag"}, {"nested", map({{"deep", true}})}, {"list", list({1})}});
  dorix().trace_collect(span);
  // The report goes out once a minute has passed, so the extra second takes the test beyond it.
  wait(61s);
  const std::vector<Value> documents = ingester().documents("traces");
  ASSERT_EQ(documents.size(), 1u);
  const Value top = documents[0]["resourceSpans"].at(0);
  bool has_service_name = false;
  for (const Value& attribute : top["resource"]["attributes"].items()) {
    if (attribute["key"] == "service.name") has_service_name = attribute["value"]["stringValue"] == "vuvodez";
  }
  EXPECT_TRUE(has_service_name);
  Value game_span;
  for (const Value& record : top["instrumentationLibrarySpans"].at(0)["spans"].items()) {
    if (record["spanId"] == "77") game_span = record;
  }
  EXPECT_EQ(game_span["parentSpanId"], "5");
  // The attributes are expected in the order of their keys, which makes the comparison of the
  // encoded text stable.
  EXPECT_EQ(
      json::encode(game_span["attributes"]),
      R"([{"key":"k","value":{"stringValue":"bag"}},)"
      R"({"key":"nested","value":{"kvlistValue":{"values":[{"key":"deep","value":{"boolValue":true}}]}}}])");
}

TEST_P(ApmFacadeTest, TheReadyMadeEventsCheckTheirArgumentsAndPost) {
  dorix().record_login_event("login", "ok", 120);
  EXPECT_EQ(logged("dorix sdk has not initialized"), 1);
  start();
  // Empties the store of what the start-up queued, so that the checks below see records made after
  // this point.
  use<ApmStore>().retrieve_data(DataType::kStats);
  const struct {
    Values args;
    std::string warning;
  } refused[] = {
      {{"", "ok", 1}, "illegal typ:"},
      {{Value(), "ok", 1}, "illegal typ:nil"},
      {{map(), "ok", 1}, "illegal typ:table"},
      {{"login", list(), 1}, "illegal ret:table"},
      {{"login", "ok", "120"}, "illegal cost_ms:120"},
      {{"login", "ok", -1}, "illegal cost_ms:-1"},
      {{"login", "ok", 1, 5}, "illegal msg.type:number"},
      {{"login", "ok", 1, Value(), "x"}, "illegal custom_labels.type:string"},
      {{"login", "ok", 1, Value(), Value(), list({1})}, "illegal custom_stats.type:table"},
  };
  for (const auto& r : refused) {
    // Message, labels and figures are optional. A row with fewer than six arguments yields nil for
    // the rest, and nil is accepted there.
    dorix().record_login_event(r.args[0], r.args[1], r.args[2], r.args[3], r.args[4], r.args[5]);
    EXPECT_EQ(logged(r.warning), 1) << r.warning;
  }
  EXPECT_EQ(queued(DataType::kStats, "apm_event_stats").size(), 0u);

  dorix().record_login_event("login", 0, 120);
  // Labels are merged into the attributes and may add a "type", but not change the kind of value
  // already there. Figures go into the body with "ev_" in front, so "n" becomes "ev_n".
  dorix().record_login_event("login", "ok", 5, "slow", map({{"type", "reconnect"}, {"ret", 1}}),
                             map({{"n", 2}}));
  // The scene a player comes from may be nil, as at the first loading, but the target scene may
  // not be empty: of these two calls one is recorded.
  dorix().record_loading_scene_event({}, "inn", 30);
  dorix().record_loading_scene_event("town", "", 30);
  EXPECT_EQ(logged("illegal to_scene:"), 1);
  const Value stats = queued(DataType::kStats, "apm_event_stats");
  ASSERT_EQ(stats.size(), 3u);
  EXPECT_EQ(stats.at(0)["attributes"]["event_name"], "game_login");
  EXPECT_EQ(stats.at(0)["attributes"]["ret"], 0);
  EXPECT_TRUE(deep_equal(stats.at(0)["body"], map({{"ev_cost_ms", 120}})));
  EXPECT_EQ(stats.at(1)["attributes"]["type"], "reconnect");
  EXPECT_EQ(stats.at(1)["attributes"]["ret"], "ok");  // A number over a text is refused by the merge.
  EXPECT_TRUE(deep_equal(stats.at(1)["body"], map({{"ev_cost_ms", 5}, {"ev_n", 2}})));
  EXPECT_EQ(stats.at(2)["attributes"]["event_name"], "loading_scene");
  EXPECT_TRUE(stats.at(2)["attributes"]["from_scene"].is_nil());
  EXPECT_EQ(queued(DataType::kLog, "apm_event_log").size(), 1u);  // Only the one with a message.

  const std::shared_ptr<EventPoster> silent = dorix().new_event_poster("p", Callback([] {}));
  // A poster whose function gives nothing posts nothing, so the next read finds one record, that
  // of the second poster.
  silent->post(map(), 0, "m");
  const std::shared_ptr<EventPoster> poster = dorix().new_event_poster("p", Callback([](int a, int b) {
                                                                         return map({{"sum", a + b}});
                                                                       }),
                                                                       list({2, 3}));
  // The listed 2 and 3 are handed to the function at the post, and the sum 5 arrives as "ev_sum".
  poster->post(map(), 0, {});
  const Value posted = queued(DataType::kStats, "apm_event_stats");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted.at(0)["body"]["ev_sum"], 5);
}

// Each figure is written with two decimals into a JSON text: a cost must keep sums finite and figures short.
TEST_P(ApmFacadeTest, CostsAboveTheLongestAreRefusedAndEveryFigureParses) {
  start();
  // Two costs of 1e308 are finite alone but their sum is infinite. 1.000001e15 lies just above the
  // limit, and the 1e15 used further down is still accepted.
  for (const double cost : {1e308, 1e308, 1.000001e15}) {
    dorix().count_platform_api_call("a.b.c", "/x", 200, cost, 1);
    dorix().count_game_rpc_call("svc", true, 0, cost);
  }
  EXPECT_EQ(logged("illegal report_api_call param,err:invalid cost"), 3);
  EXPECT_EQ(use<SelfStats>().value("invalid_report_api_count"), 3);
  EXPECT_EQ(use<SelfStats>().value("invalid_report_rpc_count"), 3);
  for (int i = 0; i < 2; ++i) {
    dorix().count_platform_api_call("a.b.c", "/x", 200, 1e15, 1);
    dorix().count_game_rpc_call("svc", true, 0, 1e15);
  }
  const Value collection = use<StatsCollector>().collect();
  for (std::string_view name : {"api_metric_group", "rpc_metric_group"}) {
    ASSERT_EQ(collection[name].size(), 1u) << name;
    const Value series = json::decode(collection[name].at(0).text());
    ASSERT_EQ(series.size(), 1u) << collection[name].at(0).text();
    // Two equal costs give the same value for all three figures, so a sum that lost precision or
    // overflowed would show here.
    for (std::string_view figure : {"c1", "c2", "c3"}) EXPECT_EQ(series.at(0)[figure], 1e15) << figure;
    EXPECT_EQ(series.at(0)["cnt"], 2);
  }
}

TEST_P(ApmFacadeTest, CallReportsAreCheckedMappedAndAggregated) {
  dorix().count_platform_api_call("a.b.c", "/x", 200, 5, 1);
  start();
  EXPECT_EQ(use<SelfStats>().value("invalid_report_api_count"), 0);  // Ignored before the start.
  const struct {
    Values args;
    std::string error;
  } refused[] = {
      {{"", "/x", 200, 5, 1}, "invalid server"},
      {{"a.b.c", Value(), 200, 5, 1}, "invalid api"},
      {{"a.b.c", "/x", Value(), 5, 1}, "invalid response_code"},
      {{"a.b.c", "/x", 200, -1, 1}, "invalid cost"},
      {{"a.b.c", "/x", 200, HUGE_VAL, 1}, "invalid cost"},  // It would write "inf" into the JSON text.
      {{"a.b.c", "/x", 200, 5, "2"}, "invalid request_method"},
      {{"a.b.c", "/x", 200, 5, 6}, "invalid request_method"},
      {{"a.b.c", "?id=7", 200, 5, 1}, "illegal report_api_call param,api:invalid api, api begins with '?'"},
  };
  for (const auto& r : refused) {
    dorix().count_platform_api_call(r.args[0], r.args[1], r.args[2], r.args[3], r.args[4]);
    EXPECT_GE(logged(r.error), 1) << r.error;
  }
  // One for each refused row. The call made before the start is not among them, as it was ignored
  // without being checked.
  EXPECT_EQ(use<SelfStats>().value("invalid_report_api_count"), 8);
  // The query is cut off, and the code 0 and the text "0" are the same label, so this call and the
  // next share one series with a count of 2.
  dorix().count_platform_api_call("a.b.c", "user/info?id=7", 0, 0, 2);
  dorix().count_platform_api_call("a.b.c", "user/info", "0", 10, 2);
  // The last part of the path, "ab12", is replaced by "id", so that a different notice does not
  // open a new series.
  dorix().count_platform_api_call("a.b.c", "ann/v2/detail/ab12", 200, 10, 1, "mail");
  dorix().count_game_rpc_call("svc.get", false, "E42", 3);
  // The result must be a real boolean, so the text "true" is refused, as are a missing result and
  // a cost that is negative or infinite.
  for (const Values& bad :
       {Values{"svc", Value(), 0, 1}, Values{"svc", "true", 0, 1}, Values{"svc", true, 0, -1},
        Values{"svc", true, 0, -HUGE_VAL}, Values{"svc", true, 0, HUGE_VAL}}) {
    dorix().count_game_rpc_call(bad[0], bad[1], bad[2], bad[3]);
  }
  EXPECT_EQ(use<SelfStats>().value("invalid_report_rpc_count"), 5);

  const Value collection = use<StatsCollector>().collect();
  const Value api = collection["api_metric_group"];
  ASSERT_EQ(api.size(), 1u);
  const Value series = json::decode(api.at(0).text());
  ASSERT_EQ(series.size(), 2u);
  // Compared as text to fix the two decimals and the order of the fields. One call over a 60 s
  // interval is 0.0167 per second, written as 0.02.
  EXPECT_TRUE(api.at(0).text().starts_with(
      R"([{"api":"ann/v2/detail/id","cm":"mail","rc":"200","rm":"1","srv":"a.b.c","c1":10.00,"c3":10.00,)"
      R"("c2":10.00,"qps":0.02,"cnt":1},)"))
      << api.at(0).text();
  EXPECT_EQ(series.at(1)["cnt"], 2);
  EXPECT_EQ(series.at(1)["rc"], "0");
  const Value rpc = json::decode(collection["rpc_metric_group"].at(0).text());
  EXPECT_EQ(rpc.at(0)["succ"], "0");
  EXPECT_EQ(rpc.at(0)["rc"], "E42");
  // A collection takes the series with it, so the next one has no group at all rather than an
  // empty one.
  EXPECT_TRUE(use<StatsCollector>().collect()["api_metric_group"].is_nil());
}

// A series is known by its labels as texts: a table given as a label, or as a pattern's replacement, has no
// text but that of its address, and would make a new series at every call.
TEST_P(ApmFacadeTest, TablesAreNoLabelsOfACall) {
  start();
  const Value table = map({{"k", 1}});
  // A table is tried in each of the three label places, and an empty list is refused like a filled
  // table.
  for (const Values& bad : {Values{table, "/x", 200}, Values{"a.b.c", table, 200},
                            Values{"a.b.c", "/x", table}, Values{"a.b.c", "/x", list()}}) {
    dorix().count_platform_api_call(bad[0], bad[1], bad[2], 5, 1);
  }
  dorix().count_game_rpc_call(table, true, 0, 3);
  EXPECT_EQ(use<SelfStats>().value("invalid_report_api_count"), 4);
  EXPECT_EQ(use<SelfStats>().value("invalid_report_rpc_count"), 1);
  // The first entry maps "/p" to a table and cannot be used. It is passed over, so the second
  // entry for the same path still applies.
  const Value patterns = list({map({{"/p", map()}}), map({{"/p", "/mapped"}})});
  use<Configurator>().handle_update(
      map({{"config",
            map({{"stats", map({{"modules", map({{"api_stats", map({{"enabled", true},
                                                                    {"api_pattern", patterns}})}})}})}})}}));
  // Unlike the server, the path and the code, the caller is optional: a table there is left out
  // and the call still counts.
  dorix().count_platform_api_call("a.b.c", "/p", 200, 5, 1, table);  // An unusable caller is no label.
  dorix().count_game_rpc_call("/p", true, 0, 3, Callback([] {}));
  const Value collection = use<StatsCollector>().collect();
  for (std::string_view name : {"api_metric_group", "rpc_metric_group"}) {
    ASSERT_EQ(collection[name].size(), 1u) << name;
    const std::string& text = collection[name].at(0).text();
    // The text of a table or a function holds its address, so finding either prefix would mean
    // that such a value had become a label.
    EXPECT_EQ(text.find("table: "), std::string::npos) << text;
    EXPECT_EQ(text.find("function: "), std::string::npos) << text;
    EXPECT_NE(text.find(R"(":"/mapped")"), std::string::npos) << text;
  }
}

TEST_P(ApmFacadeTest, TheBuiltInModulesStartOnceHoweverOftenTheirStartIsCalled) {
  start();
  enter_game();
  dorix().count_platform_api_call("a.b.c", "/x", 200, 5, 1);
  dorix().count_game_rpc_call("svc", true, 0, 3);
  // Starting the modules again must neither register them twice nor lose the calls already
  // counted.
  call("apm", "init_modules");
  use<Configurator>().handle_update(map(
      {{"config", map({{"stats", map({{"modules", map({{"api_stats", map({{"enabled", false}})}})}})}})}}));
  dorix().count_platform_api_call("a.b.c", "/y", 200, 5, 1);  // Off: ignored.
  EXPECT_EQ(logged("Stats模块已存在"), 0);
  const Value collection = use<StatsCollector>().collect();
  // While the module is off its group is missing from the collection, but the call counted before
  // is kept, not thrown away.
  EXPECT_TRUE(collection["api_metric_group"].is_nil());
  ASSERT_EQ(collection["rpc_metric_group"].size(), 1u);
  EXPECT_EQ(json::decode(collection["rpc_metric_group"].at(0).text()).at(0)["svc"], "svc");
  // Switching the module on again brings the kept "/x" call into the next collection, while "/y"
  // was dropped as it came.
  use<Configurator>().handle_update(map(
      {{"config", map({{"stats", map({{"modules", map({{"api_stats", map({{"enabled", true}})}})}})}})}}));
  const Value later = use<StatsCollector>().collect()["api_metric_group"];
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(json::decode(later.at(0).text()).size(), 1u);  // The call before the second start, not "/y".
  EXPECT_EQ(json::decode(later.at(0).text()).at(0)["api"], "/x");
}

TEST_P(ApmFacadeTest, AppFiguresArriveAfterTheCollectionThatAskedForThem) {
  start();
  // The first collection asks the host for its figures and does not wait. It carries what is known
  // at once, such as the script memory; the rest is there for the second.
  const Value first = use<StatsCollector>().collect();
  EXPECT_EQ(first["app_script_mem"], 5);
  EXPECT_TRUE(first["app_cpu"].is_nil());
  EXPECT_EQ(first["app_runtime"].is_nil(), os() == Os::kWindows);
  settle();
  wait(4s);
  const Value second = use<StatsCollector>().collect();
  EXPECT_EQ(second["app_cpu"], 6);
  EXPECT_EQ(second["app_cpu_total"], 48);
  // The host reports bytes and the figure is in units of 1048576: 512000000 gives 488.28125.
  EXPECT_NEAR(second["app_mem"].number_or(0), 512'000'000 / 1048576.0, 1e-9);
  EXPECT_EQ(second["app_temperature"].is_nil(), os() != Os::kAndroid);
  EXPECT_TRUE(second["app_runtime"].is_number());
}

TEST_P(ApmFacadeTest, JanksAreJudgedAgainstTheThreeFramesBefore) {
  start();
  enter_game();
  EngineStats& engine = use<EngineStats>();
  // The first frame has none before it and is no jank despite its 500 ms. 130 follows three of 16;
  // 120 follows a mean of 54. 150 is longer than both, but the three before it average about 89,
  // so it passes.
  const struct {
    double ms;
    std::optional<bool> jank;
  } frames[] = {{500, false}, {16, false}, {16, false}, {16, false}, {130, true},  {120, true},
                {150, false}, {60, false}, {60, false}, {60, false}, {100, false}, {80, false}};
  for (const auto& f : frames) EXPECT_EQ(engine.calc_jank(f.ms), f.jank) << f.ms;
  use<Topics>().publish(topic::quarvel::PLAYER_OFFLINE);
  // Without a role there is no judgement at all, which is different from false.
  EXPECT_EQ(engine.calc_jank(500), std::nullopt);
}

TEST_P(ApmFacadeTest, EngineFiguresComeFromTheSourceChosenAtTheStart) {
  // The engine name is cut to six characters. Common figures such as fps appear as "eng_fps", the
  // engine's own with the name in front, as in "eng_abcdef_gpu_ms".
  dorix().set_engine("abcdefgh", Callback([] {
                       return map({{"fps", 60}, {"draw_call", 9}, {"gpu_ms", 4}});
                     }));
  // A name that starts with a digit is refused and leaves the source set above in place.
  dorix().set_engine("1bad", Callback([] { return map(); }));
  start();
  // The source was chosen at the start, so a function given to another engine afterwards has no
  // effect: the fps stays 60, not 1.
  use<EngineStatsUnity>().set_gen_engine_data_func(Callback([] { return map({{"fps", 1}}); }));
  dorix().engine_stats_update_delta_time(0.02);
  dorix().engine_stats_update_delta_time(0.01);
  dorix().engine_stats_update_delta_time(0);
  dorix().engine_stats_update_delta_time("x");
  Value record = use<StatsCollector>().collect();
  EXPECT_EQ(record["eng_fps"], 60);
  EXPECT_EQ(record["eng_abcdef_gpu_ms"], 4);
  EXPECT_TRUE(record["eng_avg_fps"].is_nil());  // No role in the game.

  enter_game();
  dorix().engine_stats_update_delta_time(0.02);
  dorix().engine_stats_update_delta_time(HUGE_VAL);  // No frame time: it would hold the window at NaN.
  dorix().engine_stats_update_delta_time(1e306);     // Beyond every double once in milliseconds.
  dorix().engine_stats_update_delta_time(0.01);
  record = use<StatsCollector>().collect();
  // Frames of 20 ms and 10 ms are 50 and 100 fps. Their mean is 75, each is 25 away from it, and
  // 25 squared is 625.
  EXPECT_NEAR(record["eng_var_fps"].number_or(0), 625, 1e-9);
  // The average is taken over the time, not over the two rates: 2 frames in 0.03 s are 66.67 fps,
  // not 75.
  EXPECT_NEAR(record["eng_avg_fps"].number_or(0), 66.6667, 1e-3);
  EXPECT_EQ(record["eng_max_frame_time"], 20);
  EXPECT_EQ(record["eng_jank_count"], 0);
  EXPECT_TRUE(use<StatsCollector>().collect()["eng_avg_fps"].is_nil());  // Cleared.
}

TEST_P(ApmFacadeTest, TheTwoDimensionalEngineWinsWhenTheHostHasIt) {
  sandbox::Engine2d& engine = host().service<sandbox::Engine2d>();
  // The engine must be running before start(), which picks the source; the one named by the game
  // is then passed over.
  engine.start("3.1", 77);
  engine.set_debug_info(map({{"fps", 30}, {"tex_memory_size", 12}}));
  dorix().set_engine("mine", Callback([] { return map({{"fps", 1}}); }));
  dorix().set_namespace("g");
  start();
  EXPECT_EQ(labeler().get_resource("g_engine_version"), "3.1");
  Value record = use<StatsCollector>().collect();
  EXPECT_EQ(record["eng_fps"], 30);
  EXPECT_EQ(record["eng_mv2d_tex_mem"], 12);
  EXPECT_EQ(record["eng_mv2d_app_mem"], 77);
  // The profiler may stop giving data later. The figures are then left out and the loss is logged,
  // with no return to the game's own function.
  engine.set_debug_info({});
  record = use<StatsCollector>().collect();
  EXPECT_TRUE(record["eng_fps"].is_nil());
  EXPECT_EQ(logged("mv2d profiler returns nil."), 1);
}

TEST_P(ApmFacadeTest, WithoutAnEngineFramesAreMeasuredButNothingIsReported) {
  start();
  // Without an engine no module is registered and the lookup gives a null pointer, yet the frame
  // call below still has to return normally.
  EXPECT_EQ(use<StatsRegistry>().get("engine_stats"), nullptr);
  dorix().engine_stats_update_delta_time(0.016);
}

TEST_P(ApmFacadeTest, TheCollectionCarriesThePackagesOwnCounters) {
  start();
  use<ApmStore>().retrieve_data(DataType::kStats);
  // One event more than the burst of 100, so at least one is throttled and counted.
  for (int i = 0; i < 101; ++i) dorix().event_post("burst", map(), 0, {}, map());
  const Value collection = use<StatsCollector>().collect();
  EXPECT_GE(collection["apm_event_throttled"].number_or(0), 1);
  EXPECT_GE(collection["apm_count_event"].number_or(0), 1);
  EXPECT_EQ(collection["apm_failure_get_token"], 0);
  EXPECT_TRUE(collection["apm_reporter_cost_ms"].is_number());
  EXPECT_EQ(use<StatsCollector>().collect()["apm_event_throttled"], 0);  // Cleared by the collection.
}

TEST_P(ApmFacadeTest, TheOwnCountersTakeTheirRoomBeforeTheGamesSeries) {
  // The package is created before the game's hundred counters, so its own are already in place
  // when those arrive.
  use<ApmPackage>();
  std::vector<std::shared_ptr<Stats>> held;
  for (int i = 0; i < 100; ++i) {
    // The shared pointers keep the game's objects alive until the collection has been made.
    held.push_back(dorix().new_custom_stats(concat("s", i), "game"));
    held.back()->new_counter(concat("c", i), false, false);
  }
  start();
  const Value collection = use<StatsCollector>().collect();
  EXPECT_TRUE(collection["apm_stats_collector_cost_ms"].is_number());
  EXPECT_TRUE(collection["apm_count_stats"].is_number());
}

TEST_P(ApmFacadeTest, TheIngesterGetsTheAppFiguresAndTheSdksOwnCalls) {
  start();
  PerformanceMonitor* monitor = use<ApmPackage>().monitor();
  ASSERT_NE(monitor, nullptr);
  monitor->count_platform_api_call("api.example.com", "v1/login", 200, 35, PerformanceMonitor::Method::kPost);
  // Added after the start, the label still reaches the report, as label functions are asked when a
  // record is made.
  monitor->add_dynamic_label("acc_ch", Callback([] { return "official"; }));
  wait(61s);
  const std::vector<Value> stats = ingester().documents("stats");
  // The app figures and the API series of one minute arrive together in a single document, which
  // is why one text is searched for both.
  ASSERT_EQ(stats.size(), 1u);
  const std::string text = json::encode(stats[0]).value_or("");
  EXPECT_NE(text.find(R"({"key":"token","value":{"stringValue":"sandbox-apm-token"}})"), std::string::npos);
  EXPECT_NE(text.find(R"("name":"apm_stats")"), std::string::npos);
  EXPECT_NE(text.find(R"("name":"api_stats")"), std::string::npos);
  EXPECT_NE(text.find(R"({"key":"app_script_mem","value":{"doubleValue":5}})"), std::string::npos);
  EXPECT_NE(text.find(R"({"key":"acc_ch","value":{"stringValue":"official"}})"), std::string::npos);
  EXPECT_NE(text.find("v1/login"), std::string::npos);
}

}  // namespace
}  // namespace vuvodez::test
