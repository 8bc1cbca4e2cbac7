// Reports a role's play time while it is in the game.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(compliance): the heartbeat itself.
class PlayTimeHeartbeat final : public Module {
 public:
  using Module::Module;

  void heartbeat_start() {}
  void heartbeat_stop() {}
};

}  // namespace vuvodez
