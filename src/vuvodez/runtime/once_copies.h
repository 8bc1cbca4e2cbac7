// Deep copies that remember what they have copied, so that within one batch of results for the game every
// table is copied once and shared tables stay shared.
#pragma once

#include <cstddef>
#include <unordered_map>

#include "vuvodez/core/module.h"

namespace vuvodez {

class OnceCopies final : public Module {
 public:
  using Module::Module;

  // A table that was copied before gives that same copy, however it has changed since. The record keeps
  // neither of the two alive.
  Value deepcopy_only_once(const Value& value) { return copy(value, 0); }
  void reset_deepcopy_only_once_record() { record_.clear(); }

  void describe(Exports& exports) override;

 private:
  struct Pair {
    WeakTable source;
    WeakTable copy;
  };

  Value copy(const Value& value, int depth);
  void forget_unused();

  std::unordered_map<const void*, Pair> record_;
  size_t size_after_sweep_ = 0;
};

}  // namespace vuvodez
