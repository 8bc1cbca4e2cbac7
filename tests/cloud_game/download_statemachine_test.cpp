// The download state machine of cloud play over the real resource models and the sandbox backend.
#include "sandbox/host/device_service.h"
#include "tests/cloud_game/download_fixture.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "vuvodez/cloud_game/asset_download_default.h"
#include "vuvodez/cloud_game/cloud_download_statemachine.h"
#include "vuvodez/cloud_game/cloud_download_strategy.h"
#include "vuvodez/cloud_game/cloud_free_data_pkg.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez::test {
namespace {

class DownloadMachineTest : public CloudDownloadTestOn<Os::kAndroid> {
 protected:
  explicit DownloadMachineTest(const Value& meta = map()) { prepare(meta); }
  void prepare(const Value& meta = map()) {
    package(meta);
    game_.configure();
    use<CloudConfig>().init_config({});
    load_free_data_state();
    use<AssetDownloadDefault>().init();
  }
  // The free-data state follows the network once the static configuration has loaded, as at a cloud start.
  void load_free_data_state() {
    use<Sysinfo>().network_monitor_start();
    publish_static_config(*this, map({{"free_flow_open", false}}));
    use<CloudFreeDataPkg>().init();
    use<CloudApis>().get().request_cloud_static_config(Spy());
    settle();
  }
  // Starts the machine as the cloud play flow does; the states it announced go to `states`.
  CloudDownloadStateMachine& machine() {
    // The first call sets the machine up and later calls only return it. Stored states, local
    // files and scripted replies therefore have to be in place before a test first calls this or
    // state().
    CloudDownloadStateMachine& machine = use<CloudDownloadStateMachine>();
    if (!started_) {
      started_ = true;
      machine.init();
      // The listener is registered before init_game_res, because the first announced state,
      // initting, comes from that call and would otherwise be missed.
      machine.register_download_state_changed([this](const Value& record) {
        states.push_back(record["state"].text());
        last = record;
      });
      machine.init_game_res(map(), checked);
    }
    return machine;
  }
  // Opens the record under the key the machine reads, so a test can plant the outcome of an
  // earlier run.
  LazyKeyStore stored_state() {
    return LazyKeyStore(sdk(), "CLOUD_GAME_RES_STATE_INFO", {.is_json = true, .permanent = false});
  }
  std::string state() { return machine().current_download_state().text(); }
  // The free-data state follows the network once the cloud static configuration is there.
  void follow_the_network() {
    // Goes further than load_free_data_state: the published configuration also has the cloud SDK
    // part, and the cloud API is initialised in full instead of being asked for the static
    // configuration alone.
    use<Sysinfo>().network_monitor_start();
    publish_static_config(*this, map({{"cloud_sdk_config", map()}, {"free_flow_open", false}}));
    use<CloudFreeDataPkg>().init();
    use<CloudApis>().get().init(Spy());
    settle();
  }

