/*
 * Tests how modules are loaded and reached by name, and how callbacks, generations and waiters
 * behave on their own. The fixture registers Greeter, whose first load throws, so a test that
 * needs its export table goes through exports(), which takes that failure and looks the module up
 * again. Calls then reach one function from two sides: typed through sdk_.use, and by path through
 * the table.
 */
#include "vuvodez/core/module.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "tests/support/fixture.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/generation.h"
#include "vuvodez/core/hookable.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/core/waiters.h"

namespace vuvodez::test {
namespace {

class Greeter final : public Module {
 public:
  using Module::Module;

  void load() override {
    use<Greeter>();  // A cycle ends at the registered object.
    // The count survives the failure because the same object is loaded again: 1 > 1 throws, then 2
    // > 1 passes.
    require(++loads > 1, "first load fails");
  }
  void describe(Exports& exports) override {
    exports.group("Text").function("greet", greet);
    exports.variable("loads", [this] { return loads; });
  }

  // The typed call and the exported one both pass through this object, so a hook set by path also
  // wraps a greet called from C++.
  Hookable<std::string(const std::string&, std::optional<int>)> greet{this, &Greeter::do_greet};
  int loads = 0;

 private:
  std::string do_greet(const std::string& name, std::optional<int> times) {
    return concat(name, '*', times.value_or(1));
  }
};

class ModuleTest : public ::testing::Test {
 protected:
  ModuleTest() { sdk_.catalog().add<Greeter>("greeter"); }

  // Call this once in a test: on a second call loads is already past 1, so the expected error
  // would not come.
  ExportTable& exports() {
    EXPECT_EQ(error_of([this] { sdk_.catalog().find("greeter"); }), "first load fails");
    return *sdk_.catalog().find("greeter");
  }

  Host host_;
  Sdk sdk_{host_, Settings()};
};

TEST_F(ModuleTest, AFailedLoadRunsAgainAndExportsCheckTheirArguments) {
  const ExportTable& table = exports();
  EXPECT_EQ(table.variable("loads"), 2);
  const Callback greet = table.function("Text.greet");
  EXPECT_EQ(greet(7, 2.0).first(), "7*2");
  EXPECT_EQ(error_of([&] { greet(); }), "bad argument #1 (string expected, got nil)");
  EXPECT_EQ(error_of([&] { greet("a", map()); }), "bad argument #2 (number expected, got table)");
  for (const char* path : {"Text", "Text.greet.x", "loads", ".", ""})
    EXPECT_FALSE(table.function(path)) << path;
}

// One of many classes, each of which holds the one numbered before it.
template <int kNumber>
class Numbered final : public Module {
 public:
  using Module::Module;
  void load() override {
    // For number 0 this is dropped at compile time; a plain if would still instantiate
    // Numbered<-1>, and so on without end.
    if constexpr (kNumber > 0) earlier = &use<Numbered<kNumber - 1>>();
  }
  const Module* earlier = nullptr;
};

template <int... kNumbers>
void expect_each_module_once(Sdk& sdk, std::integer_sequence<int, kNumbers...>) {
  const std::vector<const Module*> first{&sdk.use<Numbered<kNumbers>>()...};
  const std::vector<const Module*> again{&sdk.use<Numbered<kNumbers>>()...};
  EXPECT_EQ(first, again);
  EXPECT_EQ(std::set<const Module*>(first.begin(), first.end()).size(), first.size());
  const std::vector<const Module*> earlier{sdk.use<Numbered<kNumbers>>().earlier...};
  EXPECT_EQ(earlier.front(), nullptr);
  // Shifted by one place the lists must match: earlier[1] is first[0], earlier[2] is first[1].
  EXPECT_TRUE(std::equal(first.begin(), first.end() - 1, earlier.begin() + 1));
}

// More classes than the table of modules first holds, built in a chain of loads while it grows.
TEST_F(ModuleTest, EveryClassHasOneModuleWhileTheTableGrows) {
  constexpr int kClasses = 300;
  sdk_.use<Numbered<kClasses - 1>>();  // Builds the others in its load, and theirs.
  expect_each_module_once(sdk_, std::make_integer_sequence<int, kClasses>());
}

TEST_F(ModuleTest, HooksStackAndSeeTypedCalls) {
  ExportTable& table = exports();
  for (const char* mark : {"inner", "outer"}) {
    // Each hook receives what stood there before it, so the last one added is outermost: a*1,
    // inner(a*1), outer(inner(a*1)).
    table.hook("Text.greet", [mark](Callback replaced, Args args) {
      return concat(mark, '(', replaced.apply(args).first(), ')');
    });
  }
  EXPECT_EQ(sdk_.use<Greeter>().greet("a"), "outer(inner(a*1))");
  EXPECT_EQ(table.function("Text.greet")("a", 3).first(), "outer(inner(a*3))");
}

TEST(CallbackTest, ReadsOddArgumentsLenientlyAndMayDropItself) {
  Callback callback = [&callback, kept = std::string(100, 'k')](int code, const std::string& text,
                                                                Args rest) {
    // The captures must outlive this assignment, as kept is still read after it.
    callback = {};
    return concat(code, '|', text, '|', rest.size(), '|', kept.size());
  };
  // A text that is no number reads as 0 and a table as empty text; rest takes the two values left
  // over, the nil included.
  EXPECT_EQ(callback("x", map(), Value(), 1).first(), "0||2|100");
  EXPECT_TRUE(callback().empty());
}

TEST(CallbackTest, GuardsGoStaleAndWaitersAreTakenFirst) {
  Spy spy;
  auto generation = std::make_unique<Generation>();
  generation->advance();  // Before any mark, and twice in a row.
  const Callback old_guard = generation->guard(spy);
  const Generation::Mark old_mark = generation->mark();
  generation->advance();
  generation->advance();
  const Callback guard = generation->guard(spy);
  EXPECT_FALSE(old_mark.is_current());
  EXPECT_TRUE(generation->mark().is_current());
  old_guard("old");
  guard("current");
  // A guard goes quiet when its generation is destroyed as well as when it advances, so just
  // "current" reaches the spy.
  generation.reset();
  guard("gone");
  EXPECT_EQ(show(spy.only()), R"(["current"])");

  Waiters waiters;
  bool starts_again = false;
  // The answer takes out the waiting callbacks before calling them, so this inner add finds none
  // waiting and returns true. The spy it adds is left for a later answer: its count stays at the 1
  // from the guard.
  EXPECT_TRUE(waiters.add([&] { starts_again = waiters.add(spy); }));
  EXPECT_FALSE(waiters.add({}));
  waiters.answer({true});
  EXPECT_TRUE(starts_again);
  EXPECT_EQ(spy.count(), 1u);
}

}  // namespace
}  // namespace vuvodez::test
