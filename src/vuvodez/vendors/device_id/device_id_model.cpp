#include "vuvodez/vendors/device_id/device_id_model.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

void DeviceIdModel::init() { use<Log>().warn(kTag, "this device-id model has no init"); }

void DeviceIdModel::get_android_device_info(const Callback& cb) { answer_nothing(cb); }
void DeviceIdModel::get_ios_device_info(const Callback& cb) { answer_nothing(cb); }
void DeviceIdModel::get_windows_device_info(const Callback& cb) { answer_nothing(cb); }

void DeviceIdModel::answer_nothing(const Callback& cb) {
  use<Log>().warn(kTag, "this device-id model has no such reader");
  cb();
}

void DeviceIdModel::get_device_info(const Callback& cb) {
  if (on_android()) return get_android_device_info(cb);
  return on_ios() ? get_ios_device_info(cb) : get_windows_device_info(cb);
}

void DeviceIdModel::describe(Exports& exports) {
  exports.function("init", &DeviceIdModel::init);
  exports.function("get_android_device_info", &DeviceIdModel::get_android_device_info);
  exports.function("get_ios_device_info", &DeviceIdModel::get_ios_device_info);
  exports.function("get_windows_device_info", &DeviceIdModel::get_windows_device_info);
  exports.function("get_device_info", &DeviceIdModel::get_device_info);
  exports.function("clear_token", &DeviceIdModel::clear_token);
  exports.function("check_token_has_risk", &DeviceIdModel::check_token_has_risk);
}

}  // namespace vuvodez