  Game game_{world(), device()};
  bool started_ = false;
  Spy checked;
  std::vector<std::string> states;
  Value last;
};

// A finished record of the current version needs no file list. The stored 500 bytes serve as both
// total and downloaded size, which leaves 0 remaining.
TEST_F(DownloadMachineTest, CompleteResourcesGoStraightToComplete) {
  stored_state().set(map({{"state", "finish"}, {"ver_name", "1.0.0"}}));
  LazyKeyStore(sdk(), "CLOUD_LAST_DOWNLOADING_BYTES", {.permanent = false}).set(500);
  machine();
  settle();
  EXPECT_EQ(show(checked.only()), R"([true,{"state":"finish"}])");
  EXPECT_EQ(states, (std::vector<std::string>{"initting", "complete"}));
  EXPECT_TRUE(includes(last, R"({"total_size":500,"downloading_size":500,"remain_size":0})"));
  machine().start_download();
  settle();
  EXPECT_EQ(state(), "complete");
  EXPECT_EQ(fetches("game_resource_files.json"), 0u);

  const Spy again;
  // A repeated call is answered at once from the known result and announces no further state.
  machine().init_game_res(map(), again);
  EXPECT_EQ(show(again.only()), R"([true,{"state":"finish"}])");
  EXPECT_EQ(states.size(), 2u);
}

// The local check answers although the update check fails, and the failure is not shown to the
// caller. The start that came too early is remembered and takes effect once the list is ready, so
// no second start is needed.
TEST_F(DownloadMachineTest, AFailedUpdateCheckIsRetriedQuietlyAndAnEarlyStartWaits) {
  publish_game({{"a.bin", "aaaa"}});
  backend().script(CloudService::kConfig, Response::failure(500), 2);
  machine();
  machine().start_download();
  settle();
  EXPECT_EQ(show(checked.only()), R"([true,{"state":"downloading"}])");
  EXPECT_EQ(state(), "initting");
  // Retries are 3 seconds apart. There is still one request at 2.9 seconds, a second by 5.9, and
  // the third, which succeeds, follows after that.
  wait(Seconds(2.9));
  EXPECT_EQ(backend().requests(CloudService::kConfig).size(), 1u);
  wait(Seconds(3));
  EXPECT_EQ(backend().requests(CloudService::kConfig).size(), 2u);
  EXPECT_EQ(state(), "initting");
  wait(Seconds(10));
  EXPECT_EQ(backend().requests(CloudService::kConfig).size(), 3u);
  // The prepared list's first progress is announced while initting.
  EXPECT_EQ(states, (std::vector<std::string>{"initting", "initting", "waitting_download", "downloading",
                                              "downloading", "complete"}));
  EXPECT_TRUE(includes(last, R"({"state":"complete","total_size":4,"downloading_size":4})"));
}

TEST_F(DownloadMachineTest, AMachineBuiltAgainEndsTheRetriesOfTheOneBefore) {
  publish_game({{"a.bin", "aaaa"}});
  backend().script(CloudService::kConfig, Response::failure(500), 100);
  machine();
  // Halfway through the 3-second retry delay, so the first machine still has a retry pending when
  // init runs again.
  wait(Seconds(1.5));
  machine().init();
  machine().init_game_res(map(), Spy());
  // Lets the first request of the new round go out before counting starts, so that only retries
  // are counted.
  wait(Seconds(0.1));
  const size_t before = backend().requests(CloudService::kConfig).size();
  wait(Seconds(30));
  // Over 30 seconds one chain of retries makes 10 requests. If the old chain had survived there
  // would be about twice as many.
  EXPECT_EQ(backend().requests(CloudService::kConfig).size() - before, 10u);  // One every 3 s.
}

// A device whose cloud play pages show.
class DownloadDialogTest : public DownloadMachineTest {
 protected:
  // The metadata has to go through the base constructor, because the package is built there and
  // the configuration is loaded from it.
  DownloadDialogTest()
      : DownloadMachineTest(
            map({{"cloud_game_mode", "mobile"}, {"launcher_start", true}, {"self_start", true}})) {}
};

// The callback of a preparation stays silent on failure. The user gets a retry dialog instead, and
// the same callback is answered once a retry has worked.
TEST_F(DownloadDialogTest, APreparationThatFailsOffersARetryAndAnswersOnlyItsSuccess) {
  backend().service<CloudService>().config_reply.set("resourceDownloadUrl", "");
  machine();
  settle();
  Analytics analytics(*this);
  const Spy prepared;
  machine().prepare_game_res_config(prepared);
  settle();
  wait(Seconds(5));  // The page queue opens the dialog once the checking indicator has gone.
  EXPECT_EQ(Page(*this).startup_data()["init_params"]["dialog_info"]["scene"], "network_error_retry");
  EXPECT_EQ(analytics.action("show_error_retry_ui")["code"],
            CLOUD_GAME_ERROR_CODES::CLOUD_CONFIG_DOWNLOAD_URL_INVALID);
  EXPECT_EQ(prepared.count(), 0u);

  use<CloudConfig>().set_remote_urls(std::string(kBase));
  publish_game({{"a.bin", "aaaa"}});
  Page(*this).post(
      map({{"chl", "cloud_game"}, {"type", "btn_click_event"}, {"params", map({{"btn_id", "2"}})}}));
  settle();
  ASSERT_EQ(prepared.count(), 1u);  // Only the success is answered.
  // There is no success flag in front, as only successes arrive: the first argument is the files
  // to fetch and the second the total size.
  EXPECT_TRUE(prepared.only()[0].has("a.bin"));
  EXPECT_EQ(prepared.only()[1], 4);
}

// Network 2 is mobile data and network 1 is wifi. The strategy decides whether a change between
// them pauses the transfer, and the pause must reach the downloader as well as the announced
// state.
TEST_F(DownloadMachineTest, WifiOnlyPausesOnPaidDataAndResumesOnWifi) {
  publish_game({{"a.bin", std::string(4000, 'a')}});
  follow_the_network();
  use<CloudConfig>().force_http_kps_limit(1);  // Slow enough to watch.
  machine();
  settle();
  machine().update_download_strategy(std::string(DOWNLOAD_STRATEGYS::DOWNLOAD_IN_WIFI_ONLY), true);
  machine().start_download();
  settle();
  EXPECT_EQ(state(), "downloading");
  EXPECT_EQ(last["download_strategy"], "download_in_wifi_only");
  host().service<DeviceService>().change_network(2);
  settle();
  EXPECT_EQ(state(), "paused");
  EXPECT_TRUE(use<DownloadUtils>().is_download_paused());
  host().service<DeviceService>().change_network(1);
  settle();
  EXPECT_EQ(state(), "downloading");
  EXPECT_FALSE(use<DownloadUtils>().is_download_paused());

  // Mobile data allowed: a paid network no longer holds it.
  machine().update_download_strategy(std::string(DOWNLOAD_STRATEGYS::DOWNLOAD_FORCE_IN_MOBILE_NETWORK), true);
  host().service<DeviceService>().change_network(2);
  settle();
  EXPECT_EQ(state(), "downloading");
}

TEST_F(DownloadMachineTest, TheLastFileEndingDuringAPauseStillCompletes) {
  publish_game({{"a.bin", "aaaa"}});
  // The delayed reply keeps the request open while the network changes after one second, so the
  // pause falls into the middle of the last file.
  backend().delay("/files/game/a.bin", Seconds(3));
  follow_the_network();
  machine();
  settle();
  machine().update_download_strategy(std::string(DOWNLOAD_STRATEGYS::DOWNLOAD_IN_WIFI_ONLY), true);
  machine().start_download();
  wait(Seconds(1));
  host().service<DeviceService>().change_network(2);
  settle();
  EXPECT_EQ(state(), "paused");
  wait(Seconds(5));
  // The request already under way is allowed to end, and the machine must then go from paused to
  // complete without a resume. Otherwise it would wait for a download that has nothing left to do.
  EXPECT_EQ(state(), "complete");
}

// While the strategy is unknown the user has not agreed to a download. The start is accepted but
// held as paused, and no file is requested.
TEST_F(DownloadMachineTest, AnUnknownStrategyStartsTheModelHeld) {
  publish_game({{"a.bin", "aaaa"}});
  machine();
  settle();
  machine().update_download_strategy(std::string(DOWNLOAD_STRATEGYS::STRATEGY_UNKNOWN), false);
  use<Log>().open_log(true);
  // Counted beforehand so that the check below sees only the lines this start writes.
  const int waiting = logged("the download waits for the user's confirmation");
  machine().start_download();
  wait(Seconds(5));
  EXPECT_EQ(state(), "paused");
  // One start asks once whether it may run.
  EXPECT_EQ(logged("the download waits for the user's confirmation") - waiting, 1);
  EXPECT_TRUE(use<DownloadUtils>().is_download_paused());
  EXPECT_EQ(fetches("a.bin"), 0u);
}

// A record of the right version with an unknown state must not pass for a finished one. It is
// treated as work still to do, and the machine waits for a start.
TEST_F(DownloadMachineTest, AStoredStateOfAnotherKindCountsAsDownloading) {
  publish_game({{"a.bin", "aaaa"}});
  stored_state().set(map({{"state", "odd"}, {"ver_name", "1.0.0"}}));
  machine();
  settle();
  EXPECT_EQ(show(checked.only()), R"([true,{"state":"downloading"}])");
  EXPECT_EQ(state(), "waitting_download");
  EXPECT_EQ(stored_state().get()["state"], "odd");  // The stored record is not rewritten.
}

// The sizes are chosen for their rounding. In doubles 29 / 100 * 100 comes to 28.999999999999996,
// and dropping the fraction gives 28, not 29.
TEST_F(DownloadMachineTest, TheWaitingRecordRoundsItsPercentDown) {
  publish_game({{"have.bin", std::string(29, 'h')}, {"rest.bin", std::string(71, 'r')}});
  write("have.bin", std::string(29, 'h'));
  machine();
  settle();
  EXPECT_EQ(state(), "waitting_download");
  EXPECT_TRUE(includes(last, R"({"total_size":100,"downloading_size":29,"remain_size":71,"progress":28,)"
                             R"("is_updating":false})"));
}

TEST_F(DownloadMachineTest, AStartBeforeTheLocalCheckIsRefused) {
  // Takes the machine directly, because the machine() helper would run the local check that this
  // test has to leave out.
  CloudDownloadStateMachine& machine = use<CloudDownloadStateMachine>();
  machine.init();
  machine.start_download();
  settle();
  EXPECT_EQ(machine.current_download_state(), "idle");
  // The refused start must not be kept for later either, so no configuration request goes out.
  EXPECT_EQ(backend().requests(CloudService::kConfig).size(), 0u);
}

class DownloadUpdateTest : public DownloadMachineTest {
 protected:
  // An older install had finished; a newer package leaves `remaining` bytes to fetch.
  void update_with_remaining(int remaining) {
    use<CloudConfig>().UPDATING_WITH_CONNECT_LIMIT = 5;
    publish_game({{"old.bin", "o"}, {"new.bin", std::string(remaining, 'n')}});
    write("old.bin", "o");
    stored_state().set(map({{"state", "finish"}, {"ver_name", "0.9.0"}}));
    machine();
    settle();
  }
};

// The limit itself still counts as small: 5 bytes are not more than 5, so the update is fetched
// before play.
TEST_F(DownloadUpdateTest, AnUpdateAtTheLimitDownloadsBeforePlay) {
  update_with_remaining(5);
  EXPECT_EQ(show(checked.only()), R"([true,{"state":"updating"}])");
  EXPECT_TRUE(
      includes(last, R"({"state":"waitting_download","is_updating":true,"is_update_with_play":false})"));
}

// One byte more, 6 against a limit of 5, and the player can stream while the update downloads.
TEST_F(DownloadUpdateTest, AnUpdateAboveTheLimitIsPlayedWhileItDownloads) {
  update_with_remaining(6);
  EXPECT_TRUE(includes(last, R"({"is_updating":true,"is_update_with_play":true})"));
}

// A store package: the install is the download, and a removal undoes it.
class PackageDownloadTest : public CloudDownloadTestOn<Os::kIos> {};

// Follows the whole path on iOS without the Android fixture's setup. Completion is not final here,
// because the machine keeps following the device after the install and returns to downloading when
// the app has gone.
TEST_F(PackageDownloadTest, ASeenInstallCompletesAndARemovalReturnsToDownloading) {
  package(
      map({{"resource_type", "package"}, {"appstore_app_id", "12345"}, {"appstore_app_scheme", "full://"}}));
  use<CloudConfig>().init_config({});
  CloudDownloadStateMachine& machine = use<CloudDownloadStateMachine>();
  std::vector<std::string> states;
  const Spy checked;
  machine.init();
  // Registered after init and before init_game_res, so the list of states begins with initting.
  machine.register_download_state_changed(
      [&](const Value& record) { states.push_back(record["state"].text()); });
  machine.init_game_res(map(), checked);
  settle();
  EXPECT_EQ(show(checked.only()), R"([true,{"state":"downloading"}])");
  machine.start_download();
  settle();
  EXPECT_EQ(machine.current_download_state(), "downloading");
  EXPECT_EQ(cloud_channel(*this).calls("ASYNC_PULL_APPSTORE_DOWNLOAD_PAGE").size(), 1u);

  host().service<DeviceService>().profile().installed_apps.insert("full://");
  wait(Seconds(5));
  EXPECT_EQ(machine.current_download_state(), "complete");
  host().service<DeviceService>().profile().installed_apps.clear();
  wait(Seconds(5));
  EXPECT_EQ(machine.current_download_state(), "downloading");
  // The two downloading entries at the end both follow the removal, so listeners must accept the
  // same state twice in a row.
  EXPECT_EQ(states, (std::vector<std::string>{"initting", "waitting_download", "downloading", "complete",
                                              "downloading", "downloading"}));
}

}  // namespace
}  // namespace vuvodez::test
