/*
 * Renders and compares values for assertions, records callback calls, and gives a test its device
 * with shortcuts into that device's modules, topics and host log. The value printers all end in
 * `show`, so a failed EXPECT_EQ, `includes` and a spy's complaint write a value alike. The
 * constructor adds the device to the world, the other methods work on it, and the destructor turns
 * the host's complaints into test failures.
 */
#include "tests/support/fixture.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "sandbox/host/log_service.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/loader.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {

void PrintTo(const Value& value, std::ostream* out) { *out << test::show(value); }
void PrintTo(const Values& values, std::ostream* out) { *out << test::show(values); }
void PrintTo(Os os, std::ostream* out) { *out << name_of(os); }

namespace test {
namespace {

// Tables at depths 0 to 16 are written out and one at depth 17 becomes "...", which also ends the
// walk through a table that holds itself.
constexpr int kShownDepth = 16;

std::string show_below(const Value& value, int depth) {
  if (value.is_callback()) return "\"function\"";
  // A scalar that JSON cannot encode falls back to its plain text.
  if (!value.is_table()) return json::encode(value).value_or(to_text(value));
  if (depth > kShownDepth) return "...";
  std::vector<std::string> parts;
  if (value.is_list()) {
    for (const Value& item : value.items()) parts.push_back(show_below(item, depth + 1));
    return concat('[', join(parts, ","), ']');
  }
  for (const auto& [key, field] : value.sorted_entries()) {
    parts.push_back(concat(show(to_text(key)), ':', show_below(field, depth + 1)));
  }
  return concat('{', join(parts, ","), '}');
}

// The path of the first place where `actual` falls short.
std::optional<std::string> first_miss(const Value& actual, const Value& expected) {
  // An empty path is a miss at this very place; only nullopt is a match. Callers put their key in
  // front on the way out, so {"a":{"b":2}} against an expected {"a":{"b":1}} gives "/a/b".
  if (!expected.is_table()) return actual == expected ? std::nullopt : std::optional<std::string>("");
  if (!actual.is_table() || (expected.is_list() && actual.size() != expected.size())) return "";
  for (const auto& [key, field] : expected.entries()) {
    if (const auto miss = first_miss(actual.get(key), field)) return concat('/', key, *miss);
  }
  return std::nullopt;
}

}  // namespace

std::string os_label(const ::testing::TestParamInfo<Os>& info) { return std::string(name_of(info.param)); }

Value parse(std::string_view text) {
  std::string error;
  Value value = json::decode(text, &error);
  EXPECT_EQ(error, "") << text;
  return value;
}

std::string show(const Value& value) { return show_below(value, 0); }
std::string show(const Values& values) { return show(Args(values).to_list()); }

::testing::AssertionResult includes(const Value& actual, std::string_view text) {
  const std::optional<std::string> miss = first_miss(actual, parse(text));
  if (!miss) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "differs at \"" << *miss << "\": " << show(actual);
}

// Only an Error is caught; any other exception passes through to the caller.
std::string error_of(const std::function<void()>& code) {
  try {
    code();
  } catch (const Error& error) {
    return error.what();
  }
  return "";
}

// The callback captures the shared list and not `this`, so it may outlive the Spy. It reads
// `calls_`, which must therefore stay declared before `callback_`.
Spy::Spy()
    : calls_(std::make_shared<std::vector<Values>>()),
      callback_([calls = calls_](Args args) { calls->emplace_back(args); }) {}

Values Spy::last() const { return calls_->empty() ? Values() : calls_->back(); }

Values Spy::only() const {
  EXPECT_EQ(count(), 1u) << "calls of the spy; the last was " << show(last());
  return last();
}

Fixture::Fixture(Os os) : device_(world_.add_device({.os = os})) {
  // Any value of the variable turns the echo on, even an empty one.
  if (!std::getenv("VUVODEZ_TEST_LOG")) return;
  host().service<LogService>().on_line([](const LogService::Line& line) { std::cerr << line.text << '\n'; });
}

// A derived fixture's members, such as a Game, are already gone here, while `world_` still stands
// and the host can be asked.
Fixture::~Fixture() {
  for (const std::string& complaint : host().take_complaints())
    ADD_FAILURE() << "The host complains: " << complaint;
}

Values Fixture::call(std::string_view module, std::string_view path, Args args) {
  const Callback function = use<Loader>().load_module(with_module_root(module)).function(path);
  if (!function) fail(concat("no export ", module, ' ', path));
  return function.apply(args);
}

Value Fixture::variable(std::string_view module, std::string_view path) {
  return use<Loader>().load_module(with_module_root(module)).variable(path);
}

// The subscription shares its record with the returned Spy and is not ended when that Spy goes.
Spy Fixture::listen(std::string_view topic) {
  Spy spy;
  use<Topics>().subscribe(topic, spy);
  return spy;
}

int Fixture::logged(std::string_view text) { return host().service<LogService>().count(text); }

double Fixture::longest_timer() const {
  const SandboxHost& timers = device_.host();
  double longest = 0;
  const auto take = [&](const Value& interval) { longest = std::max(longest, interval.number_or(0)); };
  // Android passes a table with an `interval` field, the others the bare number. What is not a
  // number counts as 0, as does having no timer.
  if (timers.os() == Os::kAndroid) {
    for (const Values& call : timers.calls("TIMER_ONCE")) take(call[0]["interval"]);
  } else {
    for (const Values& call : timers.calls("timer_once")) take(call[0]);
  }
  return longest;
}

}  // namespace test
}  // namespace vuvodez
