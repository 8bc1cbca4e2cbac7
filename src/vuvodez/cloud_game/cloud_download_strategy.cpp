/*
 * Keeps the current download strategy and, when the experience time ends while Wi-Fi-only
 * downloads meet paid data, offers once to go on over mobile data. Stage and pay type notices each
 * store their value and run the same check, so they may arrive in either order. The dialog's
 * callback changes the strategy through update_download_strategy(), so the registered listener
 * hears of it too.
 */
#include "vuvodez/cloud_game/cloud_download_strategy.h"

#include "vuvodez/cloud_game/cloud_free_data_pkg.h"
#include "vuvodez/cloud_game/cloud_time_limit_checker.h"
#include "vuvodez/cloud_game/cloud_ui.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

Value download_strategies_table() {
  return map({{"STRATEGY_UNKNOWN", DOWNLOAD_STRATEGYS::STRATEGY_UNKNOWN},
              {"DOWNLOAD_IN_WIFI_ONLY", DOWNLOAD_STRATEGYS::DOWNLOAD_IN_WIFI_ONLY},
              {"DOWNLOAD_FORCE_IN_MOBILE_NETWORK", DOWNLOAD_STRATEGYS::DOWNLOAD_FORCE_IN_MOBILE_NETWORK}});
}

void CloudDownloadStrategy::init() {
  // The handlers are built once and kept, so a repeated init() registers the same callbacks again
  // instead of new ones.
  if (!stage_handler_) {
    stage_handler_ = [this](const Value& state) {
      stage_ = state["stage"];
      check_experience_end();
    };
    pay_type_handler_ = [this](const Value& pay_type) {
      // A notice without an integer counts as paid.
      pay_type_ = static_cast<int>(pay_type.integer_or(DATA_PAY_TYPE::PAY));
      check_experience_end();
    };
  }
  use<CloudTimeLimitChecker>().register_time_limit_state_changed(stage_handler_);
  use<CloudFreeDataPkg>().register_data_pay_type_changed_cb(pay_type_handler_);
}

void CloudDownloadStrategy::update_download_strategy(const Value& strategy, bool confirmed) {
  confirmed_ = confirmed;
  const std::string next = strategy.text();
  const bool changed = next != strategy_;
  strategy_ = next;
  // Runs after both members are stored, so the listener can read them back; a call that changes
  // just the confirmation stays silent.
  if (changed) listener_();
}

void CloudDownloadStrategy::check_experience_end() {
  if (stage_ != TIME_LIMIT_STAGE::EXPERIENCE_TIME_END || pay_type_ != DATA_PAY_TYPE::PAY ||
      strategy_ != DOWNLOAD_STRATEGYS::DOWNLOAD_IN_WIFI_ONLY || dialog_shown_) {
    return;
  }
  confirmed_ = true;
  // Set before the dialog opens, so notices arriving meanwhile return above.
  dialog_shown_ = true;
  use<CloudUi>().show_free_exper_time_over(
      [this](Args) { update_download_strategy(DOWNLOAD_STRATEGYS::DOWNLOAD_FORCE_IN_MOBILE_NETWORK, true); });
}

void CloudDownloadStrategy::describe(Exports& exports) {
  exports.constant("DOWNLOAD_STRATEGYS", download_strategies_table());
  exports.function("init", &CloudDownloadStrategy::init);
  exports.function("update_download_strategy", &CloudDownloadStrategy::update_download_strategy);
  exports.function("current_strategy", &CloudDownloadStrategy::current_strategy);
  exports.function("register_strategy_changed", &CloudDownloadStrategy::register_strategy_changed);
  exports.function("is_user_confirmed_strategy", &CloudDownloadStrategy::is_user_confirmed_strategy);
}

}  // namespace vuvodez
