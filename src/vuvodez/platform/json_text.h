// Records as the JSON texts in which most functions of the iOS and Windows hosts take and give them.
#pragma once

#include <string>

#include "vuvodez/core/callback.h"

namespace vuvodez {

// "{}" for a record that is absent or that JSON cannot carry.
std::string json_text(const Value& record);

// For an iOS reply: a callback that hands `cb` its first value decoded, and the others as they are.
Callback decoding(Callback cb);

}  // namespace vuvodez
