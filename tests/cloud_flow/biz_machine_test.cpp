#include <string>

#include "tests/support/fixture.h"
#include "vuvodez/cloud_game/cloud_biz_base.h"

namespace vuvodez::test {
namespace {

class BizMachineTest : public SdkTestOn<Os::kAndroid> {
 protected:
  BizMachine biz{sdk(), "test"};
  std::string trail;
};

// A hook may build the machine's successor while the old machine is still inside its transition.
TEST_F(BizMachineTest, AHookThatRebuildsTheMachineLetsTheOldOneFinish) {
  StateMachine& first = biz.build({.initial = "a", .events = {{"go", "a"}}});
  first.on_enter("b", [this](const std::string&, Args) {
    StateMachine& second = biz.build({.initial = "x", .events = {{"go", "x"}}});
    second.on_enter("y", [this](const std::string& from, Args) { trail += "second from " + from + ";"; });
    biz.transition_to("y");
    trail += "built;";
  });
  first.on_state_change(
      [this](const std::string& from, const std::string& to, Args) { trail += from + ">" + to + ";"; });
  biz.transition_to("b");
  EXPECT_EQ(trail, "second from x;built;a>b;");
  EXPECT_EQ(biz.current(), "y");
  biz.build({.initial = "z"});  // Nothing runs now: the earlier machines are gone, this one replaces at once.
  EXPECT_EQ(biz.current(), "z");
}

TEST_F(BizMachineTest, TheRecordHoldsTheStateItWasGiven) {
  EXPECT_EQ(biz.current(), "idle");
  const Value record = biz.record();
  const Value text = biz.state_text("download_with_play");
  biz.set_state("initting");
  EXPECT_EQ(record["state"], "initting");
  biz.set_state_text(text);
  EXPECT_EQ(record["state"], "download_with_play");
  biz.set_state("download_with_play");
  EXPECT_EQ(record["state"], "download_with_play");
  EXPECT_EQ(record.size(), 1u);
}

}  // namespace
}  // namespace vuvodez::test
