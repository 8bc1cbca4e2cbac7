// What a record derived from tables needs to know to be filled again only when its fill would differ: whether
// the tables it was filled from, and the record itself, are the same tables at the same count of changes. The
// stamp holds its table, so no other table can take its place at the same address.
#pragma once

#include <cstdint>

#include "vuvodez/core/changes.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

class TableStamp {
 public:
  // Only a table can be unchanged; any other value counts as changed every time.
  bool unchanged(const Value& table) const {
    return table.is_table() && table.identity() == table_.identity() && changes_of(table) == changes_;
  }
  void take(const Value& table) {
    table_ = table;
    changes_ = changes_of(table);
  }

 private:
  Value table_;
  uint64_t changes_ = 0;
};

}  // namespace vuvodez
