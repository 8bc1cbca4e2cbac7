// The built-in explanations of the permissions that the SDK may ask for. Windows has none.
#pragma once

#include <string_view>
#include <vector>

#include "vuvodez/runtime/lang/language.h"

namespace vuvodez {

struct PermissionText {
  std::string_view permission;  // The Android permission or the iOS usage-description key.
  std::string_view category;
  std::string_view purpose;  // May be empty.
};

// The texts for an OS name ("android", "ios"); none for any other name.
std::vector<PermissionText> permission_texts(Language language, std::string_view os);

}  // namespace vuvodez
