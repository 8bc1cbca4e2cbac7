// The intake of finished spans: held to a rate, turned into span records and handed to the trace store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vuvodez/apm/common/intake_settings.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class MivoSpan;

// What the collector reads of a span. The tracer's spans offer it through `TracedSpan`; a game brings its
// own.
class ApmSpan {
 public:
  virtual ~ApmSpan() = default;
  // Ids as the tracer holds them; a root's parent id is 0.
  virtual Value get_trace_id() const = 0;
  virtual Value get_span_id() const = 0;
  virtual Value get_parent_id() const = 0;
  // A map, or nil.
  virtual Value get_baggage() const = 0;
  // The span's own tag map, which the collector writes the baggage into.
  virtual Value get_tags() const = 0;
  virtual std::string get_operation_name() const = 0;
  // Milliseconds since 1970.
  virtual int64_t get_start() const = 0;
  virtual std::optional<int64_t> get_end() const = 0;
};

// A span of the SDK's tracer, seen as the collector reads it.
class TracedSpan final : public ApmSpan {
 public:
  explicit TracedSpan(const MivoSpan& span) : span_(span) {}
  Value get_trace_id() const override;
  Value get_span_id() const override;
  Value get_parent_id() const override;
  Value get_baggage() const override;
  Value get_tags() const override;
  std::string get_operation_name() const override;
  int64_t get_start() const override;
  std::optional<int64_t> get_end() const override;

 private:
  const MivoSpan& span_;
};

class TraceCollector final : public Module {
 public:
  explicit TraceCollector(Sdk& sdk) : Module(sdk), settings_(sdk, "trace", "apm_trace_collector") {}

  // Reads the settings, follows their changes, and creates the limiter of the scene "trace".
  void init() { settings_.init(); }
  // Drops the span while the package is not initialised or the collector is off, or when the limiter refuses.
  void collect(const ApmSpan& span);
  // The record that the trace store keeps for a span.
  static Value span_record(const ApmSpan& span);
  const TokenBucket* limiter() const { return settings_.limiter(); }

  // Spans do not cross the bridge.
  void describe(Exports& exports) override;

 private:
  IntakeSettings settings_;
};

}  // namespace vuvodez
