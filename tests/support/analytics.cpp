/*
 * Gathers the analytics events a device has reported, so that tests can look them up by name,
 * action or business id. Every lookup goes through all(), which settles the world, flushes what is
 * cached and reads the collector on Windows or the host's SDK elsewhere.
 */
#include "tests/support/analytics.h"

#include <algorithm>

#include "sandbox/backend/analytics_services.h"
#include "sandbox/host/analytics_sdk.h"
#include "vuvodez/log/jf/jf_windows.h"
#include "vuvodez/log/stat.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kPadding = "client.test.padding";
constexpr int kPcBatchSize = 20;

// A wrong count fails the test without stopping it; the caller then gets nil, or the last of
// several.
Value only(const std::vector<Value>& found, std::string_view name) {
  EXPECT_EQ(found.size(), 1u) << "records of " << name;
  return found.empty() ? Value() : found.back();
}

}  // namespace

std::vector<Value> Analytics::all() {
  world_.settle();
  device_.sdk().use<Stat>().flush_cached_events();
  std::vector<Value> events =
      device_.host().os() == Os::kWindows ? drain_pc() : device_.host().service<AnalyticsSdk>().events();
  // Drops what clear() has marked as seen. The minimum keeps the range valid: with 5 cleared and 3
  // present, 3 go and the result is empty.
  events.erase(events.begin(), events.begin() + static_cast<ptrdiff_t>(std::min(cleared_, events.size())));
  return events;
}

// Fills both queues until they leave, which spares the test the minutes that their timers take.
std::vector<Value> Analytics::drain_pc() {
  for (const bool is_priority_high : {true, false}) {
    // Starting at 1 commits 19 paddings per priority, so a single waiting event completes the
    // batch of 20.
    for (int i = 1; i < kPcBatchSize; ++i) {
      device_.sdk().use<JfWindows>().commit_event(
          map({{"event_name", kPadding}, {"opts", map({{"is_priority_high", is_priority_high}})}}));
    }
  }
  world_.settle();
  std::vector<Value> events;
  for (const Value& record : world_.backend().service<AnalyticsCollector>().records()) {
    if (record["event"] == kPadding) continue;
    // Renames the collector's key so that both sources yield the same shape.
    events.push_back(map({{"event_name", record["event"]}, {"params", record["params"]}}));
  }
  return events;
}

// Nothing is deleted, only counted: all() already skips the cleared ones, so 3 cleared and 2 new
// make 5.
void Analytics::clear() { cleared_ += all().size(); }

std::vector<Value> Analytics::events(std::string_view event_name) {
  std::vector<Value> found;
  for (const Value& event : all()) {
    if (event["event_name"] == event_name) found.push_back(event["params"]);
  }
  return found;
}

std::vector<Value> Analytics::with_field(std::string_view event_name, std::string_view key,
                                         const Value& value) {
  std::vector<Value> found = events(event_name);
  std::erase_if(found, [&](const Value& params) { return params[key] != value; });
  return found;
}

std::vector<Value> Analytics::actions(std::string_view action) {
  return with_field(kActionEvent, "action", action);
}

std::vector<Value> Analytics::bizids(const Value& bizid) {
  return with_field(kBusinessEvent, "bizid", bizid);
}

Value Analytics::event(std::string_view event_name) { return only(events(event_name), event_name); }

Value Analytics::action(std::string_view action) { return only(actions(action), action); }

}  // namespace vuvodez::test
