// One notion of time for all components: the server's, as the gateway last measured it, and the local clocks.
#pragma once

#include <cstdint>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ServerTime final : public Module {
 public:
  using Module::Module;
  void load() override;

  // Whole seconds since 1970: the device's clock plus the offset. Follows changes of the device's clock.
  int64_t time() const;
  // Milliseconds since 1970, carried forward by a steady clock. 0 until the first synchronisation.
  int64_t time_ms() const;
  bool did_sync_sever_time() const { return synced_; }

  // Steady milliseconds, for durations. On a host without that clock, the device's whole seconds times 1000.
  double system_clock() const;
  // The device's date in milliseconds.
  int64_t system_ms() const;

  // For the gateway's synchronisation. `diff` is the server's time minus the device's, in seconds.
  void set_time_diff(double diff);
  void set_server_ms(double server_ms);

  void describe(Exports& exports) override;

 private:
  double steady_ms() const;
  double read_ms(const Callback& host_clock) const;

  Callback host_clock_;
  int64_t offset_ = 0;
  double server_ms_ = 0;
  double steady_ms_at_sync_ = 0;
  bool synced_ = false;
};

}  // namespace vuvodez
