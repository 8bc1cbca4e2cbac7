// How the Windows host calls the SDK: by module name and function path, with no conversion and no answer.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ForeignCall final : public Module {
 public:
  using Module::Module;

  // The module is named without the root. A failure is only logged.
  void input(std::string_view module, std::string_view path, Args args);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
