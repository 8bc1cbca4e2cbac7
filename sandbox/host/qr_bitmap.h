// Real QR codes, which a real scanner can read.
#pragma once

#include <optional>
#include <string>

namespace vuvodez::sandbox {

// The bytes of a black-and-white BMP file; nothing for a text that is empty or too long.
std::optional<std::string> qr_bitmap(const std::string& text);

}  // namespace vuvodez::sandbox
