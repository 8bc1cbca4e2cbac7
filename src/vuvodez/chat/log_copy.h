// Copies of chat records for logs, without the members that hold tokens.
#pragma once

#include "vuvodez/core/value.h"

namespace vuvodez {

// A copy without `token` and `agora_channel_token` at any depth.
Value without_tokens(const Value& record);

}  // namespace vuvodez
