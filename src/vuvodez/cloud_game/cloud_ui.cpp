#include "vuvodez/cloud_game/cloud_ui.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_connect_statemachine.h"
#include "vuvodez/cloud_game/cloud_game_facade.h"
#include "vuvodez/cloud_game/cloud_manager.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_floater.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_tips_helper.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_ui_web.h"
#include "vuvodez/cloud_game/cloud_ui/size_text.h"
#include "vuvodez/cloud_game/cloud_ui_stat.h"
#include "vuvodez/cloud_game/download_utils.h"
#include "vuvodez/cloud_game/whole_number.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/lang/ui_strings.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_ui#";
constexpr int64_t kPushInterval = 3;
constexpr int64_t kPercentStatInterval = 30;
constexpr int64_t kLastStep = 10;
constexpr double kBytesPerMiB = 1048576;
constexpr double kFinishCheckInterval = 10;
constexpr double kSwitchNearSeconds = 2;
constexpr int kSwitchCountDown = 30;
constexpr double kFloaterTipSeconds = 5;
constexpr double kMobileTipSeconds = 3;
constexpr Seconds kServerStopCheck{10};
constexpr Seconds kServerStopReload{30};

// Sums of the stored record's figures, which an earlier process or a damaged store may have left at any
// size: they stop at the ends of the range instead of wrapping round.
int64_t saturated(int64_t a, int64_t b, bool subtract = false) {
  int64_t result = 0;
  const bool overflow =
      subtract ? __builtin_sub_overflow(a, b, &result) : __builtin_add_overflow(a, b, &result);
  if (!overflow) return result;
  return (subtract ? b < 0 : b > 0) ? std::numeric_limits<int64_t>::max()
                                    : std::numeric_limits<int64_t>::min();
}

}  // namespace

void CloudUi::load() {
  last_time_record_ = sdk().wall_time();
  begin_down_time_record_ = last_time_record_;
}

bool CloudUi::is_package() const { return sdk().use<CloudConfig>().ResourceType == RESOURCE_TYPE::PACKAGE; }

// A configured text whose places do not fit its values is shown as written.
std::string CloudUi::format(std::string_view pattern, Args values) {
  try {
    return format_strict(pattern, values);
  } catch (const Error& error) {
    use<Log>().debug(kTag, "format failed: ", error.what());
    return std::string(pattern);
  }
}

// --- Progress ---

void CloudUi::set_download_progress(double downloading_size, double total_size) {
  const int64_t now = sdk().wall_time();
  downloading_size_ = std::isfinite(downloading_size) ? downloading_size : 0;
  total_download_size_ = std::isfinite(total_size) ? total_size : 0;
  const int64_t percent = percent_of(downloading_size_, total_download_size_);
  if (now >= last_time_record_ + kPushInterval || percent_ != percent) {
    use<Log>().debug(kTag, "download progress ", fixed_decimals(downloading_size_ / kBytesPerMiB, 2), "M/",
                     fixed_decimals(total_download_size_ / kBytesPerMiB, 2), "M after ",
                     now - begin_down_time_record_, "s");
    use<CloudAdapter>().set_download_progress(total_download_size_, downloading_size_);
    percent_ = percent;
    if (now >= last_stat_time_ + kPercentStatInterval) {
      use<CloudAdapter>().cloud_stat_action("cloud_set_download_progress_percent", to_text(percent));
      last_stat_time_ = now;
    }
    last_time_record_ = now;
  }
  if (downloading_size_ > 0) {
    const int64_t step = percent / 10;
    if (!percent_index_) {
      record_step(step, downloading_size_);
      percent_index_ = step + 1;
    }
    if (step >= *percent_index_) {
      record_step(step, downloading_size_);
      percent_index_ = step + 1;
    }
  }
  use<Topics>().publish(TOPIC_DOWNLOAD_PROGRESS_CHANGED);
}

std::optional<int64_t> CloudUi::speed_sample(double downloaded, int64_t now) {
  if (baseline_size_ == 0 || baseline_time_ == 0) {
    baseline_size_ = downloaded;
    baseline_time_ = now;
    return std::nullopt;
  }
  const double bytes = downloaded - baseline_size_;
  const int64_t seconds = now - baseline_time_;
  if (bytes <= 0 || seconds <= 0) return 0;
  return floor_to_integer(bytes / 1000 / static_cast<double>(seconds));
}

