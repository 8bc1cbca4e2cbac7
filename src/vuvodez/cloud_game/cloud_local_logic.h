// `cloud_local_logic`: the device side of cloud play. It runs the logins and payments that the cloud side
// asks for, wraps the device's logout and user-centre calls, and sends the device information to the cloud.
#pragma once

#include <memory>

#include "vuvodez/core/module.h"

namespace vuvodez {

class CloudMsg;

class CloudLocalLogic final : public Module {
 public:
  using Module::Module;
  ~CloudLocalLogic() override;
  void load() override;

  // Installs the hooks, the exit listener, the request handlers and the topic subscriptions once per Sdk;
  // later calls only make the logic active again.
  void init_message();
  void notify_remote_local_device_info();
  void on_remote_init_succ();
  void init_remote_modules();
  CloudMsg& get_msg() { return *msg_; }
  void init_sdk() {}
  bool is_active() const { return active_; }
  // The last activity state the streaming host reported; nil before the first report.
  Value activity_foreground_state() const { return activity_foreground_state_; }

  void describe(Exports& exports) override;

 private:
  void install_hooks();
  void register_handlers();

  std::unique_ptr<CloudMsg> msg_;
  bool installed_ = false;
  bool active_ = false;
  Value activity_foreground_state_;
};

}  // namespace vuvodez
