// Hands a start over to the game's own activity, for the vendors whose package starts the SDK before the
// game: the host ends this instance when it switches.
#pragma once

#include <string_view>

#include "vuvodez/core/sdk.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

// `record` holds `direct_start_game_activity`. Until the gateway has reported its initialisation the
// native side may still be starting, so it is initialised first; when that fails, `failure_text` is logged.
void start_game_activity(Sdk& sdk, std::string_view channel, const Value& record, bool is_gateway_inited,
                         std::string_view log_tag, std::string_view failure_text = "native init failed, ");

}  // namespace vuvodez
