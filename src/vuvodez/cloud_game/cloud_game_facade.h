// `cloud_game_facade`: what games and pages call of cloud play.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(cloud_game): cloud play itself; until then there is no session to ask or to steer.
class CloudGameFacade final : public Module {
 public:
  using Module::Module;

  // {download_state, download_biz_state, connect_state, time_limit_state}, each with its "state".
  Value get_cloud_state_info() { return map(); }
  Value get_download_info_for_ui() { return {}; }
  Value get_quality_info() { return {}; }
  // callback(success, the level now in force)
  void change_quality_level(const Value& params, Callback callback) { callback(false); }
  void show_network_state(const Value& params) {}
  void start_download() {}
  // Lets the local download run at full speed.
  void open_full_download() {}
  void start_game_activity() {}
  void js_close_cloud_game_view(const Value& params) {}
  // cb(true) once connected, or cb(false, code, message).
  void start_cloud_game(Callback cb, const Value& opts) { cb(false, -1, "no cloud play"); }
  // ({download_controller_type, download_controller_data}, {start_listener, exit_listener,
  // alive_count_down_listener, visibility_change_listener})
  void setup(const Value& opts, const Value& listeners) {}
  // Logs the game's answer to a speed limit.
  void handle_set_download_speed_result(bool is_success) {}
};

}  // namespace vuvodez
