// Figures of the process and the device, sampled at each collection: CPU, memory, the layer's own heap,
// battery and the time since launch. Host readings arrive after the collection that asked for them.
#pragma once

#include <memory>
#include <optional>

#include "vuvodez/core/module.h"

namespace vuvodez {

class Stats;

// The key of the runtime-heap figure, in whole MB.
inline constexpr std::string_view kHeapFigure = "script_mem";

class AppStats final : public Module {
 public:
  using Module::Module;

  // Runs once.
  void init();
  // The record of held figures; starts the reads for the next one.
  Value get_app_stats();

  void describe(Exports& exports) override;

 private:
  void on_device_info(bool ok, const Value& record);
  void on_battery(const Value& reply);

  bool is_inited_ = false;
  std::shared_ptr<Stats> stats_;
  std::optional<double> cpu_, cpu_total_, mem_, rss_mem_, temperature_, voltage_, run_time_;
};

}  // namespace vuvodez
