#include "vuvodez/runtime/server_time.h"

#include <cmath>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr double kMillisPerSecond = 1000;
constexpr double kLargestTime = 1e18;  // Sums of two such numbers still fit 64 bits.

int64_t rounded_down(double time) {
  return std::abs(time) < kLargestTime ? static_cast<int64_t>(std::floor(time)) : 0;
}

}  // namespace

void ServerTime::load() { host_clock_ = host().function(on_ios() ? "system_clock2" : "system_clock"); }

int64_t ServerTime::time() const { return sdk().wall_time() + offset_; }

int64_t ServerTime::time_ms() const {
  if (server_ms_ == 0 || steady_ms_at_sync_ == 0) return 0;
  const double now = steady_ms();
  if (on_windows() && now <= 0) return 0;
  return rounded_down(server_ms_ + (now - steady_ms_at_sync_));
}

double ServerTime::system_clock() const { return read_ms(host_clock_); }

int64_t ServerTime::system_ms() const { return rounded_down(read_ms(host().function("system_ms"))); }

double ServerTime::read_ms(const Callback& host_clock) const {
  const std::optional<double> reading = host_clock().first().number();
  return reading ? *reading : static_cast<double>(sdk().wall_time()) * kMillisPerSecond;
}

double ServerTime::steady_ms() const {
  return on_windows() ? sdk().process_time().count() * kMillisPerSecond : system_clock();
}

void ServerTime::set_time_diff(double diff) {
  use<Log>().plain("update time diff: ", diff);
  offset_ = rounded_down(diff);
}

void ServerTime::set_server_ms(double server_ms) {
  server_ms_ = server_ms;
  const double now = steady_ms();
  if (!on_windows() || now > 0) steady_ms_at_sync_ = now;
  synced_ = true;
}

void ServerTime::describe(Exports& exports) {
  exports.function("time", &ServerTime::time);
  exports.function("time_ms", &ServerTime::time_ms);
  exports.function("did_sync_sever_time", &ServerTime::did_sync_sever_time);
  exports.function("system_clock", &ServerTime::system_clock);
  exports.function("system_ms", &ServerTime::system_ms);
  exports.function("set_time_diff", &ServerTime::set_time_diff);
  exports.function("set_server_ms", &ServerTime::set_server_ms);
}

}  // namespace vuvodez
