/*
 * Shows the cloud dialogs as web pages. Each show method asks NormalWebContent for a content
 * record and passes it to open_web, mostly with a UIType name. open_web drops it while the game is
 * not visible, sends records of type tips to CloudTipsHelper, and hands the rest to WebQueue with
 * the live download info merged in. The name becomes the page's tag, and the hide methods close a
 * page by that tag. load has to run before the first page opens, since it finds the path under
 * which the page receives its data.
 */
#include "vuvodez/cloud_game/cloud_ui/cloud_ui_web.h"

#include "vuvodez/cloud_game/cloud_game_facade.h"
#include "vuvodez/cloud_game/cloud_state_manager.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_content_normal_web.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_tips_helper.h"
#include "vuvodez/cloud_game/cloud_ui/local_pages.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/webview/web_queue.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_ui_web#";

}  // namespace

// The path serves as the key of the injected data in open_web. Without this step the record would
// be filed under an empty key and not under the page's path.
void CloudUiWeb::load() { injection_path_ = cloud_local_page(sdk(), "modal.html").path; }

// Instant mode keeps the web contents: the instant set holds native dialogs that this road cannot open.
NormalWebContent& CloudUiWeb::contents() { return use<NormalWebContent>(); }

// Lays live values over the defaults, so live wins where both have a key: defaults of size 1 and
// speed 0 with a live speed of 5 give size 1 and speed 5. The writes go into the defaults table
// itself, so a caller that needs the old values must copy them first. Missing or empty defaults
// give the live table as it is.
Value CloudUiWeb::merge_content_data(const Value& defaults, const Value& live) {
  if (!defaults.is_table() || defaults.empty()) return live;
  for (const Value::Entry& entry : live.entries()) defaults.put(entry.key, entry.value);
  return defaults;
}

// The common road of all show methods. Kind is optional: without it the page gets a nil tag, and
// no hide method can name it.
void CloudUiWeb::open_web(const Value& content, std::string_view kind) {
  // A dialog asked for while the game is hidden is dropped, not kept for later. The caller gets no
  // sign of it beyond the debug line, so it must ask again when the game is back.
  if (!use<CloudGameFacade>().is_cloud_game_visible()) {
    return use<Log>().debug(kTag, "current cloud state is pause, do not show any view");
  }
  // A nil content means there is nothing to show. It is checked before the record is read and
  // before the page queue is touched.
  if (content.is_nil()) return;
  const Value record = content["startupData"];
  // The record's type decides between tip and page, not the method that was called, so a change in
  // the delivered texts can turn one into the other. A tip leaves here without its kind, so the
  // hide methods that close by tag do not reach it; hide_all_ui does.
  if (record["type"] == "tips") return use<CloudTipsHelper>().show_tips(content);
  // The download info is read once, here. The page starts with the figures of this moment, and
  // later changes do not reach it through this record.
  record.set("data", merge_content_data(record["data"], use<CloudStateManager>().get_download_info_for_ui()));
  const Value injection = map();
  // The page finds the dialog record under startupData, init_params, dialog_info, inside the entry
  // for its own path. A change to this nesting must be made in the page as well.
  injection.set(
      injection_path_,
      map({{"transparent", true}, {"startupData", map({{"init_params", map({{"dialog_info", record}})}})}}));
  const Value tag = kind.empty() ? Value() : Value(kind);
  WebQueue& pages = use<WebQueue>();
  const std::string url = content["url"].text();
  const Callback on_js = content["js_callback"].callback();
  // Priority also comes from the record. Only the exact word high takes the priority road; a
  // missing or different value goes the ordinary way.
  if (record["priority"] == "high") {
    pages.add_webview_priority(url, injection, cloud_page_options(), on_js, {}, tag);
  } else {
    pages.add_webview(url, injection, cloud_page_options(), on_js, {}, tag);
  }
}

