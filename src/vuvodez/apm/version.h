// The monitoring package's own version, carried in every record as a resource label.
#pragma once

#include <string_view>

namespace vuvodez {

inline constexpr std::string_view VERSION = "v1.2.8";

}  // namespace vuvodez
