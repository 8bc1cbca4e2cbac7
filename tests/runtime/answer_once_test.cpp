#include "vuvodez/runtime/answer_once.h"

#include <memory>

#include "tests/support/fixture.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class AnswerOnceTest : public SdkTestOn<Os::kAndroid> {};

// Every road to the answer shares one state: a copy, the Callback made of it, and the answer itself.
TEST_F(AnswerOnceTest, TheFirstAnswerGoesThroughAndALaterOneIsDroppedWithAWarning) {
  use<Log>().open_log(true);
  const Spy heard;
  const AnswerOnce answer(sdk(), "fetch_things", heard);
  const AnswerOnce copy = answer;
  const Callback road = answer.callback();
  EXPECT_TRUE(answer);
  EXPECT_FALSE(copy.answered());

  road(true, "first");
  copy(false, 7, "second");
  answer.apply({});
  EXPECT_TRUE(answer.answered() && copy.answered());
  EXPECT_EQ(show(heard.only()), R"([true,"first"])");
  EXPECT_EQ(logged("fetch_things answered again: the second answer is dropped"), 2);
}

// An answer whose callee drops the last copy of it finishes its call; an answer with nothing to call
// counts as none.
TEST_F(AnswerOnceTest, SurvivesItsCalleeAndDoesNothingWithoutACallback) {
  const Spy heard;
  auto held = std::make_unique<AnswerOnce>();
  *held = AnswerOnce(sdk(), "drop", [&held, heard](Args args) {
    held.reset();
    heard.callback().apply(args);
  });
  (*held)(1);
  EXPECT_EQ(show(heard.only()), "[1]");

  const AnswerOnce empty(sdk(), "none", {});
  EXPECT_FALSE(empty);
  const AnswerOnce none;
  none(1);
  EXPECT_FALSE(none.answered());
}

}  // namespace
}  // namespace vuvodez::test
