// The package's one error handler. It counts the failures of one collection period, stops the package at
// the fifth, logs each failure and, while the package runs, reports it to the ingester.
#pragma once

#include <functional>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ErrUtils final : public Module {
 public:
  static constexpr int MAX_TOLERANT_EXCEPTION_COUNT = 5;
  // The self-statistics counter that the collection reads and clears each period.
  static constexpr std::string_view kExceptionTimes = "exception_times";

  using Module::Module;

  // Creates the error counter among the package's own statistics.
  void load() override;
  // Has configuration updates report their failures here.
  void init();
  void handle_err(std::string_view error);
  // The collector and the reporter hand in their `stop`; the one of the collector runs first.
  void set_collect_stopper(std::function<void()> stopper) { collect_stopper_ = std::move(stopper); }
  void set_report_stopper(std::function<void()> stopper) { report_stopper_ = std::move(stopper); }
  // Marks the periodic work as stopping; the pass already scheduled still runs once.
  void stop_periodic_work() const;

  void describe(Exports& exports) override;

 private:
  void report_crash(const std::string& stack_info, double count);

  std::function<void()> collect_stopper_;
  std::function<void()> report_stopper_;
};

}  // namespace vuvodez
