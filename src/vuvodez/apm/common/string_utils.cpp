/*
 * Splits, cuts and joins text by bytes, and hands the split and the cut to the bridge.
 */
#include "vuvodez/apm/common/string_utils.h"

#include <cmath>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"

namespace vuvodez {

std::string StringBuffer::to_string() const {
  std::string out;
  for (const std::string& piece : buf_) out += piece;
  return out;
}

std::vector<std::string> split_fields(std::string_view text, std::string_view separators) {
  const auto is_separator = [&](char c) {
    return separators.empty() ? is_space(c) : separators.find(c) != std::string_view::npos;
  };
  std::vector<std::string> fields;
  size_t start = 0;
  // The loop runs one step past the last byte so that the end closes the last item as a separator
  // would. With "," the text ",a,,b," gives "a", "" and "b".
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !is_separator(text[i])) continue;
    // Text that opens or closes with a separator gives no empty item at that end.
    if (i > start || (start > 0 && i < text.size())) fields.emplace_back(text.substr(start, i - start));
    start = i + 1;
  }
  return fields;
}

Value truncate(const Value& text, const Value& max_length) {
  // A limit below 0 leaves the text, also one that would round up to 0.
  if (!max_length.is_number() || !text.is_text() || max_length.number_or(0) < 0) return text;
  const double limit = std::ceil(max_length.number_or(0));
  // NaN gets past the test above, since comparing it with 0 is false; here it leaves the text
  // whole.
  if (!(limit >= 0)) return text;
  // Comparing as doubles keeps a huge or infinite limit away from the cast to size_t below. A
  // limit of 2.5 keeps 3 bytes.
  if (static_cast<double>(text.text().size()) <= limit) return text;
  return std::string(text.text().substr(0, static_cast<size_t>(limit)));
}

void describe_apm_string_utils(Sdk&, Exports& exports) {
  exports.function("split", [](std::string_view text, std::optional<std::string> separators) {
    return split_fields(text, separators.value_or(""));
  });
  exports.function("truncate",
                   [](const Value& text, const Value& max_length) { return truncate(text, max_length); });
}

}  // namespace vuvodez