void CloudUi::record_step(int64_t step, double downloaded) {
  const int64_t now = sdk().wall_time();
  const std::optional<Value> read = progress_info_.load();
  Value info = read.value_or(Value());
  if (!info.is_table()) {
    info = map({{"index", step}, {"index_time", now}, {"duration_time", 0}});
  } else if (info["index"].integer_or(0) != step) {
    const int64_t duration = saturated(saturated(now, info["index_time"].integer_or(now), true),
                                       info["duration_time"].integer_or(0));
    info.set("index", step);
    info.set("duration_time", duration);
    info.set("index_time", now);
  } else {
    info.set("restart_times", saturated(info["restart_times"].integer_or(0), 1));
    info.set("index_time", now);
  }
  info.set("speed", speed_sample(downloaded, now));
  use<CloudAdapter>().cloud_stat_action("download_progress", step, info["restart_times"],
                                        map({{"is_priority_high", true},
                                             {"duration", info["duration_time"]},
                                             {"speed", info["speed"]},
                                             {"restart_times", info["restart_times"]}}));
  if (step >= kLastStep) {
    progress_info_.remove();
  } else if (read) {
    progress_info_.set(info);  // A record that cannot be read is not replaced by a fresh one.
  }
}

Values CloudUi::_get_size_show(double total_size, double downloading_size) {
  const SizeText shown = size_show(total_size, downloading_size, use<CloudConfig>().DownloadSizeFix);
  return {shown.total_text, shown.percent};
}

Values CloudUi::get_download_progress_text() {
  return _get_size_show(total_download_size_, downloading_size_);
}

void CloudUi::mark_download_finish() {
  cur_state_ = State::FinishDownload;
  use<DownloadUtils>().set_finish_down_assets();
}

void CloudUi::mark_download_not_finish() {
  cur_state_ = State::BeginDownload;
  use<DownloadUtils>().set_not_finish_down_assets();
}

void CloudUi::set_download_error(const Value& error_str) {
  use<Log>().debug(kTag, "download error: ", error_str);
}

// --- Splash, update and check screens ---

void CloudUi::show_flash_screen() { use<CloudUiWeb>().show_flash_screen({}, false); }

void CloudUi::show_exper_flash_screen(Callback download_cb, bool need_user_confirm) {
  use<CloudUiWeb>().show_flash_screen(download_cb, need_user_confirm);
}

void CloudUi::hide_flash_screen(double hide_time, Callback cb) {
  if (hide_time > 0) {
    use<Timer>().once(read_duration(hide_time, 0s), [this, cb] {
      use<CloudUiWeb>().hide_flash_screen();
      cb(true);
    });
    return;
  }
  use<CloudUiWeb>().hide_flash_screen();
  cb(true);
}

void CloudUi::show_updating_as_play(Callback connect_remote_cb) {
  CloudStat& stat = use<CloudStat>();
  stat.stat_action("updating_as_play_dialog_show");
  use<CloudUiWeb>().show_updating_as_download_ui(
      [this] {
        use<CloudStat>().stat_action("updating_as_play_dialog_exit");
        use<CloudAdapter>().exit_app();
      },
      [this, connect_remote_cb] {
        use<CloudStat>().stat_action("updating_as_play_dialog_connect");
        connect_remote_cb();
      });
}

void CloudUi::show_updating() {
  use<CloudStat>().stat_action("updating_dialog_show");
  use<CloudUiWeb>().show_single_updating_ui([this] {
    use<CloudStat>().stat_action("updating_dialog_exit");
    use<CloudAdapter>().exit_app();
  });
}

void CloudUi::hide_single_updating_ui() { use<CloudUiWeb>().hide_single_updating_ui(); }
void CloudUi::show_update_res_finish() { use<CloudUiWeb>().show_download_finish(false, true); }
void CloudUi::show_update_checking() { use<CloudUiWeb>().show_update_checking(); }
void CloudUi::hide_update_checking() { use<CloudUiWeb>().hide_upate_checking(); }
void CloudUi::hide_all_ui() { use<CloudUiWeb>().hide_all_ui(); }

// --- The end of the download ---

