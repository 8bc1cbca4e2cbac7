// `device_id.kesgames_device_id`: the home-market model. Android takes the system's device ids; iOS and
// Windows take the first device id that the channel SDK gave, its "si".
#pragma once

#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/device_id/device_id_model.h"

namespace vuvodez {

class KesgamesDeviceId final : public DeviceIdModel {
 public:
  using DeviceIdModel::DeviceIdModel;

  void init() override { is_open_ = true; }
  void get_android_device_info(const Callback& cb) override;
  void get_ios_device_info(const Callback& cb) override;
  void get_windows_device_info(const Callback& cb) override { get_ios_device_info(cb); }
  // True when an Android device hid both of its ids.
  bool check_token_has_risk() override;

  // Only the first si is kept. Does nothing before `init`.
  void set_si(const Value& si);

  void describe(Exports& exports) override;

 private:
  void derive_android_ids();

  bool is_open_ = false;
  LazyKeyStore permanent_pid_{sdk(), "KESGAMES_ULTO_PID_PERMANENT"};
  LazyKeyStore android_pid_{sdk(), "KESGAMES_ULTO_ANDROID_PID"};
  LazyKeyStore android_ext_{sdk(), "ULTO_EXT_OAID"};
  LazyKeyStore android_si_{sdk(), "ULTO_CN_EXT_SI"};
  LazyKeyStore has_risk_{sdk(), "ULTO_CURRENT_TOKEN_HAS_RISK"};
};

}  // namespace vuvodez
