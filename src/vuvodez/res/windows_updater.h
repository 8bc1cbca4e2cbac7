// Replaces the files of a PC game with those of an update.
#pragma once

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {

class WindowsUpdater final : public Module {
 public:
  using Module::Module;

  // Empties the backup directory: (true), or (false, code, message).
  // TODO(res): the updater itself.
  Values cleanup() { return {false, WINDOWS_UPDATER::CODE_NOT_SUPPORT, "not support"}; }
};

}  // namespace vuvodez
