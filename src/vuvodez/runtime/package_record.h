// The part of `pkg_info` that is read once, from the device, the package meta file and the configuration.
#pragma once

#include "vuvodez/core/sdk.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

// A new record. A getter without an answer leaves its field out.
Value build_package_record(Sdk& sdk);

}  // namespace vuvodez
