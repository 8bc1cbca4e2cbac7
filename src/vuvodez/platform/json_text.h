// Records as JSON texts for the fields that carry them, and the replies of iOS functions decoded. A host
// function's record argument goes as a JsonRecord (host_calls.h), which refuses what JSON cannot carry.
#pragma once

#include <string>

#include "vuvodez/core/callback.h"

namespace vuvodez {

// "{}" for a record that is absent or that JSON cannot carry.
std::string json_text(const Value& record);

// For an iOS reply: a callback that hands `cb` its first value decoded, and the others as they are.
Callback decoding(Callback cb);

}  // namespace vuvodez
