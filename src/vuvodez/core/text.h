// Byte-string tools and the conversions between texts and numbers. Nothing here depends on the locale.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vuvodez/core/args.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

// The text form of any value: "nil", "true", a whole number without a fraction, another as %.14g, a text as
// it is, and "table: 0x..." or "function: 0x..." for the rest.
std::string to_text(const Value& value);

// A number as it is; a decimal or 0x text (blanks around it allowed) as its number; anything else nil.
Value to_number(const Value& value);
// The same for a text without blanks.
Value parse_number(std::string_view text);

namespace detail {
template <class Part>
void append(std::string& out, const Part& part) {
  if constexpr (std::is_convertible_v<const Part&, std::string_view>) {
    out += std::string_view(part);
  } else if constexpr (std::is_same_v<Part, char>) {
    out += part;
  } else if constexpr (std::is_same_v<Part, Value>) {
    if (part.is_text()) return void(out += part.view());
    out += to_text(part);
  } else {
    out += to_text(part);
  }
}

// About the length of a part's text form, so that a line is written without growing.
template <class Part>
size_t size_hint(const Part& part) {
  constexpr size_t kNumberRoom = 20;
  if constexpr (std::is_convertible_v<const Part&, std::string_view>) {
    return std::string_view(part).size();
  } else if constexpr (std::is_same_v<Part, char>) {
    return 1;
  } else if constexpr (std::is_same_v<Part, Value>) {
    return part.is_text() ? part.view().size() : kNumberRoom;
  } else {
    return kNumberRoom;
  }
}
}  // namespace detail

// Appends the text forms of the parts to `out`, one after another.
template <class... Parts>
void concat_to(std::string& out, const Parts&... parts) {
  out.reserve(out.size() + (size_t{0} + ... + detail::size_hint(parts)));
  (detail::append(out, parts), ...);
}

// The text forms of the parts, one after another.
template <class... Parts>
std::string concat(const Parts&... parts) {
  std::string out;
  concat_to(out, parts...);
  return out;
}

// Fills "%s", "%d" and "%%" of a text from a string table or the game. Safe for any text: a place without an
// argument, and any other "%", stays as it stands.
std::string format_text(std::string_view pattern, Args args);
// The strict form for a game's printf-style logs: also %i, %u, %c, %o, %x, %X, %e, %E, %f, %g, %G, %q, with
// the flags "-+ #0", a width and a precision of up to two digits each. Numeric places take numbers or
// numeric texts. A missing argument, a value of the wrong kind or an unknown place is an Error.
std::string format_strict(std::string_view pattern, Args args);

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_alnum(char c) { return is_digit(c) || is_alpha(c); }
constexpr bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Byte equality for short texts such as keys and ids, in two overlapping words where they fit.
inline bool same_text(std::string_view a, std::string_view b) {
  const auto word = [](const char* bytes, auto kind) {
    decltype(kind) word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  };
  const size_t size = a.size();
  if (size != b.size()) return false;
  if (size >= 8 && size <= 16) {
    return word(a.data(), uint64_t{}) == word(b.data(), uint64_t{}) &&
           word(a.data() + size - 8, uint64_t{}) == word(b.data() + size - 8, uint64_t{});
  }
  if (size >= 4 && size < 8) {
    return word(a.data(), uint32_t{}) == word(b.data(), uint32_t{}) &&
           word(a.data() + size - 4, uint32_t{}) == word(b.data() + size - 4, uint32_t{});
  }
  if (size < 4) {  // A plain loop beats a call to memcmp.
    for (size_t at = 0; at < size; ++at) {
      if (a[at] != b[at]) return false;
    }
    return true;
  }
  return a == b;
}

// A hash of a short text such as a key or an id, from its length and its first and last eight bytes, for
// lookups in a frame's loop; texts that collide are still told apart by their bytes.
inline uint64_t short_text_hash(std::string_view text) {
  constexpr uint64_t kMixA = 0xBF58476D1CE4E5B9ull;
  constexpr int kTailTurn = 29;
  uint64_t head = 0, tail = 0;
  if (text.size() >= sizeof(uint64_t)) {
    std::memcpy(&head, text.data(), sizeof head);
    std::memcpy(&tail, text.data() + text.size() - sizeof tail, sizeof tail);
  } else {
    for (size_t at = 0; at < text.size(); ++at)
      head |= static_cast<uint64_t>(static_cast<uint8_t>(text[at])) << (8 * at);
  }
  // The finaliser spreads every bit of the three over the whole result.
  uint64_t hash = head ^ std::rotl(tail, kTailTurn) ^ text.size();
  hash = (hash ^ (hash >> 30)) * kMixA;
  return hash ^ (hash >> 31);
}

std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
bool equals_ignoring_case(std::string_view a, std::string_view b);
bool contains_text(std::string_view text, std::string_view part);

// Without the leading and trailing bytes that occur in `bytes`.
std::string_view trim(std::string_view text, std::string_view bytes = " \t\n\r\v\f");

// The fields between separators, empty ones included.
std::vector<std::string> split(std::string_view text, char separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// Two lower-case digits a byte.
std::string to_hex(std::string_view bytes);

}  // namespace vuvodez
