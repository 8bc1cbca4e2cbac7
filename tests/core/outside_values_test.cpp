/*
 * Pins down how loosely typed values become durations, counts, sizes and keys, and how the
 * arithmetic around them stays in range. The readers turn down unfit input in two ways: with the
 * fallback the caller gave, or with an empty optional. Limits, infinities, NaN and numbers too
 * large for int64_t get cases of their own.
 */
#include "vuvodez/core/outside_values.h"

#include <cmath>
#include <limits>

#include "tests/support/fixture.h"
#include "vuvodez/core/text.h"

namespace vuvodez::test {
namespace {

constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
constexpr int64_t kLeast = std::numeric_limits<int64_t>::min();

TEST(OutsideValuesTest, ADurationIsFiniteNotNegativeAndWithinItsCapOrTheFallback) {
  struct Case {
    Value value;
    double seconds;
  };
  // No accepted case here yields 9, so a 9 means the fallback was used; 2592000 seconds, thirty
  // days, is the longest duration taken.
  const Case cases[] = {
      {5, 5},
      {2.5, 2.5},
      {"30", 30},
      {" 7 ", 7},
      {"1e999", 9},
      {"-1e999", 9},
      {-1, 9},
      {Value(), 9},
      {map(), 9},
      {true, 9},
      {"soon", 9},
      {1e300, 9},
      {2592000, 2592000},
      {2592001, 9},
      {0, 0},
      {std::nan(""), 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_duration(c.value, Seconds(9)).count(), c.seconds) << to_text(c.value);
  }
  // The third argument is the unit: 1500 times 1ms is 1.5 seconds.
  EXPECT_EQ(read_duration(1500, 9s, 1ms).count(), 1.5);
  EXPECT_EQ(read_duration(1e306, 9s, 1ms).count(), 9);
}

TEST(OutsideValuesTest, AWorkedOutDelayIsDueWhenPastAndCappedWhenFar) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // The second argument is no minimum: 0.5 passes though it is below 1s, which replaces zero,
  // negative and NaN delays.
  EXPECT_EQ(bounded_delay(0.5, 1s).count(), 0.5);
  EXPECT_EQ(bounded_delay(0, 1s).count(), 1);
  EXPECT_EQ(bounded_delay(-kInfinity, 1s).count(), 1);
  EXPECT_EQ(bounded_delay(std::nan(""), 1s).count(), 1);
  EXPECT_EQ(bounded_delay(kInfinity, 1s), kLongestOutsideDuration);
  EXPECT_EQ(bounded_delay(1e300, 1s, 60s).count(), 60);
}

TEST(OutsideValuesTest, ACountIsAWholeNumberInItsRange) {
  EXPECT_EQ(read_count(3, 0, 10), 3);
  EXPECT_EQ(read_count(3.0, 0, 10), 3);
  // Doubles of this size lie 1024 apart, so the text must be read as an integer to keep its final
  // 1.
  EXPECT_EQ(read_count("9000000000000000001", 0, kMost), 9000000000000000001);
  EXPECT_EQ(read_count(kLeast, kLeast, kMost), kLeast);
  for (const Value& bad : {Value(3.5), Value(11), Value(-1), Value("1e999"), Value(), Value(list({1})),
                           Value(9.3e18), Value(false)}) {
    EXPECT_FALSE(read_count(bad, 0, 10)) << to_text(bad);
  }
  EXPECT_EQ(read_count_or("x", 0, 10, 4), 4);
  EXPECT_EQ(read_size(-5), std::nullopt);
}

TEST(OutsideValuesTest, SumsAndDifferencesSaturateAndPercentsStayWithinAHundred) {
  EXPECT_EQ(saturating_add(9000000000000000000, 9000000000000000000), kMost);
  EXPECT_EQ(saturating_add(kLeast, -1), kLeast);
  EXPECT_EQ(saturating_sub(kLeast, 1), kLeast);
  EXPECT_EQ(saturating_sub(kMost, -1), kMost);
  EXPECT_EQ(saturating_sub(5, 7), -2);
  EXPECT_EQ(percent_of(int64_t{50}, int64_t{200}), 25);
  EXPECT_EQ(percent_of(kMost, int64_t{1}), 100);
  EXPECT_EQ(percent_of(int64_t{-4}, int64_t{10}), 0);
  EXPECT_EQ(percent_of(int64_t{4}, int64_t{0}), 0);
  // This quotient is too large for a double and is capped at 100, while an infinite part gives 0.
  EXPECT_EQ(percent_of(1e300, 1e-300), 100);
  EXPECT_EQ(percent_of(std::numeric_limits<double>::infinity(), 1.0), 0);
}

TEST(OutsideValuesTest, AKeyIsMadeOnlyFromATextOrANumber) {
  EXPECT_EQ(read_key("order-1"), "order-1");
  EXPECT_EQ(read_key(42), "42");
  // A whole double gives the same key as the integer, so both find one entry.
  EXPECT_EQ(read_key(42.0), "42");
  EXPECT_EQ(read_key(""), "");
  for (const Value& none : {Value(), Value(true), Value(map()), Value(list({1}))}) {
    EXPECT_FALSE(read_key(none)) << to_text(none);
  }
}

}  // namespace
}  // namespace vuvodez::test
