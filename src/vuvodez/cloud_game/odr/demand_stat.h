// `demand_stat`: the statistics of the on-demand-resource tag manager. Progress goes out in 10 % steps.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace ODR_EVENT {
inline constexpr std::string_view ODR_START_REQUEST_TAG = "odr_start_request_tag";
inline constexpr std::string_view ODR_CANCEL_REQUEST_TAG = "odr_cancel_request_tag";
inline constexpr std::string_view ODR_RESUME_REQUEST_TAG = "odr_resume_request_tag";
inline constexpr std::string_view ODR_PAUSE_REQUEST_TAG = "odr_pause_request_tag";
inline constexpr std::string_view ODR_REQUEST_TAG_SUCCESS = "odr_request_tag_success";
inline constexpr std::string_view ODR_NOTIFY_REQUEST_PROGRESS = "odr_notify_request_progress";
inline constexpr std::string_view ODR_REQUEST_TAG_ERROR = "odr_request_tag_error";
inline constexpr std::string_view ODR_SET_DOWNLOAD_PRIORITY = "odr_set_download_priority";
inline constexpr std::string_view ODR_ACCESS_TAG_RES = "odr_access_tag_res";
inline constexpr std::string_view ODR_END_ACCESS_TAG_RES = "odr_end_access_tag_res";
inline constexpr std::string_view ODR_ACCESS_TAG_ERROR = "odr_access_tag_error";
}  // namespace ODR_EVENT

class DemandStat final : public Module {
 public:
  using Module::Module;

  // With "is_priority_high" true in the parameters (a new record when none).
  void stat_action(const Value& action, const Value& action_type = {}, const Value& result = {},
                   const Value& params = {});
  void stat_error(const Value& error_type, const Value& tag, const Value& code, const Value& message);
  // Sends each new 10 % step of a tag once; never 0, never a step back.
  void stat_download_progress(const Value& tag, const Value& progress);

  void describe(Exports& exports) override;

 private:
  std::map<std::string, int64_t, std::less<>> last_steps_;
};

}  // namespace vuvodez
