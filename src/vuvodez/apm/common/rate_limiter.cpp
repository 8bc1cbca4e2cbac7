/*
 * Grants or refuses tokens from a bucket whose refill is worked out from the time since its last
 * update. RateLimit makes the buckets, one for each scene name, and feeds them the clock. With a
 * positive rate a new bucket is full at its first request, because its last time is 0.
 */
#include "vuvodez/apm/common/rate_limiter.h"

#include <algorithm>

#include "vuvodez/apm/common/metrics.h"
#include "vuvodez/apm/common/time.h"
#include "vuvodez/apm/stats/self_stats.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"

namespace vuvodez {

bool TokenBucket::allow_n(int64_t now_ms, double n) {
  if (rate_ < 0) return true;
  const int64_t start = now_ms < last_ ? now_ms : last_;
  // With rate 2, burst 5 and nothing left at 1000 ms, a request for 1 at 1400 finds 0.8 and is
  // refused; at 1500 it finds 1 and is granted.
  const double tokens = std::min(remain_tokens_ + static_cast<double>(now_ms - start) * rate_ / 1000, burst_);
  if (tokens >= n) {
    remain_tokens_ = tokens - n;
    last_ = now_ms;
    return true;
  }
  // A refusal keeps the old time and balance, so the refill goes on adding up. After a clock step
  // backwards it restarts from the earlier time.
  last_ = start;
  if (exceeded_) exceeded_->inc(n);
  return false;
}

RateLimit::Made RateLimit::new_limiter(const Value& limit, const Value& burst, const Value& scene) {
  if (!limit.is_number() || !burst.is_number()) return std::string("illegal param,expect numbers");
  if (burst.number_or(0) < 0) return std::string("illegal param,expect positive burst");
  if (!scene.has_text()) return std::string("illegal param,scene expect a not nil string");
  if (scene_list_.contains(scene.text())) return concat("scene:", scene.text(), " has already registered");
  // The name is taken only after the checks pass, so a refused call leaves it free.
  scene_list_.insert(scene.text());
  std::shared_ptr<Counter> counter = use<SelfStats>().new_counter(concat(scene.text(), "_throttled"), true);
  return std::make_unique<TokenBucket>(limit.number_or(0), burst.number_or(0), std::move(counter));
}

// The package's clock: on a host without a millisecond clock, the refill moves in whole-second steps.
bool RateLimit::allow(TokenBucket& limiter) const { return limiter.allow_n(use<ApmTime>().now_ms(), 1); }

void RateLimit::describe(Exports& exports) {
  exports.function("new_limiter", [this](const Value& limit, const Value& burst, const Value& scene) {
    Made made = new_limiter(limit, burst, scene);
    if (const auto* reason = std::get_if<std::string>(&made)) return Values{Value(), Value(*reason)};
    return Values{Value("")};
  });
}

}  // namespace vuvodez
