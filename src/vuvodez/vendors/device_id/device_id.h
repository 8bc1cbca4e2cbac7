// `device_id.vuvodez_device_id`: the device token, by which one device keeps one identity across launches.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class DeviceIdModel;

class DeviceId final : public Module {
 public:
  using Module::Module;

  // Chooses the model for the whole process: the overseas one when multi-region is on. The others call it
  // too.
  void init();
  // cb(token in the guest-token format), or cb() while the device has no identifier.
  void get_token(Callback cb);
  bool current_token_has_risk();

  void describe(Exports& exports) override;

 private:
  DeviceIdModel* model_ = nullptr;
};

}  // namespace vuvodez
