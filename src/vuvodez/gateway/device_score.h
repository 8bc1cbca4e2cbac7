// The profile service's rating of this device's processor and graphics; -1 stands for a part that it does not
// know.
#pragma once

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class DeviceScore final : public Module {
 public:
  using Module::Module;

  // cb(true, {cpu, gpu, ...}), at once when it is stored, or cb(false, code, message).
  void get(Callback cb);

 private:
  void request(const Value& device_info, Callback cb);
  void on_response(const Value& response, const Value& cpu_model, const Callback& cb);

  LazyKeyStore stored_{sdk(), "DEVICE_SCORE_STORGE", {.is_json = true, .permanent = false}};
};

}  // namespace vuvodez
