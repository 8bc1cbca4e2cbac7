/*
 * Samples process and device figures for the "app_stats" collection. get_app_stats starts the host
 * reads and at once builds a record from the fields, which the callbacks on_device_info and
 * on_battery fill, so an answer that comes later shows in the next record.
 */
#include "vuvodez/apm/stats/app_stats.h"

#include <cmath>

#include "vuvodez/apm/common/global.h"
#include "vuvodez/apm/stats/stats.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/platform/sysinfo.h"

namespace vuvodez {
namespace {

constexpr double kMebibyte = 1048576;
constexpr double kKibibyte = 1024;
constexpr double kMsPerSecond = 1000;

// Tests the kind first, so a text of digits counts as absent.
std::optional<double> number_of(const Value& value) {
  return value.is_number() ? value.number() : std::nullopt;
}

}  // namespace

void AppStats::init() {
  if (is_inited_) return;
  // Set before the registration, so a later init does not retry even if new_stats gave nothing.
  is_inited_ = true;
  stats_ = use<StatsRegistry>().new_stats("app_stats", namespace_app_stats);
  if (stats_) stats_->set_calc_func([this] { return get_app_stats(); });
}

void AppStats::on_device_info(bool ok, const Value& record) {
  if (!ok || !record.is_table()) {
    // A failed read drops all four figures rather than repeat old ones; the battery figures stay.
    cpu_ = cpu_total_ = mem_ = rss_mem_ = std::nullopt;
    return;
  }
  if (const Value cpu = record["cpu"]; cpu.is_table()) {
    // A missing CPU figure clears its field, while a missing or non-positive memory figure below
    // keeps the last one.
    cpu_ = number_of(cpu["usage_solaris_mode"]);
    cpu_total_ = number_of(cpu["usage"]);
  }
  const Value memory = record["memory"];
  if (!memory.is_table()) return;
  // 157286400 gives 150.
  if (const auto pss = number_of(memory["appPSS"]); pss && *pss > 0) mem_ = *pss / kMebibyte;
  if (const auto rss = number_of(memory["VmRSS"]); rss && *rss > 0) rss_mem_ = *rss / kMebibyte;
}

void AppStats::on_battery(const Value& reply) {
  if (!reply.is_table()) return;
  // Zero is accepted; a negative reading keeps the last value.
  if (const auto value = number_of(reply["temperature"]); value && *value >= 0) temperature_ = value;
  if (const auto value = number_of(reply["voltage"]); value && *value >= 0) voltage_ = value;
}

Value AppStats::get_app_stats() {
  Sysinfo& sysinfo = use<Sysinfo>();
  sysinfo.device_info({"cpu", "memory"},
                      [this](bool ok, const Value& record) { on_device_info(ok, record); });
  sysinfo.battery_ext({"temperature", "voltage"}, [this](const Value& reply) { on_battery(reply); });
  const Value record = map({{"cpu", cpu_},
                            {"cpu_total", cpu_total_},
                            {"mem", mem_},
                            {"rss_mem", rss_mem_},
                            {"temperature", temperature_},
                            {"voltage", voltage_}});
  if (host().has(host_names::kHeapInUse)) {
    const double kilobytes = host().call(host_names::kHeapInUse).first().number_or(0) / kKibibyte;
    // Rounds to the nearest whole number: 1600000 bytes are 1562.5 KB, about 1.53 MB, and give 2.
    record.set(kHeapFigure, std::floor(kilobytes / kKibibyte + 0.5));
  }
  if (on_windows()) {
    sysinfo.run_time_async([this](const Value& reply) {
      if (reply["succ"].truthy() && reply["run_time"].is_number()) {
        // Rounds down to whole seconds: 125900 ms give 125. A failed reply keeps the earlier
        // value.
        run_time_ = std::floor(reply["run_time"].number_or(0) / kMsPerSecond);
      }
    });
    // Holds the answer to an earlier request unless the reply has already come.
    record.set("runtime", run_time_);
  } else if (const int64_t run_time = sysinfo.run_time(); run_time >= 0) {
    // Read directly here; a negative run time leaves the key out.
    record.set("runtime", std::floor(static_cast<double>(run_time) / kMsPerSecond));
  }
  return record;
}

void AppStats::describe(Exports& exports) {
  exports.function("init", &AppStats::init);
  exports.function("get_app_stats", &AppStats::get_app_stats);
}

}  // namespace vuvodez
