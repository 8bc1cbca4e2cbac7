// A performance monitor that remembers what it is given.
#pragma once

#include <memory>
#include <utility>

#include "vuvodez/apm/apm_package.h"
#include "vuvodez/log/tracing/span.h"

namespace vuvodez::test {

// Each kind of call is kept in a public Value, so a test can compare it with JSON or assign a
// fresh list() between rounds.
class RecordingMonitor final : public PerformanceMonitor {
 public:
  static RecordingMonitor& install(Sdk& sdk);

  void init() override { ++inits; }
  void post(std::string_view event_name, const Value& labels, const Value& trace_id, std::string_view message,
            const Value& stats) override {
    events.push(map({{"name", event_name},
                     {"labels", labels},
                     {"trace_id", trace_id},
                     {"msg", message},
                     {"stats", stats}}));
  }
  void collect(const MivoSpan& span) override { spans.push(span.get_operation_name()); }
  // Keyed by name, so adding a label again replaces the earlier callback.
  void add_dynamic_label(std::string_view key, Callback value_of) override { labels.set(key, value_of); }
  void count_platform_api_call(std::string_view server, std::string_view api, const Value& status,
                               const Value& cost_ms, Method method) override {
    // The method is stored as a number so that it can be compared in JSON.
    api_calls.push(list({server, api, status, cost_ms, static_cast<int>(method)}));
  }

  Value events = list(), spans = list(), labels = map(), api_calls = list();
  int inits = 0;
};

// The reference is taken before the move, which leaves the local pointer null. The object itself
// stays where it is and now belongs to the package, so the reference is good for as long as the
// package keeps it.
inline RecordingMonitor& RecordingMonitor::install(Sdk& sdk) {
  auto owned = std::make_unique<RecordingMonitor>();
  RecordingMonitor& monitor = *owned;
  sdk.use<ApmPackage>().provide(std::move(owned));
  return monitor;
}

}  // namespace vuvodez::test
