// `cloud_game.cloud_ui`: the one door through which cloud play shows anything on the phone. It keeps the
// download's UI state, pushes progress to the streaming host at a bounded rate and records it across
// restarts, routes errors to the right dialog, runs the forced switch to local play after the download ends
// and the end of a trial ordered by the server, and offers one operation per dialog, tip and toast, with the
// statistics that belong to each. It presents through the web dialog front.
#pragma once

#include <optional>
#include <string>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class CloudUi final : public Module {
 public:
  struct State {
    static constexpr int Empty = 0;
    static constexpr int FlashScreen = 1;
    static constexpr int FlashScreenDismiss = 2;
    static constexpr int BeginDownload = 3;
    static constexpr int FinishDownload = 4;
  };
  static constexpr std::string_view TOPIC_DOWNLOAD_PROGRESS_CHANGED = "cloud_topic_download_progress_changed";

  using Module::Module;
  void load() override;

  // --- Progress and state ---

  void set_download_progress(double downloading_size, double total_size);
  // (total text, percent) of the last report.
  Values get_download_progress_text();
  Values _get_size_show(double total_size, double downloading_size);
  void set_state(int state) { cur_state_ = state; }
  int get_state() const { return cur_state_; }
  void mark_download_finish();
  void mark_download_not_finish();
  void set_download_error(const Value& error_str);
  void set_is_retry_connecting(bool is_connecting) { is_retry_connecting_ = is_connecting; }
  bool get_is_retry_connecting() const { return is_retry_connecting_; }
  // The template unchanged when it cannot be filled.
  std::string format(std::string_view pattern, Args values);

  // --- Splash, update and check screens ---

  void show_flash_screen();
  void show_exper_flash_screen(Callback download_cb, bool need_user_confirm);
  void hide_flash_screen(double hide_time, Callback cb);
  void show_updating_as_play(Callback connect_remote_cb);
  void show_updating();
  void hide_single_updating_ui();
  void show_update_res_finish();
  void show_update_checking();
  void hide_update_checking();
  void hide_all_ui();

  // --- The end of the download, trial time and the installed package ---

  // The deadline is in seconds since 1970.
  void show_download_finish(double force_to_local_time);
  void show_stop_cloud_game_by_server();
  void show_free_exper_time_over(Callback download_cb);
  void show_download_exper_time_over();
  void show_exper_time_coming();
  void show_exper_time_coming_2();
  void show_play_time_over(Callback start_local_cb, const Value& count_down);
  void show_pkg_installed_tips(Callback run_local_cb);
  void show_time_coming_with_installed_tips(Callback run_local_cb);
  void show_time_coming_with_not_installed_tips(Callback install_cb);
  void show_time_end_with_installed(Callback run_local_cb);
  void show_time_end_with_not_installed(Callback install_cb);
  void show_pkg_install_complete(Callback try_play_cb, Callback run_local_cb);
  void show_pkg_install_complete_without_connect(Callback run_local_cb);

  // --- Errors ---

  void set_ui_error(const Value& error_type, const Value& error_code, Callback retry_cb = {});
  void check_and_show_error();
  void reconnect();
  void reset_error_ui_state();
  void show_storage_error(Callback retry_cb);
  void _show_network_error_retry(const Value& error_type, const Value& error_code, Callback retry_cb);
  void _show_network_error(const Value& error_type, const Value& error_code);
  void _hide_network_error();
  void _show_cloud_error(const Value& error_type, const Value& error_code, Callback retry_cb);
  void _show_cloud_error_without_download(const Value& error_type, const Value& error_code,
                                          Callback download_cb);
  void registerNotifyInstallCb(Callback cb) { install_cb_ = cb; }
  void show_on_cg_error(Callback retry_cb, bool is_kick_out, const Value& code, const Value& msg);

  // --- Network, restrictions and exit ---

  void show_mobile_network_tip(bool is_change, Callback user_confirmed_cb);
  void hide_mobile_network_tips();
  void show_not_wifi_remain();
  void show_start_download_tips(bool is_wifi);
  void show_download_with_mobile_floater_tips();
  void show_network_quality_low();
  void show_close_bluetooth_tips();
  void show_free_cg_tips();
  void show_restrict_ui(const Value& restrict_state);
  void hide_restrict_ui(const Value& restrict_state = {});
  void show_restrict_toast(const Value& msg);
  void hide_restrict_toast();
  // cb(true) when the player leaves.
  void show_exit_confirm(Callback cb = {});

  // --- Mode and timers ---

  void set_instant_mode();
  bool is_instant_mode();
  // Calls cb now and once more after `delay` unless cancelled; answers the cancel function.
  Callback add_timer(double delay, Callback cb);
  // Calls cb now and every `delay` seconds until cancelled.
  Callback add_timer_loop(double delay, Callback cb);

  void describe(Exports& exports) override;

 private:
  bool is_package() const;
  void record_step(int64_t step, double downloaded);
  std::optional<int64_t> speed_sample(double downloaded, int64_t now);
  void start_procedure();
  void finish_check(const Generation::Mark& mark, bool first);
  void show_switch_tip();
  void switch_to_local(bool pressed);
  void server_stop_check(const Generation::Mark& mark);
  void server_stop_finish();

  int cur_state_ = State::Empty;
  bool is_retry_connecting_ = false;
  double total_download_size_ = 0;
  double downloading_size_ = 0;
  std::optional<int64_t> percent_;
  std::optional<int64_t> percent_index_;
  int64_t last_time_record_ = 0;
  int64_t last_stat_time_ = 0;
  int64_t begin_down_time_record_ = 0;
  std::optional<double> force_to_local_game_time_;
  int64_t last_retrict_show_time_ = 0;
  bool is_switch_to_local_ = false;
  Generation finish_checks_;
  bool not_wifi_tip_shown_ = false;
  bool server_stop_finished_ = false;
  Generation server_stop_checks_;
  Callback install_cb_;
  double baseline_size_ = 0;
  int64_t baseline_time_ = 0;
  LazyKeyStore progress_info_{sdk(), "CLOUD_DOWNLOAD_PROGRESS_INFO", {.is_json = true, .permanent = false}};
};

}  // namespace vuvodez
