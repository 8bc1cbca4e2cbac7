// The one road by which a value that a server, the remote configuration, the host, a page or the game sends
// becomes a duration, a size, a count or a key. A number or a text that reads as one is taken; nil, tables,
// NaN, infinities and what lies outside the caller's range take the caller's fallback (or nullopt, its
// failure), so that nothing from outside schedules, sizes, counts or keys by as it stands.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "vuvodez/core/time.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

// The longest delay, period or time-out that a value from outside may set: 30 days. A longer one takes the
// caller's fallback, as a negative or non-finite one does.
inline constexpr Seconds kLongestOutsideDuration = std::chrono::hours(24 * 30);

// The value as a finite number: a number as it is, a text that reads as one; nullopt otherwise.
std::optional<double> read_finite(const Value& value);

// A duration of `value` units of `unit` (seconds unless said): finite, not negative and at most `longest`;
// otherwise `fallback`.
Seconds read_duration(const Value& value, Seconds fallback, Seconds unit = 1s,
                      Seconds longest = kLongestOutsideDuration);
// The same duration, or nullopt where `read_duration` would take the fallback: for a time-out that may be
// absent.
std::optional<Seconds> maybe_duration(const Value& value, Seconds unit = 1s,
                                      Seconds longest = kLongestOutsideDuration);
// A delay worked out from numbers from outside (an expiry less the time now, say): one that is not positive
// or not a number is `when_due`, one beyond `longest` (infinity included) is `longest`.
Seconds bounded_delay(double seconds, Seconds when_due, Seconds longest = kLongestOutsideDuration);

// A whole number within [least, most]; nullopt otherwise, a fraction included.
std::optional<int64_t> read_count(const Value& value, int64_t least, int64_t most);
// The same with a fallback.
int64_t read_count_or(const Value& value, int64_t least, int64_t most, int64_t fallback);
// A size in bytes, or another count that cannot be negative: [0, most].
inline std::optional<int64_t> read_size(const Value& value,
                                        int64_t most = std::numeric_limits<int64_t>::max()) {
  return read_count(value, 0, most);
}

// Sums and differences that stop at the ends of the 64-bit range instead of overflowing.
int64_t saturating_add(int64_t a, int64_t b);
int64_t saturating_sub(int64_t a, int64_t b);
// `part` of `whole` in whole percent, within 0 to 100; 0 when the whole is not positive.
int percent_of(int64_t part, int64_t whole);
// The same for fractional amounts; non-finite ones count as 0.
int percent_of(double part, double whole);

// The key that an id from outside makes: the text of a text, or of a number as `to_text` writes it. Nil is
// no id, and a bool, a table or a callback is refused: both give nullopt.
std::optional<std::string> read_key(const Value& value);

}  // namespace vuvodez
