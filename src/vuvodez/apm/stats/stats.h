// The registry of stats modules. A stats module gathers metrics under a namespace, a calculation function
// that gives a table of values at each collection, or both; the collector reads every enabled one.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/apm/common/metrics.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class StatsRegistry;

class Stats {
 public:
  using Listed = std::map<std::string, std::shared_ptr<Metric>, std::less<>>;

  Stats(StatsRegistry& registry, std::string name, std::string name_space, bool enabled)
      : registry_(registry), name_(std::move(name)), namespace_(std::move(name_space)), enabled_(enabled) {}
  Stats(const Stats&) = delete;
  Stats& operator=(const Stats&) = delete;

  const std::string& name() const { return name_; }
  const std::string& get_namespace() const { return namespace_; }
  bool is_enabled() const { return enabled_; }
  void enable() { enabled_ = true; }
  void disable() { enabled_ = false; }

  // Replaces a listed metric of the same name.
  void add(std::shared_ptr<Metric> metric);
  Metric* get(std::string_view name) const;
  // The name stays taken in the metric model.
  void remove(const Metric& metric);
  const Listed& metrics() const { return metrics_; }

  // Each creates the metric, lists it and gives it; null when the metric model refuses it.
  std::shared_ptr<Counter> new_counter(std::string_view name, bool clearable = false, bool verbose = false);
  std::shared_ptr<Gauge> new_gauge(std::string_view name);
  std::shared_ptr<Gauge> new_gauge_with_func(std::string_view name, bool verbose, Callback function);
  std::shared_ptr<Aggregate> new_aggregate(std::string_view name, bool verbose = false);

  // Asked at each collection for a table from value name to value; replaces an earlier function. The
  // arguments are spread, or one empty list is handed over when there are none.
  void set_calc_func(Callback function, Value args = list());
  const Callback& calc_func() const { return calc_func_; }
  const Value& calc_args() const { return calc_args_; }

  // Leaves the registry and empties the list; the names stay taken.
  void destroy();

 private:
  StatsRegistry& registry_;
  std::string name_;
  std::string namespace_;
  bool enabled_;
  Listed metrics_;
  Callback calc_func_;
  Value calc_args_;
};

class StatsRegistry final : public Module {
 public:
  using Instances = std::map<std::string, std::shared_ptr<Stats>, std::less<>>;

  using Module::Module;

  // Null for a namespace that breaks the metric-name rule or a name that is taken. The namespace keeps
  // its first 6 bytes.
  std::shared_ptr<Stats> new_stats(std::string_view name, const Value& name_space);
  Stats* get(std::string_view name) const;
  const Instances& get_instances() const { return instances_; }

  void describe(Exports& exports) override;

 private:
  friend Stats;
  void forget(std::string_view name);

  Instances instances_;
};

// The namespace of a metric name: at most this many bytes.
inline constexpr size_t kMaxNamespaceBytes = 6;

}  // namespace vuvodez
