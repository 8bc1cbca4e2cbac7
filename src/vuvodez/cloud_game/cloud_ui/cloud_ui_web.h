// `cloud_ui_web`: the web road of the cloud dialogs. Each request takes its content from the content set and
// then drops it while cloud play is not visible, hands it to the timed tips when its record is a tip, or
// opens the one local dialog page with the record, merged with the live download record, as its start-up
// data. Dialogs of one kind replace each other in the page queue and close together.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// A forward declaration is enough here because the class is only named as the reference that
// contents() returns; a source file that calls methods on it needs the full definition.
class NormalWebContent;

class CloudUiWeb final : public Module {
 public:
  // These strings are not the scene keys of the content set, though some read the same. The
  // built-in set has no scene "splash", only splash_wifi, splash_4g_1 and splash_4g_2, and it says
  // "network_weak" where this list has "weak_network_toast", so do not use one to look up the
  // other. Each constant views a string literal, which lives as long as the program, so it can be
  // kept without a copy.
  struct UIType {
    static constexpr std::string_view UI_SPLASH = "splash";
    static constexpr std::string_view UI_StorageError = "storage_error";
    static constexpr std::string_view UI_ExperTimeComing = "exper_time_coming";
    static constexpr std::string_view UI_FreeExperTimeOver = "free_exper_time_over";
    static constexpr std::string_view UI_DownExperTimeOver = "download_exper_time_over";
    static constexpr std::string_view UI_AppUpdating = "app_updating";
    static constexpr std::string_view UI_MOBILENETWORKTIPS = "mobile_network_tips";
    static constexpr std::string_view UI_WEAK_NETWORK_TOAST = "weak_network_toast";
    static constexpr std::string_view UI_RES_CHECKING = "checking_game_res";
    static constexpr std::string_view UI_FinishDownLoad = "finish_download";
    static constexpr std::string_view UI_CloudCGError = "cloud_cg_error";
    static constexpr std::string_view UI_MoreExperTimeOver = "more_exper_time_over_with_download_finish";
    static constexpr std::string_view UI_ExperTimeOver = "exper_time_over";
    static constexpr std::string_view UI_StopCloudGameByServer = "stop_cloud_game_by_server";
    static constexpr std::string_view UI_NetworkError = "network_error";
    static constexpr std::string_view UI_NetworkErrorRetry = "network_error_retry";
    static constexpr std::string_view UI_ExitConfirm = "exit_confirm";
    static constexpr std::string_view UI_OnCGError = "on_cg_error";
    static constexpr std::string_view UI_PkgInstallComplete = "pkg_install_complete";
    static constexpr std::string_view UI_PkgInstallCompleteWithoutConnect =
        "pkg_install_complete_without_connect";
    static constexpr std::string_view UI_TimeEndWithInstalled = "time_end_with_installed";
    static constexpr std::string_view UI_TimeEndWithNotInstalled = "time_end_with_not_installed";
  };

  using Module::Module;
  void load() override;

  // Both arguments may be left out: the callback is then an empty one and no confirmation is asked
  // for.
  void show_flash_screen(Callback download_cb = {}, bool need_user_confirm = false);
  void hide_flash_screen();
  void show_storage_error(Callback retry_cb);
  void show_exper_time_coming();
  void show_exper_time_coming_2();
  void show_free_exper_time_over(Callback download_cb);
  void show_download_exper_time_over();
  // Both callbacks have the same type, so swapping them still compiles; keep the exit first and
  // the remote connection second.
  void show_updating_as_download_ui(Callback exit_cb, Callback connect_remote_cb);
  void show_single_updating_ui(Callback exit_cb);
  void hide_single_updating_ui();
  void show_mobile_network_tips(const Value& type, bool is_ab_test_for_btn_one, Callback confirm_cb);
  void hide_mobile_network_tips();
  void show_weak_network_toast();
  void hide_weak_network_toast();
  void show_update_checking();
  void hide_upate_checking();
  void show_download_finish(bool had_cg_error, bool connect_with_remote_enabled);
  // The two callbacks are told apart by position alone: param is required and comes first, while
  // install_cb may be left out and is then empty. error_type and error_code are both plain values
  // as well, so the compiler does not notice if they change places.
  void show_cloud_error(const Value& error_type, const Value& error_code, bool is_cloud_start_error,
                        Callback param, Callback install_cb = {});
  void show_cloud_error_without_download(const Value& error_type, const Value& error_code,
                                         bool is_cloud_start_error, Callback download_cb);
  void show_cloud_error_with_pkg_installed(Callback start_local_cb);
  void show_cloud_error_with_reason(const Value& error_type, const Value& error_code,
                                    bool is_network_available, Callback retry_cb);
  void hide_cg_error();
  void show_stop_cloud_game_with_finish_download();
  void show_stop_cloud_game_by_server(Callback install_cb = {});
  void show_stop_cloud_game_by_server_and_download_finish();
  void show_network_error(const Value& error_type, const Value& error_code);
  void hide_network_error();
  void show_network_error_retry(const Value& error_type, const Value& error_code, Callback retry_cb);
  void show_exit_confirm(bool download_finish, Callback cb);
  void show_on_cg_error(Callback retry_cb, bool is_kick_out, const Value& code, const Value& msg);
  void show_pkg_install_complete(Callback try_play_cb, Callback run_local_cb);
  void show_pkg_install_complete_without_connect(Callback run_local_cb);
  void show_time_end_with_installed(Callback run_local_cb);
  void show_time_end_with_not_installed(Callback install_cb);
  void show_download_complete(Callback start_local_cb);
  // The built-in play_time_over record has ${countDown} in its message as well as its own
  // displayTime of 45, so the number in the text and the time on screen are separate values. Keep
  // them in step when changing either.
  void show_play_time_over(Callback start_local_cb, const Value& count_down);
  void show_play_time_over_with_download_finish(Callback start_local_cb, const Value& count_down);
  void show_network_quality_low();
  void show_close_bluetooth_tips();
  void show_not_wifi_remain();
  void show_free_cg_tips();
  void show_connect_fail_tips();
  void show_pkg_installed_tips(Callback run_local_cb);
  void show_time_coming_with_installed_tips(Callback action);
  void show_time_coming_with_not_installed_tips(Callback action);
  void show_start_download_tips(bool is_wifi);
  // Every cloud tip and every web page, with their queues.
  void hide_all_ui();
  // Takes no argument and has no counterpart in this class that turns the mode off again, so call
  // it only when the mode is meant to stay.
  void set_instant_mode();
  bool is_instant_mode() const { return instant_; }

  // A live value wins over the record's own under the same name.
  static Value merge_content_data(const Value& defaults, const Value& live);

  void describe(Exports& exports) override;

 private:
  // kind is a view and owns nothing. A UIType constant can be held for as long as needed, but text
  // built by the caller has to be copied if it must outlive the call.
  void open_web(const Value& content, std::string_view kind = {});
  NormalWebContent& contents();

  std::string injection_path_;
  bool instant_ = false;
};

}  // namespace vuvodez
