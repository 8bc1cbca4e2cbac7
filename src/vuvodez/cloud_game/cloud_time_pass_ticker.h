// `cloud_time_pass_ticker`: counts the remaining play time down between two refreshes from the cloud
// service, by a one-second loop corrected against the clock.
#pragma once

#include <optional>

#include "vuvodez/core/module.h"

namespace vuvodez {

class CloudTimePassTicker final : public Module {
 public:
  using Module::Module;

  // The remaining seconds to show, never below 0.
  double tick_remain_time(double remain_time, const Value& next_interval, const Value& refresh_time);

  void describe(Exports& exports) override;

 private:
  void tick();

  std::optional<double> last_remain_;
  double current_ = 0;
  double passed_ = 0;
  bool running_ = false;
  bool stop_asked_ = false;
  double refresh_interval_ = 0;
  std::optional<double> refresh_time_;
};

}  // namespace vuvodez
