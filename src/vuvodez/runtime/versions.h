// The version of this code, and the oldest native plug-ins that it works with.
#pragma once

#include <optional>
#include <string_view>

#include "vuvodez/core/sdk.h"

namespace vuvodez {

class Exports;

inline constexpr std::string_view CODE_VERSION = "2.23.37.3";

// Nothing for a plug-in without a minimum on that OS.
std::optional<std::string_view> minimum_version(Os os, std::string_view plugin);
// A new map from plug-in name to minimum.
Value minimum_versions(Os os);

// The modules `version` and `gitinfo`.
void describe_versions(Sdk& sdk, Exports& exports);
void describe_gitinfo(Sdk& sdk, Exports& exports);

}  // namespace vuvodez
