// The settings that the event intake and the trace collector share: a switch, a rate limit with its limiter,
// and for events the longest message. Both follow the centre's changes of their category the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "vuvodez/apm/common/rate_limiter.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class IntakeSettings {
 public:
  // `kind` names the intake in log lines ("event", "trace"), and is also its category and its scene.
  IntakeSettings(Sdk& sdk, std::string_view kind, std::string_view tag) : sdk_(sdk), kind_(kind), tag_(tag) {}

  // Reads the category, follows its changes, and creates the limiter of the scene.
  void init();
  // Whether the limiter lets one more record through; true while the limit is off.
  bool allow();

  bool is_enabled() const { return enabled_; }
  int64_t max_length() const { return max_length_; }
  const TokenBucket* limiter() const { return limiter_.get(); }

 private:
  void on_update(std::string_view key, const Value& value);
  void take_positive(std::string_view key, const Value& value, double& field);

  Sdk& sdk_;
  std::string_view kind_;
  std::string_view tag_;
  bool enabled_ = true;
  int64_t max_length_ = 1000000;
  double rate_limit_ = 10;
  double burst_ = 100;
  std::unique_ptr<TokenBucket> limiter_;
};

}  // namespace vuvodez
