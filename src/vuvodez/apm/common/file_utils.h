// The file name at the end of a path.
#pragma once

#include "vuvodez/core/value.h"

namespace vuvodez {

// What follows the last "/" or "\" that has a byte before it and one after it; nil without such a separator
// and for anything that is not text.
Value get_file_name(const Value& path);

}  // namespace vuvodez
