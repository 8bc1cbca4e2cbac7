// `cloud_text_web`: the words and buttons of each cloud dialog and tip, looked up by scene: first in the web
// UI content that the configuration centre delivers, then in the built-in table. Operators can thus change a
// dialog's wording, buttons, kind and display time without a new build.
#pragma once

#include <array>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class CloudTextWeb final : public Module {
 public:
  // Each member's value is its name in lower case, but for three.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 52> SCENES = {{
      {"SPLASH_WIFI", "splash_wifi"},
      {"SPLASH_4G_1", "splash_4g_1"},
      {"SPLASH_4G_2", "splash_4g_2"},
      {"CLOUD_CONNECT_FAILED", "cloud_connect_failed"},
      {"CLOUD_CONNECT_FAILED_WITH_DOWNLOADING", "cloud_connect_failed_with_downloading"},
      {"CLOUD_CONNECT_FAILED_AND_EXIT", "cloud_connect_failed_and_exit"},
      {"CLOUD_CONNECT_FAILED_WITH_PKG_INSTALLED", "cloud_connect_failed_with_pkg_installed"},
      {"CLOUD_CONNECT_FAILED_WITH_NO_NETWORK", "cloud_connect_failed_with_no_network"},
      {"CLOUD_CONNECT_FAILED_WITH_UNKNOWN_REASON", "cloud_connect_failed_with_unknown_reason"},
      {"MEMORY_SPACE_LOWER_1", "memory_space_lower_1"},
      {"MEMORY_SPACE_LOWER_2", "memory_space_lower_2"},
      {"DOWNLOAD_FINISH_1", "download_finish_1"},
      {"DOWNLOAD_FINISH_2", "download_finish_2"},
      {"EXPER_TIME_OVER", "exper_time_over"},
      {"EXPER_TIME_OVER_WITH_DOWNLOAD_FINISH", "exper_time_over_with_download_finish"},
      {"MORE_EXPER_OVER", "more_exper_over"},
      {"NETWORK_ERROR", "network_error"},
      {"NETWORK_ERROR_RETRY", "network_error_retry"},
      {"NETWORK_WEAK", "network_weak"},
      {"MOBILE_NETWORK_TIPS", "mobile_network_tips"},
      {"RESOURCE_UPDATE_TIPS_1", "resource_update_tips_1"},
      {"RESOURCE_UPDATE_TIPS_2", "resource_update_tips_2"},
      {"UPDATE_DOWNLOAD_FINISH_1", "update_download_finish_1"},
      {"UPDATE_DOWNLOAD_FINISH_2", "update_download_finish_2"},
      {"FREE_EXPER_TIME_OVER", "free_exper_time_over"},
      {"DOWNLOAD_EXPER_TIME_OVER", "download_exper_time_over"},
      {"DOWNLOAD_EXPER_TIME_OVER_COUNTING", "download_exper_time_over_counting"},
      {"EXPER_TIME_COMING", "exper_time_coming"},
      {"EXPER_TIME_COMING_2", "exper_time_coming_tips_2"},
      {"GAME_RES_CHECKING", "game_res_checking"},
      {"DOWNLOAD_COMPLETE", "download_complete"},
      {"PLAY_TIME_OVER", "play_time_over"},
      {"PLAY_TIME_OVER_WITH_DOWNLOAD_FINISH", "play_time_over_with_download_finish"},
      {"PLAY_TIME_OVER_SELF_START", "play_time_over_selfstart"},
      {"NETWORK_QUALITY_LOW", "network_quality_low"},
      {"BLUETOOTH_CLOSE_TIPS", "bluetooth_close_tips"},
      {"NOT_WIFI_REMAIN", "not_wifi_remain"},
      {"FREE_CG_TIPS", "free_cg_tips"},
      {"CONNECT_FAIL_TIPS", "connect_fail_tips"},
      {"EXIT_CONFIRM", "exit_confirm"},
      {"EXIT_CONFIRM_WITH_DOWNLOADED", "exit_confirm_with_download_finish"},
      {"ON_CG_ERROR", "on_cg_error"},
      {"ON_CG_ERROR_KICK_OUT", "on_cg_error_kick_out"},
      {"START_DOWNLOAD_WIFI_TIPS", "start_download_wifi_tips"},
      {"START_DOWNLOAD_MOBILE_TIPS", "start_download_mobile_tips"},
      {"PKG_INSTALL_COMPLETE", "pkg_install_complete"},
      {"PKG_INSTALL_COMPLETE_WITHOUT_CONNECT", "pkg_install_complete_without_connect"},
      {"PKG_INSTALLED_TIPS", "pkg_installed_tips"},
      {"TIME_END_WITH_INSTALLED", "time_end_with_installed"},
      {"TIME_END_WITH_NOT_INSTALLED", "time_end_with_not_installed"},
      {"TIME_COMING_WITH_INSTALLED_TIPS", "time_coming_with_installed_tips"},
      {"TIME_COMING_WITH_NOT_INSTALLED_TIPS", "time_coming_with_not_installed_tips"},
  }};
  static constexpr std::array<std::string_view, 6> TIPS_SCENES = {"download_complete",   "play_time_over",
                                                                  "network_quality_low", "not_wifi_remain",
                                                                  "free_cg_tips",        "connect_fail_tips"};

  using Module::Module;
  void load() override;

  // A fresh copy of the scene's record, or nil when neither table has it.
  Value get_txt(std::string_view scene);
  // A fresh copy of the scene's record in the built-in tips list, or nil.
  Value get_tips(std::string_view scene);

  static void describe_scenes(Exports& exports);
  void describe(Exports& exports) override;

 private:
  Value delivered_content();
  Value match(const Value& document, std::string_view scene);

  Value built_in_;
  // Taken once, at the first lookup that finds a loaded static configuration.
  Value delivered_;
};

// The built-in web UI content document.
Value built_in_web_ui_content();

}  // namespace vuvodez
