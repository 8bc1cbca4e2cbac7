#include "vuvodez/core/args.h"

#include <memory>
#include <utility>
#include <vector>

#include "tests/support/fixture.h"
#include "vuvodez/core/callback.h"

namespace vuvodez::test {
namespace {

// Values of every kind, nils among them, which a list of results must keep in place.
std::vector<Value> sample(size_t count) {
  const std::vector<Value> kinds = {
      Value(), "text of more than sixteen bytes", 7, list({1}), Value(), 2.5, map({{"k", "v"}})};
  std::vector<Value> values;
  for (size_t i = 0; i < count; ++i) values.push_back(kinds[i % kinds.size()]);
  return values;
}

void expect_holds(const Values& values, const std::vector<Value>& expected) {
  ASSERT_EQ(values.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(values[i], expected[i]) << i;
  EXPECT_TRUE(values[expected.size()].is_nil());
}

// Short lists stay inside the object and longer ones move out; copies, moves and assignments between lists of
// either kind keep every value in order, and leave a moved-from list empty.
TEST(ValuesTest, KeepEveryValueInOrderThroughCopiesAndMoves) {
  for (size_t count = 0; count <= 7; ++count) {
    const std::vector<Value> expected = sample(count);
    Values pushed;
    for (const Value& value : expected) pushed.push(value);
    expect_holds(pushed, expected);
    expect_holds(Values(Args(expected.data(), expected.size())), expected);

    Values copy(pushed);
    expect_holds(copy, expected);
    Values moved(std::move(copy));
    expect_holds(moved, expected);
    EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from list is empty and usable.
    copy.push(1);
    expect_holds(copy, {1});

    for (size_t other = 0; other <= 7; other += 3) {
      Values assigned(Args(sample(other).data(), other));
      assigned = pushed;
      expect_holds(assigned, expected);
      Values taken(Args(sample(other).data(), other));
      taken = std::move(assigned);
      expect_holds(taken, expected);
      EXPECT_TRUE(assigned.empty());  // NOLINT
    }

    Values doubled(pushed);
    doubled.append(doubled);
    std::vector<Value> twice = expected;
    twice.insert(twice.end(), expected.begin(), expected.end());
    expect_holds(doubled, twice);
  }
}

// What a list holds is let go when the list goes, is emptied by a move or is assigned over, whether it is
// kept inside the object or has moved out.
TEST(ValuesTest, LetGoOfWhatTheyHold) {
  for (size_t count = 1; count <= 7; ++count) {
    const auto held = std::make_shared<int>(0);
    const auto filled = [&held, count] {
      Values values;
      for (size_t i = 0; i < count; ++i) values.push(i % 2 == 0 ? Value(Callback([held] {})) : Value(i));
      return values;
    };
    const auto holders = [&held] { return held.use_count() - 1; };
    const long callbacks = static_cast<long>((count + 1) / 2);
    {
      const Values gone = filled();
      EXPECT_EQ(holders(), callbacks) << count;
    }
    EXPECT_EQ(holders(), 0) << "a list that went, " << count;
    {
      Values made = filled();
      Values moved(std::move(made));
      Values assigned{1, 2};
      assigned = moved;
      EXPECT_EQ(holders(), callbacks) << count;  // A copy shares the callbacks.
      assigned = Values{3};
      moved = std::move(assigned);
      EXPECT_EQ(holders(), 0) << "lists assigned over, " << count;
      moved = filled();
      assigned = moved;
      EXPECT_EQ(holders(), callbacks) << count;
    }
    EXPECT_EQ(holders(), 0) << "two lists that went, " << count;
  }
}

}  // namespace
}  // namespace vuvodez::test
