// How many times a table has been changed, for a reader that keeps what it derived from the table.
#pragma once

#include <cstdint>

#include "vuvodez/core/value.h"

namespace vuvodez {

// Counts every change made through Value (set, put, erase, update, push, clear); 0 for any other kind. The
// same table at the same count holds the same entries; its nested tables are tables with counts of their own.
uint64_t changes_of(const Value& table);

}  // namespace vuvodez
