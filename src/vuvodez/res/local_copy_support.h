// Whether a device may keep downloaded packages on storage and use them in place of the packaged or remote
// ones: the host handles file caches, the device is no PC, and the OS is recent enough (Android API level 23,
// iOS 10.0; an OS version that is not reported counts as older).
#pragma once

#include "vuvodez/core/sdk.h"

namespace vuvodez {

bool supports_local_copies(Sdk& sdk);

}  // namespace vuvodez
