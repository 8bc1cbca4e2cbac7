// The performance-monitoring package is optional. Those who report to it look it up here.
#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "vuvodez/core/module.h"

namespace vuvodez {

class MivoSpan;

// What the rest of the SDK asks of the package.
class PerformanceMonitor {
 public:
  enum class Method { kGet = 1, kPost = 2 };

  virtual ~PerformanceMonitor() = default;

  // Starts collecting; the network diagnostics vendor calls it when it starts.
  virtual void init() = 0;
  virtual void post(std::string_view event_name, const Value& labels, const Value& trace_id,
                    std::string_view message, const Value& stats) = 0;
  virtual void collect(const MivoSpan& span) = 0;
  virtual void add_dynamic_label(std::string_view key, Callback value_of) = 0;
  virtual void count_platform_api_call(std::string_view server, std::string_view api, const Value& status,
                                       const Value& cost_ms, Method method) = 0;
};

// Holds the package's own monitor from its first use; tests may provide another.
class ApmPackage final : public Module {
 public:
  using Module::Module;

  void load() override;

  // Null while the package is absent.
  PerformanceMonitor* monitor() const { return monitor_.get(); }
  // Starts the package when it is present.
  void init() {
    if (monitor_) monitor_->init();
  }
  // Replaces the package's monitor; comes before the first event, since the event bridge looks only once.
  void provide(std::unique_ptr<PerformanceMonitor> monitor) { monitor_ = std::move(monitor); }

 private:
  std::unique_ptr<PerformanceMonitor> monitor_;
};

}  // namespace vuvodez
