#include "vuvodez/platform/timer.h"

#include <cmath>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/platform/host_calls.h"

namespace vuvodez {

void Timer::once(Seconds interval, Callback cb) {
  require(std::isfinite(interval.count()), "a timer's interval must be a finite number of seconds");
  auto& calls = use<HostCalls>();
  if (on_android()) {
    // The reply's contents are not the caller's business.
    Callback expiry = cb ? Callback([cb] { cb(); }) : Callback();
    calls.async_command("TIMER_ONCE", map({{"interval", interval.count()}, {"ver", "v2"}}),
                        std::move(expiry));
  } else {
    calls.async_call("timer_once", std::move(cb), interval);
  }
}

void Timer::describe(Exports& exports) { exports.function("once", &Timer::once); }

}  // namespace vuvodez
