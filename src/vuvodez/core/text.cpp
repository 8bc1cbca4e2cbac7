#include "vuvodez/core/text.h"
#include "vuvodez/core/error.h"

#include <cfloat>
#include <cstdio>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace vuvodez {
namespace {

constexpr int kSignificantDigits = 14;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

template <class Number, class... Form>
std::string print(Number number, Form... form) {
  char buffer[32];
  return {buffer, std::to_chars(buffer, buffer + sizeof buffer, number, form...).ptr};
}

std::optional<int64_t> parse_integer(std::string_view text, int base = 10) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Takes a leading sign off and tells whether it was a minus.
bool take_sign(std::string_view& text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  return negative;
}

std::string_view take_digits(std::string_view& text) {
  const std::string_view digits =
      text.substr(0, std::find_if_not(text.begin(), text.end(), is_digit) - text.begin());
  text.remove_prefix(digits.size());
  return digits;
}

// The decimal `digits` times ten to the `exponent`, where one operation on exact doubles gives it: a
// mantissa of up to 15 digits and a power of ten up to 22 are exact, so the one rounding is strtod's.
std::optional<double> exact_decimal(std::string_view digits, int64_t exponent) {
  constexpr size_t kExactDigits = 15;
  constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr auto kLargestPower = static_cast<int64_t>(std::size(kExactPowers)) - 1;
  // Where doubles are computed wider than they are stored, that one rounding is not assured.
  if (FLT_EVAL_METHOD != 0 || digits.size() > kExactDigits || exponent < -kLargestPower ||
      exponent > kLargestPower) {
    return std::nullopt;
  }
  const auto mantissa = static_cast<double>(parse_integer(digits).value_or(0));
  const double power = kExactPowers[std::abs(exponent)];
  return exponent < 0 ? mantissa / power : mantissa * power;
}

// An unsigned decimal. strtod gets it without its point, the one thing in it that follows the locale.
std::optional<double> parse_decimal(std::string_view text) {
  std::string digits(take_digits(text));
  int64_t exponent = 0;
  if (text.starts_with('.')) {
    text.remove_prefix(1);
    const std::string_view fraction = take_digits(text);
    digits += fraction;
    exponent -= static_cast<int64_t>(fraction.size());
  }
  if (text.starts_with('e') || text.starts_with('E')) {
    text.remove_prefix(1);
    const bool negative = take_sign(text);
    const std::string_view power = take_digits(text);
    if (power.empty()) return std::nullopt;
    const int64_t magnitude = std::min<int64_t>(parse_integer(power).value_or(INT32_MAX), INT32_MAX);
    exponent += negative ? -magnitude : magnitude;
  }
  if (digits.empty() || !text.empty()) return std::nullopt;
  if (const std::optional<double> exact = exact_decimal(digits, exponent)) return exact;
  return std::strtod((digits + 'e' + print(exponent)).c_str(), nullptr);
}

// Up to 18 digits, which no 64-bit integer overflows: the usual number of a record, read at once.
std::optional<int64_t> parse_short_integer(std::string_view text) {
  constexpr size_t kSafeDigits = 18;
  const bool negative = text.starts_with('-');
  const std::string_view digits = text.substr(negative ? 1 : 0);
  if (digits.empty() || digits.size() > kSafeDigits) return std::nullopt;
  int64_t value = 0;
  for (const char digit : digits) {
    if (!is_digit(digit)) return std::nullopt;
    value = value * 10 + (digit - '0');
  }
  return negative ? -value : value;
}

}  // namespace

std::string to_text(const Value& value) {
  if (value.is_text()) return std::string(value.view());
  if (const auto whole = value.integer()) return print(*whole);
  if (const auto real = value.number()) return print(*real, std::chars_format::general, kSignificantDigits);
  if (value.is_bool()) return value.truthy() ? "true" : "false";
  if (value.is_nil()) return "nil";
  return concat(value.type_name(), ": 0x", print(reinterpret_cast<uintptr_t>(value.identity()), 16));
}

