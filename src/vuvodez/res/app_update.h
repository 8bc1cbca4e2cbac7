// Tells the player that a newer build of the app exists and leads them to its download page: an optional
// update may be cancelled, a forced one reopens its dialog until the player leaves for the download. On a PC
// the game may show its own notice through an alert callback, and gives the app's version values itself.
#pragma once

#include <functional>

#include "vuvodez/core/module.h"

namespace vuvodez {

class AppUpdate final : public Module {
 public:
  using Module::Module;

  // Asks the account centre. cb(true) when the game may go on (no update, an optional one, no answer
  // within 5 s, a failed request); cb(false, QUARVEL_ERROR_FORCE_UPDATE, message) when the game's alert has
  // shown a forced update; no answer while the built-in forced dialog stands. At most one answer.
  void check_update_app_version(Callback cb);
  // The PC's version values {app_version_code, app_version_name, package_name} and the game's alert
  // callback(data, done), which replace the earlier ones.
  void set_windows_alert_callback(const Value& param, Callback cb);
  // Decides from update values that the caller holds, as `CONFIG_KEY` names them.
  void check_update_info(const Value& update_info, Callback cb);
  // Shows the dialog for update data, as `KEY` names its fields.
  void open_app_update_modal(const Value& params, Callback cb);

  void describe(Exports& exports) override;

 private:
  Value version_request();
  void on_version_reply(Args reply, const Callback& cb);
  void show_forced(const Value& data, const Value& message, const Callback& cb);
  void show_optional(const Value& data, const Value& message, const Callback& cb);
  void show_alert(const Value& data, std::function<void()> closed);
  void open_forced_dialog(const Value& title, const Value& option, const Value& url);
  void open_download(const Value& url);

  Value pc_values_;
  Callback alert_;
};

}  // namespace vuvodez
