// The log tags of the areas and vendors ("base#", "v_google#"), and the user-guide pages that error lines
// point to. A module's own tag is its area's followed by its short name; an adapter logs under its vendor tag
// alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/sdk.h"

namespace vuvodez {

class Exports;

// The page for a full tag. Games that are hosted through the native API all get one common page.
std::optional<std::string> user_guide_page(const Settings& settings, std::string_view tag, bool is_native);

void describe_module_tags(Sdk& sdk, Exports& exports);

}  // namespace vuvodez
