#include "vuvodez/log/jf/held_events.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

namespace vuvodez::test {
namespace {

// Events that repeat each other, as statistics do, and some that do not compress at all.
std::string event(std::mt19937& random, int number) {
  std::string text = R"({"event_name":"sdk.http.finish","params":{"url":"https://example.com/q?n=)" +
                     std::to_string(number) + R"("},"pad":")";
  const size_t noise = random() % 3 == 0 ? random() % 700 : random() % 40;
  for (size_t i = 0; i < noise; ++i) text += static_cast<char>(' ' + random() % 95);
  return text + "\"}";
}

// What is held is the newest events whose bytes stay within the bound, each exactly as it was pushed.
TEST(HeldEventsTest, KeepsTheNewestEventsWithinTheBoundInOrder) {
  for (const size_t limit : {size_t{0}, size_t{300}, size_t{20 * 1024}, size_t{64 * 1024}}) {
    SCOPED_TRACE(limit);
    std::mt19937 random(static_cast<unsigned>(limit));
    HeldEvents held(limit);
    std::deque<std::string> expected;
    size_t expected_bytes = 0;
    for (int i = 0; i < 1500; ++i) {
      const std::string text = event(random, i);
      expected.push_back(text);
      expected_bytes += text.size();
      bool fits = true;
      while (expected_bytes > limit) {
        expected_bytes -= expected.front().size();
        expected.pop_front();
        fits = false;
      }
      ASSERT_EQ(held.push(text), fits) << i;
      if (i % 500 == 250) {
        EXPECT_EQ(held.take(), std::vector(expected.begin(), expected.end()));
        expected.clear();
        expected_bytes = 0;
      }
    }
    EXPECT_EQ(held.take(), std::vector(expected.begin(), expected.end()));
    EXPECT_TRUE(held.take().empty());
  }
}

// Events that share their first or last bytes with the one before, all of them or none, come back whole,
// also when the oldest of them were dropped.
TEST(HeldEventsTest, EventsThatShareTheirEndsWithTheOneBeforeComeBackWhole) {
  const std::string long_text(40, 'a');
  const std::vector<std::string> events{
      "abc",
      "abc",
      "ab",
      "abcd",
      "",
      "x",
      "abcabc",
      "abc",
      long_text,
      long_text + "b",
      "b" + long_text,
      long_text,
      long_text.substr(9),
      "aaaaaaaaXaaaaaaaa",
      "aaaaaaaaaaaaaaaa",
      "aXa",
      "aaXaa",
      "{}",
  };
  size_t all_bytes = 0;
  for (const std::string& text : events) all_bytes += text.size();
  for (const size_t limit : {all_bytes, size_t{60}, size_t{3}}) {
    SCOPED_TRACE(limit);
    HeldEvents held(limit);
    std::deque<std::string> expected;
    size_t expected_bytes = 0;
    for (const std::string& text : events) {
      held.push(text);
      expected.push_back(text);
      expected_bytes += text.size();
      while (expected_bytes > limit) {
        expected_bytes -= expected.front().size();
        expected.pop_front();
      }
    }
    EXPECT_EQ(held.take(), std::vector(expected.begin(), expected.end()));
  }
}

// However long one event repeats before the queue is taken, it holds no more than the newest within the
// bound, in no more memory than a fraction of it.
TEST(HeldEventsTest, AnEventRepeatedPastTheBoundStaysWithinIt) {
  const size_t limit = 64 * 1024;
  const std::string text(300, 'e');
  HeldEvents held(limit);
  for (int i = 0; i < 100'000; ++i) held.push(text);
  EXPECT_LT(held.bytes_in_memory(), limit / 2);
  EXPECT_EQ(held.take(), std::vector(limit / text.size(), text));
}

TEST(HeldEventsTest, AnEventLargerThanTheBoundIsNotKept) {
  HeldEvents held(16 * 1024);
  ASSERT_TRUE(held.push("small"));
  EXPECT_FALSE(held.push(std::string(16 * 1024 + 1, 'x')));
  EXPECT_TRUE(held.take().empty());
  ASSERT_TRUE(held.push(std::string(16 * 1024, 'y')));
  EXPECT_EQ(held.take(), std::vector{std::string(16 * 1024, 'y')});
}

}  // namespace
}  // namespace vuvodez::test
