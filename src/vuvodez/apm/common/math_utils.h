// The running population variance of every value since creation or the last clear, in constant room.
#pragma once

#include <cmath>

namespace vuvodez {

class Variance {
 public:
  void update(double x) {
    const double mean = (n_ * avg_ + x) / (n_ + 1);
    var_ = (n_ * (var_ + (mean - avg_) * (mean - avg_)) + (mean - x) * (mean - x)) / (n_ + 1);
    std_ = std::sqrt(var_);
    avg_ = mean;
    ++n_;
  }
  double get_var() const { return var_; }
  double get_std() const { return std_; }
  double count() const { return n_; }
  void clear() { n_ = avg_ = var_ = std_ = 0; }

 private:
  double n_ = 0;
  double avg_ = 0;
  double var_ = 0;
  double std_ = 0;
};

}  // namespace vuvodez
