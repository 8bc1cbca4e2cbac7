/*
 * Reports what the player sees and presses in the cloud dialogs. Named actions go through action()
 * to CloudStat, some with a type of "1" or "0", while the download and open popups and buttons are
 * committed as events stamped with the wall time. The splash reports read the network at the
 * moment of the call, so a splash shown on Wi-Fi and refused on mobile data is reported under both
 * networks. describe() makes the reports callable by name.
 */
#include "vuvodez/cloud_game/cloud_ui_stat.h"

#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_state_manager.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

void CloudUiStat::action(std::string_view name, const Value& type) {
  use<CloudStat>().stat_action(name, type);
}

// Gives "1" while trial minutes remain and "0" otherwise. A remainder that is not a number counts
// as 0, and a part of a minute, such as 0.5, still gives "1".
std::string CloudUiStat::remaining_time_value() {
  const Value time = use<CloudStateManager>().get_cloud_state_info()["time_limit_state"];
  return time["remain_experience_play_time_min"].number_or(0) > 0 ? "1" : "0";
}

// On Wi-Fi the type comes from need_show_confirm_, so set_need_show_confirm has to be called
// before this; on a mobile network the flag plays no part.
void CloudUiStat::stat_splash_show() {
  if (use<CloudAdapter>().is_mobile_network()) {
    action("mini_client_mobilenet_splash_frequency", remaining_time_value());
  } else {
    action("mini_client_wifi_splash_frequency", need_show_confirm_ ? "1" : "0");
  }
}

void CloudUiStat::stat_click_mobile_try_play() { action("mini_client_mobilenet_splash_tryplay_button"); }

void CloudUiStat::stat_click_mobile_play_with_download() {
  action("mini_client_mobilenet_splash_download_button", remaining_time_value());
}

void CloudUiStat::stat_splash_exit() {
  if (use<CloudAdapter>().is_mobile_network()) {
    action("mini_client_mobilenet_splash_refuse_button", remaining_time_value());
  } else {
    action("mini_client_wifi_splash_refuse_button");
  }
}

void CloudUiStat::stat_splash_confirm() { action("mini_client_wifi_splash_agree_button"); }
// Sends the same name as stat_show_experience_time_end, so the two cannot be told apart in the
// statistics.
void CloudUiStat::stat_time_limit_end_coming() { action("mobilenet_tryplayend_page"); }
void CloudUiStat::stat_show_experience_time_end() { action("mobilenet_tryplayend_page"); }
void CloudUiStat::stat_experience_time_end_download() { action("mobilenet_tryplayend_page_download_button"); }
void CloudUiStat::stat_experience_time_end_reject_download() {
  action("mobilenet_tryplayend_page_refuse_button");
}
void CloudUiStat::stat_show_total_time_end() { action("download_status_tryplayend_page"); }
void CloudUiStat::stat_total_time_end_reject_download() {
  action("download_status_tryplayend_page_pause_button");
}
void CloudUiStat::stat_splash_tips() { action("mini_client_splash_tips"); }
void CloudUiStat::click_error_retry() { action("mini_client_click_error_retry"); }
void CloudUiStat::click_error_exit() { action("mini_client_click_error_exit"); }

// The time is read here and not passed in, so call this just as the popup appears.
void CloudUiStat::stat_download_popup() {
  use<CloudStat>().commit_event("sdk.download.popup", map({{"popupTime", sdk().wall_time()}}));
}

void CloudUiStat::stat_open_popup() {
  use<CloudStat>().commit_event("sdk.open.popup", map({{"popupTime", sdk().wall_time()}}));
}

void CloudUiStat::stat_download_button_click() {
  use<CloudStat>().commit_event("sdk.download.button.click", map({{"clickTime", sdk().wall_time()}}));
}

// page goes into the event unchanged; the PAGE_KEY constants are the names meant for it.
void CloudUiStat::stat_open_button_click(std::string_view page) {
  use<CloudStat>().commit_event("sdk.open.button.click",
                                map({{"clickTime", sdk().wall_time()}, {"page", page}}));
}

void CloudUiStat::describe(Exports& exports) {
  // Exported so that callers outside can pass the same page names to stat_open_button_click
  // without spelling them out.
  exports.constant("PAGE_KEY", map({{"FLOAT_PANEL", PAGE_KEY::FLOAT_PANEL},
                                    {"TOP_TIPS", PAGE_KEY::TOP_TIPS},
                                    {"MODE_DIALOG", PAGE_KEY::MODE_DIALOG}}));
  exports.function("set_need_show_confirm", &CloudUiStat::set_need_show_confirm);
  exports.function("stat_splash_show", &CloudUiStat::stat_splash_show);
  exports.function("stat_click_mobile_try_play", &CloudUiStat::stat_click_mobile_try_play);
  exports.function("stat_click_mobile_play_with_download",
                   &CloudUiStat::stat_click_mobile_play_with_download);
  exports.function("stat_splash_exit", &CloudUiStat::stat_splash_exit);
  exports.function("stat_splash_confirm", &CloudUiStat::stat_splash_confirm);
  exports.function("stat_time_limit_end_coming", &CloudUiStat::stat_time_limit_end_coming);
  exports.function("stat_show_experience_time_end", &CloudUiStat::stat_show_experience_time_end);
  exports.function("stat_experience_time_end_download", &CloudUiStat::stat_experience_time_end_download);
  exports.function("stat_experience_time_end_reject_download",
                   &CloudUiStat::stat_experience_time_end_reject_download);
  exports.function("stat_show_total_time_end", &CloudUiStat::stat_show_total_time_end);
  exports.function("stat_total_time_end_reject_download", &CloudUiStat::stat_total_time_end_reject_download);
  exports.function("stat_splash_tips", &CloudUiStat::stat_splash_tips);
  exports.function("click_error_retry", &CloudUiStat::click_error_retry);
  exports.function("click_error_exit", &CloudUiStat::click_error_exit);
  exports.function("stat_download_popup", &CloudUiStat::stat_download_popup);
  exports.function("stat_open_popup", &CloudUiStat::stat_open_popup);
  exports.function("stat_download_button_click", &CloudUiStat::stat_download_button_click);
  // The wrapper takes a std::string because the method takes only a view: the string owns the text
  // until the call ends. It captures this, so the export must not be called after the module is
  // gone.
  exports.function("stat_open_button_click", [this](std::string page) { stat_open_button_click(page); });
}

}  // namespace vuvodez