Value to_number(const Value& value) {
  if (value.is_number()) return value;
  return parse_number(trim(value.view()));
}

Value parse_number(std::string_view text) {
  if (const auto whole = parse_short_integer(text)) return *whole;
  if (const auto whole = parse_integer(text)) return *whole;
  const int sign = take_sign(text) ? -1 : 1;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    const auto whole = text.substr(2).starts_with('-') ? std::nullopt : parse_integer(text.substr(2), 16);
    return whole ? Value(sign * *whole) : Value();
  }
  const auto real = parse_decimal(text);
  return real ? Value(sign * *real) : Value();
}

std::string format_text(std::string_view pattern, Args args) {
  std::string out;
  size_t used = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char kind = pattern[i] == '%' && i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (kind == '%') {
      out += pattern[i++];
    } else if ((kind == 's' || kind == 'd') && used < args.size()) {
      const Value& arg = args[used++];
      const Value number = kind == 'd' ? to_number(arg) : Value();
      out += to_text(number.is_nil() ? arg : number.integer() ? number : std::trunc(number.number_or(0)));
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

namespace {

std::string quoted(const Value& value) {
  if (!value.is_text()) return to_text(value);
  std::string out = "\"";
  for (char c : value.text()) {
    if (c == '"' || c == '\\' || c == '\n') {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\0') {
      out += "\\0";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string padded(std::string text, size_t width, bool left) {
  if (text.size() >= width) return text;
  const std::string fill(width - text.size(), ' ');
  return left ? text + fill : fill + text;
}

// The one or two digits of a width or a precision.
int small_number(std::string_view digits) {
  int value = 0;
  for (char digit : digits) value = value * 10 + (digit - '0');
  return value;
}

// Writes a conversion without flags or width as the C library's formatter writes it in the "C" locale: a
// whole number in decimal, or a finite one in the fixed, scientific or general form. False for the others,
// which that formatter writes.
bool put_plain_number(std::string& out, char kind, std::optional<int> precision, const Value& number) {
  char buffer[512];
  std::to_chars_result written{};
  if (kind == 'd' || kind == 'i') {
    const std::optional<int64_t> whole = number.integer();
    if (!whole || precision) return false;
    written = std::to_chars(buffer, buffer + sizeof buffer, *whole);
  } else if (kind == 'f' || kind == 'e' || kind == 'g') {
    const double real = number.number_or(0);
    if (!std::isfinite(real)) return false;
    constexpr int kDefaultPrecision = 6;
    const std::chars_format form = kind == 'f'   ? std::chars_format::fixed
                                   : kind == 'e' ? std::chars_format::scientific
                                                 : std::chars_format::general;
    written =
        std::to_chars(buffer, buffer + sizeof buffer, real, form, precision.value_or(kDefaultPrecision));
  } else {
    return false;
  }
  if (written.ec != std::errc()) return false;
  out.append(buffer, written.ptr);
  return true;
}

}  // namespace

std::string format_strict(std::string_view pattern, Args args) {
  constexpr std::string_view kFlags = "-+ #0";
  constexpr size_t kRoomPerValue = 16;
  std::string out;
  out.reserve(pattern.size() + kRoomPerValue * args.size());
  size_t used = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      const size_t next = std::min(pattern.find('%', i), pattern.size());
      out.append(pattern.substr(i, next - i));
      i = next - 1;
      continue;
    }
    if (++i == pattern.size()) throw Error("invalid conversion '%' to 'format'");
    if (pattern[i] == '%') {
      out += '%';
      continue;
    }
    const size_t spec_start = i;
    while (i < pattern.size() && kFlags.find(pattern[i]) != std::string_view::npos && i - spec_start < 5) ++i;
    const std::string_view flags = pattern.substr(spec_start, i - spec_start);
    const size_t width_start = i;
    while (i < pattern.size() && is_digit(pattern[i]) && i - width_start < 2) ++i;
    const std::string_view width = pattern.substr(width_start, i - width_start);
    std::string_view precision;
    bool has_precision = false;
    if (i < pattern.size() && pattern[i] == '.') {
      has_precision = true;
      const size_t precision_start = ++i;
      while (i < pattern.size() && is_digit(pattern[i]) && i - precision_start < 2) ++i;
      precision = pattern.substr(precision_start, i - precision_start);
    }
    if (i == pattern.size()) throw Error("invalid conversion to 'format'");
    const char kind = pattern[i];
    const std::string_view spec = pattern.substr(spec_start, i - spec_start);
    if (used >= args.size()) throw Error(concat("bad argument #", used + 2, " to 'format' (no value)"));
    const Value& arg = args[used++];
    const bool left = flags.find('-') != std::string_view::npos;
    const auto width_value = static_cast<size_t>(small_number(width));
    if (kind == 's' || kind == 'q') {
      std::string text = kind == 'q' ? quoted(arg) : to_text(arg);
      if (has_precision && kind == 's') {
        const auto cut = static_cast<size_t>(small_number(precision));
        if (text.size() > cut) text.resize(cut);
      }
      out += padded(std::move(text), width_value, left);
      continue;
    }
    const Value number = to_number(arg);
    if (number.is_nil()) {
      throw Error(concat("bad argument #", used + 1, " to 'format' (number expected, got ",
                         arg.is_nil()    ? "no value"
                         : arg.is_text() ? "string"
                                         : "other",
                         ")"));
    }
    const std::optional<int> digits = has_precision ? std::optional(small_number(precision)) : std::nullopt;
    if (flags.empty() && width.empty() && put_plain_number(out, kind, digits, number)) continue;
    std::string format = "%";
    for (char flag : flags) {
      // "#" is defined for the floating and the octal and hexadecimal places only.
      if (flag != '#' || std::string_view("oxXeEfgGaA").find(kind) != std::string_view::npos) format += flag;
    }
    char buffer[512];
    int size = 0;
    if (std::string_view("cdiouxX").find(kind) != std::string_view::npos) {
      const std::optional<int64_t> whole = number.integer();
      if (!whole) {
        throw Error(
            concat("bad argument #", used + 1, " to 'format' (number has no integer representation)"));
      }
      if (kind == 'c') {
        out += padded(std::string(1, static_cast<char>(*whole)), width_value, left);
        continue;
      }
      format += concat(width, has_precision ? "." : "", precision, "ll", kind == 'i' ? 'd' : kind);
      size = std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<long long>(*whole));
    } else if (std::string_view("eEfgGaA").find(kind) != std::string_view::npos) {
      format += concat(width, has_precision ? "." : "", precision, kind);
      size = std::snprintf(buffer, sizeof buffer, format.c_str(), number.number_or(0));
    } else {
      throw Error(concat("invalid conversion '%", spec, kind, "' to 'format'"));
    }
    if (size > 0) out.append(buffer, std::min(static_cast<size_t>(size), sizeof buffer - 1));
  }
  return out;
}

std::string to_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

std::string to_upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), upper);
  return out;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return lower(x) == lower(y); });
}

bool contains_text(std::string_view text, std::string_view part) { return text.find(part) != text.npos; }

std::string_view trim(std::string_view text, std::string_view bytes) {
  const size_t first = text.find_first_not_of(bytes);
  if (first == text.npos) return text.substr(0, 0);
  return text.substr(first, text.find_last_not_of(bytes) - first + 1);
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> fields;
  for (size_t end; (end = text.find(separator)) != text.npos; text.remove_prefix(end + 1)) {
    fields.emplace_back(text.substr(0, end));
  }
  fields.emplace_back(text);
  return fields;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (&part != parts.data()) out += separator;
    out += part;
  }
  return out;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  for (size_t at; !from.empty() && (at = text.find(from)) != text.npos;
       text.remove_prefix(at + from.size())) {
    out.append(text.substr(0, at)).append(to);
  }
  out += text;
  return out;
}

std::string to_hex(std::string_view bytes) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string out;
  out.reserve(2 * bytes.size());
  for (const unsigned char byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  }
  return out;
}

}  // namespace vuvodez
