// `cloud_ui_stat`: the statistics of the cloud-play screens: the splash, the trial-time pages, the error
// buttons, and the offers to download or open the full package. Actions go through the cloud statistics,
// the pop-up and button events as technical events.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class CloudUiStat final : public Module {
 public:
  struct PAGE_KEY {
    static constexpr std::string_view FLOAT_PANEL = "float_panel";
    static constexpr std::string_view TOP_TIPS = "top_tips";
    static constexpr std::string_view MODE_DIALOG = "mode_dialog";
  };

  using Module::Module;

  // Whether the Wi-Fi splash asks the player to confirm the download.
  void set_need_show_confirm(bool flag) { need_show_confirm_ = flag; }
  void stat_splash_show();
  void stat_click_mobile_try_play();
  void stat_click_mobile_play_with_download();
  void stat_splash_exit();
  void stat_splash_confirm();
  void stat_time_limit_end_coming();
  void stat_show_experience_time_end();
  void stat_experience_time_end_download();
  void stat_experience_time_end_reject_download();
  void stat_show_total_time_end();
  void stat_total_time_end_reject_download();
  void stat_splash_tips();
  void click_error_retry();
  void click_error_exit();
  void stat_download_popup();
  void stat_open_popup();
  void stat_download_button_click();
  void stat_open_button_click(std::string_view page);

  void describe(Exports& exports) override;

 private:
  void action(std::string_view name, const Value& type = {});
  // "1" while experience time remains, else "0".
  std::string remaining_time_value();

  bool need_show_confirm_ = false;
};

}  // namespace vuvodez
