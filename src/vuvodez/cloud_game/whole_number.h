// Whole numbers from figures that peers send, for display: rounded down, and never an integer cast of a
// value that does not fit (not a number, infinite or huge).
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

}  // namespace vuvodez
