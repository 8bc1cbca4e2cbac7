// `cloud_ui_native`: the cloud dialogs as the host's own modal dialogs, one at a time through the modal
// dialog queue, with the normal native contents, or the instant ones after `set_instant_mode`. It offers a
// subset of the web front's operations under the same names.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class CloudContent;

class CloudUiNative final : public Module {
 public:
  struct UIType {
    static constexpr std::string_view UI_CloudCGError = "cloud_cg_error";
    static constexpr std::string_view UI_NetworkError = "network_error";
    static constexpr std::string_view UI_StorageError = "storage_error";
    static constexpr std::string_view UI_DownloadSizeConfirm = "download_size_confirm";
    static constexpr std::string_view UI_FinishDownLoad = "finish_download";
    static constexpr std::string_view UI_FinishCloudTime = "finish_cloud_time";
    static constexpr std::string_view UI_FinishCloudTimeByServer = "finish_cloud_time_by_server";
    static constexpr std::string_view UI_InstantInstallGuide = "instant_install_guide";
    static constexpr std::string_view UI_AppUpdating = "app_updating";
  };

  using Module::Module;

  void show_flash_screen();
  void hide_flash_screen();
  void show_storage_error(Callback retry_cb);
  void show_updating_as_download_ui(Callback exit_cb, Callback connect_remote_cb);
  void show_single_updating_ui(Callback exit_cb);
  void show_mobile_network_tips(const Value& type, bool is_ab_test_for_btn_one);
  void show_download_finish(bool had_cg_error, bool connect_with_remote_enabled);
  void show_stop_cloud_game_with_finish_download();
  void show_stop_cloud_game_by_server_and_download_finish();
  void show_stop_cloud_game_by_server(Callback notify_install_cb);
  void show_network_error(const Value& error_type, const Value& error_code);
  void hide_network_error();
  void show_network_error_retry(const Value& error_type, const Value& error_code, Callback retry_cb);
  void show_cloud_error(const Value& error_type, const Value& error_code, bool is_cloud_start_error,
                        Callback param, Callback notify_install_cb);
  void show_cloud_error_without_download(const Value& error_type, const Value& error_code,
                                         bool is_cloud_start_error);
  void close_cg_error();
  void set_instant_mode() { instant_ = true; }
  bool is_instant_mode() const { return instant_; }

  void describe(Exports& exports) override;

 private:
  CloudContent& contents();
  // The normal contents, which alone have the update dialogs.
  CloudContent& normal();
  void add(const Value& content, std::string_view name, int priority);

  Value network_error_;
  bool instant_ = false;
};

}  // namespace vuvodez
