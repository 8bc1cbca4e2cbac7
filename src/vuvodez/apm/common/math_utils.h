// Figures of the package: the running variance, whole numbers made from settings of any size, and the periods
// that its timer chains accept.
#pragma once

#include <cmath>
#include <limits>

#include "vuvodez/core/outside_values.h"

namespace vuvodez {

// A figure from outside as a whole number of type T: cut towards zero and held within T's range, 0 for NaN.
template <class T>
T clamp_to(double value) {
  using Limits = std::numeric_limits<T>;
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(Limits::min())) return Limits::min();
  if (value >= static_cast<double>(Limits::max())) return Limits::max();
  return static_cast<T>(value);
}

// The shortest period of the package's timer chains, in seconds: a shorter one would run its pass on every
// frame, and a virtual second would never end.
inline constexpr double kShortestPeriod = 1;

// A period that a timer chain may take: at least kShortestPeriod and, as every duration from outside, at most
// kLongestOutsideDuration.
inline bool is_period(double seconds) {
  return std::isfinite(seconds) && seconds >= kShortestPeriod && seconds <= kLongestOutsideDuration.count();
}

// The running population variance of every value since creation or the last clear, in constant room. An
// update costs one division; the variance and its root are worked out when asked for.
class Variance {
 public:
  void update(double x) {
    ++n_;
    const double delta = x - avg_;
    avg_ += delta / n_;
    squares_ += delta * (x - avg_);
  }
  double get_var() const { return n_ == 0 ? 0 : squares_ / n_; }
  double get_std() const { return std::sqrt(get_var()); }
  double count() const { return n_; }
  void clear() { n_ = avg_ = squares_ = 0; }

 private:
  double n_ = 0;
  double avg_ = 0;
  double squares_ = 0;  // The sum of squared distances from the mean.
};

}  // namespace vuvodez
