#include "vuvodez/gateway/time_sync.h"

#include "vuvodez/core/outside_values.h"

#include <algorithm>
#include <utility>

#include "vuvodez/gateway/requests.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez {
namespace {

constexpr Seconds DEFAULT_LOOP_SYNC_SERVER_TIME = 12h;
constexpr Seconds kFallbackRetryInterval = 10min;
constexpr double kSignatureWindowMs = 240000;
// No date lies beyond this, and arithmetic on anything less stays exact.
constexpr double kLatestTimeMs = 9e15;

}  // namespace

void TimeSync::sync_server_time(Callback cb, int64_t retry_times, Seconds retry_interval) {
  const Start start{sdk().wall_time(), use<ServerTime>().system_clock()};
  // The game's interval doubles at each retry, up to the longest wait that a timer is given.
  const Seconds wait =
      retry_interval > 0s ? std::min(retry_interval, kLongestOutsideDuration) : kFallbackRetryInterval;
  auto on_reply = [this, cb = std::move(cb), retry_times, wait, start](const GatewayReply& reply) {
    const double server_ms = reply.body["server_time_ms"].number_or(0);
    const GatewayReply verdict = reply.requiring(server_ms > 0 && server_ms < kLatestTimeMs);
    if (verdict.ok()) {
      apply(start, server_ms) ? cb(true)
                              : cb(false, 0, map({{"code", 0}, {"message", "sync_server_time time out"}}));
    } else if (retry_times > 0) {
      use<Timer>().once(wait,
                        [this, cb, retry_times, wait] { sync_server_time(cb, retry_times - 1, wait * 2); });
    } else {
      cb(false, verdict.status, verdict.body);
    }
  };
  use<GatewayRequests>().post("get_server_time", map(), std::move(on_reply));
}

// The server is taken to have read its clock halfway through the round trip.
bool TimeSync::apply(const Start& start, double server_time_ms) {
  ServerTime& time = use<ServerTime>();
  const auto now = static_cast<double>(sdk().wall_time());
  time.set_time_diff(server_time_ms / 1000 + (now - static_cast<double>(start.wall_time)) / 2 - now);

  const double round_trip_ms = time.system_clock() - start.clock_ms;
  if (round_trip_ms <= 0 || round_trip_ms >= kSignatureWindowMs) return false;
  time.set_server_ms(server_time_ms + round_trip_ms / 2);
  return true;
}

void TimeSync::keep_in_sync() {
  if (!std::exchange(is_looping_, true)) sync_later();
}

void TimeSync::sync_later() {
  use<Timer>().once(DEFAULT_LOOP_SYNC_SERVER_TIME, [this] {
    sync_server_time({});
    sync_later();
  });
}

}  // namespace vuvodez
