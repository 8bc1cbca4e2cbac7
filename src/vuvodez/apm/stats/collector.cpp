/*
 * A self-renewing one-shot timer drives collection: each firing arms the next timer, then reads
 * the enabled stats modules into one flat map and submits it to the store. Modules give values in
 * two ways, as plain metrics that are read here and as a calculation function whose table is
 * merged in. Calculated values also pass through the threshold check, which may call back into the
 * game in the middle of a collection. The stopping flag and the chain mark together decide whether
 * a firing renews itself, so start and stop never touch a pending timer. Configuration is read at
 * init and afterwards arrives through the update callback.
 */
#include "vuvodez/apm/stats/collector.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/common/global.h"
#include "vuvodez/apm/common/math_utils.h"
#include "vuvodez/apm/common/utils.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/error/err_utils.h"
#include "vuvodez/apm/label/labeler.h"
#include "vuvodez/apm/stats/self_stats.h"
#include "vuvodez/apm/store/store.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_stats_collector";
constexpr std::string_view kAbnormalTag = "apm_abnormal_metrics_cb";

double elapsed_ms(Seconds since, Seconds until) {
  return std::chrono::duration<double, std::milli>(until - since).count();
}

// The format must take exactly one double; snprintf cuts a result longer than 63 characters.
std::string figure(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

void StatsCollector::load() {
  collector_cost_ = use<SelfStats>().new_counter("stats_collector_cost_ms", false);
}

void StatsCollector::init() {
  Configurator& config = use<Configurator>();
  use<ErrUtils>().set_collect_stopper([this] { stop(); });
  // A number that is no valid period is logged and the default stands; another kind failed the merge.
  if (const Value interval = config.get(CATEGORY_STATS, "collect_interval", 60); interval.is_number()) {
    set_interval(interval.number_or(interval_));
  }
  if (config.get(CATEGORY_STATS, KEY_ENABLED, true).truthy()) {
    start();
    use<Log>().debug(kTag, "Stats collector initialized with interval ", interval_);
  }
  const Value modules = config.get(CATEGORY_STATS, "modules");
  if (modules.is_table()) {
    for (const auto& [name, entry] : modules.sorted_entries()) {
      Stats* stats = use<StatsRegistry>().get(to_text(name));
      // A listed module is left alone only when its entry says exactly true, so an entry without
      // "enabled" disables it. Modules that the table does not name keep their state.
      if (!stats || entry["enabled"].is_true()) continue;
      stats->disable();
      use<Log>().debug(kTag, "stats ", name, " is disabled in collector init");
    }
  }
  config.set_update_callback(CATEGORY_STATS,
                             [this](std::string_view key, const Value& value) { on_update(key, value); });
}

void StatsCollector::start(std::optional<double> interval) {
  if (interval) set_interval(*interval);
  // While the collector runs, a second start only takes over the interval; going on would put two
  // timer chains side by side.
  if (!is_stopping_) return;
  is_stopping_ = false;
  // Makes the mark of a timer still pending from before a stop stale. With stop and start inside
  // one period, the old timer fires, collects and ends, and only the new chain renews itself.
  chains_.advance();
  schedule(chains_.mark());
  use<Log>().debug(kTag, "stats collector started");
}

void StatsCollector::set_interval(double seconds) {
  if (!is_period(seconds)) return use<Log>().error(kTag, "invalid collect interval: ", seconds);
  interval_ = seconds;
}

void StatsCollector::schedule(Generation::Mark chain) {
  // The delay is fixed when the timer is armed, so a changed interval counts from the next arming
  // and not for the timer already pending.
  use<Timer>().once(Seconds(interval_), [this, chain] {
    const bool is_last = is_stopping_ || !chain.is_current();
    // Armed before the work, so the chain does not depend on how process ends. A stop called
    // during process therefore finds the next timer pending, and that one makes the last
    // collection.
    if (!is_last) schedule(chain);
    use<Apm>().guard([this] { process(); });
  });
}

void StatsCollector::stop() {
  is_stopping_ = true;
  use<Log>().debug(kTag, "stats collector stopping");
}

void StatsCollector::process() {
  use<Log>().debug(kTag, "stats collector is invoked.");
  use<ApmStore>().submit_stats(collect());
}

// Reading is destructive: counters are cleared here, and a calculation function may clear its own
// interval, as the engine statistics do. A direct call therefore takes its figures out of the next
// submission.
Value StatsCollector::collect() {
  Log& log = use<Log>();
  const Seconds started = sdk().process_time();
  const Value collection = map();
  // A calculation function may create or destroy modules: walk a copy.
  const StatsRegistry::Instances instances = use<StatsRegistry>().get_instances();
  for (const auto& [name, stats] : instances) {
    if (!stats->is_enabled()) continue;
    log.debug(kTag, "collecting stats ", name);
    const Seconds module_started = sdk().process_time();
    const std::string prefix = concat(stats->get_namespace(), "_");
    for (const auto& [metric_name, metric] : stats->metrics()) {
      // The casts below are unchecked and rely on type() naming the real class of the metric.
      switch (metric->type()) {
        case MetricType::kGauge:
          if (const auto value = static_cast<Gauge&>(*metric).get())
            collection.set(prefix + metric_name, *value);
          break;
        case MetricType::kCounter: {
          auto& counter = static_cast<Counter&>(*metric);
          if (const auto value = counter.get()) {
            collection.set(prefix + metric_name, *value);
            // Cleared only after its value was taken, so that the next collection starts from the
            // increments that follow.
            counter.clear();
          }
          break;
        }
        case MetricType::kAggregate:
          if (const auto reading = static_cast<Aggregate&>(*metric).get()) {
            // One aggregate spreads over up to four keys: prefix "p_" and metric "m" give
            // p_m_count and p_m_sum, and p_m_min and p_m_max when they exist.
            const std::string base = concat(prefix, metric_name, "_");
            collection.set(base + "count", reading->count);
            collection.set(base + "sum", reading->sum);
            if (reading->min) collection.set(base + "min", *reading->min);
            if (reading->max) collection.set(base + "max", *reading->max);
          }
          break;
        default:
          break;
      }
    }
    if (stats->calc_func()) {
      const Value values = use<ApmUtils>().exec(stats->calc_func(), stats->calc_args())[0];
      // The API and RPC modules may report values that are no numbers, such as the metric_group
      // list from StatsCommon::get_stats. For the other namespaces such values are dropped.
      const bool keeps_lists =
          stats->get_namespace() == namespace_api_stats || stats->get_namespace() == namespace_rpc_stats;
      if (values.is_table()) {
        for (const auto& [key, value] : values.entries()) {
          const std::string key_text = to_text(key);
          // Thresholds are looked up by the bare key, such as "avg_fps", without the namespace
          // prefix. Plain metrics read above are not checked.
          use<AbnormalMetricsCallback>().check(key_text, value);
          if (value.is_number() || keeps_lists) collection.set(prefix + key_text, value);
        }
      }
    }
    log.debug(kTag, "collecting stats ", name, " cost ",
              figure("%.4f", elapsed_ms(module_started, sdk().process_time())), " ms");
  }
  // Added after the walk, so this run's cost can show up in a later collection at the earliest.
  if (const double cost = elapsed_ms(started, sdk().process_time()); cost > 0 && collector_cost_) {
    collector_cost_->inc(cost);
  }
  return collection;
}

// Each branch tests key and value together, so a known key with an unusable value, such as
// "enabled" set to 1, ends in the error at the bottom and changes nothing.
void StatsCollector::on_update(std::string_view key, const Value& value) {
  Log& log = use<Log>();
  if (key == KEY_ENABLED && value.is_bool()) {
    if (value.is_true() && is_stopping_) start();
    if (value.is_false() && !is_stopping_) stop();
  } else if (key == "collect_interval" && is_period(value.number_or(0))) {
    log.debug(kTag, "stats collector interval is changed from ", clamp_to<int64_t>(interval_), " to ",
              clamp_to<int64_t>(value.number_or(0)), " seconds");
    interval_ = value.number_or(interval_);
    use<Labeler>().set_label("collect_interval", value);
  } else if (key == "modules" && value.is_table()) {
    for (const auto& [name, entry] : value.sorted_entries()) {
      Stats* stats = use<StatsRegistry>().get(to_text(name));
      const Value enabled = entry["enabled"];
      // A bad entry is skipped alone; the remaining modules in the same table are still switched.
      if (!stats || !enabled.is_bool()) {
        log.error(kTag, "invalid config for stats module ", name);
        continue;
      }
      enabled.is_true() ? stats->enable() : stats->disable();
      log.debug(kTag, "stats ", name, " is ", enabled.is_true() ? "enabled" : "disabled");
    }
  } else {
    log.error(kTag, "invalid config change of stats: ", key);
  }
}

void StatsCollector::describe(Exports& exports) {
  exports.function("init", &StatsCollector::init);
  exports.function("start", [this](const Value& interval) { start(interval.number()); });
  exports.function("stop", &StatsCollector::stop);
  exports.function("process", &StatsCollector::process);
  exports.function("collect", &StatsCollector::collect);
  exports.function("set_interval", &StatsCollector::set_interval);
}

// --- Abnormal metrics ---

void AbnormalMetricsCallback::register_abnormal_metrics_cb(const Value& settings, const Value& callback) {
  Log& log = use<Log>();
  if (!settings.is_table()) {
    return log.error(kAbnormalTag, "param abnormal_metrics_settings expects a table, but got ",
                     apm_type_name(settings));
  }
  if (!callback.is_callback()) {
    return log.error(kAbnormalTag, "param cb expects a function, but got ", apm_type_name(callback));
  }
  // The whole table is checked before anything is stored. An entry may hold only "threshold" and
  // "op", both numbers; the op's range is not checked here. An empty settings table passes and so
  // ends all thresholds.
  for (const auto& [name, entry] : settings.entries()) {
    if (!entry.is_table() || entry.empty()) {
      return log.error(kAbnormalTag, "settings expect a table type with at least one element");
    }
    for (const auto& [field, value] : entry.entries()) {
      if (field != "threshold" && field != "op") {
        return log.error(kAbnormalTag, "settings should not contain field:", field);
      }
      if (!value.is_number()) return log.error(kAbnormalTag, "type mismatch for field: ", field);
    }
  }
  settings_ = settings;
  callback_ = callback.callback();
}

void AbnormalMetricsCallback::check(std::string_view name, const Value& value) {
  const Value entry = settings_[name];
  // A value that is no number, or an entry without a threshold, never crosses.
  if (!entry.is_table() || !value.is_number() || !entry["threshold"].is_number()) return;
  const double figure = value.number_or(0);
  const double threshold = entry["threshold"].number_or(0);
  // Stays in force for an op that is none of the cases below. With threshold 30 and figure 30 this
  // crosses, while kGt would not. A NaN figure crosses only under kNe.
  bool crosses = figure >= threshold;
  switch (static_cast<CompareOp>(entry["op"].integer_or(0))) {
    case CompareOp::kGt:
      crosses = figure > threshold;
      break;
    case CompareOp::kLe:
      crosses = figure <= threshold;
      break;
    case CompareOp::kLt:
      crosses = figure < threshold;
      break;
    case CompareOp::kEq:
      crosses = figure == threshold;
      break;
    case CompareOp::kNe:
      crosses = figure != threshold;
      break;
    default:
      break;
  }
  if (!crosses) return;
  // The callback gets the value as it was reported, not the converted double.
  use<ApmUtils>().exec(callback_, list({Value(name), value}));
}

void AbnormalMetricsCallback::describe(Exports& exports) {
  exports.function("register_abnormal_metrics_cb", &AbnormalMetricsCallback::register_abnormal_metrics_cb);
  // A name of another kind has no entry.
  exports.function("check", [this](const Value& name, const Value& value) {
    if (name.is_text()) check(name.text(), value);
  });
}

}  // namespace vuvodez
