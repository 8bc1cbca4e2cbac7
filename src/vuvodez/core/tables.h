// Operations on whole tables. None recurses deeper than kMaxDepth.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/value.h"

namespace vuvodez {

// A new table with the same entries; any other value is returned as it is.
Value shallow_copy(const Value& value);

// A copy that shares no table with the source, and repeats its inner sharing and its cycles.
Value deep_copy(const Value& value);

// Equality by content. An empty map equals an empty list.
bool deep_equal(const Value& a, const Value& b);

// Merges `source` into `target`: where both hold a table the merge goes on inside it (lists position by
// position); any other entry is taken over, shared.
void deep_merge(const Value& target, const Value& source);

// A table whose keys are exactly 1 to n. An empty table is one.
bool is_array_table(const Value& value);

// The texts among the items of a list.
std::vector<std::string> texts_of(const Value& items);

// Whether a list holds the item.
bool contains(const Value& items, const Value& item);

// Renderings for logs, one entry a line. Neither is meant to be parsed.
std::string table_tostring(const Value& table, std::string_view separator = " => ", bool with_names = true);
std::string table_tojson(const Value& table);

}  // namespace vuvodez
