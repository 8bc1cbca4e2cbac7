// Asks the player to update the app.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class AppUpdate final : public Module {
 public:
  using Module::Module;

  // cb(true) when the game may go on, or cb(false, code, message).
  void check_update_app_version(Callback cb) { cb(true); }  // TODO(res): the check and its prompt.
  // Windows: the PC app's version record {app_version_code, app_version_name, package_name}, and the listener
  // that takes the place of the update dialog. TODO(res): keep them for the check.
  void set_windows_alert_callback(const Value& record, Callback listener) {}
};

}  // namespace vuvodez
