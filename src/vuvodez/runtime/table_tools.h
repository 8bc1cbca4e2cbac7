// The table operations of `vuvodez_utils`, on top of core/tables.h.
#pragma once

#include "vuvodez/core/value.h"

namespace vuvodez {

class Exports;

// Puts `replacement` in the place of every empty table inside `table`, at any depth; nil removes them.
void replace_empty_table(const Value& table, const Value& replacement = {});

void describe_table_tools(Exports& exports);

}  // namespace vuvodez
