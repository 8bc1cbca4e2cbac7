/*
 * Keeps one intake's switch, limits and token bucket in step with its configuration category.
 * init() reads the starting values, registers on_update() for later changes and then builds the
 * limiter; until that is done allow() holds nothing back. Later changes write the same fields and
 * pass a new rate or burst on to the live limiter.
 */
#include "vuvodez/apm/common/intake_settings.h"

#include <cstdio>
#include <string>
#include <variant>

#include "vuvodez/apm/common/math_utils.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

void IntakeSettings::init() {
  Configurator& config = sdk_.use<Configurator>();
  const Value category = config.get(kind_, "");
  enabled_ = !category["enabled"].is_false();
  if (const Value length = category["max_length"]; kind_ == "event" && !length.is_nil()) {
    // As for a change: a number above 0 is taken, anything else keeps the default.
    if (length.is_number() && length.number_or(0) > 0) {
      max_length_ = clamp_to<int64_t>(length.number_or(0));
    } else {
      sdk_.use<Log>().error(tag_, "invalid max_length ,type:", length.type_name(), ",value:", length);
    }
  }
  rate_limit_ = category["rate_limit"].number_or(rate_limit_);
  burst_ = category["burst"].number_or(burst_);
  // The callback holds this, so the object must stay in place while it can be called. It is
  // registered before the limiter exists, which is one reason why on_update() tests limiter_.
  config.set_update_callback(kind_,
                             [this](std::string_view key, const Value& value) { on_update(key, value); });
  RateLimit::Made made = sdk_.use<RateLimit>().new_limiter(rate_limit_, burst_, kind_);
  Log& log = sdk_.use<Log>();
  // If the first init() fails here, limiter_ stays null and allow() returns true.
  if (auto* reason = std::get_if<std::string>(&made)) return log.error(tag_, "new limiter err:", *reason);
  limiter_ = std::move(std::get<std::unique_ptr<TokenBucket>>(made));
  log.debug(tag_, "new limiter succ");
}

bool IntakeSettings::allow() {
  if (rate_limit_ <= 0 || !limiter_) return true;
  return sdk_.use<RateLimit>().allow(*limiter_);
}

void IntakeSettings::take_positive(std::string_view key, const Value& value, double& field) {
  Log& log = sdk_.use<Log>();
  if (!value.is_number() || value.number_or(0) <= 0) {
    return log.debug(tag_, "invalid ", key, " ,type:", value.type_name(), ",value:", value);
  }
  field = value.number_or(0);
  char figure[48];
  // snprintf cuts the text at 47 characters, so a huge setting cannot overrun the buffer.
  std::snprintf(figure, sizeof figure, "%.2f", field);
  log.debug(tag_, kind_, ".", key, " is changed to ", figure);
}

void IntakeSettings::on_update(std::string_view key, const Value& value) {
  Log& log = sdk_.use<Log>();
  if (key == "enabled") {
    enabled_ = value.truthy();
    log.debug(tag_, kind_, " is ", enabled_ ? "enabled" : "disabled");
  } else if (key == "max_length" && kind_ == "event") {
    double length = static_cast<double>(max_length_);
    take_positive(key, value, length);
    // A refused value leaves length as it was, so the default 1000000 goes to double and back
    // unchanged.
    max_length_ = clamp_to<int64_t>(length);
  } else if (key == "rate_limit" && value.is_number()) {
    // Zero and negative numbers are taken here, unlike in take_positive(): they switch the limit
    // off in allow().
    rate_limit_ = value.number_or(0);
    if (limiter_) limiter_->set_rate(rate_limit_);
  } else if (key == "burst") {
    take_positive(key, value, burst_);
    if (limiter_) limiter_->set_burst(burst_);
  } else {
    log.debug(tag_, kind_, " ", key, " changes to ", value, " but ignored. ");
  }
}

}  // namespace vuvodez
