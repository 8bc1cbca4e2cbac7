// The one deployment that the sandbox plays: the settings that its backend expects of an Sdk.
#pragma once

#include "vuvodez/core/settings.h"

namespace vuvodez::sandbox {

// The defaults, with the sandbox's own keys filled in.
Settings sandbox_settings();

}  // namespace vuvodez::sandbox
