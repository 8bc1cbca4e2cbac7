// The built-in explanations of the permissions that the SDK may ask for. Windows has none.
#pragma once

#include <string_view>

#include "vuvodez/core/value.h"
#include "vuvodez/runtime/lang/language.h"

namespace vuvodez {

// A new map from the Android permission, or the iOS usage-description key, to the list [category, purpose],
// where the purpose may be empty. Empty for an OS name other than "android" and "ios".
Value permission_pairs(Language language, std::string_view os);

}  // namespace vuvodez
