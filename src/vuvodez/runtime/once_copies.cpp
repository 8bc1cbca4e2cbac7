#include "vuvodez/runtime/once_copies.h"

#include "vuvodez/core/exports.h"

namespace vuvodez {

Value OnceCopies::copy(const Value& value, int depth) {
  if (!value.is_table()) return value;
  if (const auto known = record_.find(value.identity()); known != record_.end()) {
    const Value earlier = known->second.copy.lock();
    if (known->second.source.lock() == value && !earlier.is_nil()) return earlier;
  }
  if (depth >= kMaxDepth) return {};

  forget_unused();
  const Value result = value.is_list() ? list() : map();
  record_.insert_or_assign(value.identity(), Pair{WeakTable(value), WeakTable(result)});
  if (value.is_list()) {
    for (const Value& item : value.items()) result.push(copy(item, depth + 1));
  } else {
    for (const Value::Entry& entry : value.entries()) result.put(entry.key, copy(entry.value, depth + 1));
  }
  return result;
}

// Sweeps only once the record has doubled, which keeps the cost of a copy constant.
void OnceCopies::forget_unused() {
  if (record_.size() <= 2 * size_after_sweep_) return;
  std::erase_if(record_, [](const auto& entry) {
    return entry.second.source.lock().is_nil() || entry.second.copy.lock().is_nil();
  });
  size_after_sweep_ = record_.size();
}

void OnceCopies::describe(Exports& exports) {
  exports.function("deepcopy_only_once", &OnceCopies::deepcopy_only_once);
  exports.function("reset_deepcopy_only_once_record", &OnceCopies::reset_deepcopy_only_once_record);
}

}  // namespace vuvodez
