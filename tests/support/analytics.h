// The statistics events and quality-log actions that left a device, on any OS, whether or not the analytics
// vendor was initialised:
//
//   Analytics analytics(*this);
//   game().enter();
//   EXPECT_TRUE(includes(analytics.action("version.check"), R"({"result":true})"));
//   EXPECT_EQ(analytics.events("sdk.login.end").size(), 1u);
//
// Reading drains the SDK's queues and settles the world. A PC keeps the order only among events of one
// priority, drops names that its white list refuses, and shares its collector with the world's other PCs.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "tests/support/fixture.h"

namespace vuvodez::test {

class Analytics {
 public:
  explicit Analytics(Fixture& fixture) : Analytics(fixture.world(), fixture.device()) {}
  Analytics(World& world, Device& device) : world_(world), device_(device) {}

  // The params of each event of that name. A quality event keeps its own in `sub_params`.
  std::vector<Value> events(std::string_view event_name);
  // The params of each statistics or main-path action of that name, and of each business event of that id.
  std::vector<Value> actions(std::string_view action);
  std::vector<Value> bizids(const Value& bizid);

  // The only one; each fails the test unless there is exactly one.
  Value event(std::string_view event_name);
  Value action(std::string_view action);

  // Every event as {event_name, params}.
  std::vector<Value> all();
  // Later reads leave out what has been recorded until now.
  void clear();

 private:
  std::vector<Value> with_field(std::string_view event_name, std::string_view key, const Value& value);
  std::vector<Value> drain_pc();

  World& world_;
  Device& device_;
  size_t cleared_ = 0;
};

}  // namespace vuvodez::test
