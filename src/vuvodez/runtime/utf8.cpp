#include "vuvodez/runtime/utf8.h"

#include <algorithm>
#include <bit>

namespace vuvodez {
namespace {

constexpr int kLongestSequence = 6;
constexpr int kLongestKeptSequence = 3;

int leading_ones(char byte) { return std::countl_one(static_cast<std::uint8_t>(byte)); }

}  // namespace

int get_continuous_1_count_of_byte(std::uint8_t byte) { return std::max(std::countl_one(byte), 1); }

bool is_valid_utf8_char(std::string_view bytes, std::int64_t length) {
  if (length < 1 || length > kLongestSequence || bytes.size() != static_cast<std::size_t>(length))
    return false;
  if (leading_ones(bytes.front()) != (length == 1 ? 0 : length)) return false;
  return std::all_of(bytes.begin() + 1, bytes.end(), [](char byte) { return leading_ones(byte) == 1; });
}

std::string verify_utf_char(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  while (!text.empty()) {
    const int length = get_continuous_1_count_of_byte(static_cast<std::uint8_t>(text.front()));
    const std::string_view sequence = text.substr(0, static_cast<std::size_t>(length));
    result += length <= kLongestKeptSequence && is_valid_utf8_char(sequence, length) ? sequence : "?";
    text.remove_prefix(sequence.size());
  }
  return result;
}

}  // namespace vuvodez
