// `device_id.base_device_id`: a way to find the identifiers of which a device token is made.
//
// A reader answers cb(pid, ext), where ext may be empty or absent, or cb() when the device has no pid.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class DeviceIdModel : public Module {
 public:
  static constexpr std::string_view kTag = "base#device_id";

  using Module::Module;

  virtual void init();
  virtual void get_android_device_info(const Callback& cb);
  virtual void get_ios_device_info(const Callback& cb);
  virtual void get_windows_device_info(const Callback& cb);
  // The reader of this OS.
  void get_device_info(const Callback& cb);

  // The stored identifiers stay, and a token is built afresh at every request: there is nothing to clear.
  void clear_token() {}
  // Whether the token may not tell this device from others.
  virtual bool check_token_has_risk() { return false; }

  void describe(Exports& exports) override;

 private:
  void answer_nothing(const Callback& cb);
};

}  // namespace vuvodez
