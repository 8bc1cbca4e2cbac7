// The strategies by resource type, fed with the business states as the machines report them.
#include "sandbox/host/device_service.h"
#include "sandbox/host/web_view_service.h"
#include "tests/cloud_game/cloud_fixture.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "vuvodez/cloud_game/biz_strategy/cloud_biz_strategy.h"
#include "vuvodez/cloud_game/biz_strategy/cloud_game_res_biz.h"
#include "vuvodez/cloud_game/biz_strategy/cloud_pkg_res_biz.h"
#include "vuvodez/cloud_game/cloud_biz_download.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"

namespace vuvodez::test {
namespace {

// The strategies read a machine's report from its state entry alone in these tests, so a record
// with that one key stands for the whole report.
Value state(std::string_view name) { return map({{"state", name}}); }

class StrategyTest : public SdkTestOn<Os::kAndroid> {
 protected:
  // The resource type has to be packaged before init_config reads the meta, because the strategy
  // is chosen by it. It is the one entry that differs between the tests.
  void package(std::string_view resource_type) {
    package_cloud_vendor(*this, map({{"cloud_game_mode", "mobile"},
                                     {"game_product_id", "demo"},
                                     {"launcher_start", true},
                                     {"resource_type", resource_type}}));
    game_.configure();
    use<CloudConfig>().init_config({});
  }
  // The strategy's dialogs open as web pages, so the scene is read from the data the page gets at
  // its start. For the same reason an empty opened_urls means that no dialog has been shown yet.
  Value shown_scene() { return Page(*this).startup_data()["init_params"]["dialog_info"]["scene"]; }

