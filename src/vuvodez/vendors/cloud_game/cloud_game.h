// The cloud vendor "CLOUD_GAME": the adapter through which cloud play reaches the host's cloud-gaming client.
#pragma once

#include <string_view>

#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class CloudApi;

// TODO(cloud_flow): the vendor's start-up, events, views and exit; until then only the calls that pass
// straight to the cloud API work, and the rest answer as failing.
class CloudGameVendor final : public Vendor {
 public:
  explicit CloudGameVendor(Sdk& sdk) : Vendor(sdk, "CLOUD_GAME", operations_of<CloudGameVendor>()) {}

  CloudApi& api();

  // --- Stream ---

  void start_game(const Value& remote_config, Callback cb, const Value& ex_params);
  Value get_remote_config(const Value& start_mode, const Value& ip, const Value& port);
  void stop_game(Callback cb);
  void exit_game() {}
  void exit_cloud_game_app() {}
  void close_cloud_game_view(const Value& params, Callback cb);
  void start_game_activity(const Value& direct_start_game_activity) {}
  // cb(false): the host shows no entry yet.
  void show_start_game_activity_entrace(Callback cb) { cb(false); }
  void resume_game() {}
  void send_msg(const Value& message, Callback cb, const Value& msg_id);
  void cloud_sync_call(std::string_view type, const Value& params);
  void set_cloud_info(const Value& key, const Value& value) {}
  void set_mobile_run_mode(const Value& mode) {}
  Value get_cloud_mode();
  void set_relink();
  void set_cloud_game_visibility_change_listener(Callback listener) {}
  void set_get_current_download_speed_listener(Callback listener) {}

  // --- Configuration, through the cloud API ---

  Value get_current_play_config();
  Value get_server_config_data();
  void request_cloud_server_config(Callback cb);
  void request_cloud_static_config(Callback cb);
  void observer_cloud_static_config_refresh(Callback cb);
  Value get_cloud_static_config();
  Value get_cloud_server_config();
  Value get_cloud_env();
  Value get_config_game_res_info();
  double get_min_download_speed();

  // --- Device services ---

  void show_input_method(Callback cb, const Value& params);
  void clip_plain_text(const Value& label, const Value& text, Callback cb) {}
  void check_game_file_valid(const Value& params, Callback cb);
  void refresh_app_download_state(const Value& state) {}
  void show_tips(const Value& msg) {}
  void hide_tips() {}
  void change_native_network_quality_visible(bool is_show) {}
  void show_loading() {}
  void hide_loading() {}
};

}  // namespace vuvodez
