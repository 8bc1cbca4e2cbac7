// Reads every enabled stats module once per interval into one flat collection and hands it to the store, and
// applies the centre's changes of the statistics settings.
#pragma once

#include <memory>
#include <optional>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class Counter;

class StatsCollector final : public Module {
 public:
  using Module::Module;

  // Makes its counter in the package's own statistics.
  void load() override;
  // Runs once from the package start-up.
  void init();
  // Starts the timer chain when it is stopped; a given interval replaces the current one.
  void start(std::optional<double> interval = std::nullopt);
  // The pending timer still collects once, also when a start follows before it fires.
  void stop();
  // One collection handed to the store.
  void process();
  // One collection: reported name to value.
  Value collect();
  // The period of timers set from then on; one that is no finite number of at least 1 s is refused, logged.
  void set_interval(double seconds);
  // Seconds between collections, and the divisor of call rates.
  double interval() const { return interval_; }

  void describe(Exports& exports) override;

 private:
  void schedule(Generation::Mark chain);
  void on_update(std::string_view key, const Value& value);

  double interval_ = 60;
  bool is_stopping_ = true;
  Generation chains_;  // A start begins a new chain; a stopped one ends at its pending timer.
  std::shared_ptr<Counter> collector_cost_;
};

// Thresholds on calculated values, and the one callback that the game gives for them.
class AbnormalMetricsCallback final : public Module {
 public:
  using Module::Module;

  // Settings: metric name to {threshold, op}. A fault is logged and keeps the earlier registration.
  void register_abnormal_metrics_cb(const Value& settings, const Value& callback);
  // Calls back when the value crosses its threshold.
  void check(std::string_view name, const Value& value);

  void describe(Exports& exports) override;

 private:
  Value settings_ = map();
  Callback callback_;
};

}  // namespace vuvodez
