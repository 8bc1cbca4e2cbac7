/*
 * Drives the poll that watches whether the full game is installed, with the device's set of
 * installed apps as input and a listener, the analytics events and the opened addresses as output.
 * A test first packages the vendor's meta and reads the cloud configuration, then changes the set
 * and lets sandbox time pass. The scheme in the meta is both what the poll looks for in the set
 * and the address that opens the game.
 */
#include "vuvodez/cloud_game/cloud_install_pkg_manager.h"

#include "sandbox/host/device_service.h"
#include "tests/cloud_game/cloud_fixture.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"

namespace vuvodez::test {
namespace {

class InstallPkgTest : public SdkTestOn<Os::kIos> {
 protected:
  void package(const Value& meta) {
    package_cloud_vendor(*this, meta);
    use<CloudConfig>().init_config({});
  }
  std::set<std::string, std::less<>>& installed() {
    return host().service<DeviceService>().profile().installed_apps;
  }
  CloudInstallPkgManager& manager() { return use<CloudInstallPkgManager>(); }

  Game game_{world(), device()};
};

TEST_F(InstallPkgTest, AnInstallIsSeenWithinFiveSecondsAndReportedOnce) {
  package(
      map({{"game_product_id", "demo"}, {"appstore_app_scheme", "fullgame://"}, {"appstore_app_id", "42"}}));
  game_.init();  // The quality log reports once the SDK is up.
  Analytics analytics(*this);
  const Spy changed;
  manager().register_installed_listener(changed);
  manager().register_installed_listener(changed);
  manager().init();
  manager().init();  // A second model starts no second poll.
  installed().insert("fullgame://");
  wait(Seconds(5));
  EXPECT_EQ(changed.count(), 1u);
  EXPECT_TRUE(changed.last()[0].is_true());
  installed().erase("fullgame://");
  wait(Seconds(5));
  installed().insert("fullgame://");
  wait(Seconds(5));
  // Three changes are heard: installed, removed, installed again. The second install reaches the
  // listener but adds no second finish event.
  ASSERT_EQ(changed.count(), 3u);
  EXPECT_TRUE(changed.calls()[1][0].is_false());
  EXPECT_EQ(analytics.events("sdk.install.finish").size(), 1u);

  manager().run_local_game();
  ASSERT_FALSE(host().service<DeviceService>().opened_urls().empty());
  EXPECT_EQ(host().service<DeviceService>().opened_urls().back(), "fullgame://");
}

TEST_F(InstallPkgTest, WithoutASchemeNothingIsEverInstalled) {
  package(map({{"game_product_id", "demo"}}));
  const Spy changed;
  manager().register_installed_listener(changed);
  manager().init();
  installed().insert("fullgame://");
  // Eleven seconds is more than twice the five in which an install is seen above, so a poll had
  // its chance to take the app for the game.
  wait(Seconds(11));
  EXPECT_FALSE(manager().is_pkg_installed());
  EXPECT_EQ(changed.count(), 0u);
  manager().jump_to_store_install();
  settle();
  EXPECT_TRUE(cloud_channel(*this).calls("ASYNC_PULL_APPSTORE_DOWNLOAD_PAGE").empty());
}

}  // namespace
}  // namespace vuvodez::test
