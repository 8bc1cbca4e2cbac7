/*
 * Posts calls to the bridge on a sandbox host and compares the messages that come back as exact
 * JSON, then tests the module loader and the console in the same outside-in way. A probe module
 * records, echoes or throws, so that a call's arguments and its answer can both be seen. The
 * loader reads from one in-memory table through replaced host functions, which exposes the order
 * of its reads. The console gets whole input scripts.
 */
#include "vuvodez/runtime/bridge.h"

#include <sstream>

#include "sandbox/console/console.h"
#include "sandbox/host/bridge_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/loader.h"

namespace vuvodez::test {
namespace {

class BridgeTest : public SdkTest {
 protected:
  BridgeTest() {
    // On Windows the bridge's messages reach the game through this hook, so without it
    // take_messages would find nothing there.
    if (os() == Os::kWindows)
      use<Bridge>().output = [this](const std::string& text) { game().receive(text); };
    sdk().catalog().add("game.probe", [this](Sdk&, Exports& exports) {
      exports.function("record", spy_.callback());
      exports.function("echo", [](Args args) { return Values(args); });
      exports.function("fail", [] { fail("broken"); });
      exports.constant("off", false);
      exports.constant("on", map({{"a", 1}}));
    });
  }

  BridgeService& game() { return host().service<BridgeService>(); }

  // The messages that the call brings.
  std::string send(const Value& call) {
    // The bridge handles the posted call while settling, so taking the messages must come after.
    // Taking them empties the list, which keeps one send's answers out of the next.
    game().send(call);
    settle();
    return show(game().take_messages());
  }
  std::string send_json(std::string_view call) { return send(parse(call)); }

