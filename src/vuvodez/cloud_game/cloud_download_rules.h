// `cloud_download_rules`: when the local game download starts during cloud play and how fast it may run, from
// the server's rules and the streaming SDK's notices. Speeds are kilobytes per second.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

class CloudDownloadRules final : public Module {
 public:
  using Module::Module;

  void handle_sdk_config_from_server(const Value& config);
  double get_config_min_download_speed() const { return min_down_speed_; }
  bool is_download_control_disable() const { return false; }
  void update_download_speed_kbps(const Value& speed);
  void handle_sdk_download_speed_limit(const Value& speed);
  void handle_sdk_connect_type_changed(const Value& type);
  void handle_sdk_cloud_game_started();
  void handle_failed_in_start_cloud();
  // Held once each; called with every effective limit, in order.
  void register_download_speed_limit_listener(Callback listener);
  // The one listener that starts the download; a new one replaces it.
  void register_start_download_listener(Callback listener) { start_listener_ = std::move(listener); }

  void describe(Exports& exports) override;

 private:
  // Turns 0, and every speed on "tcp", into the rule limit, then hands it on.
  void apply_limit(const Value& speed);
  void call_start_listener();
  bool is_downloading();

  std::optional<double> sdk_speed_;
  std::string connect_type_ = "unknown";
  double min_down_speed_ = 400;
  double limit_kps_ = 600;
  double start_timeout_sec_ = 10;
  bool limit_for_wifi_ = true;
  double progress_interval_ms_ = 100;
  bool start_notified_ = false;
  std::vector<Callback> limit_listeners_;
  Callback start_listener_;
};

}  // namespace vuvodez
