// A map made for a record that is filled one field after another, so that it does not grow field by field.
#pragma once

#include <cstddef>

#include "vuvodez/core/value.h"

namespace vuvodez {

// A new empty map with room for this many entries. It is written {} while empty.
Value map_with_room(size_t entries);

}  // namespace vuvodez
