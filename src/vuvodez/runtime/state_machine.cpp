#include "vuvodez/runtime/state_machine.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>

#include "vuvodez/core/error.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr size_t kFewNames = 8;

// The from-state is often a view of the current.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.data() == b.data() || same_text(a, b));
}

// A name's first eight bytes in one word, zero-padded: two names of up to eight bytes are the same when their
// sizes and heads are.
uint64_t head_of(std::string_view name) {
  uint64_t head = 0;
  if (name.size() >= sizeof head) {
    std::memcpy(&head, name.data(), sizeof head);
    return head;
  }
  for (size_t at = 0; at < name.size(); ++at) {
    head |= uint64_t{static_cast<uint8_t>(name[at])} << (CHAR_BIT * at);
  }
  return head;
}

template <class Named>
auto* entry_named(std::vector<Named>& entries, std::string_view name) {
  for (auto& named : entries) {
    if (named.first == name) return &named;
  }
  return static_cast<Named*>(nullptr);
}

uint64_t next_serial() {
  static std::atomic<uint64_t> made{0};
  return ++made;
}

}  // namespace

template <class Hook>
void StateMachine::replace(std::shared_ptr<const Hook>& slot, Hook hook) {
  auto shared = hook ? std::make_shared<const Hook>(std::move(hook)) : nullptr;
  retired_.retire(slot);
  slot = std::move(shared);
}

StateMachine::Outcome StateMachine::sync(std::string_view target, Values values) {
  return {true, std::string(target), std::move(values)};
}

StateMachine::StateMachine(Sdk& sdk, const Definition& definition)
    : sdk_(sdk),
      serial_(next_serial()),
      initial_(definition.initial),
      events_(std::make_shared<const std::vector<Event>>(definition.events)) {
  name_states();
}

StateMachine::StateMachine(Sdk& sdk, std::shared_ptr<const Definition> definition)
    : sdk_(sdk),
      serial_(next_serial()),
      initial_(definition->initial),
      events_(definition, &definition->events) {
  name_states();
}

void StateMachine::name_states() {
  state_names_.reserve(kFewNames);
  for (const Event& event : *events_) {
    require(!event.from.empty(), "an event needs a from-state");
    state_named(event.from).allows_any = true;
  }
  current_state_ = &state_named(initial_);
  current_ = &current_state_->name;
}

inline StateMachine::State* StateMachine::find_state(std::string_view name) {
  const uint64_t head = head_of(name);
  for (const StateName& known : state_names_) {
    if (known.head == head && known.name.size() == name.size() &&
        (name.size() <= sizeof head || known.name == name)) {
      return known.state;
    }
  }
  return nullptr;
}

StateMachine::State& StateMachine::state_named(std::string_view name) {
  if (State* state = find_state(name)) return *state;
  State& added = states_.emplace_back(State{std::string(name)});
  state_names_.push_back({added.name, head_of(added.name), &added});
  if (!current_state_ && *current_ == name) {
    current_state_ = &added;
    current_ = &added.name;
  }
  return added;
}

void StateMachine::on(std::string_view event, Handler handler) {
  if (auto* named = entry_named(handlers_, event)) return replace(named->second, std::move(handler));
  if (!handler) return;
  if (handlers_.empty()) handlers_.reserve(kFewNames);
  handlers_.emplace_back(std::string(event), std::make_shared<const Handler>(std::move(handler)));
}

void StateMachine::on_leave(std::string_view state, StateHook hook) {
  replace(state_named(state).leave, std::move(hook));
}

void StateMachine::on_enter(std::string_view state, StateHook hook) {
  replace(state_named(state).enter, std::move(hook));
}

void StateMachine::on_state_change(ChangeHook hook) { replace(change_hook_, std::move(hook)); }

bool StateMachine::can(std::string_view event) const {
  if (!current_state_ || !current_state_->allows_any) {
    sdk_.use<Log>().plain("can event check false, current:", *current_, ", event:", event);
    return false;
  }
  return std::any_of(events_->begin(), events_->end(), [&](const Event& allowed) {
    return allowed.from == *current_ && allowed.name == event;
  });
}

