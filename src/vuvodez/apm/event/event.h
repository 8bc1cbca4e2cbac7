// The intake of explicit events: it cleans them, holds them to a rate, and hands them to the store.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "vuvodez/apm/common/intake_settings.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class ApmEvent;

// A prepared poster whose stats come from a function, called with the arguments given at creation.
class EventPoster {
 public:
  EventPoster(ApmEvent& intake, std::string event_name, Callback stats_func, Value args)
      : intake_(intake),
        event_name_(std::move(event_name)),
        stats_func_(std::move(stats_func)),
        args_(std::move(args)) {}

  // Posts nothing when the function gives nothing or fails.
  void post(const Value& labels, const Value& trace_id, const Value& msg);

 private:
  ApmEvent& intake_;
  std::string event_name_;
  Callback stats_func_;
  Value args_;
};

class ApmEvent final : public Module {
 public:
  explicit ApmEvent(Sdk& sdk) : Module(sdk), settings_(sdk, "event", "apm_event") {}

  // Reads the settings, follows their changes, and creates the limiter of the scene "event".
  void init() { settings_.init(); }
  // Drops the event while the package is not initialised or the intake is off, or when the limiter refuses.
  void post(std::string_view event_name, const Value& labels, const Value& trace_id, const Value& msg,
            const Value& stats);
  // Without rate limit and trace id; the caller protects it.
  void post_with_high_priority(std::string_view event_name, const Value& labels, const Value& msg,
                               const Value& stats);
  std::shared_ptr<EventPoster> new_poster(std::string_view event_name, Callback stats_func, Value args = {});
  const TokenBucket* limiter() const { return settings_.limiter(); }

  void describe(Exports& exports) override;

 private:
  bool accepts();
  void hand_in(std::string_view event_name, Value labels, const Value& trace_id, Value msg, Value stats);

  IntakeSettings settings_;
  bool is_first_post_ = true;
  std::set<std::string, std::less<>> reported_stats_keys_;
  std::set<std::string, std::less<>> reported_label_keys_;
};

}  // namespace vuvodez
