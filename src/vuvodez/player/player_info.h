// `player.player_info`: the profiles of players and accounts by scene.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class PlayerInfo final : public Module {
 public:
  using Module::Module;

  void init() {}  // TODO(player): the caches, and their clearing when the role leaves.
};

}  // namespace vuvodez
