// The entry module for native games, which the host bridge loads with its first call.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(native): `init` with its feature mask, and the export as "native.core.init".
class NativeInit final : public Module {
 public:
  using Module::Module;

  // Loads the modules that the native API stands on.
  void load() override;
};

}  // namespace vuvodez
