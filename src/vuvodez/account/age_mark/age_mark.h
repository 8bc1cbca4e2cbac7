// The age mark.
#pragma once

#include "vuvodez/core/exports.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(compliance): everything but the start-up step.
class AgeMark final : public Module {
 public:
  using Module::Module;

  void init() {}

  void describe(Exports& exports) override { exports.function("init", &AgeMark::init); }
};

}  // namespace vuvodez
