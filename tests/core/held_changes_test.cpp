#include "vuvodez/core/held_changes.h"

#include <map>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "vuvodez/core/text.h"

namespace vuvodez::test {
namespace {

using Held = HeldChanges<std::string, int>;

// Joins what is held over `stored` and says which steps the join took.
std::vector<std::string> join_over(Held& held, std::map<std::string, int>& stored) {
  std::vector<std::string> steps;
  held.join(
      [&](const std::string& key) {
        stored.erase(key);
        steps.push_back(concat("-", key));
      },
      [&](const std::string& key, int value) {
        stored[key] = value;
        steps.push_back(concat(key, "=", value));
      });
  return steps;
}

TEST(HeldChangesTest, ChangesJoinTheReadInTheOrderTheyWereMade) {
  Held held;
  EXPECT_TRUE(held.set("a", 1));
  EXPECT_TRUE(held.set("b", 2));
  EXPECT_TRUE(held.remove("a"));  // The set before it is forgotten: "a" stays removed.
  EXPECT_TRUE(held.remove("s"));
  EXPECT_TRUE(held.set("s", 3));  // Removed, then set again: it starts afresh from nothing.
  EXPECT_TRUE(held.set("b", 4));  // The last set wins, in the place of the last change.

  std::map<std::string, int> stored{{"a", 10}, {"s", 30}, {"kept", 50}};
  EXPECT_EQ(join_over(held, stored), (std::vector<std::string>{"-a", "-s", "s=3", "b=4"}));
  EXPECT_EQ(stored, (std::map<std::string, int>{{"b", 4}, {"kept", 50}, {"s", 3}}));
  EXPECT_TRUE(held.empty());
}

TEST(HeldChangesTest, OnlyAStoreThatIsNotReadWholeHoldsChanges) {
  Held held;
  std::map<std::string, int> stored;
  EXPECT_TRUE(join_over(held, stored).empty());
  EXPECT_TRUE(held.is_read());
  EXPECT_FALSE(held.set("a", 1)) << "a read store's changes are the caller's to write";
  EXPECT_FALSE(held.remove("a"));
  EXPECT_TRUE(held.empty());

  held.unread();
  EXPECT_TRUE(held.set("a", 1));
  held.unread();  // A second failed read keeps what waits.
  ASSERT_EQ(held.changes().size(), 1u);
  EXPECT_EQ(held.changes()[0].value, 1);
  EXPECT_EQ(join_over(held, stored), std::vector<std::string>{"a=1"});

  held.unread();
  held.set("b", 2);
  held.known();  // Cleared whole: nothing that waited is written over it.
  EXPECT_TRUE(held.is_read() && held.empty());
}

TEST(HeldChangesTest, ANilRecordIsARemoval) {
  HeldChanges<std::string, Value> held;
  held.put("gone", Value());
  held.put("set", map({{"v", 1}}));
  ASSERT_EQ(held.changes().size(), 2u);
  EXPECT_TRUE(held.changes()[0].is_removed && !held.changes()[0].value);
  EXPECT_EQ(show(*held.changes()[1].value), R"({"v":1})");
}

}  // namespace
}  // namespace vuvodez::test
