/*
 * Keeps groups of metrics under a name and hands them out by that name. A factory method asks the
 * metric model for a metric, lists what it gets and returns it, so group and caller share
 * ownership. The registry checks namespace and name, reads the group's switch from the
 * configuration and holds the group until its destroy() takes it out. A group reaches the metric
 * model through a plain reference to its registry, so the registry must outlive it.
 */
#include "vuvodez/apm/stats/stats.h"

#include "vuvodez/apm/common/utils.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_stats";

}  // namespace

void Stats::add(std::shared_ptr<Metric> metric) {
  // The factories below pass on whatever the metric model returns, so a refused metric arrives
  // here as null and leaves the list unchanged.
  if (!metric) return;
  const std::string name = metric->get_name();
  metrics_[name] = std::move(metric);
}

Metric* Stats::get(std::string_view name) const {
  const auto found = metrics_.find(name);
  return found == metrics_.end() ? nullptr : found->second.get();
}

void Stats::remove(const Metric& metric) {
  if (const auto found = metrics_.find(metric.get_name()); found != metrics_.end()) metrics_.erase(found);
}

std::shared_ptr<Counter> Stats::new_counter(std::string_view name, bool clearable, bool verbose) {
  std::shared_ptr<Counter> counter = registry_.sdk().use<Metrics>().new_counter(name, clearable, verbose);
  add(counter);
  return counter;
}

std::shared_ptr<Gauge> Stats::new_gauge(std::string_view name) {
  std::shared_ptr<Gauge> gauge = registry_.sdk().use<Metrics>().new_gauge(name);
  add(gauge);
  return gauge;
}

std::shared_ptr<Gauge> Stats::new_gauge_with_func(std::string_view name, bool verbose, Callback function) {
  std::shared_ptr<Gauge> gauge =
      registry_.sdk().use<Metrics>().new_gauge_with_func(name, verbose, std::move(function));
  add(gauge);
  return gauge;
}

std::shared_ptr<Aggregate> Stats::new_aggregate(std::string_view name, bool verbose) {
  std::shared_ptr<Aggregate> aggregate = registry_.sdk().use<Metrics>().new_aggregate(name, verbose);
  add(aggregate);
  return aggregate;
}

void Stats::set_calc_func(Callback function, Value args) {
  calc_func_ = std::move(function);
  calc_args_ = std::move(args);
}

void Stats::destroy() {
  metrics_.clear();
  // Comes last because the registry may hold the last owner of this object; no member may be
  // touched afterwards.
  registry_.forget(name_);
}

std::shared_ptr<Stats> StatsRegistry::new_stats(std::string_view name, const Value& name_space) {
  Log& log = use<Log>();
  if (!name_space.is_text() || !is_metric_name_valid(name_space.text())) {
    log.error(kTag, "namespace is invalid    #", name_space);
    return nullptr;
  }
  // Checked at full length, then cut: "gameplay" is stored as "gamepl".
  const std::string cut = name_space.text().substr(0, kMaxNamespaceBytes);
  if (instances_.contains(name)) {
    log.error(kTag, "Stats模块已存在：", name);
    return nullptr;
  }
  const Value entry = use<Configurator>().get(CATEGORY_STATS, "modules")[name];
  // Enabled unless the configuration has a table for this name whose `enabled` is not true. A
  // disabled group is still created and listed, so its name is taken and it can be enabled later.
  const bool enabled = !entry.is_table() || entry["enabled"].is_true();
  if (!enabled) log.debug(kTag, "stats ", name, " is disabled in stats creation");
  auto stats = std::make_shared<Stats>(*this, std::string(name), cut, enabled);
  instances_.emplace(std::string(name), stats);
  log.debug(kTag, "created stats with name=", name, ", namespace=", cut);
  return stats;
}

Stats* StatsRegistry::get(std::string_view name) const {
  const auto found = instances_.find(name);
  return found == instances_.end() ? nullptr : found->second.get();
}

void StatsRegistry::forget(std::string_view name) {
  // `name` may be a view of the name inside the object that dies here, so it must not be read
  // after the erase.
  if (const auto found = instances_.find(name); found != instances_.end()) instances_.erase(found);
}

void StatsRegistry::describe(Exports& exports) {
  // A stats module does not cross the bridge: a made one answers "".
  exports.function("new", [this](const std::string& name, const Value& name_space) {
    return new_stats(name, name_space) ? Value("") : Value();
  });
  // A name of another kind names no module.
  exports.function(
      "get", [this](const Value& name) { return name.is_text() && get(name.text()) ? Value("") : Value(); });
  exports.function("get_instances", [this] {
    const Value names = list();
    for (const auto& [name, stats] : instances_) names.push(name);
    return names;
  });
}

}  // namespace vuvodez
