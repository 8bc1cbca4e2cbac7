// `cloud_input_rpc`: text input for the game in the cloud, typed on the player's device.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class CloudMsg;

class CloudInputRpc final : public Module {
 public:
  using Module::Module;

  // Keeps both; on the device also answers the request "cloud_input_rpc".
  void init(bool is_cloud, CloudMsg& msg);
  // Cloud side: ok_cb(text) with the entered text, err_cb(code, msg) on a failure.
  void request_input(Callback err_cb, Callback ok_cb, const Value& params);

  void describe(Exports& exports) override;

 private:
  bool is_cloud_ = false;
  CloudMsg* msg_ = nullptr;
  bool handler_registered_ = false;
};

}  // namespace vuvodez
