#include "vuvodez/cloud_game/download_utils.h"

#include "vuvodez/core/exports.h"

namespace vuvodez {

// TODO(cloud_game): the file downloads, the list files and the stored resource state; until they stand no
// folder is kept and nothing is stored.
void DownloadUtils::init(std::string_view download_folder) {}
bool DownloadUtils::is_file_exist(std::string_view file) { return false; }
void DownloadUtils::set_finish_down_assets() {}
void DownloadUtils::set_not_finish_down_assets() {}

void DownloadUtils::set_donwload_pause(bool is_pause) {
  paused_ = is_pause;
  pause_listener_(is_pause);
}

void DownloadUtils::describe(Exports& exports) {
  exports.function("is_file_exist", [this](std::string file) { return is_file_exist(file); });
  exports.function("set_donwload_pause", &DownloadUtils::set_donwload_pause);
  exports.function("is_download_paused", &DownloadUtils::is_download_paused);
  exports.function("register_download_pause_listener", &DownloadUtils::register_download_pause_listener);
  exports.function("set_finish_down_assets", &DownloadUtils::set_finish_down_assets);
  exports.function("set_not_finish_down_assets", &DownloadUtils::set_not_finish_down_assets);
}

}  // namespace vuvodez
