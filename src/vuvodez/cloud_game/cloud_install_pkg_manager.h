// `cloud_install_pkg_manager`: the full game package beside the cloud-play app.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(cloud_flow): the install state and the store; until then no package is seen or opened.
class CloudInstallPkgManager final : public Module {
 public:
  using Module::Module;

  bool is_pkg_installed() { return false; }
  void run_local_game() {}
  void jump_to_store_install() {}
};

}  // namespace vuvodez
