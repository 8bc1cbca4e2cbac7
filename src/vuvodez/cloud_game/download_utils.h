// `download_utils`: the lowest layer of cloud-play downloads on the device: one file over HTTP into the cloud
// download folder, the file list's configuration files, the pause flag, and the stored resource state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace CLOUD_RES_STATE {
inline constexpr std::string_view FINISH = "finish";
inline constexpr std::string_view DOWNLOADING = "downloading";
inline constexpr std::string_view UPDATING = "updating";
inline constexpr std::string_view DISABLE = "disable";
}  // namespace CLOUD_RES_STATE

class DownloadUtils final : public Module {
 public:
  using Module::Module;

  void init(std::string_view download_folder);
  std::optional<std::string> download_folder() const { return download_folder_; }
  // True when the file, relative to the download folder, can be read; false without a folder.
  bool is_file_exist(std::string_view file);
  void set_donwload_pause(bool is_pause);
  bool is_download_paused() const { return paused_; }
  void register_download_pause_listener(Callback listener) { pause_listener_ = std::move(listener); }
  // Stores {state "finish", ver_name}: the local game may start.
  void set_finish_down_assets();
  void set_not_finish_down_assets();

  void describe(Exports& exports) override;

 private:
  std::optional<std::string> download_folder_;
  bool paused_ = false;
  Callback pause_listener_;
};

}  // namespace vuvodez
