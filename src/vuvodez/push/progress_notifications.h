// Android's notifications with a progress bar, and the one that keeps a download running in the background.
// Other systems send nothing, except that an iOS host may take the presenter information.
//
// A `task_info` is {title, short_title, task_id, left_text, right_text, task_status, task_status_icon,
// task_action, progress, progress_visibility}. `ext` and `config` are the host's to read.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// The ids that are reserved for the SDK's own notifications.
namespace NOTIFY_ID_SDK_INNER {
inline constexpr int NOTIFY_ID_FOREGROUND_SERVICE = 1000;
}

class ProgressNotifications final : public Module {
 public:
  using Module::Module;

  static std::string_view get_noti_icon_with_task(const Value& task_status);

  // The notification's id, if the host shows it.
  std::optional<int64_t> add_local_progress_notification(const Value& task_info, const Value& ext = {},
                                                         const Value& config = {});
  // Whether the update was sent.
  bool update_local_progress_notification(const Value& task_info, const Value& ext = {},
                                          const Value& config = {});
  // Sends the caller's own record, completed in place.
  void update_local_progress_notification_custom(const Value& params);

  // The first call shows the notification. A later one that follows the last update too closely is dropped,
  // unless it is forced.
  void update_foreground_service_notification(const Value& task_info, const Value& ext = {},
                                              bool force_notify = false);
  void stop_notification_service_foreground();

  // Texts, placeholders and the current progress, from which the host updates the notification by itself.
  void setup_passive_mode_progress_presenter_info(const Value& progress_presenter_info);

  void describe(Exports& exports) override;

 private:
  bool has_foreground_notification_ = false;
  std::chrono::duration<double, std::milli> last_foreground_update_{0};
};

}  // namespace vuvodez
