/*
 * Turns a finished span into a record with trace ids, times and attributes, and submits it to the
 * store. `TracedSpan` forwards the reads to a tracer span that it refers to and does not own, so
 * that span must outlive it. `collect` applies the switches and the rate limiter first, then has
 * `span_record` build the record.
 */
#include "vuvodez/apm/trace/collector.h"

#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/store/store.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/tracing/span.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_trace_collector";
constexpr std::string_view kNoOperation = "empty_oper";
// Six zeros appended as text multiply by a million: 1700000000123 ms becomes
// "1700000000123000000".
constexpr std::string_view kMsToNano = "000000";

// A root may carry its missing parent as nil, 0 or "0"; its record gets no parentSpanId.
bool is_root(const Value& parent_id) { return parent_id.is_nil() || parent_id == 0 || parent_id == "0"; }

}  // namespace

Value TracedSpan::get_trace_id() const { return span_.context().get_trace_id(); }
Value TracedSpan::get_span_id() const { return span_.context().get_span_id(); }
Value TracedSpan::get_parent_id() const { return span_.context().get_parent_id(); }
Value TracedSpan::get_baggage() const {
  const Value baggage = map();
  for (const auto& [key, value] : span_.context().get_baggage()) baggage.set(key, value);
  return baggage;
}
Value TracedSpan::get_tags() const { return span_.get_tags(); }
std::string TracedSpan::get_operation_name() const { return span_.get_operation_name(); }
int64_t TracedSpan::get_start() const { return span_.get_start(); }
std::optional<int64_t> TracedSpan::get_end() const { return span_.get_end(); }

Value TraceCollector::span_record(const ApmSpan& span) {
  const std::string name = span.get_operation_name();
  const Value record = map({{"traceId", span.get_trace_id()},
                            {"spanId", span.get_span_id()},
                            {"name", name.empty() ? std::string(kNoOperation) : name},
                            {"startTimeUnixNano", concat(span.get_start(), kMsToNano)}});
  if (const Value parent = span.get_parent_id(); !is_root(parent)) record.set("parentSpanId", parent);
  // A span without an end gets no endTimeUnixNano key.
  if (const auto end = span.get_end()) record.set("endTimeUnixNano", concat(*end, kMsToNano));
  // The record gets its own table: the baggage must not land among the span's tags.
  const Value tags = span.get_tags();
  Value attributes = tags.is_table() ? shallow_copy(tags) : map();
  if (const Value baggage = span.get_baggage(); baggage.is_table()) {
    for (const auto& [key, value] : baggage.entries()) attributes.put(key, value);
  }
  record.set("attributes", attributes);
  return record;
}

void TraceCollector::collect(const ApmSpan& span) {
  use<Apm>().guard([&] {
    Log& log = use<Log>();
    if (!settings_.is_enabled()) return log.warn(kTag, "trace collect is not enabled");
    if (!use<Apm>().is_initialized()) return log.warn(kTag, "dorix sdk has not initialized");
    // Asked last, so spans turned away by the checks above never reach the limiter, and a refused
    // span costs no record tables.
    if (!settings_.allow()) return log.debug(kTag, "trace collect is rejected by ratelimiter");
    use<ApmStore>().submit_trace(span_record(span));
  });
}

void TraceCollector::describe(Exports& exports) { exports.function("init", &TraceCollector::init); }

}  // namespace vuvodez
