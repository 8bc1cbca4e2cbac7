// `device_id.overseas_device_id`: the overseas model. Android takes the device id and the advertising id; iOS
// and Windows take the guest's pid, or else the si that the account centre issues.
#pragma once

#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/device_id/device_id_model.h"

namespace vuvodez {

class OverseasDeviceId final : public DeviceIdModel {
 public:
  using DeviceIdModel::DeviceIdModel;

  void init() override;
  // Answers from a later `tick` while the advertising id is not stored yet.
  void get_android_device_info(const Callback& cb) override;
  void get_ios_device_info(const Callback& cb) override;
  void get_windows_device_info(const Callback& cb) override { get_ios_device_info(cb); }

 private:
  void adopt_si();

  LazyKeyStore pid_{sdk(), "OFFICIAL_IOS_DEVICE_PID"};
  LazyKeyStore android_pid_{sdk(), "OFFICIAL_ANDROID_DEVICE_PID"};  // Never written here.
  LazyKeyStore advertising_id_{sdk(), "DEVICE_EXT_GAID"};
  Callback on_user_center_init_ = [this] { adopt_si(); };
};

}  // namespace vuvodez
