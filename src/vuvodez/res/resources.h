// The game's resources by namespace.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class Resources final : public Module {
 public:
  using Module::Module;

  void init() {}  // TODO(res): start the resource cache.
};

}  // namespace vuvodez