void CloudUi::start_procedure() {
  is_switch_to_local_ = true;
  if (is_package()) {
    use<CloudGameFacade>().start_game_activity(true);
    return;
  }
  use<CloudGameFacade>().stop_cloud_game([this] { use<CloudGameFacade>().start_game_activity(true); });
}

void CloudUi::show_download_finish(double force_to_local_time) {
  use<CloudStat>().stat_action("download_complete_page");
  use<CloudUiWeb>().hide_flash_screen();
  use<CloudTipsHelper>().hide_all_tips();
  use<CloudUiWeb>().show_download_complete([this] {
    start_procedure();
    use<CloudStat>().stat_cloud_exit("complete_tips");
  });
  force_to_local_game_time_ = force_to_local_time;
  // A later completion's countdown takes the place of this one.
  finish_checks_.advance();
  use<Timer>().once(Seconds(kFinishCheckInterval),
                    [this, mark = finish_checks_.mark()] { finish_check(mark, true); });
}

void CloudUi::finish_check(const Generation::Mark& mark, bool first) {
  if (is_switch_to_local_ || !mark.is_current()) return;
  if (first) {
    use<CloudFloater>().show_download_complete(use<CloudConfig>().FinishDownloadContinuePlayTime,
                                               kFloaterTipSeconds);
  }
  const double left = std::max(
      0.0, std::floor(force_to_local_game_time_.value_or(0) - static_cast<double>(sdk().wall_time())));
  if (left <= kSwitchNearSeconds) return show_switch_tip();
  use<Timer>().once(Seconds(std::min(kFinishCheckInterval, left)),
                    [this, mark] { finish_check(mark, false); });
}

void CloudUi::show_switch_tip() {
  use<CloudAdapter>().cloud_stat_action("download_complete_play_again_timeup_page");
  use<CloudUiWeb>().show_play_time_over_with_download_finish([this] { switch_to_local(true); },
                                                             kSwitchCountDown);
  use<Timer>().once(Seconds(kSwitchCountDown), [this] { switch_to_local(false); });
}

// Once, by the button or the timer; not at all when the player has already gone to the local game.
void CloudUi::switch_to_local(bool pressed) {
  if (is_switch_to_local_) return;
  use<CloudAdapter>().cloud_stat_action("download_complete_play_again_timeup_page_reload");
  if (pressed) use<CloudStat>().stat_action("download_complete_play_again_timeup_page_click_reload");
  is_switch_to_local_ = true;
  use<CloudGameFacade>().start_game_activity(true);
  use<CloudStat>().stat_cloud_exit(pressed ? "complete_tips" : "complete_tips_timeout");
}

void CloudUi::show_stop_cloud_game_by_server() {
  reset_error_ui_state();
  use<CloudConfig>().force_http_kps_limit(-1);
  use<CloudAdapter>().stop_cloud_game({});
  if (cur_state_ == State::FinishDownload) return server_stop_finish();
  use<CloudUiWeb>().show_stop_cloud_game_by_server(install_cb_);
  // A repeated notice takes the place of the earlier loop.
  server_stop_checks_.advance();
  use<Timer>().once(kServerStopCheck, [this, mark = server_stop_checks_.mark()] { server_stop_check(mark); });
}

void CloudUi::server_stop_check(const Generation::Mark& mark) {
  if (!mark.is_current()) return;
  if (cur_state_ == State::FinishDownload) return server_stop_finish();
  use<CloudUiWeb>().show_stop_cloud_game_by_server(install_cb_);
  use<Timer>().once(kServerStopCheck, [this, mark] { server_stop_check(mark); });
}

void CloudUi::server_stop_finish() {
  if (server_stop_finished_) return;
  server_stop_finished_ = true;
  use<CloudAdapter>().cloud_stat_action("stop_cloud_game_download_complete_play_again_timeup_page");
  use<CloudUiWeb>().show_stop_cloud_game_by_server_and_download_finish();
  use<Timer>().once(kServerStopReload, [this] {
    use<CloudAdapter>().cloud_stat_action(
        "stop_cloud_game_download_complete_play_again_timeup_page_auto_reload");
    use<CloudAdapter>().run_local_game();
  });
}

// --- Trial time and the installed package ---

void CloudUi::show_free_exper_time_over(Callback download_cb) {
  use<CloudUiWeb>().show_free_exper_time_over(download_cb);
  use<CloudUiStat>().stat_show_experience_time_end();
}

