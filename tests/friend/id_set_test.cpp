/*
 * Drives the id set and a std::set with one seeded stream of inserts and erases, and requires both
 * to agree on membership, size and iteration.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "vuvodez/friend/id_set.h"

namespace vuvodez::test {
namespace {

TEST(IdSet, RandomInsertsAndErasesAgreeWithAPlainSet) {
  std::mt19937 random(11);
  IdSet ids;
  std::set<std::string> expected;
  for (int step = 0; step < 20000; ++step) {
    // 300 possible keys over 20000 steps make repeated inserts, erases of absent keys and
    // reinserts after an erase all common.
    const std::string key = std::to_string(random() % 300);
    if (random() % 3 == 0) {
      ids.erase(key);
      expected.erase(key);
    } else {
      ids.insert(key, key);
      expected.insert(key);
    }
    if (step % 97 == 0) {
      for (int probe = 0; probe < 300; ++probe) {
        const std::string text = std::to_string(probe);
        ASSERT_EQ(ids.contains(text), expected.count(text) > 0) << text << " at step " << step;
      }
    }
  }
  EXPECT_EQ(ids.size(), expected.size());
  size_t visited = 0;
  ids.for_each([&](const Value& id) { visited += expected.count(id.text()); });
  EXPECT_EQ(visited, expected.size());
}

}  // namespace
}  // namespace vuvodez::test
