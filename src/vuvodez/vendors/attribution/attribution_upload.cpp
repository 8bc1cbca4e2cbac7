#include "vuvodez/vendors/attribution/attribution_upload.h"

#include <memory>

#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/vendors/home/qk_protocol.h"

namespace vuvodez {
namespace {

constexpr std::string_view kSource = "vuvodez";
constexpr int kContentType = 2;

}  // namespace

bool RetryCounter::take() {
  if (count_ >= limit_) {
    count_ = 0;
    return false;
  }
  ++count_;
  return true;
}

void wait_bounded(Sdk& sdk, const std::function<void(Callback on_answer)>& start, Callback on_answer,
                  Callback on_timeout) {
  auto is_settled = std::make_shared<bool>(false);
  sdk.use<Timer>().once(kAttributionStepWait, [is_settled, on_timeout] {
    if (!std::exchange(*is_settled, true)) on_timeout();
  });
  start([is_settled, on_answer](Args answer) {
    if (!std::exchange(*is_settled, true)) on_answer.apply(answer);
  });
}

void AttributionUpload::request_platform_service() {
  const std::string event_name(record_["error_code"].is_nil() ? names_.success_event : names_.failure_event);
  sdk_.use<Stat>().get_jf_format_data(event_name, record_, [this](const Value& formatted) {
    const Value data =
        map({{"contentType", kContentType}, {"logNum", 1}, {"logValue", Value(json::encode(formatted))}});
    const Value scene = names_.use_scene.empty() ? Value() : Value(names_.use_scene);
    wait_bounded(
        sdk_,
        [this, data, scene](Callback on_answer) {
          sdk_.use<QkProtocol>().post(QkProtocol::SERVICE::LOG, data, on_answer, kSource, scene);
        },
        [this](bool succ, const Value& code, const Value& msg) {
          if (!succ) return request_platform_service_retry_action(code, msg, false);
          retries_.reset();
          final_report();
        },
        [this] {
          sdk_.use<Stat>().stat_action(concat(names_.action, "_req_platform_timeout"), {}, false);
          request_platform_service_retry_action({}, {}, true);
        });
  });
}

void AttributionUpload::request_platform_service_retry_action(const Value& code, const Value& msg,
                                                              bool is_timeout) {
  if (retries_.take()) {
    if (is_timeout) return request_platform_service();
    sdk_.use<Timer>().once(kAttributionStepWait, [this] { request_platform_service(); });
    return;
  }
  record_.set("error_code", names_.failure_code);
  record_.set("sub_error_code", code.is_number() ? code : Value());
  record_.set("sub_error_msg", msg.is_text() ? msg : Value());
  final_report();
}

void AttributionUpload::final_report() {
  record_.set("is_priority_high", true);
  const bool succ = record_["error_code"].is_nil();
  sdk_.use<Stat>().stat_action(concat(names_.action, succ ? "_succ" : "_fail"), {}, succ, record_);
}

}  // namespace vuvodez
