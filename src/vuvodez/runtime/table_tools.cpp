#include "vuvodez/runtime/table_tools.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/runtime/string_utils.h"

namespace vuvodez {
namespace {

// The largest n for which the keys 1 to n are all present.
int64_t array_length(const Value& table) {
  int64_t length = 0;
  while (!table.get(length + 1).is_nil()) ++length;
  return length;
}

Value safe_get_array_item(const Value& array, const Value& index) {
  if (array.empty()) return {};
  require(index.is_number(), "index must be a number");
  const int64_t position = index.integer_or(0);
  return position >= 1 && position <= array_length(array) ? array.get(position) : Value();
}

int64_t table_maxn(const Value& table) {
  require(table.is_table(), "table expected");
  int64_t largest = 0;
  for (const Value::Entry& entry : table.entries()) {
    require(entry.key.is_number(), "every key must be a number");
    largest = std::max(largest, entry.key.integer_or(0));
  }
  return largest;
}

Value merge_table(const Value& old_table, const Value& new_table) {
  require(old_table.is_table(), "param old_table must be table type");
  require(new_table.is_table(), "param new_table must be table type");
  deep_merge(old_table, new_table);
  return old_table;
}

}  // namespace

void replace_empty_table(const Value& table, const Value& replacement) {
  std::unordered_set<const void*> seen{table.identity()};
  std::vector<Value> pending{table};
  while (!pending.empty()) {
    const Value parent = std::move(pending.back());
    pending.pop_back();
    for (const Value::Entry& entry : parent.sorted_entries()) {
      if (!entry.value.is_table()) continue;
      if (entry.value.empty()) {
        parent.put(entry.key, replacement);
      } else if (seen.insert(entry.value.identity()).second) {
        pending.push_back(entry.value);
      }
    }
  }
}

void describe_table_tools(Exports& exports) {
  exports.function("deepcopy", &deep_copy);
  exports.function("tablelength", &table_size);
  exports.function("safe_get_array_item", &safe_get_array_item);
  exports.function("is_array_table", &is_array_table);
  exports.function("merge_table", &merge_table);
  exports.function("replace_empty_table", &replace_empty_table);
  exports.function("table_maxn", &table_maxn);
  exports.function("compareTable", [](const Value& a, const Value& b) {
    return a.is_table() && b.is_table() && deep_equal(a, b);
  });

  Exports printers = exports.group("log_util");
  printers.function("table_tostring", [](const Value& table, const std::optional<std::string>& separator,
                                         const Value& with_names) {
    return table_tostring(table, separator.value_or(" => "), !with_names.is_false());
  });
  printers.function("table_tojson", &table_tojson);
}

}  // namespace vuvodez
