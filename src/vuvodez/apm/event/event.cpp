/*
 * Takes events from callers, decides whether they may pass, cleans them and submits them to the
 * store. post() runs under the guard and asks accepts() first and the rate limiter second, while
 * the high-priority path asks only accepts(). Both end in hand_in(), which repairs bad parts of an
 * event instead of rejecting it. An EventPoster computes its stats first and then goes through
 * post() like any other caller.
 */
#include "vuvodez/apm/event/event.h"

#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/common/utils.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/store/store.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/runtime/log.h"

#include <vector>

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_event";
constexpr std::string_view kStatsPrefix = "ev_";

}  // namespace

// At most one warning is given, and only if the very first event is refused. Once an event has
// been accepted or refused, later refusals are silent, even when their cause differs.
bool ApmEvent::accepts() {
  Log& log = use<Log>();
  const auto refuse = [&](std::string_view warning) {
    if (is_first_post_) log.warn(kTag, warning);
    is_first_post_ = false;
    return false;
  };
  if (!settings_.is_enabled()) return refuse("event post is not enabled");
  if (!use<Apm>().is_initialized()) return refuse("dorix sdk has not initialized");
  is_first_post_ = false;
  return true;
}

void ApmEvent::post(std::string_view event_name, const Value& labels, const Value& trace_id, const Value& msg,
                    const Value& stats) {
  use<Apm>().guard([&] {
    if (!accepts()) return;
    // Asked only after accepts(), so events refused there never reach the limiter.
    if (!settings_.allow()) {
      return use<Log>().debug(kTag, "event post is rejected by ratelimiter");
    }
    hand_in(event_name, labels, trace_id, msg, stats);
  });
}

void ApmEvent::post_with_high_priority(std::string_view event_name, const Value& labels, const Value& msg,
                                       const Value& stats) {
  if (!accepts()) return;
  use<Log>().debug(kTag, "#msg:", msg.is_text() ? msg.text().size() : 0);
  hand_in(event_name, labels, {}, msg, stats);
}

void ApmEvent::hand_in(std::string_view event_name, Value labels, const Value& trace_id, Value msg,
                       Value stats) {
  Log& log = use<Log>();
  // A table has no text but its address: the event goes without a message.
  if (!msg.is_nil() && !has_id_text(msg)) {
    log.error(kTag, "msg expects string type,but got ", apm_type_name(msg));
    msg = {};
  }
  if (!msg.is_nil()) {
    std::string text = to_text(msg);
    const int64_t max_length = settings_.max_length();
    // The limit counts bytes: with 8, "abcdefghij" becomes "abcdefgh". A negative limit means no
    // cut, and it is tested first because the cast would make it a huge number.
    if (max_length >= 0 && text.size() > static_cast<size_t>(max_length)) text.resize(max_length);
    msg = text;
  }
  // Stats that are not a map are submitted as nil. Otherwise numbers are copied under prefixed
  // keys, so fps = 60 becomes ev_fps = 60.
  const Value prefixed = stats.is_map() ? map() : Value();
  if (stats.is_map()) {
    std::vector<Value> removed;
    for (const auto& [key, value] : stats.entries()) {
      if (value.is_number()) {
        prefixed.set(concat(kStatsPrefix, to_text(key)), value);
      } else {
        // Keys are collected and removed after the loop, so the table does not change while it is
        // being walked.
        removed.push_back(key);
        // insert() reports true only for a new key, so each key is logged once in the life of this
        // object, however many events repeat it.
        if (reported_stats_keys_.insert(to_text(key)).second) {
          log.error(kTag, "value of [key:", to_text(key), "] expects number type,but got ",
                    apm_type_name(value));
        }
      }
    }
    for (const Value& key : removed) stats.put(key, {});
  }
  if (!labels.is_table()) labels = {};
  if (labels.is_table()) {
    std::vector<Value> removed;
    for (const auto& [key, value] : labels.entries()) {
      // The test is on the key's type; label values are passed on unchecked.
      if (key.is_text()) continue;
      removed.push_back(key);
      if (reported_label_keys_.insert(to_text(key)).second) {
        log.error(kTag, "value of [key:", to_text(key), "] expects string type,but got ", apm_type_name(key));
      }
    }
    for (const Value& key : removed) labels.put(key, {});
  }
  use<ApmStore>().submit_event(map({{"event_name", event_name},
                                    {"labels", labels},
                                    {"trace_id", trace_id},
                                    {"msg", msg},
                                    {"stats", prefixed}}));
}

std::shared_ptr<EventPoster> ApmEvent::new_poster(std::string_view event_name, Callback stats_func,
                                                  Value args) {
  // The poster keeps a reference to this intake and must not outlive it.
  return std::make_shared<EventPoster>(*this, std::string(event_name), std::move(stats_func),
                                       std::move(args));
}

void EventPoster::post(const Value& labels, const Value& trace_id, const Value& msg) {
  // The function runs before the switch and the limiter are consulted, so its cost is paid even
  // for events that are then dropped. Only its first result is used.
  const Value stats = intake_.sdk().use<ApmUtils>().exec(stats_func_, args_)[0];
  if (stats.is_nil()) return;
  intake_.post(event_name_, labels, trace_id, msg, stats);
}

void ApmEvent::describe(Exports& exports) {
  exports.function("init", &ApmEvent::init);
  exports.function("post", &ApmEvent::post);
  exports.function("post_with_high_priority", &ApmEvent::post_with_high_priority);
}

}  // namespace vuvodez
