// How many times a table has been changed, for a reader that keeps what it derived from the table.
#pragma once

#include <cstdint>

#include "vuvodez/core/value.h"

namespace vuvodez {

// Counts every change made through Value (set, put, erase, update, push, clear); 0 for any other kind. The
// same table at the same count holds the same entries; its nested tables are tables with counts of their own.
uint64_t changes_of(const Value& table);

// A table and its count as they were seen, so that a record derived from tables is filled again only when a
// fill could differ. It holds the table, so that no other table can take its place at the same address.
class TableStamp {
 public:
  // Only a table can be unchanged; any other value counts as changed every time. Inline, for the readers
  // that ask on every call.
  bool unchanged(const Value& table) const {
    return counter_ && table.identity() == held_ && *counter_ == changes_;
  }
  void take(const Value& table);

 private:
  Value table_;
  const void* held_ = nullptr;  // The identity of `table_`.
  // The held table's count, which lives as long as `table_` holds it; null while no table is held. Only the
  // held table has its identity, since no callback can share the address of a live table.
  const uint64_t* counter_ = nullptr;
  uint64_t changes_ = 0;
};

}  // namespace vuvodez
