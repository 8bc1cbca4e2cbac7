// The push front.
#pragma once

#include "vuvodez/core/exports.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(push): everything but the start-up step.
class Push final : public Module {
 public:
  using Module::Module;

  void init(const Value& handlers) {}

  void describe(Exports& exports) override { exports.function("init", &Push::init); }
};

}  // namespace vuvodez
