/*
 * Keeps a state for each tag and derives one download speed from the progress of all requested
 * tags. A tag enters the speed figure through add_request, and each progress report then adds its
 * newly loaded bytes to a common total. Speed is the growth of that total divided by the time
 * since the last report to the listener.
 */
#include "vuvodez/cloud_game/odr/odr_meters.h"

#include <cmath>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "odr#state_util";
constexpr double kMeasureInterval = 1;

}  // namespace

std::string OdrStateUtil::get_state(const Value& tag) const {
  const auto found = states_.find(to_text(tag));
  return found == states_.end() ? std::string(TAG_STATE::NOT_LOAD) : found->second;
}

void OdrStateUtil::set_state(const Value& tag, const Value& state) {
  if (tag.is_nil()) return;
  states_[to_text(tag)] = to_text(state);
}

void OdrStateUtil::print_all_tag_state() {
  for (const auto& [tag, state] : states_) use<Log>().debug(kTag, "tag: ", tag, ", state: ", state);
}

void OdrStateUtil::describe(Exports& exports) {
  exports.constant("TAG_STATE", map({{"AVAILABLE", TAG_STATE::AVAILABLE},
                                     {"DOWNLOADING", TAG_STATE::DOWNLOADING},
                                     {"NOT_LOAD", TAG_STATE::NOT_LOAD}}));
  exports.function("get_state", &OdrStateUtil::get_state);
  exports.function("set_state", &OdrStateUtil::set_state);
  exports.function("print_all_tag_state", &OdrStateUtil::print_all_tag_state);
}

void OdrSpeedUtil::load_progress(const Value& tag, const Value& progress, const Value& timestamp) {
  // A fraction outside 0..1 is no progress of a tag.
  if (tag.is_nil() || !(progress.number_or(-1) >= 0 && progress.number_or(-1) <= 1)) return;
  const auto requested = requested_.find(to_text(tag));
  if (requested == requested_.end()) return;
  double& loaded = loaded_[requested->first];
  // Adds just the difference: for 1000 bytes, progress 0.2 and then 0.5 adds 200 and then 300.
  total_loaded_ += requested->second * *progress.number() - loaded;
  loaded = requested->second * *progress.number();

  const double now = timestamp.number_or(0) / 1000;
  if (!std::isfinite(now)) return;
  // The first report merely starts the clock, as no time has passed yet.
  if (reported_time_ == 0) reported_time_ = now;
  const double passed = now - reported_time_;
  if (passed < kMeasureInterval) return;
  // Growth of 3000 bytes in 1.5 seconds gives 2000.
  current_speed_ = std::floor((total_loaded_ - reported_loaded_) / passed);
  // A window without growth stays open, so the next measurement covers the longer time.
  if (current_speed_ <= 0 || !listener_) return;
  // Without a listener the start of the window does not move, so the speed is an average since
  // then.
  reported_time_ = now;
  reported_loaded_ = total_loaded_;
  listener_(current_speed_);
}

void OdrSpeedUtil::add_request(const Value& tag, const Value& size) {
  const double bytes = size.number_or(0);
  if (tag.is_nil() || bytes == 0 || !std::isfinite(bytes)) return;
  requested_[to_text(tag)] = bytes;
}

void OdrSpeedUtil::remove_request(const Value& tag) { requested_.erase(to_text(tag)); }

void OdrSpeedUtil::describe(Exports& exports) {
  exports.function("load_progress", &OdrSpeedUtil::load_progress);
  exports.function("add_request", &OdrSpeedUtil::add_request);
  exports.function("remove_request", &OdrSpeedUtil::remove_request);
  exports.function("get_current_speed", &OdrSpeedUtil::get_current_speed);
  exports.function("register_download_speed_listener", &OdrSpeedUtil::register_download_speed_listener);
}

}  // namespace vuvodez
