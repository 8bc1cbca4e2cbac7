// `cloud_manager`: the entry of cloud play's flow on both ends.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(cloud_flow): the cloud manager's start-up, logics and run mode; until then only the calls that pass
// straight to the cloud adapter work.
class CloudManager final : public Module {
 public:
  using Module::Module;

  void set_mobile_run_mode(const Value& mode) {}
  void receive_data(const Value& message) {}
  bool is_network_available();
  Value get_play_config();
  // cb(true) or cb(false, code, msg, ...).
  void start_cloud_game(Callback cb, const Value& ex_params);
  // cb(succ, code, msg).
  void stop_game(Callback cb);
  void init_local_logic() {}
  void notify_remote_local_device_info() {}
  // The product adapter's start-up for cloud play: cb(succ, code, msg).
  void init_sdk(Callback cb);
};

}  // namespace vuvodez
