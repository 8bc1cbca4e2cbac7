// Turns a table of names and sizes that the game hands over into a tree of named values and posts it as
// one "mem_profiling" event.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class MemProfiling final : public Module {
 public:
  static constexpr int MAX_STACK_DEPTH = 1000;

  using Module::Module;

  // Anything but a table is ignored.
  void collect_mem_profiling(const Value& memory);
  // The tree: {v, n, c}; a table met again on its own path has no children.
  static Value build_tree(const Value& memory);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
