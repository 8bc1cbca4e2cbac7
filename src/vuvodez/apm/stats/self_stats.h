// The package's own counters ("apm_stats"): what it dropped, refused, sent and spent.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(apm): the metric model and the collection that reports these counters.
class SelfStats final : public Module {
 public:
  using Module::Module;

  void add(std::string_view name, double amount);
  // 0 for a counter that was never raised.
  double value(std::string_view name) const;

 private:
  std::map<std::string, double, std::less<>> counters_;
};

}  // namespace vuvodez
