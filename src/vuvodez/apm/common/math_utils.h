// The running population variance of every value since creation or the last clear, in constant room. An
// update costs one division; the variance and its root are worked out when asked for.
#pragma once

#include <cmath>

namespace vuvodez {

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
