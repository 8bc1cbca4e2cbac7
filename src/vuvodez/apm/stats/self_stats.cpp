/*
 * Keeps the package's counters about itself in one stats module of the ordinary registry, so they
 * are collected like the others, and lets callers add to them or read them by name.
 */
#include "vuvodez/apm/stats/self_stats.h"

#include "vuvodez/apm/common/global.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

void SelfStats::load() {
  stats_ = use<StatsRegistry>().new_stats("apm_stats", namespace_apm_stats);
  // The methods below use the module without a check, so loading must fail here.
  if (!stats_) throw Error("the package's own statistics cannot be created");
}

std::shared_ptr<Counter> SelfStats::new_counter(std::string_view name, bool clearable) {
  return stats_->new_counter(name, clearable);
}

void SelfStats::add(std::string_view name, double amount) {
  // An unknown name or a metric of another kind is ignored.
  if (auto* counter = dynamic_cast<Counter*>(stats_->get(name))) counter->inc(amount);
}

double SelfStats::value(std::string_view name) const {
  const auto* counter = dynamic_cast<const Counter*>(stats_->get(name));
  return counter ? counter->count() : 0;
}

void SelfStats::describe(Exports& exports) {
  exports.function("enable", [this] { stats_->enable(); });
  exports.function("disable", [this] { stats_->disable(); });
  exports.function("get",
                   [this](const std::string& name) { return stats_->get(name) ? Value("") : Value(); });
}

}  // namespace vuvodez
