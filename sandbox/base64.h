// Base64 for the sandbox's host and backend.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vuvodez::sandbox {

std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace vuvodez::sandbox
