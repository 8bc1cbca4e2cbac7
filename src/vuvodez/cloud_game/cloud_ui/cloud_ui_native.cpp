/*
 * Turns each request into a native dialog: a contents module builds the record, and add hands it
 * to UiManager with a UIType name and a priority. The name matters later, because the hide and
 * close methods find a dialog by it alone. Two requests take another road: the splash is shown by
 * the contents themselves, and the server stop with a finished download goes straight to
 * show_dialog. The state kept here is the instant flag, which picks the contents, and the last
 * plain network error, which tells hide_network_error whether there is anything to close.
 */
#include "vuvodez/cloud_game/cloud_ui/cloud_ui_native.h"

#include "vuvodez/cloud_game/cloud_ui/cloud_content_native.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/runtime/ui_manager.h"

namespace vuvodez {

// The flag is read at each call, so a switch to instant mode affects the next dialog built, while
// one already handed to UiManager keeps the content it was built with.
CloudContent& CloudUiNative::contents() {
  if (instant_) return use<InstantNativeContent>();
  return use<NormalNativeContent>();
}

CloudContent& CloudUiNative::normal() { return use<NormalNativeContent>(); }

// Sets is_cancel to false for each dialog that passes through here. Dialogs added under one name
// cannot be told apart by a later close, so a new kind that must be closed by itself needs its own
// UIType.
void CloudUiNative::add(const Value& content, std::string_view name, int priority) {
  use<UiManager>().add_dialog(map({{"ui_content", content}, {"name", name}, {"is_cancel", false}}), priority);
}

void CloudUiNative::show_flash_screen() { contents().show_flash_screen(); }
// The splash was never added under a UIType name, so it is taken down through Toast and not
// through UiManager.
void CloudUiNative::hide_flash_screen() { use<Toast>().hide(); }

// Queued at NORMAL priority like the two cloud error dialogs, where the other dialogs that go
// through add use HIGH.
void CloudUiNative::show_storage_error(Callback retry_cb) {
  add(normal().get_storage_error(retry_cb), UIType::UI_StorageError, UiManager::UI_PRIORITY::NORMAL);
}

// The instant contents hold only the splash, the mobile-data notice, the server stop and the error dialogs;
// both modes show the normal contents of the rest.
void CloudUiNative::show_updating_as_download_ui(Callback exit_cb, Callback connect_remote_cb) {
  add(use<NormalNativeContent>().get_updating_as_download_ui(exit_cb, connect_remote_cb),
      UIType::UI_AppUpdating, UiManager::UI_PRIORITY::HIGH);
}

// Uses the same name as the update dialog with the remote choice, so UiManager sees both as one
// kind.
void CloudUiNative::show_single_updating_ui(Callback exit_cb) {
  add(use<NormalNativeContent>().get_single_updating_ui(exit_cb), UIType::UI_AppUpdating,
      UiManager::UI_PRIORITY::HIGH);
}

void CloudUiNative::show_mobile_network_tips(const Value& type, bool is_ab_test_for_btn_one) {
  // The empty last argument stands where the web front passes its confirm callback; this front
  // takes none from its caller.
  add(contents().get_mobile_network_tips(type, is_ab_test_for_btn_one, {}), UIType::UI_DownloadSizeConfirm,
      UiManager::UI_PRIORITY::HIGH);
}

void CloudUiNative::show_download_finish(bool had_cg_error, bool connect_with_remote_enabled) {
  // The error flag picks the name as well as the content. With it the dialog counts as a cloud
  // error and close_cg_error closes it; without it the dialog is a finished download, which
  // close_cg_error leaves alone.
  add(normal().get_download_finish(had_cg_error, connect_with_remote_enabled),
      had_cg_error ? UIType::UI_CloudCGError : UIType::UI_FinishDownLoad, UiManager::UI_PRIORITY::HIGH);
}

void CloudUiNative::show_stop_cloud_game_with_finish_download() {
  add(normal().stop_cloud_game_with_finish_download(), UIType::UI_FinishCloudTime,
      UiManager::UI_PRIORITY::HIGH);
}

void CloudUiNative::show_stop_cloud_game_by_server_and_download_finish() {
  // Handed to show_dialog without a priority, unlike the dialogs that go through add. The name is
  // the one show_download_finish uses when there was no error.
  use<UiManager>().show_dialog(map({{"ui_content", normal().stop_cloud_game_by_server_and_download_finish()},
                                    {"name", UIType::UI_FinishDownLoad},
                                    {"is_cancel", false}}));
}

void CloudUiNative::show_stop_cloud_game_by_server(Callback notify_install_cb) {
  add(contents().stop_cloud_game_by_server(notify_install_cb), UIType::UI_FinishCloudTimeByServer,
      UiManager::UI_PRIORITY::HIGH);
}

void CloudUiNative::show_network_error(const Value& error_type, const Value& error_code) {
  // The record is kept as the sign that a plain network error was shown; hide_network_error does
  // nothing without it.
  network_error_ = contents().network_error(error_type, error_code);
  add(network_error_, UIType::UI_NetworkError, UiManager::UI_PRIORITY::HIGH);
}

void CloudUiNative::hide_network_error() {
  if (network_error_.is_nil()) return;
  // Cleared before the close, so a second hide returns early until another network error is shown.
  network_error_ = {};
  use<UiManager>().close(UIType::UI_NetworkError);
}

// Leaves network_error_ untouched, so a retry dialog by itself gives hide_network_error nothing to
// close, though both use the same name.
void CloudUiNative::show_network_error_retry(const Value& error_type, const Value& error_code,
                                             Callback retry_cb) {
  add(contents().network_error_retry(error_type, error_code, retry_cb), UIType::UI_NetworkError,
      UiManager::UI_PRIORITY::HIGH);
}

// Built from the contents of the current mode, while the form without download below comes from
// the normal contents in both modes.
void CloudUiNative::show_cloud_error(const Value& error_type, const Value& error_code,
                                     bool is_cloud_start_error, Callback param, Callback notify_install_cb) {
  add(contents().cloud_error(error_type, error_code, is_cloud_start_error, param, notify_install_cb),
      UIType::UI_CloudCGError, UiManager::UI_PRIORITY::NORMAL);
}

void CloudUiNative::show_cloud_error_without_download(const Value& error_type, const Value& error_code,
                                                      bool is_cloud_start_error) {
  add(normal().cloud_error_without_download(error_type, error_code, is_cloud_start_error),
      UIType::UI_CloudCGError, UiManager::UI_PRIORITY::NORMAL);
}

// Reaches whatever was added under this name: either form of the cloud error, or the finished
// download shown after an error.
void CloudUiNative::close_cg_error() { use<UiManager>().close(UIType::UI_CloudCGError); }

void CloudUiNative::describe(Exports& exports) {
  // These strings are the names add passes to UiManager, so a caller can compare against them
  // without repeating the text.
  exports.constant("UIType", map({{"UI_CloudCGError", UIType::UI_CloudCGError},
                                  {"UI_NetworkError", UIType::UI_NetworkError},
                                  {"UI_StorageError", UIType::UI_StorageError},
                                  {"UI_DownloadSizeConfirm", UIType::UI_DownloadSizeConfirm},
                                  {"UI_FinishDownLoad", UIType::UI_FinishDownLoad},
                                  {"UI_FinishCloudTime", UIType::UI_FinishCloudTime},
                                  {"UI_FinishCloudTimeByServer", UIType::UI_FinishCloudTimeByServer},
                                  {"UI_InstantInstallGuide", UIType::UI_InstantInstallGuide},
                                  {"UI_AppUpdating", UIType::UI_AppUpdating}}));
  exports.function("show_flash_screen", &CloudUiNative::show_flash_screen);
  exports.function("hide_flash_screen", &CloudUiNative::hide_flash_screen);
  exports.function("show_storage_error", &CloudUiNative::show_storage_error);
  exports.function("show_updating_as_download_ui", &CloudUiNative::show_updating_as_download_ui);
  exports.function("show_single_updating_ui", &CloudUiNative::show_single_updating_ui);
  exports.function("show_mobile_network_tips", &CloudUiNative::show_mobile_network_tips);
  exports.function("show_download_finish", &CloudUiNative::show_download_finish);
  exports.function("show_stop_cloud_game_with_finish_download",
                   &CloudUiNative::show_stop_cloud_game_with_finish_download);
  exports.function("show_stop_cloud_game_by_server_and_download_finish",
                   &CloudUiNative::show_stop_cloud_game_by_server_and_download_finish);
  exports.function("show_stop_cloud_game_by_server", &CloudUiNative::show_stop_cloud_game_by_server);
  exports.function("show_network_error", &CloudUiNative::show_network_error);
  exports.function("hide_network_error", &CloudUiNative::hide_network_error);
  exports.function("show_network_error_retry", &CloudUiNative::show_network_error_retry);
  exports.function("show_cloud_error", &CloudUiNative::show_cloud_error);
  exports.function("show_cloud_error_without_download", &CloudUiNative::show_cloud_error_without_download);
  exports.function("close_cg_error", &CloudUiNative::close_cg_error);
  // The switch goes one way: no method of this class sets the flag back to false.
  exports.function("set_instant_mode", &CloudUiNative::set_instant_mode);
  exports.function("is_instant_mode", &CloudUiNative::is_instant_mode);
}

}  // namespace vuvodez