void CloudUi::show_download_exper_time_over() { use<CloudUiWeb>().show_download_exper_time_over(); }

void CloudUi::show_exper_time_coming() {
  use<CloudUiWeb>().show_exper_time_coming();
  use<CloudUiStat>().stat_time_limit_end_coming();
}

void CloudUi::show_exper_time_coming_2() {
  use<CloudUiWeb>().show_exper_time_coming_2();
  use<CloudUiStat>().stat_time_limit_end_coming();
}

void CloudUi::show_play_time_over(Callback start_local_cb, const Value& count_down) {
  use<CloudUiWeb>().show_play_time_over(start_local_cb, count_down);
}

void CloudUi::show_pkg_installed_tips(Callback run_local_cb) {
  use<CloudUiStat>().stat_open_popup();
  use<CloudUiWeb>().show_pkg_installed_tips([this, run_local_cb] {
    use<CloudUiStat>().stat_open_button_click(CloudUiStat::PAGE_KEY::TOP_TIPS);
    run_local_cb();
  });
}

void CloudUi::show_time_coming_with_installed_tips(Callback run_local_cb) {
  use<CloudUiStat>().stat_open_popup();
  use<CloudUiWeb>().show_time_coming_with_installed_tips([this, run_local_cb] {
    use<CloudUiStat>().stat_open_button_click(CloudUiStat::PAGE_KEY::TOP_TIPS);
    run_local_cb();
  });
}

void CloudUi::show_time_coming_with_not_installed_tips(Callback install_cb) {
  use<CloudUiStat>().stat_download_popup();
  use<CloudUiWeb>().show_time_coming_with_not_installed_tips([this, install_cb] {
    use<CloudUiStat>().stat_download_button_click();
    install_cb();
  });
}

void CloudUi::show_time_end_with_installed(Callback run_local_cb) {
  use<CloudUiStat>().stat_open_popup();
  use<CloudUiWeb>().show_time_end_with_installed([this, run_local_cb] {
    use<CloudUiStat>().stat_open_button_click(CloudUiStat::PAGE_KEY::MODE_DIALOG);
    run_local_cb();
  });
}

void CloudUi::show_time_end_with_not_installed(Callback install_cb) {
  use<CloudUiStat>().stat_download_popup();
  use<CloudUiWeb>().show_time_end_with_not_installed([this, install_cb] {
    use<CloudUiStat>().stat_download_button_click();
    install_cb();
  });
}

void CloudUi::show_pkg_install_complete(Callback try_play_cb, Callback run_local_cb) {
  use<CloudUiWeb>().show_pkg_install_complete(try_play_cb, run_local_cb);
}

void CloudUi::show_pkg_install_complete_without_connect(Callback run_local_cb) {
  use<CloudUiWeb>().show_pkg_install_complete_without_connect(run_local_cb);
}

// --- Errors ---

void CloudUi::set_ui_error(const Value& error_type, const Value& error_code, Callback retry_cb) {
  if (cur_state_ == State::FinishDownload) {
    if (is_package()) {
      use<CloudUiWeb>().show_cloud_error_with_pkg_installed(
          [this] { use<CloudManager>().start_installed_local_game(); });
    }
    return;
  }
  CloudStat& stat = use<CloudStat>();
  if (!use<CloudAdapter>().is_network_available()) {
    stat.stat_action_fail("network_link_failed_page");
    use<CloudUiWeb>().show_cloud_error_with_reason(error_type, error_code, false, retry_cb);
    return;
  }
  stat.stat_action_fail(
      error_type == ErrorType::CloudStartError ? "cloud_link_failed_page" : "cloud_cg_failed_page", {},
      error_code);
  use<CloudUiWeb>().show_cloud_error_with_reason(error_type, error_code, true, retry_cb);
}

// Every error is shown at once, so nothing is ever deferred here.
void CloudUi::check_and_show_error() {}

void CloudUi::reconnect() { use<CloudUiWeb>().hide_cg_error(); }

void CloudUi::reset_error_ui_state() {
  use<CloudUiWeb>().hide_cg_error();
  use<CloudAdapter>().set_retry_connected_tip("");
}

void CloudUi::show_storage_error(Callback retry_cb) {
  use<CloudStat>().stat_action("storage_not_enough_page");
  use<CloudUiWeb>().show_storage_error(retry_cb);
}

