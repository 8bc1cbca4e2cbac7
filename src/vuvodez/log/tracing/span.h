// One timed operation of a trace. It is reported once, at its first finish. Times are milliseconds since
// 1970.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vuvodez/core/value.h"
#include "vuvodez/log/tracing/span_context.h"

namespace vuvodez {

class MivoTracer;

// It must not be finished once its tracer is gone.
class MivoSpan {
 public:
  struct LogEntry {
    std::optional<int64_t> time;
    std::string message;
    Value fields;
  };

  // Made by SpanBuilder. A start of 0 means that the server's time is not known yet.
  MivoSpan(MivoTracer& tracer, std::string operation_name, MivoSpanContext context, int64_t start_ms,
           Value tags, std::vector<MivoReference> references);

  const MivoSpanContext& context() const { return context_; }
  MivoTracer& tracer() const { return tracer_; }
  const std::string& get_service_name() const;
  const std::vector<MivoReference>& get_refrences() const { return references_; }
  std::string to_string() const { return {}; }

  const std::string& get_operation_name() const { return operation_name_; }
  void set_operation_name(std::string name) { operation_name_ = std::move(name); }

  // A nil value is ignored.
  void set_tag(std::string_view key, const Value& value);
  const Value& get_tags() const { return tags_; }

  void log_kv(Value fields, std::optional<int64_t> timestamp = {}, std::string message = {});
  const std::vector<LogEntry>& get_logs() const { return logs_; }

  // An absent value is ignored.
  void set_baggage_item(std::string_view key, std::optional<std::string_view> value);
  std::optional<std::string> get_baggage_item(std::string_view key) const;
  void each_baggage_item() const {}

  // An end of 0 means that the server's time is not known: the span is then dated by the device's clock and
  // tagged "span.local_time".
  void finish(int64_t end_ms);
  void finish_now();
  void finish_with_duration(int64_t ms);
  bool is_finish() const { return is_finished_; }

  int64_t get_start() const { return start_ms_; }
  std::optional<int64_t> get_end() const { return end_ms_; }
  int64_t get_duration() const { return duration_ms_; }

 private:
  friend MivoTracer;
  bool warn_if_finished() const;

  MivoTracer& tracer_;
  std::string operation_name_;
  MivoSpanContext context_;
  Value tags_;
  std::vector<MivoReference> references_;
  std::vector<LogEntry> logs_;
  double start_clock_;
  int64_t start_ms_;
  std::optional<int64_t> end_ms_;
  int64_t duration_ms_ = 0;
  bool is_finished_ = false;
};

using SpanPtr = std::shared_ptr<MivoSpan>;

}  // namespace vuvodez
