// The text of an id, a key or a name that a caller gives, as `to_text` writes it. A table or a callback has
// no text but its address, which is no data: it is an Error naming `what`.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/value.h"

namespace vuvodez {

std::string id_text(const Value& value, std::string_view what);

// Whether `id_text` gives the value a text: anything but a table or a callback. For ids that a peer sends,
// which are skipped rather than refused.
bool has_id_text(const Value& value);

}  // namespace vuvodez
