#include "vuvodez/runtime/version_compare.h"

#include <string>

#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

// Takes one field off the front of `rest` and gives its digits without leading zeros.
std::string take_field(std::string_view& rest) {
  const std::size_t dot = rest.find('.');
  std::string digits;
  for (const char c : rest.substr(0, dot)) {
    const bool significant = (c >= '1' && c <= '9') || (c == '0' && !digits.empty());
    if (significant) digits += c;
  }
  rest.remove_prefix(dot == std::string_view::npos ? rest.size() : dot + 1);
  return digits;
}

template <typename T>
int three_way(const T& first, const T& second) {
  if (first == second) return 0;
  return first < second ? -1 : 1;
}

}  // namespace

int version_compare(std::string_view first, std::string_view second) {
  if (first.empty() || second.empty()) return three_way(first.size(), second.size());
  while (!first.empty() || !second.empty()) {
    const std::string left = take_field(first);
    const std::string right = take_field(second);
    if (left.size() != right.size()) return three_way(left.size(), right.size());
    if (left != right) return three_way(left, right);
  }
  return 0;
}

std::string version_text(const Value& version) {
  if (version.is_text() || version.is_number() || version.is_bool()) return to_text(version);
  return {};
}

}  // namespace vuvodez
