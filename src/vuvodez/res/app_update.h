// Asks the player to update the app.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class AppUpdate final : public Module {
 public:
  using Module::Module;

  // cb(true) when the game may go on, or cb(false, code, message).
  void check_update_app_version(Callback cb) { cb(true); }  // TODO(res): the check and its prompt.
};

}  // namespace vuvodez
