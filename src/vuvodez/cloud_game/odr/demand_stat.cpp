/*
 * Builds the statistic records of the tag manager and hands them to Stat, marking each as high
 * priority. Actions and errors go out at once; progress passes a filter that remembers the last
 * step sent for each tag.
 */
#include "vuvodez/cloud_game/odr/demand_stat.h"

#include <algorithm>
#include <cmath>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/stat.h"

namespace vuvodez {

void DemandStat::stat_action(const Value& action, const Value& action_type, const Value& result,
                             const Value& params) {
  const Value record = params.is_table() ? params : map();
  record.set("is_priority_high", true);
  use<Stat>().stat_action(action, action_type, result, record);
}

void DemandStat::stat_error(const Value& error_type, const Value& tag, const Value& code,
                            const Value& message) {
  // The result is fixed to false, and the code and message travel in the parameters.
  use<Stat>().stat_action(
      error_type, tag, false,
      map({{"is_priority_high", true}, {"sub_params_code", code}, {"sub_params_message", message}}));
}

void DemandStat::stat_download_progress(const Value& tag, const Value& progress) {
  const double fraction = progress.number_or(0);
  // NaN would pass through the clamp below unchanged, and casting it to an integer is undefined.
  if (!std::isfinite(fraction)) return;
  // Rounds down to a multiple of ten: 0.47 gives 4.7, then 4, then 40. A value of 1.3 is clamped
  // to 1 and gives 100.
  const int64_t step = static_cast<int64_t>(std::floor(std::min(std::max(fraction, 0.0), 1.0) * 10)) * 10;
  // A new tag starts at 0, so step 0 is not sent. A jump from 10 to 40 sends 40 alone. Entries are
  // not erased, so a tag that reached 100 sends no more progress.
  int64_t& last = last_steps_[to_text(tag)];
  if (step <= last) return;
  last = step;
  use<Stat>().stat_action(ODR_EVENT::ODR_NOTIFY_REQUEST_PROGRESS, tag, true,
                          map({{"is_priority_high", true}, {"duration", step}}));
}

void DemandStat::describe(Exports& exports) {
  exports.constant("EVENT", map({{"ODR_START_REQUEST_TAG", ODR_EVENT::ODR_START_REQUEST_TAG},
                                 {"ODR_CANCEL_REQUEST_TAG", ODR_EVENT::ODR_CANCEL_REQUEST_TAG},
                                 {"ODR_RESUME_REQUEST_TAG", ODR_EVENT::ODR_RESUME_REQUEST_TAG},
                                 {"ODR_PAUSE_REQUEST_TAG", ODR_EVENT::ODR_PAUSE_REQUEST_TAG},
                                 {"ODR_REQUEST_TAG_SUCCESS", ODR_EVENT::ODR_REQUEST_TAG_SUCCESS},
                                 {"ODR_NOTIFY_REQUEST_PROGRESS", ODR_EVENT::ODR_NOTIFY_REQUEST_PROGRESS},
                                 {"ODR_REQUEST_TAG_ERROR", ODR_EVENT::ODR_REQUEST_TAG_ERROR},
                                 {"ODR_SET_DOWNLOAD_PRIORITY", ODR_EVENT::ODR_SET_DOWNLOAD_PRIORITY},
                                 {"ODR_ACCESS_TAG_RES", ODR_EVENT::ODR_ACCESS_TAG_RES},
                                 {"ODR_END_ACCESS_TAG_RES", ODR_EVENT::ODR_END_ACCESS_TAG_RES},
                                 {"ODR_ACCESS_TAG_ERROR", ODR_EVENT::ODR_ACCESS_TAG_ERROR}}));
  exports.function("stat_action", &DemandStat::stat_action);
  exports.function("stat_error", &DemandStat::stat_error);
  exports.function("stat_download_progress", &DemandStat::stat_download_progress);
}

}  // namespace vuvodez
