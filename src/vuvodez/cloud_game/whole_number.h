// Whole numbers from figures that peers send: rounded down, and never an integer cast of a value that does
// not fit (not a number, infinite or huge).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vuvodez {

inline int64_t floor_to_integer(double figure) {
  constexpr double kLimit = 9.0e18;
  if (std::isnan(figure)) return 0;
  const double floored = std::floor(figure);
  if (floored >= kLimit) return static_cast<int64_t>(kLimit);
  if (floored <= -kLimit) return -static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(floored);
}

// A delay in seconds that a timer can take: not a number and below zero count as 0, and no delay is longer
// than a year.
inline double timer_delay(double seconds) {
  constexpr double kLongest = 365.0 * 24 * 3600;
  if (std::isnan(seconds) || seconds < 0) return 0;
  return seconds > kLongest ? kLongest : seconds;
}

}  // namespace vuvodez
