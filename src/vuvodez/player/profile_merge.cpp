#include "vuvodez/player/profile_merge.h"

#include <set>
#include <utility>

namespace vuvodez {
namespace {

enum class Kind { kNil, kBool, kNumber, kText, kRecord, kList, kCallback };

// Peers write an empty record as [] as well as {}.
bool is_record(const Value& value) { return value.is_map() || (value.is_list() && value.empty()); }

Kind kind_of(const Value& value) {
  if (value.is_nil()) return Kind::kNil;
  if (value.is_bool()) return Kind::kBool;
  if (value.is_number()) return Kind::kNumber;
  if (value.is_text()) return Kind::kText;
  if (is_record(value)) return Kind::kRecord;
  return value.is_list() ? Kind::kList : Kind::kCallback;
}

// Pairs of records already merged: a record that holds itself is merged once, not once for every path.
using Merged = std::set<std::pair<const void*, const void*>>;

void merge(const Value& stored, const Value& fresh, int depth, Merged& merged) {
  if (!merged.emplace(stored.identity(), fresh.identity()).second) return;
  for (const auto& [key, value] : fresh.entries()) {
    const Value held = stored.get(key);
    if (depth < kMaxDepth && held.is_map() && is_record(value)) {
      merge(held, value, depth + 1, merged);
    } else {
      stored.put(key, value);
    }
  }
}

void walk(const Value& stored, const Value& fresh, const Value& tree, int depth) {
  for (const auto& [name, node] : tree.entries()) {
    const Value value = fresh.get(name);
    const Value held = stored.get(name);
    if (depth < kMaxDepth && kind_of(value) == Kind::kRecord && kind_of(held) == Kind::kRecord &&
        node.is_map()) {
      walk(held, value, node, depth + 1);
    } else {
      stored.put(name, value);
    }
  }
}

}  // namespace

void merge_records(const Value& stored, const Value& fresh) {
  Merged merged;
  if (stored.is_map() && fresh.is_table()) merge(stored, fresh, 0, merged);
}

void merge_at_scene(const Value& stored, const Value& fresh, const Value& tree) {
  if (!stored.is_map() || !fresh.is_table()) return;
  Merged merged;
  merge(stored, fresh, 0, merged);
  walk(stored, fresh, tree, 0);
}

}  // namespace vuvodez
