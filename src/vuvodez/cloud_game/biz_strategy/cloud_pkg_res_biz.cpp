#include "vuvodez/cloud_game/biz_strategy/cloud_pkg_res_biz.h"

#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_biz_connect.h"
#include "vuvodez/cloud_game/cloud_biz_download.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_connect_statemachine.h"
#include "vuvodez/cloud_game/cloud_download_rules.h"
#include "vuvodez/cloud_game/cloud_game_facade.h"
#include "vuvodez/cloud_game/cloud_manager.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_state_manager.h"
#include "vuvodez/cloud_game/cloud_time_limit_checker.h"
#include "vuvodez/cloud_game/cloud_ui.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_floater.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "CloudDownloadBiz#PkgResBiz";
constexpr Seconds kNotOnWifiCheck{10};
constexpr double kBubbleSeconds = 3;
constexpr double kTimeComingSeconds = 5;

}  // namespace

void CloudPkgResBiz::init() {
  use<CloudGameFacade>();
  use<CloudDownloadRules>().register_start_download_listener(
      [this] { use<Log>().debug(kTag, "a package is installed from the store, not downloaded"); });
  use<CloudGameVendor>().set_install_page_state_change_listener(
      [this](bool is_showing) { on_install_page(is_showing); });
}

bool CloudPkgResBiz::is_installed() const {
  return last_download_ == CloudDownloadBiz::STATES::GAME_RES_READY;
}

Callback CloudPkgResBiz::open_package_action() {
  return [this] {
    use<CloudStat>().stat_init_start_local_game();
    start_game_activity();
  };
}

Callback CloudPkgResBiz::go_install_action() {
  return [this] { use<CloudStateManager>().start_download(); };
}

void CloudPkgResBiz::start_game_activity() { use<CloudManager>().start_installed_local_game(); }

void CloudPkgResBiz::handle_download_biz_state_change(const Value& download_biz_state, const Value&) {
  const std::string next = download_biz_state["state"].text_or("idle");
  if (next == last_download_) return;
  const std::string previous = last_download_;
  last_download_ = next;  // The actions below ask whether the package is installed now.
  if (next == CloudDownloadBiz::STATES::DOWNLOAD_WITH_PLAY) {
    use<CloudAdapter>().refresh_app_download_state(false);
    if (previous == CloudDownloadBiz::STATES::GAME_RES_READY) {
      start_install_bubble_loop();
      use<CloudUi>().mark_download_not_finish();
    }
  } else if (next == CloudDownloadBiz::STATES::GAME_RES_READY) {
    on_installed(previous);
  }
}

void CloudPkgResBiz::on_installed(const std::string& previous) {
  use<CloudAdapter>().refresh_app_download_state(true);
  CloudUi& ui = use<CloudUi>();
  ui.mark_download_finish();
  const bool connected = use<CloudConnBiz>().current_connect_state() == CONNECT_STATES::CONNECTED;
  if (previous == CloudDownloadBiz::STATES::INITTING) {
    use<CloudConnBiz>().init(map(), [this] { start_installed_tip_loop(); });
  } else if (previous == CloudDownloadBiz::STATES::QUICK_UPDATING ||
             (previous == CloudDownloadBiz::STATES::DOWNLOAD_WITH_PLAY && !connected)) {
    ui.hide_single_updating_ui();
    if (install_page_open_) {
      install_complete_held_ = true;
    } else {
      show_install_complete();
    }
  } else {
    ui.show_pkg_installed_tips(open_package_action());
    installed_tip_shown_ = true;
    start_installed_tip_loop();
    use<CloudStat>().stat_action("mini_client_progress_100_tips");
  }
}

void CloudPkgResBiz::show_install_complete() {
  use<CloudUi>().show_pkg_install_complete_without_connect(open_package_action());
}

void CloudPkgResBiz::handle_connect_biz_state_change(const Value& connect_biz_state) {
  const std::string next = connect_biz_state["state"].text_or("idle");
  if (next == last_connect_) return;
  last_connect_ = next;
  if (next == CloudConnBiz::STATES::HAS_TIME) on_has_time();
  if (next == CloudConnBiz::STATES::TIME_END) on_time_end();
}

