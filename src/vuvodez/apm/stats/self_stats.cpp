#include "vuvodez/apm/stats/self_stats.h"

namespace vuvodez {

void SelfStats::add(std::string_view name, double amount) {
  const auto found = counters_.find(name);
  if (found == counters_.end()) {
    counters_.emplace(std::string(name), amount);
  } else {
    found->second += amount;
  }
}

double SelfStats::value(std::string_view name) const {
  const auto found = counters_.find(name);
  return found == counters_.end() ? 0 : found->second;
}

}  // namespace vuvodez