void StateMachine::handle_event(std::string_view event, Args args) {
  const std::string name(event);  // The view may be of `current_event`.
  if (can(name) && run(name, args)) on_event_finish(name);
}

void StateMachine::add_event(std::string_view event, Args args) {
  if (can(event)) return handle_event(event, args);
  sdk_.use<Log>().plain("base#utils", "not support event: ", event, " ,in current state: ", *current_);
}

void StateMachine::enqueue_event(std::string_view event, bool at_front, Args args) {
  log("enqueue_event, current_event:", current_event_, ", enqueue event:", event);
  queue_.insert(at_front ? queue_.begin() : queue_.end(), {std::string(event), Values(args)});
  log("enqueue_event at queue ", at_front ? "front:" : "tail:", event);
  if (current_event_) {
    return log("enqueue_event has current event, wait for current event finish:", *current_event_);
  }
  log("enqueue_event no current event, try pick event from queue head");
  on_event_finish();
}

// Whether the handler has finished the event.
bool StateMachine::run(std::string_view event, Args args) {
  const std::string from = *current_;
  on_event_begin(event);
  const auto* handler = entry_named(handlers_, event);
  if (!handler || !handler->second) return false;
  Outcome outcome;
  {
    const Running running(retired_);
    outcome = (*handler->second)(from, args);
  }
  if (outcome.target) transition(from, *outcome.target, outcome.values);
  return outcome.finished;
}

void StateMachine::transition(std::string_view from, std::string_view to, Args values) {
  if (same_name(from, *current_)) transition_to(to, values);
}

StateMachine::Target StateMachine::target(std::string_view state) {
  State& named = state_named(state);
  return Target(serial_, &named, named.name);
}

void StateMachine::transition_to(std::string_view to, Args values) { move_to(find_state(to), to, values); }

void StateMachine::move_to(State* const entering, std::string_view to, Args values) {
  if (!current_state_ || !current_state_->allows_any) return;
  State& leaving = *current_state_;
  if (entering == &leaving) return;  // A target that nothing names differs from any named state.
  // A target that nothing names has no hooks, and is held here since the view may change under them.
  const std::optional<std::string> unnamed = entering ? std::nullopt : std::optional<std::string>(to);
  const std::string& target = entering ? entering->name : *unnamed;
  const Running running(retired_);
  if (leaving.leave) (*leaving.leave)(target, values);
  // The leave hook may have given the target its first hook.
  current_state_ = entering ? entering : find_state(target);
  if (current_state_) {
    current_ = &current_state_->name;
  } else {
    unnamed_ = target;
    current_ = &unnamed_;
  }
  if (current_state_ && current_state_->enter) (*current_state_->enter)(leaving.name, values);
  if (change_hook_) (*change_hook_)(leaving.name, target, values);
}

void StateMachine::on_event_begin(std::string_view event) {
  log("on_event_begin: ", event);
  current_event_ = std::string(event);
}

void StateMachine::on_event_finish(std::optional<std::string_view> event) {
  end_event(event);
  while (const std::optional<Submission> next = take_allowed_submission()) {
    log("on_event_finish process event:", next->name);
    if (!run(next->name, next->params)) return;
    end_event(next->name);
  }
}

void StateMachine::end_event(std::optional<std::string_view> event) {
  if (event && current_event_ != *event) return;
  log("on_event_finish：", event);
  current_event_.reset();
}

std::optional<StateMachine::Submission> StateMachine::take_allowed_submission() {
  while (!queue_.empty()) {
    Submission head = std::move(queue_.front());
    queue_.pop_front();
    if (can(head.name)) return head;
    sdk_.use<Log>().plain("on_event_finish cannot process event, remove it:", head.name);
  }
  return std::nullopt;
}

void StateMachine::reset() {
  current_state_ = find_state(initial_);
  current_ = &current_state_->name;
  current_event_.reset();
}

bool StateMachine::is_logging() const { return sdk_.use<StateMachineLog>().is_on(); }

void StateMachine::write_log(std::string_view text) const { sdk_.use<Log>().plain(text); }

}  // namespace vuvodez
