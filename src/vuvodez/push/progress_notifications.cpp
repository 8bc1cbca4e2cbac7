#include "vuvodez/push/progress_notifications.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/push/push_event.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez {
namespace {

using NOTIFY_ID_SDK_INNER::NOTIFY_ID_FOREGROUND_SERVICE;

constexpr std::string_view kTag = kPushFrontTag;
constexpr std::string_view kUpdate = "UPDATE_LOCAL_PROGRESS_NOTIFICATION";
constexpr std::string_view kIosPresenter = "setup_notification_present_info";
constexpr auto kIntervalAtStartUp = 1000ms;
constexpr auto kIntervalInGame = 3000ms;

Value progress_request(const Value& task_info, const Value& ext, const Value& config) {
  require(task_info.is_table(), "task_info is not valid");
  Value request = map({{"progress", task_info["progress"].or_else(0)},
                       {"ext", ext.or_else(map())},
                       {"config", config.or_else(map())}});
  for (std::string_view field : {"title", "task_id", "left_text", "right_text", "task_status",
                                 "task_status_icon", "task_action", "progress_visibility"}) {
    request.set(field, task_info[field]);
  }
  return request;
}

}  // namespace

std::string_view ProgressNotifications::get_noti_icon_with_task(const Value& task_status) {
  if (task_status == 0) return "mpn_start_download";
  return task_status == 1 ? "mpn_stop_download" : "mpn_finish_download";
}

std::optional<int64_t> ProgressNotifications::add_local_progress_notification(const Value& task_info,
                                                                              const Value& ext,
                                                                              const Value& config) {
  if (!on_android()) return std::nullopt;
  const Value request = progress_request(task_info, ext, config);
  request.set("short_title", task_info["short_title"].or_else(""));
  return to_number(use<HostCalls>().sync_command("ADD_LOCAL_PROGRESS_NOTIFICATION", request)["notify_id"])
      .integer();
}

bool ProgressNotifications::update_local_progress_notification(const Value& task_info, const Value& ext,
                                                               const Value& config) {
  if (!on_android()) return false;
  use<HostCalls>().sync_command(kUpdate, progress_request(task_info, ext, config));
  return true;
}

void ProgressNotifications::update_local_progress_notification_custom(const Value& params) {
  if (!on_android()) return;
  const Value request = table_or_empty(params);
  for (std::string_view field : {"ext", "config"}) request.set(field, request[field].or_else(map()));
  use<HostCalls>().sync_command(kUpdate, request);
}

void ProgressNotifications::update_foreground_service_notification(const Value& task_info, const Value& ext,
                                                                   bool force_notify) {
  const Value config = map({{"notify_id", NOTIFY_ID_FOREGROUND_SERVICE}});
  if (!has_foreground_notification_) {
    add_local_progress_notification(task_info, ext, config);
    has_foreground_notification_ = true;
    return;
  }
  const auto now = use<ServerTime>().system_clock() * 1ms;
  const auto interval = use<Gateway>().is_inited() ? kIntervalInGame : kIntervalAtStartUp;
  if (!force_notify && now - last_foreground_update_ <= interval) return;
  last_foreground_update_ = now;
  update_local_progress_notification(task_info, ext, config);
}

void ProgressNotifications::stop_notification_service_foreground() {
  if (!on_android()) return use<Log>().warn(kTag, "stop_foreground skip ios");
  use<HostCalls>().invoke("STOP_FOREGROUND_SERVICE");
}

void ProgressNotifications::setup_passive_mode_progress_presenter_info(const Value& progress_presenter_info) {
  HostCalls& calls = use<HostCalls>();
  if (on_android()) {
    calls.sync_command("SETUP_PASSIVE_MODE_PROGRESS_NOTI_PRESENTER_INFO", progress_presenter_info);
  } else if (on_ios() && calls.is_support_function(kIosPresenter)) {
    calls.sync_call(kIosPresenter, JsonRecord{progress_presenter_info});
  } else {
    use<Log>().debug(kTag, "the host presents no progress by itself");
  }
}

void ProgressNotifications::describe(Exports& exports) {
  using Self = ProgressNotifications;
  exports.constant("NOTIFY_ID_SDK_INNER", map({VUVODEZ_NAMED(NOTIFY_ID_FOREGROUND_SERVICE)}));
  exports.function("get_noti_icon_with_task", &get_noti_icon_with_task);
  exports.function("add_local_progress_notification", &Self::add_local_progress_notification);
  exports.function("update_local_progress_notification", &Self::update_local_progress_notification);
  exports.function("update_local_progress_notification_custom",
                   &Self::update_local_progress_notification_custom);
  exports.function("update_foreground_service_notification", &Self::update_foreground_service_notification);
  exports.function("stop_notification_service_foreground", &Self::stop_notification_service_foreground);
  exports.function("setup_passive_mode_progress_presenter_info",
                   &Self::setup_passive_mode_progress_presenter_info);
}

}  // namespace vuvodez