void CloudUiWeb::show_flash_screen(Callback download_cb, bool need_user_confirm) {
  open_web(contents().get_flash_screen(download_cb, need_user_confirm), UIType::UI_SPLASH);
}
// Closes by the tag that show_flash_screen gave the page. The other hide methods but hide_all_ui
// work in the same way, so a show method and its hide method must keep the same UIType.
void CloudUiWeb::hide_flash_screen() { use<WebQueue>().close_view(UIType::UI_SPLASH); }
void CloudUiWeb::show_storage_error(Callback retry_cb) {
  open_web(contents().get_storage_error(retry_cb), UIType::UI_StorageError);
}
void CloudUiWeb::show_exper_time_coming() {
  open_web(contents().get_exper_time_coming(), UIType::UI_ExperTimeComing);
}
// Passes no kind, unlike the first form above, so a page opened from here has no tag to be closed
// by.
void CloudUiWeb::show_exper_time_coming_2() { open_web(contents().get_exper_time_coming_2()); }
void CloudUiWeb::show_free_exper_time_over(Callback download_cb) {
  open_web(contents().get_free_exper_time_over(download_cb), UIType::UI_FreeExperTimeOver);
}
void CloudUiWeb::show_download_exper_time_over() {
  // The state is read at the moment of the call. Only complete counts as finished; a paused,
  // failed or missing download gets the unfinished wording. Both wordings open under one kind, so
  // callers need not know which was chosen.
  const bool complete =
      use<CloudStateManager>().get_cloud_state_info()["download_state"]["state"] == "complete";
  open_web(complete ? contents().get_down_finish_with_no_exp_time()
                    : contents().get_exp_time_over_with_download_unfinish(),
           UIType::UI_DownExperTimeOver);
}
// The getter numbered 2 is the one with the remote choice, and the getter numbered 1 serves the
// plain update below.
void CloudUiWeb::show_updating_as_download_ui(Callback exit_cb, Callback connect_remote_cb) {
  open_web(contents().get_resource_update_tips_2(exit_cb, connect_remote_cb), UIType::UI_AppUpdating);
}
void CloudUiWeb::show_single_updating_ui(Callback exit_cb) {
  open_web(contents().get_resource_update_tips_1(exit_cb), UIType::UI_AppUpdating);
}
// Both update dialogs carry this tag, so this closes the one with the remote choice too.
void CloudUiWeb::hide_single_updating_ui() { use<WebQueue>().close_view(UIType::UI_AppUpdating); }
// The confirm callback goes on to the content here, whereas the native front has no such parameter
// and passes an empty one.
void CloudUiWeb::show_mobile_network_tips(const Value& type, bool is_ab_test_for_btn_one,
                                          Callback confirm_cb) {
  open_web(contents().get_mobile_network_tips(type, is_ab_test_for_btn_one, confirm_cb),
           UIType::UI_MOBILENETWORKTIPS);
}
void CloudUiWeb::hide_mobile_network_tips() { use<WebQueue>().close_view(UIType::UI_MOBILENETWORKTIPS); }
// Takes the same road through open_web as the dialogs, so it too is dropped while the game is
// hidden.
void CloudUiWeb::show_weak_network_toast() {
  open_web(contents().get_weak_network_toast_content(), UIType::UI_WEAK_NETWORK_TOAST);
}
void CloudUiWeb::hide_weak_network_toast() { use<WebQueue>().close_view(UIType::UI_WEAK_NETWORK_TOAST); }
void CloudUiWeb::show_update_checking() {
  open_web(contents().get_game_res_checking_ui(), UIType::UI_RES_CHECKING);
}
void CloudUiWeb::hide_upate_checking() { use<WebQueue>().close_view(UIType::UI_RES_CHECKING); }
// The kind stays the same with or without an earlier cloud error, so hide_cg_error does not close
// this page. The native front differs: there the error flag changes the name.
void CloudUiWeb::show_download_finish(bool had_cg_error, bool connect_with_remote_enabled) {
  open_web(contents().get_download_finish(had_cg_error, connect_with_remote_enabled),
           UIType::UI_FinishDownLoad);
}
// The last callback is accepted but not used, so a caller must not wait for it; the native front
// passes its own on to the contents.
void CloudUiWeb::show_cloud_error(const Value& error_type, const Value& error_code, bool is_cloud_start_error,
                                  Callback param, Callback) {
  open_web(contents().get_cloud_error(error_type, error_code, is_cloud_start_error, param),
           UIType::UI_CloudCGError);
}
void CloudUiWeb::show_cloud_error_without_download(const Value& error_type, const Value& error_code,
                                                   bool is_cloud_start_error, Callback download_cb) {
  // Each argument goes to the getter by its meaning; the getter takes them in another order.
  open_web(
      contents().get_cloud_error_without_download(error_type, error_code, download_cb, is_cloud_start_error),
      UIType::UI_CloudCGError);
}
// One of four methods that open under the cloud error tag; the others are the plain form, the one
// without download and the one with a reason.
void CloudUiWeb::show_cloud_error_with_pkg_installed(Callback start_local_cb) {
  open_web(contents().get_cloud_error_with_pkg_installed(start_local_cb), UIType::UI_CloudCGError);
}
void CloudUiWeb::show_cloud_error_with_reason(const Value& error_type, const Value& error_code,
                                              bool is_network_available, Callback retry_cb) {
  open_web(contents().get_cloud_error_with_reason(error_type, error_code, is_network_available, retry_cb),
           UIType::UI_CloudCGError);
}
// Closes by the shared tag, whichever of the cloud error forms opened the page. The page of
// show_on_cg_error has a tag of its own and stays.
void CloudUiWeb::hide_cg_error() { use<WebQueue>().close_view(UIType::UI_CloudCGError); }
void CloudUiWeb::show_stop_cloud_game_with_finish_download() {
  open_web(contents().get_more_exper_time_over_with_download_finish(), UIType::UI_MoreExperTimeOver);
}
// The callback is not used here, while the native front hands it to its contents.
void CloudUiWeb::show_stop_cloud_game_by_server(Callback) {
  open_web(contents().get_exper_time_over(), UIType::UI_ExperTimeOver);
}
void CloudUiWeb::show_stop_cloud_game_by_server_and_download_finish() {
  // The getter's argument is left empty because this method has nothing from its caller to pass.
  // The page has its own kind, where the native front reuses the name of the finished download.
  open_web(contents().get_exp_over_and_download_finish({}), UIType::UI_StopCloudGameByServer);
}
void CloudUiWeb::show_network_error(const Value& error_type, const Value& error_code) {
  open_web(contents().get_network_error(error_type, error_code), UIType::UI_NetworkError);
}
// Asks for the close each time, with no record of whether the dialog was shown, unlike the native
// front.
void CloudUiWeb::hide_network_error() { use<WebQueue>().close_view(UIType::UI_NetworkError); }
// Has a kind of its own, so hide_network_error leaves the retry page open.
void CloudUiWeb::show_network_error_retry(const Value& error_type, const Value& error_code,
                                          Callback retry_cb) {
  open_web(contents().get_network_error_retry(error_type, error_code, retry_cb),
           UIType::UI_NetworkErrorRetry);
}
void CloudUiWeb::show_exit_confirm(bool download_finish, Callback cb) {
  open_web(contents().get_exit_confirm(download_finish, cb), UIType::UI_ExitConfirm);
}
void CloudUiWeb::show_on_cg_error(Callback retry_cb, bool is_kick_out, const Value& code, const Value& msg) {
  open_web(contents().get_on_cg_error(retry_cb, is_kick_out, code, msg), UIType::UI_OnCGError);
}
// Takes two actions, one to try the game and one to run the local copy. The form without
// connection below takes only the second and has a separate kind.
void CloudUiWeb::show_pkg_install_complete(Callback try_play_cb, Callback run_local_cb) {
  open_web(contents().get_pkg_install_complete(try_play_cb, run_local_cb), UIType::UI_PkgInstallComplete);
}
void CloudUiWeb::show_pkg_install_complete_without_connect(Callback run_local_cb) {
  open_web(contents().get_pkg_install_complete_without_connect(run_local_cb),
           UIType::UI_PkgInstallCompleteWithoutConnect);
}
// The caller chooses between this and the form for a game that is not installed; neither method
// checks the install state itself.
void CloudUiWeb::show_time_end_with_installed(Callback run_local_cb) {
  open_web(contents().get_time_end_with_installed(run_local_cb), UIType::UI_TimeEndWithInstalled);
}
void CloudUiWeb::show_time_end_with_not_installed(Callback install_cb) {
  open_web(contents().get_time_end_with_not_installed(install_cb), UIType::UI_TimeEndWithNotInstalled);
}
// From here to show_start_download_tips no method passes a kind. Records of type tips need none,
// since CloudTipsHelper tells tips apart by scene. One that comes as a page instead has no tag,
// and of the hide methods only hide_all_ui can address it.
void CloudUiWeb::show_download_complete(Callback start_local_cb) {
  open_web(contents().get_download_complete(start_local_cb));
}
// For a tip, count_down takes effect only if it ends up as a number under countDown in the
// record's ext_data. Otherwise CloudTipsHelper shows the tip as a plain one, without refreshing
// it.
void CloudUiWeb::show_play_time_over(Callback start_local_cb, const Value& count_down) {
  open_web(contents().get_play_over(start_local_cb, count_down));
}
void CloudUiWeb::show_play_time_over_with_download_finish(Callback start_local_cb, const Value& count_down) {
  open_web(contents().get_play_over_with_download_finish(start_local_cb, count_down));
}
void CloudUiWeb::show_network_quality_low() { open_web(contents().get_network_quality_low()); }
void CloudUiWeb::show_close_bluetooth_tips() { open_web(contents().get_close_bluetooth_tips()); }
void CloudUiWeb::show_not_wifi_remain() { open_web(contents().get_not_wifi_remain()); }
void CloudUiWeb::show_free_cg_tips() { open_web(contents().get_free_cg_tips()); }
void CloudUiWeb::show_connect_fail_tips() { open_web(contents().get_connect_fail_tips()); }
void CloudUiWeb::show_pkg_installed_tips(Callback run_local_cb) {
  open_web(contents().get_pkg_installed_tips(run_local_cb));
}
void CloudUiWeb::show_time_coming_with_installed_tips(Callback action) {
  open_web(contents().get_time_coming_with_installed_tips(action));
}
void CloudUiWeb::show_time_coming_with_not_installed_tips(Callback action) {
  open_web(contents().get_time_coming_with_not_installed_tips(action));
}
void CloudUiWeb::show_start_download_tips(bool is_wifi) {
  open_web(contents().get_start_download_tips(is_wifi));
}

