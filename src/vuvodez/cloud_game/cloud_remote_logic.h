// `cloud_remote_logic`: the cloud side of cloud play. It forwards the game's login, payment, UI and device
// calls to the player's device, keeps the device's package information in step, and forwards the game's
// login events and a few statistics.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class CloudMsg;

namespace SYNC_DEVICE_DATA_CONFIG {
inline constexpr double RETRY_INTERVAL = 3;
}  // namespace SYNC_DEVICE_DATA_CONFIG

class CloudRemoteLogic final : public Module {
 public:
  static constexpr int MAX_RETRY_TIMES = 10;

  using Module::Module;
  ~CloudRemoteLogic() override;
  void load() override;

  // Installs the cloud side's hooks, starts the device-information sync and follows the gateway's topics.
  void init_message();
  // Called by the device: a "device_info" message applies its content.
  void receive_message(const Value& message);
  void on_remote_client_init();
  CloudMsg& get_msg() { return *msg_; }
  bool is_device_info_sync() const { return is_device_info_sync_; }
  // Sent locally, or forwarded to the device from a Windows cloud side, which has no analytics of its own.
  void invoke_stat_action(const Value& action, const Value& type, const Value& result, const Value& params);
  void invoke_stat_action_fail(const Value& action, const Value& type, const Value& code, const Value& msg);

  void describe(Exports& exports) override;

 private:
  void install_hooks();
  void forward(std::string_view module, std::string_view func, Args args, bool save_func = false);
  void show_not_supported();
  // What the cloud side answers itself, such as "not supported", reaches the game at the next tick.
  void answer_later(const Value& cb, Values answer);
  void request_login(Values args);
  void request_pay(Values args);
  void forward_player_info(const Value& player_id, Values args);
  void sync_device_info();
  void apply_device_info(const Value& content);

  std::unique_ptr<CloudMsg> msg_;
  bool initialised_ = false;
  bool is_device_info_sync_ = false;
  Value current_set_player_id_;
  int set_player_retry_times_ = 0;
};

}  // namespace vuvodez
