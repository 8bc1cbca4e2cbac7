#include "vuvodez/cloud_game/cloud_time_pass_ticker.h"

#include <algorithm>

#include "vuvodez/core/exports.h"
#include "vuvodez/platform/timer.h"

namespace vuvodez {
namespace {

constexpr double kClockSlack = 5;

}  // namespace

double CloudTimePassTicker::tick_remain_time(double remain_time, const Value& next_interval,
                                             const Value& refresh_time) {
  const bool timed = next_interval.is_number() && refresh_time.is_number();
  if (timed) {
    refresh_interval_ = *next_interval.number();
    refresh_time_ = refresh_time.number();
  }
  // A time that has run out ends the count, with or without an interval.
  if (remain_time <= 0) {
    current_ = 0;
    stop_asked_ = true;
    return 0;
  }
  // Without an interval and a stamp there is nothing to count within: the time is shown as given, and a
  // count that runs keeps its own.
  if (!timed) return remain_time;
  // A stop that the loop has not reached yet is withdrawn: the loop goes on counting.
  stop_asked_ = false;
  if (!running_) {
    running_ = true;
    use<Timer>().once(Seconds(1), [this] { tick(); });
  }
  if (!last_remain_ || *last_remain_ != remain_time) {
    last_remain_ = remain_time;
    passed_ = 0;
    current_ = remain_time;
    return remain_time;
  }
  // The seconds passed can reach the interval and one more; the panel never shows a negative time.
  current_ = std::max(0.0, remain_time - passed_);
  return current_;
}

void CloudTimePassTicker::tick() {
  if (stop_asked_) {
    running_ = false;
    stop_asked_ = false;
    return;
  }
  if (passed_ > refresh_interval_) {
    running_ = false;
    return;
  }
  passed_ += 1;
  const double now = static_cast<double>(sdk().wall_time());
  if (refresh_time_ && now > *refresh_time_) {
    const double elapsed = now - *refresh_time_;
    if (elapsed < refresh_interval_ && elapsed - passed_ > kClockSlack) {
      passed_ = elapsed;
    } else if (elapsed >= refresh_interval_) {
      passed_ = refresh_interval_;
    }
  }
  use<Timer>().once(Seconds(1), [this] { tick(); });
}

void CloudTimePassTicker::describe(Exports& exports) {
  exports.function("tick_remain_time", &CloudTimePassTicker::tick_remain_time);
}

}  // namespace vuvodez
