// `cloud_install_pkg_manager`: when the full game is a separate app from the store, tells whether it is
// installed, watches every 5 s for a change, opens its store page and launches it. Only iOS can tell: there
// an installed app answers the configured URL scheme; elsewhere the package never counts as installed.
#pragma once

#include "vuvodez/cloud_game/listener_list.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class CloudInstallPkgManager final : public Module {
 public:
  static constexpr Seconds kPollInterval{5};

  using Module::Module;

  // Reads the configuration and the install state (telling no listener); starts the one poll.
  void init();
  bool is_pkg_installed();
  void jump_to_store_install();
  void run_local_game();
  void register_installed_listener(Callback listener) { listeners_.add(listener); }
  void unregister_installed_listener(Callback listener) { listeners_.remove(listener); }

  void describe(Exports& exports) override;

 private:
  void poll();

  Value install_pkg_name_;
  Value app_store_app_id_;
  Value app_scheme_;
  ListenerList listeners_;
  bool is_installed_ = false;
  bool install_finish_reported_ = false;
  bool poll_started_ = false;
};

}  // namespace vuvodez
