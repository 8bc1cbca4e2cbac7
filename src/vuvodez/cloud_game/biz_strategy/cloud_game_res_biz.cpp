#include "vuvodez/cloud_game/biz_strategy/cloud_game_res_biz.h"

#include <memory>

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

namespace vuvodez {
namespace {

constexpr Seconds kTimeEndCountDown{45};
constexpr double kTimeComingTipSeconds = 5;

}  // namespace

void CloudGameResBiz::init() {
  use<CloudGameFacade>();
  use<CloudDownloadRules>().register_start_download_listener(
      [this] { use<CloudStateManager>().start_download(); });
}

void CloudGameResBiz::handle_download_biz_state_change(const Value& download_biz_state,
                                                       const Value& download_state_info) {
  if (!floater_shown_ && download_state_info.is_table()) {
    const Value progress = download_state_info["progress"];
    if (progress.is_number() && progress.number_or(0) > kFloaterThreshold) {
      floater_shown_ = use<CloudFloater>().mark_can_show_floater();
    }
  }
  const std::string next = download_biz_state["state"].text_or("idle");
  if (next == last_download_) return;
  const std::string previous = last_download_;
  if (next == CloudDownloadBiz::STATES::GAME_RES_READY) on_game_res_ready(previous);
  last_download_ = next;
}

void CloudGameResBiz::on_game_res_ready(const std::string& previous) {
  use<CloudTimeLimitChecker>().stop_poll_time();
  CloudUi& ui = use<CloudUi>();
  ui.mark_download_finish();
  const bool connected = use<CloudConnBiz>().current_connect_state() == CONNECT_STATES::CONNECTED;
  if (previous == CloudDownloadBiz::STATES::INITTING) {
    use<CloudGameFacade>().start_game_activity(true);
    use<CloudStat>().stat_init_start_local_game();
  } else if (previous == CloudDownloadBiz::STATES::QUICK_UPDATING ||
             (previous == CloudDownloadBiz::STATES::DOWNLOAD_WITH_PLAY && !connected)) {
    ui.hide_single_updating_ui();
    ui.show_update_res_finish();
  } else {
    download_complete_time_ =
        static_cast<double>(sdk().wall_time()) + use<CloudConfig>().FinishDownloadContinuePlayTime * 60;
    ui.show_download_finish(download_complete_time_);
    use<CloudStat>().stat_action("mini_client_progress_100_tips");
  }
}

void CloudGameResBiz::handle_connect_biz_state_change(const Value& connect_biz_state) {
  const std::string next = connect_biz_state["state"].text_or("idle");
  if (next == last_connect_) return;
  if (next == CloudConnBiz::STATES::HAS_TIME) {
    use<CloudTimeLimitChecker>().register_time_limit_state_changed(time_limit_handler_);
  } else if (next == CloudConnBiz::STATES::TIME_END) {
    on_time_end();
  }
  last_connect_ = next;
}

void CloudGameResBiz::on_time_end() {
  CloudAdapter& adapter = use<CloudAdapter>();
  adapter.set_retry_connected_tip("");
  adapter.set_cloud_visibility(false);
  adapter.set_floater_visibility(false);
  CloudUi& ui = use<CloudUi>();
  ui.set_is_retry_connecting(false);
  ui.reset_error_ui_state();
  if (use<CloudConfig>().SelfStart) {
    ui.show_download_exper_time_over();
  } else {
    use<CloudGameFacade>().close_cloud_game_view(map(), {});
  }
}

void CloudGameResBiz::on_time_limit_stage(const Value& record) {
  const Value stage = record["stage"];
  if (stage == "play_total_time_coming") {
    use<CloudFloater>().show_try_play_time_coming(kTimeComingTipSeconds);
    use<CloudStat>().stat_action("mini_client_limit_time1");
  } else if (stage == "play_total_time_coming_2") {
    use<CloudUi>().show_exper_time_coming_2();
    use<CloudStat>().stat_action("mini_client_limit_time2");
  } else if (stage == "play_total_time_end") {
    on_total_time_end(record);
  }
  use<CloudGameFacade>().update_time_limit_state_info(record);
}

void CloudGameResBiz::on_total_time_end(const Value& record) {
  // The button and the timer share one end, which runs once; a complete download owns the hand-over.
  const auto ended = std::make_shared<bool>(false);
  const Callback end = [this, ended, record] {
    if (use<CloudStateManager>().is_download_complete() || *ended) return;
    *ended = true;
    use<CloudGameFacade>().notify_total_time_end(record);
  };
  use<CloudUi>().show_play_time_over(end, kTimeEndCountDown.count());
  use<CloudStat>().stat_action("mini_client_limit_time_end");
  use<Timer>().once(kTimeEndCountDown, end);
}

void CloudGameResBiz::start_game_activity() { use<CloudManager>().run_local_game(); }
void CloudGameResBiz::open_full_download() { use<CloudDownloadBiz>().open_full_download(); }

}  // namespace vuvodez