void CloudUi::_show_network_error_retry(const Value& error_type, const Value& error_code, Callback retry_cb) {
  use<CloudUiWeb>().show_network_error_retry(error_type, error_code, retry_cb);
}

void CloudUi::_show_network_error(const Value& error_type, const Value& error_code) {
  use<CloudUiWeb>().show_network_error(error_type, error_code);
}

void CloudUi::_hide_network_error() { use<CloudUiWeb>().hide_network_error(); }

void CloudUi::_show_cloud_error(const Value& error_type, const Value& error_code, Callback retry_cb) {
  use<CloudUiWeb>().show_cloud_error(error_type, error_code, error_type == ErrorType::CloudStartError,
                                     retry_cb, install_cb_);
}

void CloudUi::_show_cloud_error_without_download(const Value& error_type, const Value& error_code,
                                                 Callback download_cb) {
  use<CloudUiWeb>().show_cloud_error_without_download(error_type, error_code,
                                                      error_type == ErrorType::CloudStartError, download_cb);
}

void CloudUi::show_on_cg_error(Callback retry_cb, bool is_kick_out, const Value& code, const Value& msg) {
  use<CloudUiWeb>().show_on_cg_error(retry_cb, is_kick_out, code, msg);
}

// --- Network, restrictions and exit ---

void CloudUi::show_mobile_network_tip(bool is_change, Callback user_confirmed_cb) {
  if (cur_state_ == State::FinishDownload) return;
  const int type = is_change ? 1 : 0;
  const bool ab = use<CloudConfig>().is_ab_test_switch_on();
  use<CloudAdapter>().cloud_stat_action("network_switch_page", type);
  use<CloudUiWeb>().show_mobile_network_tips(
      type, ab, [user_confirmed_cb](bool is_download) { user_confirmed_cb(is_download, true); });
}

void CloudUi::hide_mobile_network_tips() { use<CloudUiWeb>().hide_mobile_network_tips(); }

void CloudUi::show_not_wifi_remain() {
  if (not_wifi_tip_shown_) return;
  not_wifi_tip_shown_ = true;
  use<CloudUiWeb>().show_not_wifi_remain();
}

void CloudUi::show_start_download_tips(bool is_wifi) {
  if (is_package()) return;
  use<CloudUiWeb>().show_start_download_tips(is_wifi);
}

void CloudUi::show_download_with_mobile_floater_tips() {
  use<CloudFloater>().show_download_with_mobile_net(kMobileTipSeconds);
}

void CloudUi::show_network_quality_low() { use<CloudUiWeb>().show_network_quality_low(); }
void CloudUi::show_close_bluetooth_tips() { use<CloudUiWeb>().show_close_bluetooth_tips(); }

void CloudUi::show_free_cg_tips() {
  use<CloudUiWeb>().show_free_cg_tips();
  use<CloudUiStat>().stat_splash_tips();
}

void CloudUi::show_restrict_ui(const Value& restrict_state) {
  if (!restrict_state.is_table() || restrict_state.empty())
    return use<Log>().debug(kTag, "no restriction to show");
  const Value msg = restrict_state["msg"];
  if (!msg.has_text()) return use<Log>().warn(kTag, "a restriction without a message");
  std::string message;
  if (!is_instant_mode() && !on_ios()) {
    const std::string suffix = use<UiStrings>().getString("cloud_mode_res_download_progress");
    message = concat(msg.text(), "\n", format_text(suffix, {get_download_progress_text()[1]}));
  } else {
    message = to_text(restrict_state["msg_no_download"].or_if_nil(msg));
  }
  if (restrict_state["notify_type"] == "dialog") {
    show_restrict_toast(message);
  } else {
    use<CloudAdapter>().show_tips(message);
  }
}

void CloudUi::hide_restrict_ui(const Value&) {
  hide_restrict_toast();
  use<CloudAdapter>().hide_tips();
}

void CloudUi::show_restrict_toast(const Value&) {
  last_retrict_show_time_ = sdk().wall_time();
  use<CloudStat>().stat_action("restrict_toast_show");
  use<CloudUiWeb>().show_weak_network_toast();
}

void CloudUi::hide_restrict_toast() {
  const int64_t shown = last_retrict_show_time_ == 0 ? 0 : sdk().wall_time() - last_retrict_show_time_;
  use<CloudStat>().stat_action("restrict_toast_hide", to_text(shown));
  use<CloudUiWeb>().hide_weak_network_toast();
}

