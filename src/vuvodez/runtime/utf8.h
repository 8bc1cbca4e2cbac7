// Checks of the shape of UTF-8 sequences. Overlong forms and surrogates have a valid shape.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vuvodez {

// The length of the sequence that `byte` would lead: its leading one bits, or 1 when it has none.
int get_continuous_1_count_of_byte(std::uint8_t byte);

// Whether `bytes` is exactly one well-shaped sequence of `length` bytes, 1 to 6.
bool is_valid_utf8_char(std::string_view bytes, std::int64_t length);

// Replaces by one "?" every malformed sequence and every sequence of four bytes or more, which some hosts
// cannot take. A bad sequence swallows as many bytes as its lead announces.
std::string verify_utf_char(std::string_view text);

}  // namespace vuvodez
