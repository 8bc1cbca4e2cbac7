#include "vuvodez/core/outside_values.h"

#include <cmath>

#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

// 2^63 as a double: the least double that no int64 holds.
constexpr double kTwoTo63 = 9223372036854775808.0;

}  // namespace

std::optional<double> read_finite(const Value& value) {
  if (!value.is_number() && !value.is_text()) return std::nullopt;
  const std::optional<double> number = to_number(value).number();
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

Seconds read_duration(const Value& value, Seconds fallback, Seconds unit, Seconds longest) {
  return maybe_duration(value, unit, longest).value_or(fallback);
}

std::optional<Seconds> maybe_duration(const Value& value, Seconds unit, Seconds longest) {
  const std::optional<double> count = read_finite(value);
  if (!count || *count < 0) return std::nullopt;
  const double seconds = *count * unit.count();
  if (!std::isfinite(seconds) || seconds > longest.count()) return std::nullopt;
  return Seconds(seconds);
}

Seconds bounded_delay(double seconds, Seconds when_due, Seconds longest) {
  if (!(seconds > 0)) return when_due;
  return seconds < longest.count() ? Seconds(seconds) : longest;
}

std::optional<int64_t> read_count(const Value& value, int64_t least, int64_t most) {
  int64_t whole = 0;
  if (value.holds_integer(whole)) {
    if (whole < least || whole > most) return std::nullopt;
    return whole;
  }
  // A text of digits reads exactly, beyond a double's 53 bits.
  if (value.is_text()) {
    const Value number = to_number(value);
    if (number.holds_integer(whole)) return read_count(number, least, most);
  }
  const std::optional<double> number = read_finite(value);
  if (!number || std::trunc(*number) != *number || *number < -kTwoTo63 || *number >= kTwoTo63) {
    return std::nullopt;
  }
  whole = static_cast<int64_t>(*number);
  if (whole < least || whole > most) return std::nullopt;
  return whole;
}

int64_t read_count_or(const Value& value, int64_t least, int64_t most, int64_t fallback) {
  return read_count(value, least, most).value_or(fallback);
}

int64_t saturating_add(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t saturating_sub(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int percent_of(int64_t part, int64_t whole) {
  return percent_of(static_cast<double>(part), static_cast<double>(whole));
}

int percent_of(double part, double whole) {
  constexpr double kWhole = 100;
  if (!std::isfinite(part) || !std::isfinite(whole) || whole <= 0 || part <= 0) return 0;
  const double percent = part / whole * kWhole;
  if (!(percent < kWhole)) return static_cast<int>(kWhole);
  return static_cast<int>(percent);
}

std::optional<std::string> read_key(const Value& value) {
  if (value.is_text()) return value.text();
  if (value.is_number()) return to_text(value);
  return std::nullopt;
}

}  // namespace vuvodez
