/*
 * Walks nested tables with its own stack instead of recursion, so deep nesting cannot exhaust the
 * call stack.
 */
#include "vuvodez/runtime/callback_references.h"

#include <unordered_set>
#include <vector>

namespace vuvodez {

Value bind_callback_references(const Value& argument, const std::function<Callback(const Value& id)>& bind) {
  if (!argument.is_table()) return argument;
  if (argument["_func_id"].truthy()) return bind(argument["_func_id"]);

  // Remembers tables by identity: one that is shared or contains itself is walked once, and the
  // loop ends.
  std::unordered_set<const void*> seen{argument.identity()};
  std::vector<Value> unwalked{argument};
  while (!unwalked.empty()) {
    const Value table = std::move(unwalked.back());
    unwalked.pop_back();
    for (const auto& [key, field] : table.entries()) {
      if (field["_func_id"].truthy()) {
        table.put(key, bind(field["_func_id"]));
      } else if (field.is_table() && seen.insert(field.identity()).second) {
        unwalked.push_back(field);
      }
    }
  }
  return argument;
}

}  // namespace vuvodez
