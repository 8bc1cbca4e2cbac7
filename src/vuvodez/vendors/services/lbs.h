// `vendors.lbs`: the player's location as the gateway resolves it, a record with at least a `city_code`. With
// the location SDK in the package it asks for the device's location first, with the permission dialogs
// around that request, and falls back to the location of the request's IP address.
//
// No registry vendor: the game calls it. In a cloud instance the two Hookables are forwarded to the device.
#pragma once

#include <optional>
#include <string>

#include "vuvodez/core/hookable.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

namespace lbs_error {
inline constexpr int SERVER_RESULT_INVALID = 75001001;
inline constexpr int PERMISSION_DENY = 74001002;
}  // namespace lbs_error

class Lbs final : public Vendor {
 public:
  explicit Lbs(Sdk& sdk);

  // (options {force_request_location, ip_lbs_enable, force_request_permission, max_request_permission_count,
  // title, desc, setting_guide_title, setting_guide_message, show_custom_usage_dialog,
  // show_custom_setting_usage_dialog}, cb): cb(true, location) or cb(false, code, message).
  Hookable<void(Value, Callback)> get_location{this, &Lbs::locate};
  // cb(true) or cb(false, {status}): 0 when it may still be asked for, -1 when Android refused it for good.
  Hookable<void(Callback)> detect_location_permission{this, &Lbs::detect};
  // The device's location, with the permission flow: cb(true, record) or cb(false, code, message).
  void get_device_location(const Value& options, Callback cb);

  void describe(Exports& exports) override;

 private:
  struct Flow;

  void locate(Value options, Callback cb);
  void detect(Callback cb);
  void ask_gateway(const Value& coordinate, Callback cb);
  void read_device_location(const Callback& cb);
  void request_permission(const std::shared_ptr<Flow>& flow);
  void show_usage_dialog(const std::shared_ptr<Flow>& flow, Callback on_answer);
  void show_setting_dialog(const std::shared_ptr<Flow>& flow);
  bool has_location_sdk();

  Value cached_location_;
  LazyKeyStore dialog_count_{sdk(), "LBS_PERMISSION_DIALOG_COUNT", {.permanent = false}};
};

}  // namespace vuvodez
