// The crash-report vendor.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class CrashSdk final : public Module {
 public:
  using Module::Module;

  // TODO(services): sign the account off at the native SDK and tell it to exit.
  void exit() {}
};

}  // namespace vuvodez
