#include "vuvodez/vendors/device_id/device_id.h"

#include "vuvodez/account/user_center/guest_token.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/device_id/kesgames_device_id.h"
#include "vuvodez/vendors/device_id/overseas_device_id.h"

namespace vuvodez {

void DeviceId::init() {
  if (model_) return;
  if (use<Config>().is_multi_region()) {
    model_ = &use<OverseasDeviceId>();
  } else {
    model_ = &use<KesgamesDeviceId>();
  }
  model_->init();
}

void DeviceId::get_token(Callback cb) {
  init();
  model_->get_device_info([this, cb](const std::optional<std::string>& pid, std::string_view ext) {
    const std::optional<std::string> token =
        pid ? use<GuestToken>().build_ulto_token(*pid, ext) : std::nullopt;
    if (token) return cb(*token);
    use<Log>().warn(DeviceIdModel::kTag, "the device has no usable identifier");
    return cb();
  });
}

bool DeviceId::current_token_has_risk() {
  init();
  return model_->check_token_has_risk();
}

void DeviceId::describe(Exports& exports) {
  exports.function("init", &DeviceId::init);
  exports.function("get_token", &DeviceId::get_token);
  exports.function("current_token_has_risk", &DeviceId::current_token_has_risk);
}

}  // namespace vuvodez
