#include "vuvodez/log/jf/jf_windows.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/log/jf/event_names.h"
#include "vuvodez/log/jf/jf_windows_api.h"
#include "vuvodez/log/jf/jf_windows_config.h"
#include "vuvodez/log/jf/jf_windows_params.h"
#include "vuvodez/log/version_check.h"
#include "vuvodez/platform/sdkinfo.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "jf#JF_WINDOWS";
constexpr std::string_view kOldestNativeSdk = "2.2.1";
constexpr size_t DEFAULT_CACHE_COUNT = 20;
constexpr Seconds kHeartbeatInterval = 120s;
constexpr Seconds kNormalInterval = 120s;
constexpr Seconds kPriorityInterval = 5s;

}  // namespace

void JfWindows::init(const Value& params) {
  use<JfWindowsConfig>().init(params);
  if (std::exchange(is_started_, true)) return;
  if (sends_media_events_) heartbeat();
  check_upload_cache_log();
  check_upload_cache_log_priority_high();
}

void JfWindows::update_data(const Value& params) {
  use<JfWindowsConfig>().update_config(params);
  use<JfWindowsParams>().update_role_info(params);
}

void JfWindows::heartbeat() {
  const Value event = map({{"event_name", jf_event::SDK_HEARTBEAT}});
  use<JfWindowsParams>().fill_role_info_params(event);
  commit_event(event);
  use<Timer>().once(kHeartbeatInterval, [this] { heartbeat(); });
}

// --- Committing ---

void JfWindows::commit_event(const Value& event) {
  const Value name = event["event_name"];
  if (!name.is_text()) {
    use<Log>().warn(kTag, "event without a name, should not commit");
    return;
  }
  if (!is_supported() || !can_commit(name.text())) return;
  event.set("params", table_or_empty(event["params"]));
  event.set("opts", table_or_empty(event["opts"]));
  if (name == jf_event::SDK_START_UP_SUCCESS) check_install_event(event["opts"]);

  const Value kept = deep_copy(event);  // It may wait for minutes, while the caller reuses its maps.
  use<JfWindowsParams>().fill_params(kept, [this, kept](const Value& record) { route(kept, record); });
}

bool JfWindows::is_supported() const {
  const Value version = use<Sdkinfo>().getSDKVersionName(kNativeSdkName);
  if (compare_versions(version.text(), kOldestNativeSdk) >= 0) return true;
  use<Log>().debug(kTag, "jf_windows not support, need to update native sdk version");
  return false;
}

bool JfWindows::can_commit(std::string_view event_name) const {
  const bool is_black = is_black_event(event_name);
  if (!is_black && is_white_event(event_name)) return true;
  use<Log>().debug(kTag, event_name, is_black ? " is black event" : " is not white event",
                   ", should not commit");
  return false;
}

bool JfWindows::is_black_event(std::string_view event_name) const {
  if (!sends_media_events_ && JfWindowsConfig::is_media_event(event_name)) return true;
  const Value black_list = use<JfWindowsConfig>().get_black_event_config();
  return black_list["type"] == kBlackListOfNames && contains(black_list["data"], event_name);
}

bool JfWindows::is_white_event(std::string_view event_name) const {
  return use<JfWindowsConfig>().has_white_prefix(event_name);
}

bool JfWindows::is_upload_now(std::string_view event_name, const Value& event) {
  return JfWindowsConfig::is_media_event(event_name) || event["opts"][OPTION_KEY::IS_UPLOAD_NOW].truthy();
}

bool JfWindows::is_priority_high(const Value& event) {
  return event["opts"][OPTION_KEY::IS_PRIORITY_HIGH].truthy();
}

void JfWindows::check_install_event(const Value& options) {
  const std::string update_time = to_text(use<Sysinfo>().update_time());
  if (to_text(exe_update_time_.get()) == update_time) return;
  exe_update_time_.set(update_time);
  // The collector is sent the process clock as `updateTime`, not the time that was just compared.
  const Value params = map({{"installTime", to_text(use<Sysinfo>().install_time())},
                            {"updateTime", to_text(std::floor(use<ServerTime>().system_clock()))}});
  commit_event(map({{"event_name", jf_event::SDK_INSTALL}, {"params", params}, {"opts", options}}));
}

// --- Uploading ---

void JfWindows::route(const Value& event, const Value& record) {
  if (is_upload_now(record["event"].text(), event)) {
    upload(list({record}));
    return;
  }
  Value& queue = is_priority_high(event) ? priority_queue_ : normal_queue_;
  queue.push(record);
  if (queue.size() >= DEFAULT_CACHE_COUNT) upload_queue(queue);
}

void JfWindows::check_upload_cache_log() { upload_periodically(normal_queue_, kNormalInterval); }

void JfWindows::check_upload_cache_log_priority_high() {
  upload_periodically(priority_queue_, kPriorityInterval);
}

void JfWindows::upload_periodically(Value& queue, Seconds interval) {
  use<Timer>().once(interval, [this, &queue, interval] {
    upload_queue(queue);
    upload_periodically(queue, interval);
  });
}

void JfWindows::upload_queue(Value& queue) {
  if (!queue.empty()) upload(std::exchange(queue, list()));
}

void JfWindows::upload(const Value& records) {
  use<JfWindowsApi>().upload(records, [this](bool ok, const Value& body_or_code, const Value& message) {
    if (ok) {
      use<Log>().debug(kTag, "upload event succ, ", body_or_code);
    } else {
      use<Log>().debug(kTag, "upload event fail, code is ", body_or_code, ", msg is ", message);
    }
  });
}

void JfWindows::describe(Exports& exports) {
  exports.function("init", &JfWindows::init);
  exports.function("update_data", &JfWindows::update_data);
  exports.function("disable_media_event", &JfWindows::disable_media_event);
  exports.function("commit_event", &JfWindows::commit_event);
  exports.function("can_commit", &JfWindows::can_commit);
  exports.function("is_black_event", &JfWindows::is_black_event);
  exports.function("is_white_event", &JfWindows::is_white_event);
  exports.function("is_upload_now", &JfWindows::is_upload_now);
  exports.function("is_priority_high", &JfWindows::is_priority_high);
  exports.function("check_upload_cache_log", &JfWindows::check_upload_cache_log);
  exports.function("check_upload_cache_log_priority_high", &JfWindows::check_upload_cache_log_priority_high);
}

}  // namespace vuvodez
