// The call-stack text that the package's error lines carry.
#pragma once

#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

class TbUtils final : public Module {
 public:
  using Module::Module;

  // The frames of functions that were called through a captured variable, one a line. Compiled code keeps
  // no such frames, so the text is empty; it is empty too while the package has switched stacks off.
  std::string get_traceback_info();

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