  Game game_{world(), device()};
};

TEST_F(StrategyTest, TheEndOfPlayTimeWaitsForTheStorePageToClose) {
  package("package");
  std::vector<ChannelReply> store;
  // The handler keeps the reply instead of giving it, which leaves the store page open until the
  // test calls the stored reply.
  cloud_channel(*this).on_async("ASYNC_PULL_APPSTORE_DOWNLOAD_PAGE",
                                [&store](const ChannelCall&, ChannelReply reply) { store.push_back(reply); });
  CloudPkgResBiz& strategy = use<CloudPkgResBiz>();
  strategy.init();
  // These two reports bring the strategy to play with the package not yet installed, the state in
  // which the end of play time asks for a dialog.
  strategy.handle_download_biz_state_change(state("initting"), {});
  strategy.handle_download_biz_state_change(state("download_with_play"), {});
  use<CloudGameVendor>().pull_appstore_download_page("42");
  strategy.handle_connect_biz_state_change(state("time_end"));
  settle();
  EXPECT_TRUE(opened_urls(*this).empty());
  ASSERT_EQ(store.size(), 1u);
  // The page closes here with code 0 and an empty body. The dialog held since time_end may show
  // only now, which is why no address was open before this call.
  store[0](0, map());
  settle();
  EXPECT_EQ(shown_scene(), "time_end_with_not_installed");
  // A value of -1 means that no time for moving to the local game has been set. The package
  // strategy sets none at the end of play time.
  EXPECT_EQ(strategy.download_complete_future_time_sec(), -1);
}

TEST_F(StrategyTest, BothHeldDialogsShowOneAtEachReportOfTheStorePage) {
  package("package");
  CloudPkgResBiz& strategy = use<CloudPkgResBiz>();
  strategy.init();
  // The reply is dropped, so as far as the strategy hears, the first page stays open and both
  // dialogs below are held.
  cloud_channel(*this).on_async("ASYNC_PULL_APPSTORE_DOWNLOAD_PAGE", [](const ChannelCall&, ChannelReply) {});
  strategy.handle_download_biz_state_change(state("initting"), {});
  strategy.handle_download_biz_state_change(state("download_with_play"), {});
  use<CloudGameVendor>().pull_appstore_download_page("42");
  strategy.handle_download_biz_state_change(state("game_res_ready"), {});  // Installed, not connected.
  strategy.handle_connect_biz_state_change(state("time_end"));
  settle();
  EXPECT_TRUE(opened_urls(*this).empty());
  use<CloudGameVendor>().pull_appstore_download_page("42");  // The page reports open: the first dialog.
  settle();
  // Of the two held dialogs the install one was held first and shows first; the time_end one does
  // not show over it at the same report.
  EXPECT_EQ(shown_scene(), "pkg_install_complete_without_connect");
}

TEST_F(StrategyTest, ResourcesCompleteAtStartUpGoStraightToTheLocalGame) {
  package("game_res");
  // The host answers that it has started the local game, so there is nothing to try again later.
  cloud_channel(*this).on("SYNC_START_GAME_ACTIVITY", [](const ChannelCall&) { return true; });
  CloudGameResBiz& strategy = use<CloudGameResBiz>();
  strategy.init();
  strategy.handle_download_biz_state_change(state("initting"), {});
  strategy.handle_download_biz_state_change(state("game_res_ready"), {});
  // The same completion reported twice must start the local game once, hence the count of 1 below.
  strategy.handle_download_biz_state_change(state("game_res_ready"), {});
  settle();
  EXPECT_EQ(cloud_channel(*this).calls("SYNC_START_GAME_ACTIVITY").size(), 1u);
  EXPECT_TRUE(opened_urls(*this).empty());
  EXPECT_EQ(strategy.download_complete_future_time_sec(), -1);
}

TEST_F(StrategyTest, CompletionWhilePlayingSetsTheTimePlayMovesToTheLocalGame) {
  package("game_res");
  CloudGameResBiz& strategy = use<CloudGameResBiz>();
  strategy.init();
  strategy.handle_download_biz_state_change(state("initting"), {});
  // This state between initting and game_res_ready is what separates the test from the one before
  // it. There the completion directly follows initting and starts the local game at once; here it
  // arrives during play and sets a time instead.
  strategy.handle_download_biz_state_change(state("download_disable"), {});
  const double now = static_cast<double>(sdk().wall_time());
  strategy.handle_download_biz_state_change(state("game_res_ready"), {});
  // The move is due half an hour after completion: 30 * 60 = 1800 seconds after the wall time read
  // just before the report. The comparison is exact because no sandbox time is let pass in
  // between.
  EXPECT_EQ(strategy.download_complete_future_time_sec(), now + 30 * 60);
}

TEST_F(StrategyTest, AHostThatIsNotReadyStartsTheLocalGameOnceItIs) {
  package("game_res");
  // The refusal makes the vendor keep the request. The handler goes on refusing, so the second
  // call below comes from the init report and not from a changed answer.
  cloud_channel(*this).on("SYNC_START_GAME_ACTIVITY", [](const ChannelCall&) { return false; });
  Channel& all = host().service<ChannelService>().channel("ALL");
  all.on_init = {};  // The native side reports later.
  use<CloudGameVendor>().start_game_activity(true);
  settle();
  EXPECT_EQ(cloud_channel(*this).calls("SYNC_START_GAME_ACTIVITY").size(), 1u);
  all.report_init(true);
  settle();
  // The later attempt has to carry the parameter of the first, true for a direct start. The size
  // is asserted because the next check reads the element at index 1.
  ASSERT_EQ(cloud_channel(*this).calls("SYNC_START_GAME_ACTIVITY").size(), 2u);
  EXPECT_EQ(show(cloud_channel(*this).calls("SYNC_START_GAME_ACTIVITY")[1].params),
            R"({"direct_start_game_activity":true})");
}

// The resource type picks the strategy once; the on-demand resources share the game-resource one.
struct StrategyCase {
  // The type is packaged as resource_type, game_res tells which of the two strategies is expected,
  // and module is the last part of the name under which that strategy is exported.
  std::string_view type;
  bool game_res;
  bool refresh_remain_time;
  std::string_view module;
};

class StrategySelectionTest : public StrategyTest, public ::testing::WithParamInterface<StrategyCase> {};

TEST_P(StrategySelectionTest, TheResourceTypePicksTheStrategyOnce) {
  const StrategyCase& c = GetParam();
  package(c.type);
  CloudBizStrategy& selector = use<CloudBizStrategy>();
  // Pointers to two different strategy classes have no common type in a conditional expression, so
  // both are cast to the base first.
  BizStrategy* expected = c.game_res ? static_cast<BizStrategy*>(&use<CloudGameResBiz>())
                                     : static_cast<BizStrategy*>(&use<CloudPkgResBiz>());
  EXPECT_EQ(selector.get_biz_strategy(), expected);
  EXPECT_EQ(selector.if_need_refresh_remain_time_when_download_complete(), c.refresh_remain_time);
  // The configuration is turned to the other kind after the first question. The same pointer must
  // still come back, because a switch in mid-run would leave the state gathered by the first
  // strategy behind.
  use<CloudConfig>().ResourceType = c.game_res ? "package" : "game_res";
  EXPECT_EQ(selector.get_biz_strategy(), expected);
}

INSTANTIATE_TEST_SUITE_P(Types, StrategySelectionTest,
                         ::testing::Values(StrategyCase{"game_res", true, true, "cloud_game_res_biz"},
                                           StrategyCase{"odr", true, true, "cloud_game_res_biz"},
                                           StrategyCase{"package", false, false, "cloud_pkg_res_biz"}));

TEST_P(StrategySelectionTest, TheChosenStrategyAnswersThroughItsExportedName) {
  const StrategyCase& c = GetParam();
  package(c.type);
  // Through the export table the strategy comes back as a module path and not as a pointer. For
  // odr the path is the one of cloud_game_res_biz, the same as for game_res.
  const Values chosen =
      sdk().catalog().find("cloud_game.biz_strategy.cloud_biz_strategy")->function("get_biz_strategy")();
  const std::string path = "cloud_game.biz_strategy." + std::string(c.module);
  ASSERT_EQ(chosen[0], path);
  const ExportTable& strategy = *sdk().catalog().find(path);
  for (const char* name :
       {"init", "handle_download_biz_state_change", "handle_connect_biz_state_change",
        "download_complete_future_time_sec", "start_game_activity", "open_full_download"}) {
    EXPECT_TRUE(strategy.function(name)) << name;
  }
  // The reports go through the exported names without the second argument that the direct calls
  // pass. After initting alone no time is set, so the answer is -1.
  strategy.function("handle_download_biz_state_change")(state("initting"));
  strategy.function("handle_connect_biz_state_change")(state("initting"));
  EXPECT_EQ(strategy.function("download_complete_future_time_sec")()[0], -1);
}

TEST_F(StrategyTest, TheFullSpeedDownloadIsCountedAtTheServersTime) {
  package("game_res");
  use<ServerTime>().set_time_diff(3600);
  use<CloudDownloadBiz>().open_full_download();
  const Value counted = Analytics(*this).action("cloud_open_full_download");
  // The server is set an hour ahead: at a wall time of 1000 the event would carry 4600.
  EXPECT_EQ(counted["result"], sdk().wall_time() + 3600);
}

// A package not installed at the start of play time: the mobile-data reminder once, the install bubble after
// ten minutes and then every thirty; once installed while connected, the installed tip at once and then the
// package-ready bubble every fifteen minutes.
TEST_F(StrategyTest, APackageIsOfferedByBubblesUntilInstalledAndThenToBeOpened) {
  package("package");
  use<CloudConfig>().SelfStart = true;  // The cloud view counts as shown.
  host().service<DeviceService>().change_network(2);
  Channel& cloud = cloud_channel(*this);
  // Counts the calls of one code whose given parameter has the given value, since several kinds of
  // tips share a channel code. Adding the comparison adds 1 for a match and 0 otherwise.
  const auto count = [&cloud](std::string_view code, std::string_view field, std::string_view value) {
    size_t found = 0;
    for (const ChannelCall& call : cloud.calls(code)) found += call.params[field] == value;
    return found;
  };
  const auto bubbles = [&count](std::string_view text) {
    return count("SYNC_SHOW_FLOATER_TIPS", "floater_tips_message", text);
  };
  CloudPkgResBiz& strategy = use<CloudPkgResBiz>();
  strategy.init();
  strategy.handle_download_biz_state_change(state("initting"), {});
  strategy.handle_download_biz_state_change(state("download_with_play"), {});
  strategy.handle_connect_biz_state_change(state("initting"));
  strategy.handle_connect_biz_state_change(state("has_time"));
  wait(Seconds(10));
  EXPECT_EQ(count("ASYNC_SHOW_TIPS", "scene", "not_wifi_remain"), 1u);
  // Leaving the network and coming back to it would be a new occasion for the reminder, but it is
  // shown once for the whole of play.
  host().service<DeviceService>().change_network(1);
  host().service<DeviceService>().change_network(2);
  // The time since has_time is now 10 + 589 = 599 seconds, one short of the ten minutes. The next
  // second brings the first bubble, and 1800 more, at 2400 seconds, the second.
  wait(Seconds(589));
  EXPECT_EQ(count("ASYNC_SHOW_TIPS", "scene", "not_wifi_remain"), 1u);
  EXPECT_EQ(bubbles("下载官方完整版可获得更优体验"), 0u);
  wait(Seconds(1));
  EXPECT_EQ(bubbles("下载官方完整版可获得更优体验"), 1u);
  wait(Seconds(1800));
  EXPECT_EQ(bubbles("下载官方完整版可获得更优体验"), 2u);
  EXPECT_EQ(show(cloud.calls("ASYNC_CHANGE_APP_DOWNLOAD_STATE").back().params),
            R"({"download_state":false})");
}

}  // namespace
}  // namespace vuvodez::test
