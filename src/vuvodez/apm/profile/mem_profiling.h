// Turns a table that the game hands over (names to sizes, nested) into a tree of named values and posts it.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(apm): the memory tree and its event; until then a profile is dropped.
class MemProfiling final : public Module {
 public:
  using Module::Module;

  void collect_mem_profiling(const Value& memory) {}
};

}  // namespace vuvodez
