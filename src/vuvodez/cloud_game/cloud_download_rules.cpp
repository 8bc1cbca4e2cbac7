/*
 * Turns server settings and streaming notices into two outputs: a speed limit and a signal to
 * start the download. Speeds pass through apply_limit, which picks the effective value and gives
 * it to CloudStateManager, then to the registered listeners. The start signal goes to a single
 * listener, on the first speed notice, on a change to a connect type other than "rtc", on a failed
 * stream start, or when the timer set at stream start runs out. The last speed the SDK gave is
 * kept, so that a change back to "rtc" can restore it.
 */
#include "vuvodez/cloud_game/cloud_download_rules.h"

#include <cmath>

#include "vuvodez/cloud_game/cloud_download_manager.h"
#include "vuvodez/cloud_game/cloud_download_statemachine.h"
#include "vuvodez/cloud_game/cloud_state_manager.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/http_transport.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game#cloud_download_rules";
constexpr double kMinDownSpeed = 400;
constexpr double kLimitKps = 600;
constexpr double kStartTimeoutSec = 10;
constexpr double kProgressIntervalMs = 100;

}  // namespace

// With limit_kps_ at 600, a speed of 250 on "rtc" stays 250, 0 becomes 600, and 250 on "tcp" also
// becomes 600.
void CloudDownloadRules::apply_limit(const Value& speed) {
  double limit = speed.number_or(0);
  if (limit == 0 || connect_type_ == "tcp") limit = limit_kps_;
  use<CloudStateManager>().set_download_limit(limit);
  // Walks a copy, so a listener that registers another one during the call cannot invalidate the
  // loop.
  const std::vector<Callback> listeners = limit_listeners_;
  for (const Callback& listener : listeners) listener(limit);
}

void CloudDownloadRules::call_start_listener() { start_listener_(); }

// Paused and waiting count as not downloading, so the callers below still send the start signal in
// those states.
bool CloudDownloadRules::is_downloading() {
  return use<CloudDownloadStateMachine>().current_download_state() == DOWNLOAD_STATES::DOWNLOADING;
}

void CloudDownloadRules::handle_sdk_config_from_server(const Value& given) {
  const Value config = table_or_empty(given);
  min_down_speed_ = config["min_down_speed"].number_or(kMinDownSpeed);
  limit_kps_ = config["game_res_download_limit_kps"].number_or(kLimitKps);
  // A time-out that is no duration counts as absent.
  start_timeout_sec_ = read_duration(config["res_down_start_timeout_sec"], Seconds(kStartTimeoutSec)).count();
  progress_interval_ms_ = config["download_progress_notify_interval"].number_or(kProgressIntervalMs);
  // Unlike the settings above, which fall back to their defaults when absent, this one keeps its
  // present value.
  if (config.has("limit_download_for_wifi")) limit_for_wifi_ = config["limit_download_for_wifi"].truthy();
  use<CloudDownloadManager>().update_limit_for_wifi(limit_for_wifi_);
  // Must follow the reading of limit_kps_, which replaces a minimum of 0 and any speed on "tcp".
  apply_limit(min_down_speed_);
  use<HttpTransport>().update_with_config(map({{"progress_notify_interval", progress_interval_ms_}}));
}

void CloudDownloadRules::update_download_speed_kbps(const Value& speed) {
  sdk_speed_ = speed.number_or(0);
  apply_limit(*sdk_speed_);
}

void CloudDownloadRules::handle_sdk_download_speed_limit(const Value& speed) {
  sdk_speed_ = speed.number_or(0);
  apply_limit(*sdk_speed_);
  // Later notices still change the limit, but they no longer signal a start and are counted as
  // "skip".
  const bool first = !start_notified_;
  if (first) {
    start_notified_ = true;
    call_start_listener();
  }
  // Like every statistic of cloud play, it goes out with high priority.
  use<Stat>().stat_action("cloud_notify_speed_download", first ? "start" : "skip", *sdk_speed_,
                          map({{"is_priority_high", true}}));
}

void CloudDownloadRules::handle_sdk_connect_type_changed(const Value& given) {
  const std::string type = given.is_nil() ? "unknown" : given.text();
  if (type == connect_type_) return;
  connect_type_ = type;
  if (type == "rtc") {
    // Without an SDK speed so far, 0 selects the rule limit.
    apply_limit(sdk_speed_.value_or(0));
    return;
  }
  // Reached by each new type except "rtc", "unknown" included; the 0 below then selects the rule
  // limit.
  if (!is_downloading()) call_start_listener();
  apply_limit(0);
}

void CloudDownloadRules::handle_sdk_cloud_game_started() {
  if (is_downloading()) {
    use<Log>().info(kTag, "the stream started while downloading");
    return;
  }
  // The state is read again when the timer fires, since the download may have begun during the
  // wait.
  use<Timer>().once(Seconds(start_timeout_sec_), [this] {
    if (!is_downloading()) call_start_listener();
  });
}

void CloudDownloadRules::handle_failed_in_start_cloud() {
  use<Log>().warn(kTag, "the stream failed to start: the download starts");
  call_start_listener();
}

void CloudDownloadRules::register_download_speed_limit_listener(Callback listener) {
  for (const Callback& known : limit_listeners_) {
    if (known == listener) return;
  }
  limit_listeners_.push_back(std::move(listener));
}

void CloudDownloadRules::describe(Exports& exports) {
  exports.function("handle_sdk_config_from_server", &CloudDownloadRules::handle_sdk_config_from_server);
  exports.function("get_config_min_download_speed", &CloudDownloadRules::get_config_min_download_speed);
  exports.function("is_download_control_disable", &CloudDownloadRules::is_download_control_disable);
  exports.function("update_download_speed_kbps", &CloudDownloadRules::update_download_speed_kbps);
  exports.function("handle_sdk_download_speed_limit", &CloudDownloadRules::handle_sdk_download_speed_limit);
  exports.function("handle_sdk_connect_type_changed", &CloudDownloadRules::handle_sdk_connect_type_changed);
  exports.function("handle_sdk_cloud_game_started", &CloudDownloadRules::handle_sdk_cloud_game_started);
  exports.function("handle_failed_in_start_cloud", &CloudDownloadRules::handle_failed_in_start_cloud);
  exports.function("register_download_speed_limit_listener",
                   &CloudDownloadRules::register_download_speed_limit_listener);
  exports.function("register_start_download_listener", &CloudDownloadRules::register_start_download_listener);
}

}  // namespace vuvodez
