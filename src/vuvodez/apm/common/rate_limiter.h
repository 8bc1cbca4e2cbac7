// Token buckets, one per named scene, brought up to date lazily at each request: no timer, constant time, no
// allocation. Each scene counts its refusals in the package's own statistics as scene + "_throttled".
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "vuvodez/core/module.h"

namespace vuvodez {

class Counter;

class TokenBucket {
 public:
  // A `rate` below 0 grants everything.
  TokenBucket(double rate, double burst, std::shared_ptr<Counter> exceeded = nullptr)
      : rate_(rate), burst_(burst), exceeded_(std::move(exceeded)) {}

  // Accepts -1 or more.
  void set_rate(double rate) {
    if (rate >= -1) rate_ = rate;
  }
  // Accepts more than 0.
  void set_burst(double burst) {
    if (burst > 0) burst_ = burst;
  }
  // Grants `n` tokens at `now_ms`, or refuses them and adds `n` to the scene's throttled counter.
  bool allow_n(int64_t now_ms, double n);
  double remain_tokens() const { return remain_tokens_; }

 private:
  double rate_;
  double burst_;
  double remain_tokens_ = 0;
  int64_t last_ = 0;
  std::shared_ptr<Counter> exceeded_;
};

class RateLimit final : public Module {
 public:
  using Made = std::variant<std::unique_ptr<TokenBucket>, std::string>;

  using Module::Module;

  // The new limiter, or the reason why not. A scene has one limiter for the life of the SDK.
  Made new_limiter(const Value& limit, const Value& burst, const Value& scene);
  // `allow_n` with the package's clock and one token.
  bool allow(TokenBucket& limiter) const;

  // A limiter does not cross the bridge: a made one answers "", a refused one nothing and the reason.
  void describe(Exports& exports) override;

 private:
  std::set<std::string, std::less<>> scene_list_;
};

}  // namespace vuvodez
