#include "vuvodez/cloud_game/cloud_install_pkg_manager.h"

#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"

namespace vuvodez {

void CloudInstallPkgManager::init() {
  CloudConfig& config = use<CloudConfig>();
  install_pkg_name_ = config.InstallPkgName;
  app_store_app_id_ = config.AppStoreAppID;
  app_scheme_ = config.AppStoreScheme;
  is_installed_ = is_pkg_installed();
  if (poll_started_) return;
  poll_started_ = true;
  use<Timer>().once(kPollInterval, [this] { poll(); });
}

bool CloudInstallPkgManager::is_pkg_installed() {
  if (!on_ios() || !app_scheme_.has_text()) return false;
  return use<Sysinfo>().can_open_url(app_scheme_).truthy();
}

void CloudInstallPkgManager::poll() {
  const bool installed = is_pkg_installed();
  if (installed != is_installed_) {
    if (!is_installed_ && !install_finish_reported_) {
      install_finish_reported_ = true;
      use<CloudStat>().commit_event("sdk.install.finish", map({{"installTime", sdk().wall_time()}}));
    }
    is_installed_ = installed;
    listeners_.notify(installed);
  }
  use<Timer>().once(kPollInterval, [this] { poll(); });
}

void CloudInstallPkgManager::jump_to_store_install() {
  if (!app_store_app_id_.truthy()) return;
  use<CloudGameVendor>().pull_appstore_download_page(app_store_app_id_);
}

void CloudInstallPkgManager::run_local_game() {
  if (on_ios() && app_scheme_.has_text()) use<Sysinfo>().open_url(app_scheme_);
}

void CloudInstallPkgManager::describe(Exports& exports) {
  exports.function("init", &CloudInstallPkgManager::init);
  exports.function("is_pkg_installed", &CloudInstallPkgManager::is_pkg_installed);
  exports.function("jump_to_store_install", &CloudInstallPkgManager::jump_to_store_install);
  exports.function("run_local_game", &CloudInstallPkgManager::run_local_game);
  exports.function("register_installed_listener", &CloudInstallPkgManager::register_installed_listener);
  exports.function("unregister_installed_listener", &CloudInstallPkgManager::unregister_installed_listener);
}

}  // namespace vuvodez
