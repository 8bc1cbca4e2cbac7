// The permissions of the OS: finding out, asking, explaining, and sending the player to the settings.
//
// A PC has none: the bodies in this header are its answers, so there no request is ever called back.
#pragma once

#include <memory>
#include <string_view>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class Permission : public Module {
 public:
  // The `status` of a detection reply.
  static constexpr int kHeld = 1, kNotHeld = 0, kRefusedForGood = -1;

  explicit Permission(Sdk& sdk);
  static std::unique_ptr<Permission> create(Sdk& sdk);

  // cb(held, {status}) without a prompt; but iOS can only learn about "notification" by asking for it.
  virtual void detect_permission(std::string_view permission, Callback cb) {}
  // Asks with the system's prompt: cb(granted), on Android followed by the host's reply.
  virtual void check_permission_v2(std::string_view permission, Callback cb) {}
  // Asks for `options.permissions` (name to {category, purpose}, or to {} for the built-in texts), with the
  // SDK's own dialogs around the prompts: cb(granted), on Android followed by whether the settings were
  // opened.
  virtual void check_permission_v3(const Value& options, Callback cb) {}
  // Android's older request, whose dialogs the host draws. `cb` is {onGrant, onDeny}.
  virtual void checkPermission(const Value& permission_detail, const Value& cb) {}

  // Explains `options.permissions` (a purpose map or a list of names), filling in whichever of title, message
  // and buttons is missing: cb(button).
  virtual void show_usage_dialog(const Value& options, Callback cb) {}

  // The app's permission settings, and its general ones where the host tells them apart.
  Hookable<void(Value)> openSetting;
  virtual void openApplicationSetting() {}
  // Android only, and a member of the facade itself.
  virtual Value goto_application_settings() { return {}; }

  // Whether the host offers the privacy-compliant flow.
  virtual bool support_compliance_check() { return false; }
  void async_support_compliance_check(Callback cb);
  // Android: {value: the names that the package declares}.
  virtual Value get_requested_permissions() { return map(); }
  void async_get_requested_permissions(Callback cb);

  void describe(Exports& exports) override;

 protected:
  // The button of a guide dialog that leads to the settings.
  static constexpr int kSettingsButton = 1;

  virtual void open_settings(Value ext_param) = 0;
  // The purpose map of a guided request. One of another shape is an Error: it must not pass for granted.
  static Value purposes_of(const Value& options);
  void open_usage_dialog(const Value& options, const Value& default_buttons, Callback cb);
};

}  // namespace vuvodez
