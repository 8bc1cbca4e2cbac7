// The package's own statistics ("apm_stats", namespace "apm"): what it dropped, refused, sent and spent. Each
// module that owns counters creates them here when it is loaded, before other series can take their room.
#pragma once

#include <memory>
#include <string_view>

#include "vuvodez/apm/stats/stats.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class SelfStats final : public Module {
 public:
  using Module::Module;

  void load() override;

  // Null when the metric model refuses it.
  std::shared_ptr<Counter> new_counter(std::string_view name, bool clearable);
  // Raises a listed counter; nothing when it was refused at creation.
  void add(std::string_view name, double amount);
  // The counter's count since its last clear; 0 for a counter that does not exist.
  double value(std::string_view name) const;
  Stats& stats() { return *stats_; }

  // Its switch and its metrics, which do not cross the bridge: a listed one answers "".
  void describe(Exports& exports) override;

 private:
  std::shared_ptr<Stats> stats_;
};

}  // namespace vuvodez
