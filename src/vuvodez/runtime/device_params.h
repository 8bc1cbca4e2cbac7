// Flat records about the device, for performance reports.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class DeviceParams final : public Module {
 public:
  using Module::Module;

  // cb({res, os, os_ver, cpu_model, device, cpu_score, gpu_score}); a score that cannot be had is "".
  void async_get_static_params(Callback cb);

  // cb(record of load, memory, battery, graphics, storage and network) once the slowest of up to six host
  // queries has answered. Costly: ask at a low rate.
  void async_get_dynamic_params(Callback cb);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
