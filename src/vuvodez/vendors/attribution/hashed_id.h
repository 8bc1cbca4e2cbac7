// Ids that attribution SDKs receive only as digests.
#pragma once

#include <string>

#include "vuvodez/core/sdk.h"

namespace vuvodez {

// The hex text of the SHA-1 digest of the id's text; nil counts as "".
std::string hashed_id(Sdk& sdk, const Value& id);

}  // namespace vuvodez
