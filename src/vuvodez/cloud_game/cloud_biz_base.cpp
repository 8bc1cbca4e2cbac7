/*
 * Passes the cloud configuration check and its error dialog on to the adapter and the UI, and
 * keeps one state machine replaceable while it runs. `build` parks the old machine in `retired_`
 * before it makes the new one, and `enqueue`, `enqueue_at_front` and `finish` open a `Driving`
 * scope on that store before they touch `machine_`. Until the first `build` these three do
 * nothing, so an event sent earlier is lost.
 */
#include "vuvodez/cloud_game/cloud_biz_base.h"

#include <algorithm>

#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_connect_statemachine.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_ui.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "CLOUD_BIZ_BASE";

}  // namespace

void CloudBizBase::static_check_cloud_config(Callback callback) {
  // On success only `true` is passed on; on failure the adapter's second and third values become
  // code and message.
  use<CloudAdapter>().request_cloud_server_config([this, callback](Args answer) {
    if (answer[0].truthy()) {
      callback(true);
      return;
    }
    use<Log>().warn(kTag, "check cloud config failed: ", answer[1], " ", answer[2]);
    callback(false, answer[1], answer[2]);
  });
}

void CloudBizBase::static_show_error_retry_ui(const Value& code, const Value& message,
                                              Callback retry_callback) {
  use<Log>().warn(kTag, "show error retry ui: ", code, " ", message);
  use<CloudStat>().stat_action_fail("show_error_retry_ui", {}, code, message);
  use<CloudUi>()._show_network_error_retry(ErrorType::NetworkError, code, retry_callback);
}

void CloudBizBase::describe(Exports& exports) {
  exports.function("static_check_cloud_config", &CloudBizBase::static_check_cloud_config);
  exports.function("static_show_error_retry_ui", &CloudBizBase::static_show_error_retry_ui);
}

StateMachine& BizMachine::build(const StateMachine::Definition& definition) {
  retired_.retire(machine_);
  machine_ = std::make_unique<StateMachine>(sdk_, definition);
  return *machine_;
}

void BizMachine::enqueue(std::string_view event, Values args) {
  const Driving driving(retired_);
  if (machine_) machine_->enqueue_event(event, false, args);
}

void BizMachine::enqueue_at_front(std::string_view event, Values args) {
  const Driving driving(retired_);
  if (machine_) machine_->enqueue_event(event, true, args);
}

void BizMachine::finish(std::string_view event) {
  const Driving driving(retired_);
  if (machine_) machine_->notify_async_finish(event);
}

// The reference points into `state_texts_`, so adding another new name can move the element; keep
// a copy of the Value, not the reference.
const Value& BizMachine::state_text(std::string_view state) {
  const auto text = std::find_if(state_texts_.begin(), state_texts_.end(),
                                 [state](const Value& known) { return same_text(known.view(), state); });
  return text != state_texts_.end() ? *text : state_texts_.emplace_back(state);
}

}  // namespace vuvodez
