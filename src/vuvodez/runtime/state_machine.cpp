#include "vuvodez/runtime/state_machine.h"

#include <algorithm>

#include "vuvodez/core/error.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr size_t kFewNames = 8;

// A share of it, since a hook may replace itself; null when there is none.
template <class Hook>
std::shared_ptr<const Hook> hook_named(
    const std::vector<std::pair<std::string, std::shared_ptr<const Hook>>>& hooks, std::string_view name) {
  for (const auto& named : hooks) {
    if (named.first == name) return *named.second ? named.second : nullptr;
  }
  return nullptr;
}

template <class Hook>
void set_named(std::vector<std::pair<std::string, std::shared_ptr<const Hook>>>& hooks, std::string_view name,
               Hook hook) {
  auto shared = std::make_shared<const Hook>(std::move(hook));
  for (auto& named : hooks) {
    if (named.first == name) {
      named.second = std::move(shared);
      return;
    }
  }
  if (hooks.empty()) hooks.reserve(kFewNames);
  hooks.emplace_back(std::string(name), std::move(shared));
}

}  // namespace

StateMachine::Outcome StateMachine::sync(std::string_view target, Values values) {
  return {true, std::string(target), std::move(values)};
}

StateMachine::StateMachine(Sdk& sdk, const Definition& definition)
    : sdk_(sdk), initial_(definition.initial), current_(initial_), events_(definition.events) {
  for (const Event& event : events_) require(!event.from.empty(), "an event needs a from-state");
}

void StateMachine::on(std::string_view event, Handler handler) {
  set_named(handlers_, event, std::move(handler));
}

void StateMachine::on_leave(std::string_view state, StateHook hook) {
  set_named(leave_hooks_, state, std::move(hook));
}

void StateMachine::on_enter(std::string_view state, StateHook hook) {
  set_named(enter_hooks_, state, std::move(hook));
}

void StateMachine::on_state_change(ChangeHook hook) {
  change_hook_ = hook ? std::make_shared<const ChangeHook>(std::move(hook)) : nullptr;
}

bool StateMachine::can(std::string_view event) const {
  if (!allows_any(current_)) {
    sdk_.use<Log>().plain("can event check false, current:", current_, ", event:", event);
    return false;
  }
  return std::any_of(events_.begin(), events_.end(),
                     [&](const Event& allowed) { return allowed.from == current_ && allowed.name == event; });
}

bool StateMachine::allows_any(std::string_view state) const {
  return std::any_of(events_.begin(), events_.end(),
                     [&](const Event& allowed) { return allowed.from == state; });
}

void StateMachine::handle_event(std::string_view event, Args args) {
  const std::string name(event);  // The view may be of `current_event`.
  if (can(name) && run(name, args)) on_event_finish(name);
}

void StateMachine::add_event(std::string_view event, Args args) {
  if (can(event)) return handle_event(event, args);
  sdk_.use<Log>().plain("base#utils", "not support event: ", event, " ,in current state: ", current_);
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
  const std::string from = current_;
  on_event_begin(event);
  const auto handler = hook_named(handlers_, event);
  if (!handler) return false;
  const Outcome outcome = (*handler)(from, args);
  if (outcome.target) transition(from, *outcome.target, outcome.values);
  return outcome.finished;
}

void StateMachine::transition(std::string from, std::string to, Args values) {
  if (from != current_ || !allows_any(from) || from == to) return;
  if (const auto leave = hook_named(leave_hooks_, from)) (*leave)(to, values);
  current_ = to;
  if (const auto enter = hook_named(enter_hooks_, to)) (*enter)(from, values);
  if (const auto changed = change_hook_) (*changed)(from, to, values);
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
  current_ = initial_;
  current_event_.reset();
}

bool StateMachine::is_logging() const { return sdk_.use<StateMachineLog>().is_on(); }

void StateMachine::write_log(std::string_view text) const { sdk_.use<Log>().plain(text); }

}  // namespace vuvodez
