// A token bucket brought up to date lazily at each request: no timer, constant time, no allocation.
#pragma once

#include <cstdint>

namespace vuvodez {

class TokenBucket {
 public:
  // A `rate` below 0 grants everything.
  TokenBucket(double rate, double burst) : rate_(rate), burst_(burst) {}

  void set_rate(double rate) { rate_ = rate; }
  void set_burst(double burst) { burst_ = burst; }
  // Grants `n` tokens at `now_ms`, or refuses them and adds `n` to the refused count.
  bool allow_n(int64_t now_ms, double n);
  double refused() const { return refused_; }
  // Hands out the refused count and starts it again.
  double take_refused();

 private:
  double rate_;
  double burst_;
  double remain_tokens_ = 0;
  int64_t last_ = 0;
  double refused_ = 0;
};

}  // namespace vuvodez
