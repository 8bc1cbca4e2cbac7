#include "vuvodez/cloud_game/cloud_download_strategy.h"

#include "vuvodez/core/exports.h"

namespace vuvodez {

// TODO(cloud_game): follow the play-time stage and the data pay type.
void CloudDownloadStrategy::init() {}

// TODO(cloud_game): report the change and pause or resume to match.
void CloudDownloadStrategy::update_download_strategy(const Value& strategy, bool confirmed) {}

void CloudDownloadStrategy::describe(Exports& exports) {
  exports.constant(
      "DOWNLOAD_STRATEGYS",
      map({{"STRATEGY_UNKNOWN", DOWNLOAD_STRATEGYS::STRATEGY_UNKNOWN},
           {"DOWNLOAD_IN_WIFI_ONLY", DOWNLOAD_STRATEGYS::DOWNLOAD_IN_WIFI_ONLY},
           {"DOWNLOAD_FORCE_IN_MOBILE_NETWORK", DOWNLOAD_STRATEGYS::DOWNLOAD_FORCE_IN_MOBILE_NETWORK}}));
  exports.function("init", &CloudDownloadStrategy::init);
  exports.function("update_download_strategy", &CloudDownloadStrategy::update_download_strategy);
  exports.function("current_strategy", &CloudDownloadStrategy::current_strategy);
  exports.function("register_strategy_changed", &CloudDownloadStrategy::register_strategy_changed);
  exports.function("is_user_confirmed_strategy", &CloudDownloadStrategy::is_user_confirmed_strategy);
}

}  // namespace vuvodez
