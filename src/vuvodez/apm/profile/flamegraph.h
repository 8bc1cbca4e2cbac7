// Runs the centre's flamegraph tasks through the capture function that the game registers.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(apm): the task checks, captures and uploads; until then the game's functions are not kept.
class Flamegraph final : public Module {
 public:
  using Module::Module;

  void register_flamegraph_fns(const Value& flamegraph_fn, const Value& remove_file_fn) {}
};

}  // namespace vuvodez
