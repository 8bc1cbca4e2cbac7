#include "vuvodez/vendors/home/channel_messages.h"

#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

// The length of the code at the start of the text, or 0.
size_t code_length(std::string_view text) {
  size_t end = text.find_first_not_of('-');
  if (end == std::string_view::npos) return 0;
  const size_t digits = end;
  while (end < text.size() && is_digit(text[end])) ++end;
  return end > digits ? end : 0;
}

}  // namespace

std::string text_of(const Value& value) { return value.is_nil() ? "" : to_text(value); }

std::optional<std::string> code_after(std::string_view text, std::string_view marker) {
  for (size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
    const std::string_view rest = text.substr(at + marker.size());
    if (const size_t length = code_length(rest)) return std::string(rest.substr(0, length));
  }
  return std::nullopt;
}

std::optional<std::string> code_in_parentheses(std::string_view text) {
  for (size_t at = text.find('('); at != std::string_view::npos; at = text.find('(', at + 1)) {
    const std::string_view rest = text.substr(at + 1);
    const size_t length = code_length(rest);
    if (length > 0 && length < rest.size() && rest[length] == ')') return std::string(rest.substr(0, length));
  }
  return std::nullopt;
}

std::optional<DescribedError> last_described_error(std::string_view text) {
  constexpr std::string_view kMarker = "NSLocalizedDescription=";
  std::optional<DescribedError> last;
  size_t at = text.find(kMarker);
  while (at != std::string_view::npos) {
    const size_t message = at + kMarker.size();
    const size_t open = text.find('[', message);
    const size_t close = open == std::string_view::npos ? open : text.find(']', open + 1);
    if (close == std::string_view::npos) break;
    last = DescribedError{std::string(text.substr(message, open - message)),
                          std::string(text.substr(open + 1, close - open - 1))};
    at = text.find(kMarker, close + 1);
  }
  return last;
}

}  // namespace vuvodez
