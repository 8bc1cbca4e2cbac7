#include "vuvodez/cloud_game/cloud_download_manager.h"

#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

// TODO(cloud_game): pick the resource model of the resource type; until then there is none to ask.
void CloudDownloadManager::init() {}
void CloudDownloadManager::check_game_res_state(Callback state_cb) {}
void CloudDownloadManager::check_game_res_update(Callback cb) { cb(false, -1, "no resource model"); }
void CloudDownloadManager::prepare_game_res_config(Callback cb) { cb(false, -1, "no resource model"); }
Values CloudDownloadManager::get_init_res_downloading_size() { return {0, 0}; }
Value CloudDownloadManager::get_res_state() { return {}; }
void CloudDownloadManager::start_download() {}
void CloudDownloadManager::register_download_progress_listener(Callback listener) {}
void CloudDownloadManager::mark_download_state_paused() {}
void CloudDownloadManager::resume_download() {}
void CloudDownloadManager::set_download_limit(double speed) {}
Value CloudDownloadManager::current_download_state_info() { return {}; }
Value CloudDownloadManager::current_download_state() { return "undefined"; }

void CloudDownloadManager::update_limit_for_wifi(bool limit_for_wifi) {
  use<CloudConfig>().update_limit_for_wifi(limit_for_wifi);
}

bool CloudDownloadManager::is_odr() { return use<CloudConfig>().ResourceType == RESOURCE_TYPE::ODR; }

void CloudDownloadManager::describe(Exports& exports) {
  exports.function("init", &CloudDownloadManager::init);
  exports.function("check_game_res_state", &CloudDownloadManager::check_game_res_state);
  exports.function("check_game_res_update", &CloudDownloadManager::check_game_res_update);
  exports.function("prepare_game_res_config", &CloudDownloadManager::prepare_game_res_config);
  exports.function("get_init_res_downloading_size", &CloudDownloadManager::get_init_res_downloading_size);
  exports.function("get_res_state", &CloudDownloadManager::get_res_state);
  exports.function("start_download", &CloudDownloadManager::start_download);
  exports.function("register_download_progress_listener",
                   &CloudDownloadManager::register_download_progress_listener);
  exports.function("mark_download_state_paused", &CloudDownloadManager::mark_download_state_paused);
  exports.function("resume_download", &CloudDownloadManager::resume_download);
  exports.function("set_download_limit", &CloudDownloadManager::set_download_limit);
  exports.function("update_limit_for_wifi", &CloudDownloadManager::update_limit_for_wifi);
  exports.function("is_odr", &CloudDownloadManager::is_odr);
  exports.function("current_download_state_info", &CloudDownloadManager::current_download_state_info);
  exports.function("current_download_state", &CloudDownloadManager::current_download_state);
}

}  // namespace vuvodez
