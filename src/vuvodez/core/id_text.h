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

// Whether the value can key a table: a text or a whole number. For ids that a peer sends to key a record,
// which are skipped otherwise.
bool is_table_key(const Value& value);

}  // namespace vuvodez
