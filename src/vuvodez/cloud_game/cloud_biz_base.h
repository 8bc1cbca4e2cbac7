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

  // Replaces the machine, queue included. Work that the old one started is delivered to this one.
  StateMachine& build(const StateMachine::Definition& definition);
  bool is_built() const { return machine_ != nullptr; }
  StateMachine& machine() { return *machine_; }

  void enqueue(std::string_view event, Values args = {});
  void enqueue_at_front(std::string_view event, Values args = {});
  void finish(std::string_view event);
  // From the current state.
  void transition_to(std::string_view to, Args args = {});
  // The machine's own text: it follows the transitions, and lives until a build replaces the machine.
  const std::string& current() const;

  // The live record {state}.
  const Value& record() const { return record_; }
  void set_state(std::string_view state);

  ListenerList& listeners() { return listeners_; }

 private:
  Sdk& sdk_;
  std::string tag_;
  std::shared_ptr<StateMachine> machine_;
  Value record_ = map();
  // The state names as texts, made once each, so that a transition allocates nothing. A handful, searched in
  // order.
  std::vector<Value> state_texts_;
  ListenerList listeners_;
};

}  // namespace vuvodez
