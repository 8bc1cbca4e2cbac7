#include "vuvodez/cloud_game/cloud_download_rules.h"

#include "vuvodez/core/exports.h"

namespace vuvodez {

// TODO(cloud_game): the speed rules; until they stand no limit is settled and nothing starts the download.
void CloudDownloadRules::handle_sdk_config_from_server(const Value& config) {}
void CloudDownloadRules::update_download_speed_kbps(const Value& speed) {}
void CloudDownloadRules::handle_sdk_download_speed_limit(const Value& speed) {}
void CloudDownloadRules::handle_sdk_connect_type_changed(const Value& type) {}
void CloudDownloadRules::handle_sdk_cloud_game_started() {}
void CloudDownloadRules::handle_failed_in_start_cloud() {}

void CloudDownloadRules::register_download_speed_limit_listener(Callback listener) {
  for (const Callback& known : limit_listeners_) {
    if (known == listener) return;
  }
  limit_listeners_.push_back(std::move(listener));
}

void CloudDownloadRules::describe(Exports& exports) {
  exports.function("handle_sdk_config_from_server", &CloudDownloadRules::handle_sdk_config_from_server);
  exports.function("get_config_min_download_speed", &CloudDownloadRules::get_config_min_download_speed);
  exports.function("is_download_control_disable", &CloudDownloadRules::is_download_control_disable);
  exports.function("update_download_speed_kbps", &CloudDownloadRules::update_download_speed_kbps);
  exports.function("handle_sdk_download_speed_limit", &CloudDownloadRules::handle_sdk_download_speed_limit);
  exports.function("handle_sdk_connect_type_changed", &CloudDownloadRules::handle_sdk_connect_type_changed);
  exports.function("handle_sdk_cloud_game_started", &CloudDownloadRules::handle_sdk_cloud_game_started);
  exports.function("handle_failed_in_start_cloud", &CloudDownloadRules::handle_failed_in_start_cloud);
  exports.function("register_download_speed_limit_listener",
                   &CloudDownloadRules::register_download_speed_limit_listener);
  exports.function("register_start_download_listener", &CloudDownloadRules::register_start_download_listener);
}

}  // namespace vuvodez