void CloudPkgResBiz::on_has_time() {
  CloudConfig& config = use<CloudConfig>();
  if (!is_installed()) {
    use<Timer>().once(Seconds(config.ShowInstallPkgFloaterDelay), [this] {
      if (is_installed()) return;
      use<CloudFloater>().show_install_pkg(kBubbleSeconds);
      start_install_bubble_loop();
    });
  }
  use<CloudTimeLimitChecker>().register_time_limit_state_changed(time_limit_handler_);
  use<Timer>().once(kNotOnWifiCheck, [this] { remind_not_on_wifi(); });
  use<Topics>().subscribe(topic::quarvel::NETWORK_STATE_CHANGE, network_handler_);
}

void CloudPkgResBiz::remind_not_on_wifi() {
  CloudAdapter& adapter = use<CloudAdapter>();
  if (adapter.is_network_available() && adapter.is_mobile_network()) use<CloudUi>().show_not_wifi_remain();
}

void CloudPkgResBiz::on_network_change() {
  if (last_connect_ == CloudConnBiz::STATES::TIME_END) return;
  remind_not_on_wifi();
}

void CloudPkgResBiz::on_time_end() {
  use<CloudAdapter>().set_retry_connected_tip("");
  CloudUi& ui = use<CloudUi>();
  ui.set_is_retry_connecting(false);
  ui.reset_error_ui_state();
  if (!use<CloudConfig>().SelfStart) {
    use<CloudGameFacade>().close_cloud_game_view(map(), {});
    return;
  }
  if (install_page_open_) {
    time_end_held_ = true;
  } else {
    show_time_end_dialog();
  }
}

void CloudPkgResBiz::show_time_end_dialog() {
  if (is_installed()) {
    use<CloudUi>().show_time_end_with_installed(open_package_action());
  } else {
    use<CloudUi>().show_time_end_with_not_installed(go_install_action());
  }
}

void CloudPkgResBiz::on_install_page(bool is_showing) {
  install_page_open_ = is_showing;
  if (install_complete_held_) {
    install_complete_held_ = false;
    show_install_complete();
    return;
  }
  if (time_end_held_) {
    time_end_held_ = false;
    show_time_end_dialog();
  }
}

void CloudPkgResBiz::on_time_limit_stage(const Value& record) {
  const Value stage = record["stage"];
  if (stage == "play_total_time_coming") {
    use<CloudFloater>().show_try_play_time_coming(kTimeComingSeconds);
    use<CloudStat>().stat_action("mini_client_limit_time1");
  } else if (stage == "play_total_time_coming_2") {
    if (is_installed()) {
      use<CloudUi>().show_time_coming_with_installed_tips(open_package_action());
    } else {
      use<CloudUi>().show_time_coming_with_not_installed_tips(go_install_action());
    }
    use<CloudStat>().stat_action("mini_client_limit_time2");
  } else if (stage == "play_total_time_end") {
    use<CloudGameFacade>().notify_total_time_end(record);
  }
}

void CloudPkgResBiz::start_installed_tip_loop() {
  if (installed_tip_loop_started_) return;
  installed_tip_loop_started_ = true;
  installed_tip_step();
}

void CloudPkgResBiz::installed_tip_step() {
  use<Timer>().once(Seconds(use<CloudConfig>().LaunchInstalledPkgTipInterval), [this] {
    if (is_installed()) {
      if (!installed_tip_shown_) {
        installed_tip_shown_ = true;
        use<CloudUi>().show_pkg_installed_tips(open_package_action());
      } else {
        use<CloudFloater>().show_pkg_installed(kBubbleSeconds);
      }
    }
    installed_tip_step();
  });
}

void CloudPkgResBiz::start_install_bubble_loop() {
  if (install_bubble_loop_started_) return;
  install_bubble_loop_started_ = true;
  install_bubble_step();
}

void CloudPkgResBiz::install_bubble_step() {
  use<Timer>().once(Seconds(use<CloudConfig>().ShowInstallPkgFloaterInterval), [this] {
    if (!is_installed()) use<CloudFloater>().show_install_pkg(kBubbleSeconds);
    install_bubble_step();
  });
}

}  // namespace vuvodez
