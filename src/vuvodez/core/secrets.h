// Keeps tokens, keys and secrets out of logs and statistics.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/value.h"

namespace vuvodez {

// What stands in the place of a secret.
inline constexpr std::string_view kMask = "***";

// Whether a field, header or query item of this name holds a secret ("token", "ptoken", "Mivo-Token", ...).
bool is_secret_name(std::string_view name);

// A deep copy without callbacks, in which every secret is kMask: the fields with a secret name, and the
// values of such names inside texts (name=value in a query, "name":"value" in JSON).
Value mask_secrets(const Value& value);

// A masked copy of a record without its secret fields, for statistics. Nil gives an empty record.
Value without_secrets(const Value& record);

}  // namespace vuvodez
