// The stored ids of the local notifications that may still be pending, so that a later run can cancel them.
#pragma once

#include <cstddef>
#include <string_view>

#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class NotificationIds {
 public:
  explicit NotificationIds(Sdk& sdk);

  // A new record of {expired: the second at which it is due} by id; empty when none is stored.
  Value entries();

  // A full record first loses the entry that is due soonest.
  void add(std::string_view id, double due, size_t capacity);
  void remove(std::string_view id);
  void remove_due_before(double now);
  void clear() { store_.set(map()); }

 private:
  LazyKeyStore store_;
};

}  // namespace vuvodez
