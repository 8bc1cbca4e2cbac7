#include "vuvodez/log/tracing/span.h"

#include <cmath>

#include "vuvodez/log/tracing/tracer.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez {
namespace {

constexpr int64_t kUnknownTime = 0;

}  // namespace

MivoSpan::MivoSpan(MivoTracer& tracer, std::string operation_name, MivoSpanContext context, int64_t start_ms,
                   Value tags, std::vector<MivoReference> references)
    : tracer_(tracer),
      operation_name_(std::move(operation_name)),
      context_(std::move(context)),
      tags_(std::move(tags)),
      references_(std::move(references)),
      start_clock_(tracer.sdk().use<ServerTime>().system_clock()),
      start_ms_(start_ms) {}

const std::string& MivoSpan::get_service_name() const { return tracer_.get_service_name(); }

void MivoSpan::set_tag(std::string_view key, const Value& value) {
  if (!value.is_nil()) tags_.set(key, value);
}

void MivoSpan::log_kv(Value fields, std::optional<int64_t> timestamp, std::string message) {
  logs_.push_back({timestamp, std::move(message), std::move(fields)});
}

void MivoSpan::set_baggage_item(std::string_view key, std::optional<std::string_view> value) {
  if (value) tracer_.set_baggage_item(*this, key, *value);
}

std::optional<std::string> MivoSpan::get_baggage_item(std::string_view key) const {
  return context_.get_baggage_item(key);
}

void MivoSpan::finish_now() { finish(tracer_.sdk().use<ServerTime>().time_ms()); }

void MivoSpan::finish(int64_t end_ms) {
  if (warn_if_finished()) return;
  const ServerTime& clocks = tracer_.sdk().use<ServerTime>();
  const bool is_local_time = end_ms == kUnknownTime;
  if (is_local_time) {
    end_ms = clocks.system_ms();
    set_tag("span.local_time", "1");
  }
  if (is_local_time || start_ms_ == kUnknownTime) {
    start_ms_ = end_ms - static_cast<int64_t>(std::ceil(clocks.system_clock() - start_clock_));
  }
  end_ms_ = end_ms;
  finish_with_duration(end_ms - start_ms_);
}

void MivoSpan::finish_with_duration(int64_t ms) {
  if (warn_if_finished()) return;
  is_finished_ = true;
  duration_ms_ = ms;
  tracer_.report_span(*this);
}

bool MivoSpan::warn_if_finished() const {
  if (!is_finished_) return false;
  tracer_.sdk().use<Log>().warn(kTracingLogTag,
                                "Span has already been finished; will not be reported again.");
  return true;
}

}  // namespace vuvodez
