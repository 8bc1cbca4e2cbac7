// The intake of explicit events: it cleans them, holds them to a rate, and hands them to the store.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "vuvodez/apm/common/rate_limiter.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class ApmEvent final : public Module {
 public:
  using Module::Module;

  // Reads the settings and follows their changes.
  void init();
  // Drops the event while the package is not initialised or the intake is off, or when the limiter refuses.
  void post(std::string_view event_name, const Value& labels, const Value& trace_id, const Value& msg,
            const Value& stats);
  // Without rate limit and trace id.
  void post_with_high_priority(std::string_view event_name, const Value& labels, const Value& msg,
                               const Value& stats);
  const TokenBucket& limiter() const { return limiter_; }

  void describe(Exports& exports) override;

 private:
  bool accepts();
  void hand_in(std::string_view event_name, Value labels, const Value& trace_id, Value msg, Value stats);
  void on_update(std::string_view key, const Value& value);

  bool is_enabled_ = true;
  double rate_limit_ = 10;
  int64_t max_length_ = 1000000;
  TokenBucket limiter_{10, 100};
  bool is_first_post_ = true;
  std::set<std::string, std::less<>> reported_keys_;
};

}  // namespace vuvodez
