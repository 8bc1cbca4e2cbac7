// The SDK's one state machine. The definition says which events each state allows; an event's handler decides
// where it leads, and may finish later. Events run at once or, through the queue, one at a time.
//
//   StateMachine machine(sdk, {.initial = "idle", .events = {{"join", "idle"}, {"leave", "joined"}}});
//   machine.on("leave", [](const std::string& from, Args) { return StateMachine::sync("idle"); });
//
// A handler that answers `async()` ends its work with `transition` and then `notify_async_finish`. Hooks may
// drive the machine, but must not destroy it. An exception passes through and leaves the machine where it
// was.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vuvodez/core/kept_while_running.h"
#include "vuvodez/core/module.h"
#include "vuvodez/core/text.h"

namespace vuvodez {

// Switches the routine log lines of every machine; refusals are written regardless.
class StateMachineLog final : public Module {
 public:
  using Module::Module;

  void set_global_log_enable(bool is_on) { is_on_ = is_on; }
  bool is_on() const { return is_on_; }

 private:
  bool is_on_ = true;
};

class StateMachine {
 public:
  struct Event {
    std::string name;
    std::string from;  // An event that several states allow has an entry for each.
  };
  struct Definition {
    std::string initial = "none";
    std::vector<Event> events;
  };

  struct Outcome {
    bool finished = false;
    std::optional<std::string> target;
    Values values;  // For the hooks of the transition.
  };
  static Outcome sync() { return {true}; }
  static Outcome sync(std::string_view target, Values values = {});
  static Outcome async() { return {}; }

  using Handler = std::function<Outcome(const std::string& from, Args args)>;
  // `other` is the target for a leave hook and the from-state for an enter hook.
  using StateHook = std::function<void(const std::string& other, Args values)>;
  using ChangeHook = std::function<void(const std::string& from, const std::string& to, Args values)>;

  // An Error for an entry without a from-state.
  StateMachine(Sdk& sdk, const Definition& definition);
  // The same with a definition that many machines share, without a copy of its events for each.
  StateMachine(Sdk& sdk, std::shared_ptr<const Definition> definition);
  StateMachine(const StateMachine&) = delete;
  StateMachine& operator=(const StateMachine&) = delete;

  // An event without a handler stays current until its finish is reported.
  void on(std::string_view event, Handler handler);
  void on_leave(std::string_view state, StateHook hook);
  void on_enter(std::string_view state, StateHook hook);
  void on_state_change(ChangeHook hook);

  const std::string& current() const { return *current_; }
  const std::optional<std::string>& current_event() const { return current_event_; }
  bool is(std::string_view state) const { return *current_ == state; }
  bool can(std::string_view event) const;
  bool cannot(std::string_view event) const { return !can(event); }

  // Both run an allowed event at once, even while another is current; `add_event` logs a refusal.
  void handle_event(std::string_view event, Args args = {});
  void add_event(std::string_view event, Args args = {});
  // Runs the event when its turn comes, or drops it if it is not allowed then.
  void enqueue_event(std::string_view event, bool at_front = false, Args args = {});

  // Does nothing unless the machine is still in `from`, which allows some event and differs from `to`. The
  // views may be of `current()`.
  void transition(std::string_view from, std::string_view to, Args values = {});
  // The same from the current state.
  void transition_to(std::string_view to, Args values = {});

 private:
  struct State;

 public:
  // A state found by its name once, for a caller that moves to it often. It stays valid for the machine
  // that made it; given to any other machine, it is looked up there by its name.
  class Target {
   public:
    const std::string& name() const { return name_; }

   private:
    friend StateMachine;
    Target(uint64_t machine, State* state, std::string_view name)
        : machine_(machine), state_(state), name_(name) {}

    uint64_t machine_;
    State* state_;
    std::string name_;
  };
  // Names the state, as a hook on it would.
  Target target(std::string_view state);
  bool is(const Target& state) const {
    return state.machine_ == serial_ ? current_state_ == state.state_ : is(state.name_);
  }
  // Inline, for the callers that move often.
  void transition_to(const Target& to, Args values = {}) {
    if (to.machine_ != serial_) return transition_to(to.name_, values);
    move_to(to.state_, to.name_, values);  // This machine's, and never freed before it.
  }

  void on_event_begin(std::string_view event);
  // Ends the current event if it is the named one (or none is named), and in any case releases the next.
  void on_event_finish(std::optional<std::string_view> event = {});
  void notify_async_finish(std::optional<std::string_view> event = {}) { on_event_finish(event); }

  // Back to the initial state, without hooks. The queue stays.
  void reset();
  // Written while the machine log is on; the parts are joined only then.
  template <class... Parts>
  void log(const Parts&... parts) const {
    if (is_logging()) write_log(concat(parts...));
  }

 private:
  // A handful of names each, searched in order: one block for all of them instead of a node each.
  template <class T>
  using ByName = std::vector<std::pair<std::string, T>>;
  struct Submission {
    std::string name;
    Values params;
  };
  // A state that the definition or a hook names, found once by its name; it is never moved nor freed before
  // the machine.
  struct State {
    std::string name;
    bool allows_any = false;
    std::shared_ptr<const StateHook> leave;
    std::shared_ptr<const StateHook> enter;
  };
  // The hooks replaced while hooks run.
  using Running = KeptWhileRunning<std::shared_ptr<const void>>::Call;

  // Names the states of the events and enters the initial one.
  void name_states();
  bool run(std::string_view event, Args args);
  // `entering` is null for a state that nothing names; `to` is its name.
  void move_to(State* entering, std::string_view to, Args values);
  void end_event(std::optional<std::string_view> event);
  std::optional<Submission> take_allowed_submission();
  State* find_state(std::string_view name);
  State& state_named(std::string_view name);
  // Keeps the hook that is replaced alive while any hook runs, since it may be the one replacing itself.
  template <class Hook>
  void replace(std::shared_ptr<const Hook>& slot, Hook hook);
  bool is_logging() const;
  void write_log(std::string_view text) const;

  Sdk& sdk_;
  // Different for every machine that this process makes, so that a target knows its own.
  const uint64_t serial_;
  std::string initial_;
  // The name of the current state: its entry's own, or `unnamed_`.
  const std::string* current_ = &initial_;
  std::string unnamed_;
  // Null while the machine is in a state that neither the definition nor a hook names.
  State* current_state_ = nullptr;
  std::optional<std::string> current_event_;
  // A few dozen entries at most, searched in order: cheaper to build than an index for each machine.
  std::shared_ptr<const std::vector<Event>> events_;
  // A deque keeps each state where it is as states are added.
  std::deque<State> states_;
  // The states by name, searched without visiting each state.
  struct StateName {
    std::string_view name;
    uint64_t head;  // See head_of in the source.
    State* state;
  };
  std::vector<StateName> state_names_;
  ByName<std::shared_ptr<const Handler>> handlers_;
  std::shared_ptr<const ChangeHook> change_hook_;
  KeptWhileRunning<std::shared_ptr<const void>> retired_;
  std::deque<Submission> queue_;
};

}  // namespace vuvodez
