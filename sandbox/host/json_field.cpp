/*
 * Finds a field by walking the text once, without decoding it. The helpers take a position and
 * return the one past what they read, with kNone for text that breaks off. json_field steps
 * through name, colon, value and comma, and jumps over nested values whole, so only top-level
 * names are compared. The result is a view into the record and lives only as long as that text.
 */
#include "sandbox/host/json_field.h"

namespace vuvodez::sandbox {
namespace {

constexpr size_t kNone = std::string_view::npos;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skip_space(std::string_view text, size_t at) {
  while (at < text.size() && is_space(text[at])) ++at;
  return at;
}

// Past the closing quote of the string whose opening quote is at `at`: the first quote after it that an even
// number of backslashes precedes.
size_t string_end(std::string_view text, size_t at) {
  for (size_t from = at + 1; from < text.size();) {
    const size_t quote = text.find('"', from);
    if (quote == kNone) return kNone;
    // One backslash escapes the quote, while two are an escaped backslash and leave the quote to
    // end the string.
    size_t backslashes = 0;
    while (quote - backslashes > at + 1 && text[quote - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return quote + 1;
    from = quote + 1;
  }
  return kNone;
}

// Past the value that begins at `at`.
size_t value_end(std::string_view text, size_t at) {
  if (at >= text.size()) return kNone;
  if (text[at] == '"') return string_end(text, at);
  // A number or a bare word runs up to a delimiter, and its spelling is not checked. An absent
  // value returns `at` itself, which json_field rejects.
  if (text[at] != '{' && text[at] != '[') {
    while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']' && !is_space(text[at]))
      ++at;
    return at;
  }
  // Braces and brackets share one count: {"a":[1]} goes 1, 2, 1, 0. Strings are skipped, so
  // brackets inside them do not count.
  int depth = 0;
  for (size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      i = string_end(text, i);
      if (i == kNone) return kNone;
      // Makes up for the loop's own ++i.
      --i;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return i + 1;
    }
  }
  return kNone;
}

}  // namespace

std::optional<std::string_view> json_field(std::string_view record, std::string_view key) {
  size_t at = skip_space(record, 0);
  if (at >= record.size() || record[at] != '{') return std::nullopt;
  std::optional<std::string_view> found;
  at = skip_space(record, at + 1);
  while (at < record.size() && record[at] == '"') {
    const size_t name_end = string_end(record, at);
    if (name_end == kNone) return std::nullopt;
    const std::string_view name = record.substr(at + 1, name_end - at - 2);
    at = skip_space(record, name_end);
    if (at >= record.size() || record[at] != ':') return std::nullopt;
    const size_t start = skip_space(record, at + 1);
    const size_t end = value_end(record, start);
    if (end == kNone || end == start) return std::nullopt;
    // The walk goes on after a match, so a later duplicate wins and a break further on in the
    // record still yields nothing.
    if (name == key) found = record.substr(start, end - start);
    at = skip_space(record, end);
    if (at < record.size() && record[at] == '}') return found;
    if (at >= record.size() || record[at] != ',') return std::nullopt;
    at = skip_space(record, at + 1);
  }
  // An empty record ends here too, as does a comma with no quoted name after it.
  return std::nullopt;
}

}  // namespace vuvodez::sandbox