void CloudUiWeb::hide_all_ui() {
  // Tips are held by CloudTipsHelper and pages by WebQueue, so both must be told. The tips call
  // also empties the queue of waiting tips, which would otherwise come up one after another later.
  use<CloudTipsHelper>().hide_all_tips();
  use<WebQueue>().hide_all_web();
}

// Changes nothing about what is shown: contents() returns the same set before and after.
void CloudUiWeb::set_instant_mode() { instant_ = true; }

void CloudUiWeb::describe(Exports& exports) {
  // The values are the very tags given to WebQueue, so a caller can recognise a page by comparing
  // against them. A kind added to the show methods needs an entry here to be known outside.
  exports.constant("UIType",
                   map({{"UI_SPLASH", UIType::UI_SPLASH},
                        {"UI_StorageError", UIType::UI_StorageError},
                        {"UI_ExperTimeComing", UIType::UI_ExperTimeComing},
                        {"UI_FreeExperTimeOver", UIType::UI_FreeExperTimeOver},
                        {"UI_DownExperTimeOver", UIType::UI_DownExperTimeOver},
                        {"UI_AppUpdating", UIType::UI_AppUpdating},
                        {"UI_MOBILENETWORKTIPS", UIType::UI_MOBILENETWORKTIPS},
                        {"UI_WEAK_NETWORK_TOAST", UIType::UI_WEAK_NETWORK_TOAST},
                        {"UI_RES_CHECKING", UIType::UI_RES_CHECKING},
                        {"UI_FinishDownLoad", UIType::UI_FinishDownLoad},
                        {"UI_CloudCGError", UIType::UI_CloudCGError},
                        {"UI_MoreExperTimeOver", UIType::UI_MoreExperTimeOver},
                        {"UI_ExperTimeOver", UIType::UI_ExperTimeOver},
                        {"UI_StopCloudGameByServer", UIType::UI_StopCloudGameByServer},
                        {"UI_NetworkError", UIType::UI_NetworkError},
                        {"UI_NetworkErrorRetry", UIType::UI_NetworkErrorRetry},
                        {"UI_ExitConfirm", UIType::UI_ExitConfirm},
                        {"UI_OnCGError", UIType::UI_OnCGError},
                        {"UI_PkgInstallComplete", UIType::UI_PkgInstallComplete},
                        {"UI_PkgInstallCompleteWithoutConnect", UIType::UI_PkgInstallCompleteWithoutConnect},
                        {"UI_TimeEndWithInstalled", UIType::UI_TimeEndWithInstalled},
                        {"UI_TimeEndWithNotInstalled", UIType::UI_TimeEndWithNotInstalled}}));
  // Callers reach the methods by these strings, so renaming a method must leave its string as it
  // is.
  exports.function("hide_flash_screen", &CloudUiWeb::hide_flash_screen);
  exports.function("hide_single_updating_ui", &CloudUiWeb::hide_single_updating_ui);
  exports.function("hide_mobile_network_tips", &CloudUiWeb::hide_mobile_network_tips);
  exports.function("hide_weak_network_toast", &CloudUiWeb::hide_weak_network_toast);
  // The string follows the method's spelling exactly, and callers have to use it in this form.
  exports.function("hide_upate_checking", &CloudUiWeb::hide_upate_checking);
  exports.function("hide_network_error", &CloudUiWeb::hide_network_error);
  exports.function("hide_cg_error", &CloudUiWeb::hide_cg_error);
  exports.function("hide_all_ui", &CloudUiWeb::hide_all_ui);
  exports.function("set_instant_mode", &CloudUiWeb::set_instant_mode);
  exports.function("is_instant_mode", &CloudUiWeb::is_instant_mode);
  exports.function("show_network_quality_low", &CloudUiWeb::show_network_quality_low);
  exports.function("show_close_bluetooth_tips", &CloudUiWeb::show_close_bluetooth_tips);
  exports.function("show_not_wifi_remain", &CloudUiWeb::show_not_wifi_remain);
  exports.function("show_free_cg_tips", &CloudUiWeb::show_free_cg_tips);
  exports.function("show_connect_fail_tips", &CloudUiWeb::show_connect_fail_tips);
  exports.function("show_exper_time_coming", &CloudUiWeb::show_exper_time_coming);
  exports.function("show_exper_time_coming_2", &CloudUiWeb::show_exper_time_coming_2);
  exports.function("show_download_exper_time_over", &CloudUiWeb::show_download_exper_time_over);
  exports.function("show_update_checking", &CloudUiWeb::show_update_checking);
  exports.function("show_weak_network_toast", &CloudUiWeb::show_weak_network_toast);
  exports.function("show_start_download_tips", &CloudUiWeb::show_start_download_tips);
  exports.function("show_network_error", &CloudUiWeb::show_network_error);
  exports.function("show_flash_screen", &CloudUiWeb::show_flash_screen);
  exports.function("show_storage_error", &CloudUiWeb::show_storage_error);
  exports.function("show_free_exper_time_over", &CloudUiWeb::show_free_exper_time_over);
  exports.function("show_updating_as_download_ui", &CloudUiWeb::show_updating_as_download_ui);
  exports.function("show_single_updating_ui", &CloudUiWeb::show_single_updating_ui);
  exports.function("show_mobile_network_tips", &CloudUiWeb::show_mobile_network_tips);
  exports.function("show_download_finish", &CloudUiWeb::show_download_finish);
  // Callers may pass five arguments as with the native front, but the fifth has no effect here.
  exports.function("show_cloud_error", &CloudUiWeb::show_cloud_error);
  exports.function("show_cloud_error_without_download", &CloudUiWeb::show_cloud_error_without_download);
  exports.function("show_cloud_error_with_pkg_installed", &CloudUiWeb::show_cloud_error_with_pkg_installed);
  exports.function("show_cloud_error_with_reason", &CloudUiWeb::show_cloud_error_with_reason);
  exports.function("show_stop_cloud_game_with_finish_download",
                   &CloudUiWeb::show_stop_cloud_game_with_finish_download);
  exports.function("show_stop_cloud_game_by_server", &CloudUiWeb::show_stop_cloud_game_by_server);
  exports.function("show_stop_cloud_game_by_server_and_download_finish",
                   &CloudUiWeb::show_stop_cloud_game_by_server_and_download_finish);
  exports.function("show_network_error_retry", &CloudUiWeb::show_network_error_retry);
  exports.function("show_exit_confirm", &CloudUiWeb::show_exit_confirm);
  exports.function("show_on_cg_error", &CloudUiWeb::show_on_cg_error);
  exports.function("show_pkg_install_complete", &CloudUiWeb::show_pkg_install_complete);
  exports.function("show_pkg_install_complete_without_connect",
                   &CloudUiWeb::show_pkg_install_complete_without_connect);
  exports.function("show_time_end_with_installed", &CloudUiWeb::show_time_end_with_installed);
  exports.function("show_time_end_with_not_installed", &CloudUiWeb::show_time_end_with_not_installed);
  exports.function("show_download_complete", &CloudUiWeb::show_download_complete);
  // The second argument is a plain Value, so a caller may leave the countdown nil and still get
  // the dialog.
  exports.function("show_play_time_over", &CloudUiWeb::show_play_time_over);
  exports.function("show_play_time_over_with_download_finish",
                   &CloudUiWeb::show_play_time_over_with_download_finish);
  exports.function("show_pkg_installed_tips", &CloudUiWeb::show_pkg_installed_tips);
  exports.function("show_time_coming_with_installed_tips", &CloudUiWeb::show_time_coming_with_installed_tips);
  exports.function("show_time_coming_with_not_installed_tips",
                   &CloudUiWeb::show_time_coming_with_not_installed_tips);
}

}  // namespace vuvodez
