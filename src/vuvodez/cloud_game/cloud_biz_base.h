// What the two business machines of cloud play share: the check of the cloud server configuration with its
// network-error dialog, and the wiring of a machine: one queue of events (results at the head, requests at
// the tail; an event that its state does not allow when its turn comes is dropped), a one-field record
// {state} and an ordered listener list.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/cloud_game/listener_list.h"
#include "vuvodez/core/kept_while_running.h"
#include "vuvodez/core/module.h"
#include "vuvodez/runtime/state_machine.h"

namespace vuvodez {

// `cloud_biz_base_statemachine`.
class CloudBizBase final : public Module {
 public:
  using Module::Module;

  // callback(true) or callback(false, code, message). Answered at once after one request succeeded.
  void static_check_cloud_config(Callback callback);
  // The network-error dialog; its second button calls retry_callback.
  void static_show_error_retry_ui(const Value& code, const Value& message, Callback retry_callback);

  void describe(Exports& exports) override;
};

class BizMachine {
 public:
  BizMachine(Sdk& sdk, std::string tag) : sdk_(sdk), tag_(std::move(tag)) {}

  // Replaces the machine, queue included. Work that the old one started is delivered to this one; the old
  // one lives until the outermost call into this object returns, since its own handler may be the builder.
  StateMachine& build(const StateMachine::Definition& definition);
  bool is_built() const { return machine_ != nullptr; }
  StateMachine& machine() { return *machine_; }

  void enqueue(std::string_view event, Values args = {});
  void enqueue_at_front(std::string_view event, Values args = {});
  void finish(std::string_view event);
  // From the current state.
  void transition_to(std::string_view to, Args args = {}) {
    const Driving driving(retired_);
    if (machine_) machine_->transition_to(to, args);
  }
  // A target of a machine that a build has replaced is found by its name in the new one.
  void transition_to(const StateMachine::Target& to, Args args = {}) {
    const Driving driving(retired_);
    if (machine_) machine_->transition_to(to, args);
  }
  // The machine's own text: it follows the transitions, and lives until a build replaces the machine.
  const std::string& current() const {
    static const std::string kBeforeBuild = "idle";
    return machine_ ? machine_->current() : kBeforeBuild;
  }

  // The live record {state}.
  const Value& record() const { return record_; }
  void set_state(std::string_view state) { set_state_text(state_text(state)); }
  // The text of a state name, made once; a hook that sets its state at every entry takes it beforehand.
  const Value& state_text(std::string_view state);
  void set_state_text(const Value& text) { state_field_.set(record_, text); }

  ListenerList& listeners() { return listeners_; }

 private:
  using Driving = KeptWhileRunning<std::unique_ptr<StateMachine>>::Call;

  Sdk& sdk_;
  std::string tag_;
  std::unique_ptr<StateMachine> machine_;
  // Machines replaced by a build while a call into the machine runs.
  KeptWhileRunning<std::unique_ptr<StateMachine>> retired_;
  Value record_ = map();
  FieldSlot state_field_{"state"};
  // The state names as texts, made once each, so that a transition allocates nothing. A handful, searched in
  // order; a copy stays valid when the list grows.
  std::vector<Value> state_texts_;
  ListenerList listeners_;
};

}  // namespace vuvodez
