// Codes that the home-market channel SDK writes into its error texts. A code is a run of digits with any
// number of minus signs before it, and stays text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vuvodez {

class Value;

// A value in its text form, "" for none: channel ids, order ids and codes may come as numbers.
std::string text_of(const Value& value);

// The first code that directly follows the marker.
std::optional<std::string> code_after(std::string_view text, std::string_view marker);
// The first code that stands alone in parentheses.
std::optional<std::string> code_in_parentheses(std::string_view text);

// iOS: "NSLocalizedDescription=<message>[<code>]". The last such part counts.
struct DescribedError {
  std::string message;
  std::string code;
};
std::optional<DescribedError> last_described_error(std::string_view text);

}  // namespace vuvodez
