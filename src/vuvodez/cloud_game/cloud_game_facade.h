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
  void start_game_activity() {}
  void js_close_cloud_game_view(const Value& params) {}
};

}  // namespace vuvodez