  Spy spy_;
};
VUVODEZ_ON_EVERY_OS(BridgeTest);

TEST_P(BridgeTest, KeepsGapsAndAnswersNestedCallbacksAnyNumberOfTimes) {
  // The null keeps its place, so record still gets three arguments, and the {"_func_id":"cb"} map
  // deep inside the third arrives as a callback. The return carries the call's own id, 5.
  EXPECT_EQ(
      send_json(
          R"({"module":"game/probe","function":"record","_func_id":5,"params":[1,null,{"k":[{"_func_id":"cb"}]}]})"),
      R"([{"_func_id":5,"function":"record","module":"game/probe","params":[],"type":"return"}])");
  EXPECT_EQ(show(spy_.only()), R"([1,null,{"k":["function"]}])");

  const Callback callback = spy_.last()[2]["k"].at(0).callback();
  callback("secret text", Value(), 3);
  // A function has no JSON form here: the message still goes out, but with an empty text for
  // params instead of a list.
  callback(callback);
  EXPECT_EQ(
      show(game().take_messages()),
      R"([{"_func_id":"cb","function":"record","module":"game/probe","params":["secret text",null,3],"type":"callback"},)"
      R"({"_func_id":"cb","function":"record","module":"game/probe","params":"","type":"callback"}])");
  EXPECT_EQ(logged("secret text"), 0);
}

TEST_P(BridgeTest, CutsResultsAtTheFirstGapAndAtTenThenAnswersTheVariable) {
  const auto results_of = [this](const Value& params) {
    return show(
        parse(send(map({{"module", "vuvodez_vesk.game.probe"}, {"function", "echo"}, {"params", params}})))
            .at(0)["params"]);
  };
  // Keys 1 and 3 are set and 2 is missing, so the answer stops after "a" and "c" is lost.
  const Value sparse = map();
  sparse.put(3, "c");
  sparse.put(1, "a");
  EXPECT_EQ(results_of(sparse), R"(["a"])");
  EXPECT_EQ(results_of(parse("[1,2,3,4,5,6,7,8,9,10,11]")), "[1,2,3,4,5,6,7,8,9,10]");
  // One call may name both a function and a variable: the return comes first, then the value. A
  // call without an id gets a return with an empty one.
  EXPECT_EQ(send_json(R"({"module":"game.probe","function":"echo","variable":"on"})"),
            R"([{"_func_id":"","function":"echo","module":"game.probe","params":[],"type":"return"},)"
            R"({"module":"game.probe","value":{"a":1},"variable":"on"}])");
}

TEST_P(BridgeTest, FindsAModuleUnderEverySpellingOfItsName) {
  for (const char* name :
       {"game.probe", "game/probe", "vuvodez_vesk.game.probe", "vuvodez_vesk/game/probe"}) {
    const Value call = map({{"module", name}, {"function", "echo"}, {"params", list({1})}});
    EXPECT_TRUE(includes(parse(send(call)).at(0), R"({"params":[1],"type":"return"})")) << name;
  }
  EXPECT_EQ(send(map({{"module", "vuvodez_vesk_game.probe"}, {"function", "echo"}})), "[]");
  const auto first_result = [this](std::string_view module, std::string_view function) {
    const Value call = map({{"module", module}, {"function", function}, {"params", list({"a.b", "a"})}});
    return show(parse(send(call)).at(0)["params"]);
  };
  // Splitting "a.b" at "a" gives the single piece ".b", without an empty piece before it. The
  // outer brackets are the list of results, the inner ones the first result.
  EXPECT_EQ(first_result("vuvodez_utils", "start_with"), "[true]");
  EXPECT_EQ(first_result("vuvodez_utils", "split_string"), R"([[".b"]])");
  EXPECT_EQ(first_result("vuvodez", "Utils.split_string"), R"([[".b"]])");
}

TEST_P(BridgeTest, ABadCallGetsNoAnswerAndTheNextOneWorks) {
  host().post("NATIVE_CALL", {0, "not base64!"});
  // These fail at different steps: finding the module or function, running it, taking params that
  // are not a list, or answering with false or a function. None of them sends a message, so the
  // caller sees silence, not an error.
  for (const char* call :
       {R"([1])", R"({"function":"echo"})", R"({"module":"nowhere","function":"echo"})",
        R"({"module":"game.probe","function":"echo.deeper"})", R"({"module":"game.probe","function":"fail"})",
        R"({"module":"game.probe","function":"echo","params":{"named":1}})",
        R"({"module":"game.probe","function":"echo","params":"text"})",
        R"({"module":"game.probe","variable":"off"})", R"({"module":"game.probe","variable":"echo"})"}) {
    EXPECT_EQ(send_json(call), "[]") << call;
  }
  EXPECT_EQ(logged("调用函数失败, module: game.probe, function: fail, error: broken"), 1);
  EXPECT_NE(send_json(R"({"module":"game.probe","function":"echo"})"), "[]");
}

// The same events are posted on each system, which decides what is heard: Android takes the script
// call, Windows the foreign ones, iOS neither. The two bad foreign calls come first to show that
// the good one still arrives, and the foreign road sends no return.
TEST_P(BridgeTest, TakesTheFurtherRoadsOfAndroidAndWindows) {
  host().post(host_names::kScriptCallEvent,
              {1, R"({"module":"game.probe","function":"record","params":["json"]})", ""});
  host().post("FOREIGN_NATIVE_CALL", {"game.probe", "fail"});
  host().post("FOREIGN_NATIVE_CALL", {"nowhere", "record"});
  host().post("FOREIGN_NATIVE_CALL", {"game.probe", "record", "foreign", {}, 3});
  settle();
  EXPECT_EQ(show(spy_.last()), os() == Os::kAndroid ? R"(["json"])"
                               : os() == Os::kIos   ? "[]"
                                                    : R"(["foreign",null,3])");
  EXPECT_EQ(game().take_messages().size(), os() == Os::kAndroid ? 1u : 0u);
}

class LoaderTest : public SdkTestOn<Os::kIos> {
 protected:
  Loader& install(Loader::Kind kind) {
    Loader& loader = use<Loader>();
    // The prefix lets one table hold a sandbox file and a bundled file of the same path. Sandbox
    // lookups are not added to reads_, so the recorded order is that of lread alone.
    host().define("read_file", [this](const std::string& path) { return files_["sandbox:" + path]; });
    host().define("lread", [this](const std::string& path) {
      reads_ += path + ' ';
      return files_[path];
    });
    loader.install(kind);
    return loader;
  }

