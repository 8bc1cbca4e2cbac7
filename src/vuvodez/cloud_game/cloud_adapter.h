// `cloud_adapter`: the narrow door through which cloud play reaches the stream and the host's cloud views.
//
// It starts and stops the stream, hands the player over to the local game once, drives the progress bar,
// retry tip, stream visibility and countdown of the stream view, answers network and storage questions, sends
// high-priority statistics, and forwards the rest to the cloud vendor unchanged.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class CloudGameVendor;

class CloudAdapter final : public Module {
 public:
  using Module::Module;

  // --- Stream and hand-over ---

  // cb(true) or cb(false, code, msg, ...) with every value of the vendor.
  void run_cloud_game(Callback cb, const Value& ex_params);
  void stop_cloud_game(Callback cb);
  // Once per process.
  void run_local_game();
  void start_installed_local_game();
  void open_change_to_local_dialog();
  void exit_app();
  void exit_cloud_game_app();
  void close_cloud_game_view(const Value& params, Callback cb);
  void resume_game();

  // --- Host views ---

  void set_download_progress(double total_size, double downloading_size, const Value& text = {});
  void notify_download_progress(const Value& params, int64_t percent, const Value& text = {});
  void set_retry_connected_tip(const Value& text);
  void set_cloud_visibility(bool visible);
  void set_floater_visibility(bool visible);
  void set_cloud_coutdown(const Value& text, const Value& time);
  void refresh_app_download_state(const Value& is_downloaded);
  void show_tips(const Value& msg);
  void hide_tips();
  void show_loading();
  void hide_loading();

  // --- Questions ---

  bool is_network_available();
  bool is_mobile_network();
  // cb(free bytes), 0 under the debug flag file; nil when the host gives no figure.
  void get_disk_capacity(Callback cb);
  // "cloud", "mobile" or "unknown".
  std::string_view get_cloud_mode();

  // --- Statistics, straight to the statistics front ---

  void cloud_stat_action(const Value& action, const Value& action_type = {}, const Value& result = {},
                         const Value& params = {});
  void cloud_stat_action_upload(const Value& action, const Value& action_type = {}, const Value& result = {},
                                const Value& params = {});
  void cloud_stat_action_fail(const Value& action, const Value& action_type, const Value& code,
                              const Value& msg);
  void cloud_stat_action_fail_upload(const Value& action, const Value& action_type, const Value& code,
                                     const Value& msg);

  // --- Forwarded to the cloud vendor ---

  // cb(true) or cb(false, code, msg, failed msg_id), after a warning.
  void send_data(const Value& json_str, Callback cb, const Value& msg_id);
  // The same for the message layer, whose callback itself begins a failure with `warn_send_failed`, so that
  // no callback of the adapter's stands between it and the vendor.
  void send_data_warned_by_caller(const Value& json_str, Callback cb, const Value& msg_id);
  void warn_send_failed(const Value& code, const Value& msg);
  Value get_play_config();
  void show_input_method(Callback cb, const Value& params);
  void clip_plain_text(const Value& label, const Value& text);
  Value get_server_config_data();
  void request_cloud_server_config(Callback cb);
  void request_cloud_static_config(Callback cb);
  void observer_cloud_static_config_refresh(Callback cb);
  Value get_cloud_static_config();
  Value get_cloud_server_config();
  Value get_cloud_env();
  void check_game_file_valid(const Value& params, Callback cb);
  Value get_config_game_res_info();
  double get_min_download_speed();
  void set_cloud_game_visibility_change_listener(Callback listener);
  void set_get_current_download_speed_listener(Callback listener);
  void set_mobile_run_mode(const Value& mode);

  void describe(Exports& exports) override;

 private:
  CloudGameVendor& vendor();
  bool debug_flag_file(std::string_view name);

  bool switched_to_local_ = false;
  bool progress_text_sent_ = false;
  bool complete_tip_shown_ = false;
};

}  // namespace vuvodez
