#include "vuvodez/runtime/state_machine.h"

#include "tests/support/fixture.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/timer.h"

namespace vuvodez::test {
namespace {

class StateMachineTest : public SdkTestOn<Os::kAndroid> {
 public:
  StateMachineTest() {
    machine.on("join", [this](const std::string& from, Args) {
      use<Timer>().once(1s, [this, from] {
        machine.transition(from, "joined", {"join_succ", 7});
        machine.notify_async_finish("join");
      });
      return StateMachine::async();
    });
    machine.on("talk", [this](const std::string&, Args args) {
      trail += concat("talk ", args[0], ";");
      return StateMachine::sync();
    });
    machine.on("leave", [](const std::string&, Args) { return StateMachine::sync("idle"); });
  }

  StateMachine machine{
      sdk(), {"idle", {{"join", "idle"}, {"talk", "joined"}, {"leave", "joined"}, {"wait", "idle"}}}};
  std::string trail;
};

TEST_F(StateMachineTest, AnAsynchronousEventHoldsTheQueue) {
  machine.on_leave("idle", [&](const std::string& to, Args v) { trail += concat("leave ", to, v[1], ";"); });
  machine.on_enter("joined",
                   [&](const std::string& from, Args v) { trail += concat("enter ", from, v[1], ";"); });
  machine.on_state_change(
      [&](const std::string& from, const std::string& to, Args) { trail += from + ">" + to + ";"; });
  use<StateMachineLog>().set_global_log_enable(false);

  machine.enqueue_event("join");
  machine.enqueue_event("join");
  machine.enqueue_event("talk", false, {"tail"});
  machine.enqueue_event("talk", true, {"head"});
  EXPECT_EQ(machine.current_event(), "join");
  EXPECT_EQ(trail, "");

  wait(2s);
  EXPECT_EQ(trail, "leave joined7;enter idle7;idle>joined;talk head;talk tail;");
  EXPECT_FALSE(machine.current_event());
  EXPECT_EQ(logged("on_event_finish cannot process event, remove it:join"), 1);
  EXPECT_EQ(logged("on_event_begin: "), 0);
}

TEST_F(StateMachineTest, RefusesWhatTheStateDoesNotAllow) {
  machine.add_event("talk");
  EXPECT_EQ(logged("base#utilsnot support event: talk ,in current state: idle"), 1);

  machine.on("wait", [&](const std::string& from, Args) {
    machine.transition(from, "end");
    return StateMachine::sync("joined");
  });
  machine.add_event("wait");
  machine.transition("end", "idle");
  EXPECT_TRUE(machine.is("end"));
  EXPECT_TRUE(machine.cannot("join"));
  machine.reset();
  EXPECT_TRUE(machine.can("join"));
}

TEST_F(StateMachineTest, AFailingHookLeavesItsEventCurrent) {
  machine.transition("idle", "joined");
  machine.on_enter("idle", [](const std::string&, Args) { fail("hook"); });
  EXPECT_EQ(error_of([&] { machine.enqueue_event("leave"); }), "hook");
  EXPECT_TRUE(machine.is("idle"));
  EXPECT_EQ(machine.current_event(), "leave");

  machine.notify_async_finish("other");
  EXPECT_EQ(machine.current_event(), "leave");
  machine.enqueue_event("wait");
  machine.notify_async_finish("other");  // Still releases the queue.
  EXPECT_EQ(machine.current_event(), "wait");
}

// A hook that replaces itself, or a state named only as a target, still runs its course.
TEST_F(StateMachineTest, HooksReplacedWhileTheyRunFinish) {
  machine.on_enter("joined", [this, word = std::string(40, 'x')](const std::string& from, Args) {
    machine.on_enter("joined", [this](const std::string&, Args) { trail += "second;"; });
    machine.on_leave("joined", [this](const std::string& to, Args) {
      machine.on_enter(
          to, [this](const std::string& back, Args) { trail += concat("entered from ", back, ";"); });
    });
    trail += concat(from, word.size(), ";");
  });
  machine.on_state_change([this](const std::string& from, const std::string& to, Args) {
    machine.on_state_change({});
    trail += concat(from, ">", to, ";");
  });
  machine.transition("idle", "joined");
  machine.transition(machine.current(), "left");
  machine.transition("left", "idle");
  EXPECT_TRUE(machine.is("left"));
  machine.reset();
  machine.transition("idle", "joined");
  EXPECT_EQ(trail, "idle40;idle>joined;entered from joined;second;");
}

// Names are found by their first eight bytes and size, and then by the rest.
TEST_F(StateMachineTest, NamesThatShareTheirFirstBytesAreDifferentStates) {
  StateMachine waiting{sdk(), {"waiting_for_a", {{"go", "waiting_for_a"}, {"go", "waiting_for_b"}}}};
  for (const std::string name : {"waiting_for_a", "waiting_for_b", "waiting"}) {
    waiting.on_enter(name, [this, name](const std::string& from, Args) { trail += from + ">" + name + ";"; });
  }
  waiting.transition_to("waiting_for_b");
  waiting.transition_to("waiting_for_a");
  waiting.transition_to("waiting_for_a");  // Already there.
  waiting.transition(waiting.current(), "waiting");
  EXPECT_EQ(trail, "waiting_for_a>waiting_for_b;waiting_for_b>waiting_for_a;waiting_for_a>waiting;");
}

// A target moves as its name does, hooks and their order included; on a machine that did not make it, it is
// looked up there by its name.
TEST_F(StateMachineTest, ATargetMovesAsItsNameDoes) {
  machine.on_leave("idle", [&](const std::string& to, Args) { trail += "leave idle for " + to + ";"; });
  machine.on_enter("joined",
                   [&](const std::string& from, Args v) { trail += concat("enter from ", from, v[0], ";"); });
  machine.on_state_change(
      [&](const std::string& from, const std::string& to, Args) { trail += from + ">" + to + ";"; });
  const StateMachine::Target joined = machine.target("joined"), idle = machine.target("idle");
  const StateMachine::Target nowhere = machine.target("nowhere");
  EXPECT_TRUE(machine.is(idle) && !machine.is(joined));
  machine.transition_to(joined, {1});
  machine.transition_to(joined, {2});  // Already there.
  EXPECT_TRUE(machine.is(joined) && machine.is("joined"));
  machine.transition_to(nowhere);
  machine.transition_to(idle);  // "nowhere" allows no event, so nothing leaves it.
  EXPECT_EQ(trail, "leave idle for joined;enter from idle1;idle>joined;joined>nowhere;");
  EXPECT_TRUE(machine.is(nowhere) && machine.current() == "nowhere");

  StateMachine other{sdk(), {"idle", {{"go", "idle"}, {"go", "joined"}}}};
  std::string moves;
  other.on_enter("joined",
                 [&](const std::string& from, Args v) { moves += concat(from, ">joined", v[0], ";"); });
  EXPECT_TRUE(other.is(idle) && !other.is(joined));
  other.transition_to(joined, {3});
  other.transition_to(machine.target("unnamed there"));
  EXPECT_EQ(moves, "idle>joined3;");
  EXPECT_EQ(other.current(), "unnamed there");
}

TEST_F(StateMachineTest, ALongQueueDoesNotDeepenTheStack) {
  constexpr size_t kEvents = 50'000;
  use<StateMachineLog>().set_global_log_enable(false);
  machine.enqueue_event("join");
  for (size_t i = 0; i < kEvents; ++i) machine.enqueue_event("talk", false, {""});
  wait(2s);
  EXPECT_EQ(trail.size(), kEvents * std::string_view("talk ;").size());
}

}  // namespace
}  // namespace vuvodez::test