void CloudUi::show_exit_confirm(Callback cb) {
  const bool finished = cur_state_ == State::FinishDownload;
  if (finished) use<CloudUiStat>().stat_open_popup();
  use<CloudUiWeb>().show_exit_confirm(finished, [this, finished, cb](bool leave) {
    if (finished && !leave) {
      use<CloudUiStat>().stat_open_button_click(CloudUiStat::PAGE_KEY::MODE_DIALOG);
      start_procedure();
    }
    cb(leave);
  });
}

// --- Mode and timers ---

void CloudUi::set_instant_mode() { use<CloudUiWeb>().set_instant_mode(); }
bool CloudUi::is_instant_mode() { return use<CloudUiWeb>().is_instant_mode(); }

Callback CloudUi::add_timer(double delay, Callback cb) {
  const auto cancelled = std::make_shared<bool>(false);
  cb();
  use<Timer>().once(read_duration(delay, 0s), [cancelled, cb] {
    if (!*cancelled) cb();
  });
  return [cancelled] { *cancelled = true; };
}

Callback CloudUi::add_timer_loop(double delay, Callback cb) {
  const auto cancelled = std::make_shared<bool>(false);
  // A loop without a positive period would spin the frame loop: it runs once.
  if (!(read_duration(delay, 0s) > 0s)) {
    use<Log>().warn(kTag, "add_timer_loop needs a positive period");
    cb();
    return [cancelled] { *cancelled = true; };
  }
  const auto step = std::make_shared<std::function<void()>>();
  *step = [this, cancelled, cb, delay, weak = std::weak_ptr<std::function<void()>>(step)] {
    if (*cancelled) return;
    cb();
    if (const auto again = weak.lock()) use<Timer>().once(read_duration(delay, 0s), [again] { (*again)(); });
  };
  (*step)();
  return [cancelled, step] { *cancelled = true; };
}

