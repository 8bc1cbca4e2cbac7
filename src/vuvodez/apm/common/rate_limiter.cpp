#include "vuvodez/apm/common/rate_limiter.h"

#include <algorithm>
#include <utility>

namespace vuvodez {

bool TokenBucket::allow_n(int64_t now_ms, double n) {
  if (rate_ < 0) return true;
  const int64_t start = now_ms < last_ ? now_ms : last_;
  const double tokens = std::min(remain_tokens_ + static_cast<double>(now_ms - start) * rate_ / 1000, burst_);
  if (tokens >= n) {
    remain_tokens_ = tokens - n;
    last_ = now_ms;
    return true;
  }
  last_ = start;
  refused_ += n;
  return false;
}

double TokenBucket::take_refused() { return std::exchange(refused_, 0); }

}  // namespace vuvodez
