// Asks the gateway for its time and hands it to ServerTime, since servers check signatures by their clock.
#pragma once

#include <cstdint>

#include "vuvodez/core/module.h"

namespace vuvodez {

class TimeSync final : public Module {
 public:
  static constexpr Seconds kFirstRetryInterval = 1s;

  using Module::Module;

  // cb(true), or cb(false, status, body) after the last retry; the wait between attempts doubles. A reply
  // whose round trip is implausible corrects the whole seconds only, and fails with 0 without a retry.
  void sync_server_time(Callback cb, int64_t retry_times = 0, Seconds retry_interval = kFirstRetryInterval);
  // Repeats the exchange every 12 hours from now on. Acts once.
  void keep_in_sync();

 private:
  struct Start {
    int64_t wall_time;
    double clock_ms;
  };

  // Whether the round trip allowed the milliseconds to be used.
  bool apply(const Start& start, double server_time_ms);
  void sync_later();

  bool is_looping_ = false;
};

}  // namespace vuvodez