  const Value files_ = map();
  std::string reads_;
};

TEST_F(LoaderTest, SearchesTheResourceDirectoryThenTheOneThatServedLast) {
  host().define(host_names::kResourceLocation, [] { return "res//"; });
  files_.update(map({{"res/m/a.vesk", ""},
                     {"m/a.vesk", R"({"from":"bare"})"},
                     {"m/b.vesk", "{}"},
                     {"res/m/c.vesk", R"({"from":"bundle"})"},
                     {"sandbox:res/m/c.vesk", R"({"from":"sandbox"})"}}));
  Loader& loader = install(Loader::Kind::kResource);

  EXPECT_EQ(loader.load_module("m.a").variable("from"), "bare");
  loader.load_module("m.b");
  loader.load_module("m.a");
  // The first load of m.a passes over the empty file in res and ends in the bare directory. That
  // directory is remembered, so m.b tries res and then goes straight to it, skipping vuvodez_res.
  // The second load of m.a reads nothing, as the module is already loaded.
  EXPECT_EQ(reads_, "res/m/a.vesk vuvodez_res/m/a.vesk m/a.vesk res/m/b.vesk m/b.vesk ");
  EXPECT_EQ(loader.load_module("m.c").variable("from"), "sandbox");
  EXPECT_EQ(error_of([&] { loader.load_module("m.d"); }), "file not found m/d.vesk@m.d");
}

TEST_F(LoaderTest, LeavesScriptTextToTheHost) {
  files_.update(map({{"game/resource/m/empty.vesk", ""},
                     {"game/resource/m/code.vesk", "code"},
                     {"vuvodez_assets.bundle/m/code.vesk", "code"}}));
  Loader& loader = install(Loader::Kind::kPackaged);
  EXPECT_FALSE(loader.load_module("m.empty").has("anything"));
  EXPECT_EQ(error_of([&] { loader.load_module("m.code"); }), "source error m/code.vesk");
  EXPECT_EQ(error_of([&] { loader.find_module("m.code"); }), "source error m/code.vesk");
  // An absent file gives null here, where load_module throws. A file that exists but cannot be
  // loaded makes both throw.
  EXPECT_EQ(loader.find_module("m.none"), nullptr);
  EXPECT_EQ(error_of([&] { loader.load_module("m.none"); }),
            "file not found game/resource/m/none.vesk@m.none");

  // Once the host can evaluate, the same text loads. The evaluator returns true and then the
  // module's table; its third argument is the module name, which the function hands back for the
  // check.
  host().define(host_names::kEvaluate, [](Args args) {
    return Values{true, map({{"name", Callback([name = args[2]] { return name; })}})};
  });
  EXPECT_EQ(install(Loader::Kind::kIosBundle).load_module("m.code").function("name")().first(), "m.code");
  EXPECT_EQ(logged("ios_assets_bundle_loader name: m.code, loader ret: table"), 1);
}

TEST(ConsoleTest, PrintsOnlyBridgeMessagesAndSurvivesMalformedLines) {
  for (const Os os : {Os::kAndroid, Os::kIos, Os::kWindows}) {
    // The timer is due at 5 seconds and the waits are 4 and then 1, so the age value is printed
    // before the callback. The fourth piece of the split is the empty text after the last line
    // break.
    std::istringstream input(
        R"({"module":"vuvodez","function":"Timer.once","params":[5,{"_func_id":"t"}],"_func_id":1}
nonsense
{"wait":4}
{"module":"vuvodez_topic","variable":"age"}
{"wait":1})");
    std::ostringstream output, errors;
    Console({.host = {.os = os}}, output, errors).run(input);

    const std::vector<std::string> lines = split(output.str(), '\n');
    ASSERT_EQ(lines.size(), 4u) << output.str();
    EXPECT_EQ(lines[0],
              R"({"module":"vuvodez","function":"Timer.once","params":[],"_func_id":1,"type":"return"})");
    EXPECT_EQ(lines[1], R"({"module":"vuvodez_topic","variable":"age","value":{"INITED":"age_inited"}})");
    EXPECT_TRUE(includes(parse(lines[2]), R"({"_func_id":"t","type":"callback"})"));
    EXPECT_TRUE(errors.str().starts_with("vuvodez-console: line 2: ")) << errors.str();
  }
}

// Logs of several areas, with the log on standard error too: standard output holds the JSON lines alone.
TEST(ConsoleTest, WritesNothingButItsMessagesOnStandardOutput) {
  for (const Os os : {Os::kAndroid, Os::kIos, Os::kWindows}) {
    std::istringstream input(
        R"({"module":"vuvodez_init","function":"config"}
{"module":"vuvodez_init","function":"init"}
{"module":"vuvodez_log","function":"LOG.error","params":["tag","an error"]}
{"module":"vuvodez_log","function":"LOG.tips","params":["tips"]}
{"module":"apm","function":"init","params":[{}]}
{"module":"apm.log.init","function":"Error","params":["boom"]}
{"module":"apm.log.init","function":"Critical","params":["crit"]}
{"module":"apm.log.init","function":"Assert","params":[false,"assert"]}
{"module":"vuvodez_quarvel","function":"acquire_token","params":["guest"]}
{"wait":5})");
    std::ostringstream output, errors;
    // These capture the process's own streams, not the two given to the console. GetCaptured ends
    // a capture, which must happen before the next turn, as googletest allows one per stream at a
    // time.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Console({.host = {.os = os}, .verbose = true}, output, errors).run(input);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name_of(os);
    EXPECT_TRUE(contains_text(testing::internal::GetCapturedStderr(), ": boom\n"));

    for (const std::string& line : split(output.str(), '\n')) {
      EXPECT_TRUE(line.empty() || parse(line).is_map()) << line;
    }
    EXPECT_TRUE(contains_text(errors.str(), "boom")) << errors.str();
  }
}

}  // namespace
}  // namespace vuvodez::test
