// The stored ids of the local notifications that may still be pending, so that a later run can cancel them.
// While the store cannot be read, ids added or removed are held and join the stored ones once it reads again.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/held_changes.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class NotificationIds {
 public:
  explicit NotificationIds(Sdk& sdk);

  // A new record of {expired: the second at which it is due} by id; empty when none is stored. While the
  // store cannot be read, the ids added meanwhile.
  Value entries();

  // A full record first loses the entry that is due soonest.
  void add(std::string_view id, double due, size_t capacity);
  void remove(std::string_view id);
  void remove_due_before(double now);
  void clear();

 private:
  struct Due {
    double due;
    size_t capacity;  // Of the record that it was added to.
  };

  // The stored record with the changes held meanwhile, which are then written; none while it cannot be read.
  std::optional<Value> read();
  // The ids added while the store could not be read, as entries.
  Value held_entries() const;

  LazyKeyStore store_;
  HeldChanges<std::string, Due> held_;
};

}  // namespace vuvodez
