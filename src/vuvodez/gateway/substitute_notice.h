// A staff member may log into a player's account in the player's place. The screen then says so.
#pragma once

#include "vuvodez/core/sdk.h"

namespace vuvodez {

// Shows the notice when the account reply names a substitute and the native SDK is new enough to show it.
void show_substitute_notice(Sdk& sdk, const Value& reply);

}  // namespace vuvodez
