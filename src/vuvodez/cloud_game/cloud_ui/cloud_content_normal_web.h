// `cloud_content_normal_web`: for every cloud dialog shown on the local dialog page, which scene's record it
// shows, how the record is adjusted (an error code appended, a countdown set, buttons removed), and what each
// button does. A content is {url, startupData (the record), js_callback (the button replies)}; nil when the
// scene has no record.
#pragma once

#include <string>

#include "vuvodez/cloud_game/cloud_ui/cloud_content.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class NormalWebContent final : public Module, public CloudContent {
 public:
  using Module::Module;
  void load() override;

  // cb(is_download, is_confirmed) from the buttons.
  Value get_flash_screen(Callback download_cb, bool need_user_confirm);
  Value get_storage_error(Callback retry_cb) override;
  Value get_mobile_network_tips(const Value& type, bool is_ab_test_for_btn_one, Callback confirm_cb) override;
  Value get_download_finish(bool had_cg_error, bool connect_with_remote_enabled) override;
  Value get_exper_time_coming();
  Value get_exper_time_coming_2();
  Value get_free_exper_time_over(Callback download_cb);
  Value get_down_finish_with_no_exp_time();
  Value get_exp_time_over_with_download_unfinish();
  Value get_exp_time_over_with_download_unfinish_counting();
  Value get_download_exper_time_over();
  Value get_cloud_error(const Value& error_type, const Value& error_code, bool is_cloud_start_error,
                        Callback param);
  Value get_cloud_error_without_download(const Value& error_type, const Value& error_code,
                                         Callback download_cb, bool is_cloud_start_error);
  Value get_cloud_error_with_reason(const Value& error_type, const Value& error_code,
                                    bool is_network_available, Callback retry_cb);
  Value get_cloud_error_with_pkg_installed(Callback start_local_cb);
  Value get_connect_cloud_error(Callback download_cb, Callback exit_cb);
  Value get_network_error(const Value& error_type, const Value& error_code);
  Value get_network_error_retry(const Value& error_type, const Value& error_code, Callback retry_cb);
  Value get_on_cg_error(Callback retry_cb, bool is_kick_out, const Value& code, const Value& msg);
  Value get_resource_update_tips_2(Callback exit_cb, Callback connect_remote_cb);
  Value get_resource_update_tips_1(Callback exit_cb);
  Value get_exper_time_over();
  Value get_exp_over_and_download_finish(Callback restart_cb);
  Value get_more_exper_time_over_with_download_finish();
  Value get_exit_confirm(bool download_finish, Callback cb);
  Value get_pkg_install_complete(Callback try_play_cb, Callback run_local_cb);
  Value get_pkg_install_complete_without_connect(Callback run_local_cb);
  Value get_time_end_with_installed(Callback run_local_cb);
  Value get_time_end_with_not_installed(Callback install_cb);
  Value get_download_complete(Callback start_local_cb);
  Value get_play_over(Callback start_local_cb, const Value& count_down);
  Value get_play_over_with_download_finish(Callback start_local_cb, const Value& count_down);
  Value get_pkg_installed_tips(Callback run_local_cb);
  Value get_time_coming_with_installed_tips(Callback run_local_cb);
  Value get_time_coming_with_not_installed_tips(Callback install_cb);
  Value get_start_download_tips(bool is_wifi);
  Value get_network_quality_low();
  Value get_close_bluetooth_tips();
  Value get_not_wifi_remain();
  Value get_free_cg_tips();
  Value get_connect_fail_tips();
  Value get_weak_network_toast_content();
  Value get_game_res_checking_ui();

  // The button id of a reply, or nothing.
  static std::optional<std::string> handle_btn_event(const Value& message);
  // (total text, percent) of the corrected sizes.
  Values _get_size_show(double total_size, double downloading_size);

  const std::string& url() const { return url_; }
  void describe(Exports& exports) override;

 private:
  class Buttons;
  Buttons buttons(std::string_view scene);
  Value plain(std::string_view scene);
  bool experience_time_ended();
  Value splash_on_mobile(Callback download_cb);
  Value with_count_down(Value content, const Value& count_down, bool sets_display_time);

  std::string url_;
};

}  // namespace vuvodez