void CloudUi::describe(Exports& exports) {
  exports.constant("State", map({{"Empty", State::Empty},
                                 {"FlashScreen", State::FlashScreen},
                                 {"FlashScreenDismiss", State::FlashScreenDismiss},
                                 {"BeginDownload", State::BeginDownload},
                                 {"FinishDownload", State::FinishDownload}}));
  exports.constant("ErrorType", map({{"CloudStartError", ErrorType::CloudStartError},
                                     {"CloudCGError", ErrorType::CloudCGError},
                                     {"NetworkError", ErrorType::NetworkError},
                                     {"InitSdkError", ErrorType::InitSdkError}}));
  exports.constant("CLOUD_TOPIC",
                   map({{"TOPIC_DOWNLOAD_PROGRESS_CHANGED", TOPIC_DOWNLOAD_PROGRESS_CHANGED}}));
  // An absent size counts as 0.
  exports.function("set_download_progress",
                   [this](std::optional<double> downloading, std::optional<double> total) {
                     set_download_progress(downloading.value_or(0), total.value_or(0));
                   });
  exports.function("get_download_progress_text", &CloudUi::get_download_progress_text);
  exports.function("_get_size_show", [this](std::optional<double> total, std::optional<double> downloading) {
    return _get_size_show(total.value_or(0), downloading.value_or(0));
  });
  exports.function("set_state", &CloudUi::set_state);
  exports.function("get_state", &CloudUi::get_state);
  exports.function("mark_download_finish", &CloudUi::mark_download_finish);
  exports.function("mark_download_not_finish", &CloudUi::mark_download_not_finish);
  exports.function("set_download_error", &CloudUi::set_download_error);
  exports.function("set_is_retry_connecting", &CloudUi::set_is_retry_connecting);
  exports.function("get_is_retry_connecting", &CloudUi::get_is_retry_connecting);
  exports.function("format", [this](std::string pattern, Args values) { return format(pattern, values); });
  exports.function("show_flash_screen", &CloudUi::show_flash_screen);
  exports.function("show_exper_flash_screen", &CloudUi::show_exper_flash_screen);
  // Without a delay the splash goes at once.
  exports.function("hide_flash_screen", [this](std::optional<double> hide_time, Callback cb) {
    hide_flash_screen(hide_time.value_or(0), cb);
  });
  exports.function("show_updating_as_play", &CloudUi::show_updating_as_play);
  exports.function("show_updating", &CloudUi::show_updating);
  exports.function("hide_single_updating_ui", &CloudUi::hide_single_updating_ui);
  exports.function("show_update_res_finish", &CloudUi::show_update_res_finish);
  exports.function("show_update_checking", &CloudUi::show_update_checking);
  exports.function("hide_update_checking", &CloudUi::hide_update_checking);
  exports.function("hide_all_ui", &CloudUi::hide_all_ui);
  exports.function("show_download_finish", &CloudUi::show_download_finish);
  exports.function("show_stop_cloud_game_by_server", &CloudUi::show_stop_cloud_game_by_server);
  exports.function("show_free_exper_time_over", &CloudUi::show_free_exper_time_over);
  exports.function("show_download_exper_time_over", &CloudUi::show_download_exper_time_over);
  exports.function("show_exper_time_coming", &CloudUi::show_exper_time_coming);
  exports.function("show_exper_time_coming_2", &CloudUi::show_exper_time_coming_2);
  exports.function("show_play_time_over", &CloudUi::show_play_time_over);
  exports.function("show_pkg_installed_tips", &CloudUi::show_pkg_installed_tips);
  exports.function("show_time_coming_with_installed_tips", &CloudUi::show_time_coming_with_installed_tips);
  exports.function("show_time_coming_with_not_installed_tips",
                   &CloudUi::show_time_coming_with_not_installed_tips);
  exports.function("show_time_end_with_installed", &CloudUi::show_time_end_with_installed);
  exports.function("show_time_end_with_not_installed", &CloudUi::show_time_end_with_not_installed);
  exports.function("show_pkg_install_complete", &CloudUi::show_pkg_install_complete);
  exports.function("show_pkg_install_complete_without_connect",
                   &CloudUi::show_pkg_install_complete_without_connect);
  exports.function("set_ui_error", &CloudUi::set_ui_error);
  exports.function("check_and_show_error", &CloudUi::check_and_show_error);
  exports.function("reconnect", &CloudUi::reconnect);
  exports.function("reset_error_ui_state", &CloudUi::reset_error_ui_state);
  exports.function("show_storage_error", &CloudUi::show_storage_error);
  exports.function("_show_network_error_retry", &CloudUi::_show_network_error_retry);
  exports.function("_show_network_error", &CloudUi::_show_network_error);
  exports.function("_hide_network_error", &CloudUi::_hide_network_error);
  exports.function("_show_cloud_error", &CloudUi::_show_cloud_error);
  exports.function("_show_cloud_error_without_download", &CloudUi::_show_cloud_error_without_download);
  exports.function("registerNotifyInstallCb", &CloudUi::registerNotifyInstallCb);
  exports.function("show_on_cg_error", &CloudUi::show_on_cg_error);
  exports.function("show_mobile_network_tip", &CloudUi::show_mobile_network_tip);
  exports.function("hide_mobile_network_tips", &CloudUi::hide_mobile_network_tips);
  exports.function("show_not_wifi_remain", &CloudUi::show_not_wifi_remain);
  exports.function("show_start_download_tips", &CloudUi::show_start_download_tips);
  exports.function("show_download_with_mobile_floater_tips",
                   &CloudUi::show_download_with_mobile_floater_tips);
  exports.function("show_network_quality_low", &CloudUi::show_network_quality_low);
  exports.function("show_close_bluetooth_tips", &CloudUi::show_close_bluetooth_tips);
  exports.function("show_free_cg_tips", &CloudUi::show_free_cg_tips);
  exports.function("show_restrict_ui", &CloudUi::show_restrict_ui);
  exports.function("hide_restrict_ui", &CloudUi::hide_restrict_ui);
  exports.function("show_restrict_toast", &CloudUi::show_restrict_toast);
  exports.function("hide_restrict_toast", &CloudUi::hide_restrict_toast);
  exports.function("show_exit_confirm", &CloudUi::show_exit_confirm);
  exports.function("set_instant_mode", &CloudUi::set_instant_mode);
  exports.function("is_instant_mode", &CloudUi::is_instant_mode);
  exports.function("add_timer", &CloudUi::add_timer);
  exports.function("add_timer_loop", &CloudUi::add_timer_loop);
}

}  // namespace vuvodez
