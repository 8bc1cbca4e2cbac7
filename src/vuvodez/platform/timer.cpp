#include "vuvodez/platform/timer.h"

#include <cmath>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/platform/host_calls.h"

namespace vuvodez {

void Timer::once(Seconds interval, Callback cb) {
  require(std::isfinite(interval.count()), "a timer's interval must be a finite number of seconds");
  auto& calls = use<HostCalls>();
  // A call that the host lacks is answered at the next tick, which would turn every delay and time-out into
  // none: a host without timers never fires one, but the next tick needs no timer.
  const std::string_view function = calls.timer_function();
  if (!calls.has_function(function)) {
    if (interval.count() <= 0) return calls.at_next_tick(std::move(cb));
    return calls.log_missing(function);
  }
  if (on_android()) {
    // The reply's contents are not the caller's business.
    Callback expiry = cb ? Callback([cb] { cb(); }) : Callback();
    calls.async_command("TIMER_ONCE", map({{"interval", interval.count()}, {"ver", "v2"}}),
                        std::move(expiry));
  } else {
    calls.async_call(function, std::move(cb), interval);
  }
}

void Timer::describe(Exports& exports) { exports.function("once", &Timer::once); }

}  // namespace vuvodez
