// The cloud resource models and the manager that picks one, below the download state machine.
#include "sandbox/host/device_service.h"
#include "sandbox/host/notification_service.h"
#include "tests/cloud_game/download_fixture.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "vuvodez/cloud_game/cloud_download_manager.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/model/res_src/android_cloud_cn_oss_model.h"
#include "vuvodez/res/model/res_src/mivo_install_pkg_model.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

Value press(std::string_view button_id) {
  return map({{"chl", "cloud_game"}, {"type", "btn_click_event"}, {"params", map({{"btn_id", button_id}})}});
}

class AndroidModelTest : public CloudDownloadTestOn<Os::kAndroid> {
 protected:
  // The order matters. The package metadata has to be in place before init_config reads it, and
  // the model is asked for last. Until the model has been built, folder() throws, so a test could
  // not call write() to put files in place beforehand.
  AndroidModelTest() {
    package(map({{"launcher_start", true}, {"self_start", true}}));
    game_.configure();
    use<CloudConfig>().init_config({});
    model();  // It sets the download folder up.
  }
  // The cast is unchecked. It relies on the factory building this very class for the Android
  // package set up in the constructor.
  MivoAnCloudCNResSourceModel& model() {
    return static_cast<MivoAnCloudCNResSourceModel&>(
        *use<ResModelFactory>().get_android_cloud_cn_oss_model());
  }
  // Runs one preparation to its end and returns what it answered: a success flag first, then the
  // files still to fetch, the totals and the progress, or a code and a message on failure. The
  // callback writes into a local, so the answer must arrive within the ten seconds waited here.
  Values prepare() {
    Values answer;
    model().prepare_res_list_for_download("ignored", [&](Args args) { answer = Values(args); });
    wait(Seconds(10));
    return answer;
  }
  Value progress() { return model().get_res_state()["res_progress_info"]; }

  Game game_{world(), device()};
};

// The first file is already on disk with the right content and the second is missing, so the
// answer must tell the two apart: 5 of 8 bytes are present and one file is left.
TEST_F(AndroidModelTest, PreparationsJoinAndLaterOnesAnswerAtOnce) {
  publish_game({{"done.bin", "12345"}, {"todo.bin", "123"}});
  write("done.bin", "12345");
  const Spy first, second;
  model().prepare_res_list_for_download("x", first);
  // No time passes between the two calls, so the second request arrives while the first is still
  // running. It has to share that run, which the single fetch of the list below confirms.
  model().prepare_res_list_for_download("y", second);
  wait(Seconds(10));
  ASSERT_EQ(first.count(), 1u);
  EXPECT_EQ(show(first.only()), show(second.only()));
  const Values answer = first.only();
  EXPECT_TRUE(answer[0].truthy());
  EXPECT_EQ(show(answer[1].sorted_entries().size()), "1");  // Only the file still to fetch.
  EXPECT_TRUE(answer[1].has("todo.bin"));
  EXPECT_EQ(answer[2]["total_size"], 8);
  EXPECT_EQ(answer[3]["downloading_size"], 5);
  EXPECT_EQ(fetches("game_resource_files.json"), 1u);

  const Spy third;
  model().prepare_res_list_for_download("z", third);
  EXPECT_EQ(third.count(), 1u);  // Before any event: the kept answer.
  EXPECT_EQ(third.only()[1], answer[1]);
  EXPECT_EQ(model().get_res_state()["res_update_info"], answer[2]);  // Live, not copied.
}

// A successful preparation is kept and answered again, but a failed one must not be. Otherwise the
// second prepare() would repeat the error even though the address has been set by then.
TEST_F(AndroidModelTest, AnEmptyResourceAddressFailsAndTheNextRequestStartsOver) {
  backend().service<CloudService>().config_reply.set("resourceDownloadUrl", "");
  const Values answer = prepare();
  EXPECT_EQ(show(answer), concat("[false,", CLOUD_GAME_ERROR_CODES::CLOUD_CONFIG_DOWNLOAD_URL_INVALID,
                                 ",\"_down_file_url_empty error\"]"));
  const Value failure = Analytics(*this).action("cloud_mini_check_update_file_list_fail");
  EXPECT_FALSE(failure.has("type"));  // The statistic carries the code and message only.
  EXPECT_EQ(failure["code"], CLOUD_GAME_ERROR_CODES::CLOUD_CONFIG_DOWNLOAD_URL_INVALID);
  // This changes the address in the running configuration only. The backend's reply still holds
  // the empty one.
  use<CloudConfig>().set_remote_urls(std::string(kBase));
  publish_game({{"a.bin", "1"}});
  EXPECT_TRUE(prepare()[0].truthy());
}

// The space needed is what is left to fetch plus a reserve of 200, and it must be strictly less
// than the free space. With 500 bytes left the need is 700, so 700 free is refused and 701 is
// accepted.
TEST_F(AndroidModelTest, TheDiskCheckIsStrictAndItsDialogRetries) {
  publish_game({{"done.bin", std::string(1500, 'd')}, {"todo.bin", std::string(500, 't')}});
  write("done.bin", std::string(1500, 'd'));
  DeviceProfile& device = host().service<DeviceService>().profile();
  device.free_storage = 700;  // 2000 - 1500 + 200 is not below 700.
  const Spy listener;
  model().register_res_state_listener(listener);
  model().start_download();
  wait(Seconds(10));
  // The check comes before any file request, so a refusal costs no traffic.
  EXPECT_EQ(fetches("todo.bin"), 0u);
  Page page(*this);
  EXPECT_TRUE(page.startup_data()["init_params"]["dialog_info"].truthy());
  device.free_storage = 701;
  // The retry button alone resumes the work. The test does not call start_download again, so the
  // dialog's handler has to repeat the disk check and start the attempt.
  page.post(press("retry"));
  wait(Seconds(10));
  EXPECT_EQ(fetches("todo.bin"), 1u);
  EXPECT_TRUE(includes(progress(),
                       R"({"state":"complete","progress":100,"total_size":2000,"downloading_size":2000})"));
  EXPECT_EQ(listener.last()[0]["state"], "complete");
  const std::vector<Value> replays = Analytics(*this).actions("storage_not_enough_page_click_replay_return");
  ASSERT_EQ(replays.size(), 1u);
  EXPECT_EQ(replays[0]["result"], true);
  EXPECT_FALSE(replays[0].has("type"));  // The statistic names no type.

  // A restart drops the objects of the old run. The sizes are then read through a static function
  // that needs no model, so they can only come from what the last run stored.
  restart();
  const Values sizes = MivoAnCloudCNResSourceModel::get_init_res_downloading_size(sdk());
  EXPECT_EQ(show(sizes), "[2000,2000]");
}

TEST_F(AndroidModelTest, AFullDeviceShowsTheStorageDialog) {
  publish_game({{"todo.bin", "123"}});
  host().service<DeviceService>().profile().free_storage = 0;  // A figure of its own, not an unknown one.
  model().start_download();
  wait(Seconds(10));
  // The need here is 3 + 200 = 203 against 0 free. If zero were taken for a missing figure, the
  // check would be skipped and the file requested.
  EXPECT_EQ(fetches("todo.bin"), 0u);
  EXPECT_TRUE(Page(*this).startup_data()["init_params"]["dialog_info"].truthy());
}

// One attempt asks for a failing file four times before it gives up, and the next attempt follows
// six seconds later. The failure code decides whether that attempt reuses the file list or fetches
// it again.
TEST_F(AndroidModelTest, AFailedAttemptRetriesAfterSixSecondsAndRefetchesTheListUnlessItsCodeKeepsIt) {
  publish_game({{"a.bin", "aaaa"}, {"b.bin", "bb"}});
  // This makes b.bin a directory, so the downloaded file cannot be put at that path although the
  // server delivers it correctly.
  write("b.bin/inside", "x");  // b.bin cannot take its place: 7001004 keeps the list.
  model().start_download();
  wait(Seconds(5));
  EXPECT_EQ(fetches("b.bin"), 4u);
  wait(Seconds(4.5));
  EXPECT_EQ(fetches("b.bin"), 5u);  // A new attempt, 6 s after the last failure, over the same list.
  EXPECT_EQ(fetches("game_resource_files.json"), 1u);

  // The obstacle goes first, so that the failures that follow come from the server's 404 and no
  // longer from the local disk.
  std::filesystem::remove_all(local("b.bin"));
  // Only four replies are scripted. After them the backend serves b.bin again, which lets a later
  // attempt finish.
  backend().script("/files/game/b.bin", Response::failure(404), 4);
  wait(Seconds(12));
  EXPECT_EQ(fetches("game_resource_files.json"), 2u);  // 404: backed up and fetched again.
  EXPECT_EQ(Analytics(*this).action("download_fail_redownload_file_list")["type"], 404);  // The code itself.
  wait(Seconds(20));
  EXPECT_EQ(progress()["state"], "complete");
  EXPECT_EQ(read("b.bin"), "bb");
}

// The size in the list is right and only the checksum is wrong, so the mismatch cannot be noticed
// before the file has been downloaded in full.
TEST_F(AndroidModelTest, AChecksumMismatchUnderAStaleListHasTheListFetchedAgain) {
  publish_list(parse(R"([{"file":"a.bin","size":4,"md5":"00000000000000000000000000000000"}])"));
  backend().service<DownloadService>().publish("game/a.bin", "aaaa");
  model().start_download();
  wait(Seconds(5));
  EXPECT_EQ(fetches("a.bin"), 4u);
  // The list is replaced during the six-second pause between attempts. The next attempt must fetch
  // it again, because judging a.bin by the old checksum would fail forever.
  publish_game({{"a.bin", "aaaa"}});  // The mended list.
  wait(Seconds(10));
  EXPECT_EQ(fetches("game_resource_files.json"), 2u);
  EXPECT_EQ(progress()["state"], "complete");
}

// A pause set before the start does not refuse the start. The attempt begins and reports
// downloading, but its file requests are held back until resume_download. The pause is a flag
// beside the state, not a state of the model.
TEST_F(AndroidModelTest, StartingTwiceOrWhilePausedStartsOneAttempt) {
  publish_game({{"a.bin", "aaaa"}});
  model().pause_download();
  model().start_download();
  model().start_download();
  EXPECT_TRUE(model().is_download_paused());
  EXPECT_EQ(progress()["state"], "downloading");
  wait(Seconds(10));
  EXPECT_EQ(fetches("a.bin"), 0u);  // Held by the pause.
  model().resume_download();
  wait(Seconds(5));
  // One fetch after two starts shows that the second start joined the running attempt.
  EXPECT_EQ(fetches("a.bin"), 1u);
  EXPECT_EQ(progress()["state"], "complete");
}

// A forced limit of -1 hides the ordinary limit without replacing it. The 250 set in the meantime
// is remembered and shows once the forced value is removed.
TEST_F(AndroidModelTest, SpeedLimitsGoToLaterRequestsAndTheHostUnlessFullSpeedIsOpen) {
  CloudConfig& config = use<CloudConfig>();
  model().set_download_speed(300);
  EXPECT_EQ(config.get_http_kps_limit(), 300);
  config.force_http_kps_limit(-1);
  model().set_download_speed(250);
  EXPECT_EQ(config.get_http_kps_limit(), -1);
  config.force_http_kps_limit(std::nullopt);
  EXPECT_EQ(config.get_http_kps_limit(), 250);
  Analytics analytics(*this);
  // Two speeds were set and each left a different event: 300 was passed on as an update, while 250
  // met the open full speed and was reported as unlimited.
  EXPECT_EQ(analytics.actions("cloud_notify_speed_update").size(), 1u);
  EXPECT_EQ(analytics.actions("cloud_speed_no_limit").size(), 1u);
}

// The model's lines carry its own name as their tag.
TEST_F(AndroidModelTest, ItsLinesCarryTheModelsName) {
  use<Log>().open_log(true);
  // A speed that is not a number is skipped, which is the shortest way to make the model write a
  // line.
  model().set_download_speed("fast");
  EXPECT_EQ(logged("]MivoAnCloudCNResSourceModel#set_download_speed skip"), 1);
}

// No file list is published here, so the 1048576 bytes can only come from the configuration, and
// only after an update check has brought it in.
TEST_F(AndroidModelTest, TheStateAnswersTheConfiguredSizeUntilOneIsLearnt) {
  EXPECT_EQ(model().get_res_state()["res_update_info"]["total_size"], 0);
  const Spy updated;
  model().check_res_update(updated);
  settle();
  EXPECT_TRUE(updated.only()[0].truthy());
  EXPECT_EQ(model().get_res_state()["res_update_info"]["total_size"], 1048576);
}

// A configured size that is no size in bytes counts as none: no infinity or negative reaches the records.
TEST_F(AndroidModelTest, AConfiguredSizeThatIsNoSizeCountsAsNone) {
  // The first text overflows a double to infinity, the second is negative, and the third is 2^63,
  // one more than a signed 64-bit integer can hold.
  for (const std::string_view size : {"1e999", "-1", "9223372036854775808"}) {
    SCOPED_TRACE(size);
    backend().service<CloudService>().config_reply.set("resourceSizeBytes", size);
    // Each round needs a fresh run, since a size learnt in the round before would hide the result
    // of this one.
    restart();
    use<CloudConfig>().init_config({});
    const Spy updated;
    model().check_res_update(updated);
    settle();
    EXPECT_TRUE(updated.only()[0].truthy());
    EXPECT_EQ(model().get_res_state()["res_update_info"]["total_size"], 0);
  }
}

// The model's module offers the check states of model and source and the sizes the last run saved.
TEST_F(AndroidModelTest, TheModuleOffersItsTablesAndTheSavedSizes) {
  for (const std::string_view module :
       {"res.android_cloud_cn_oss_model", "res.android_cloud_cn_oss_source"}) {
    EXPECT_EQ(show(variable(module, "FILE_LIST_CHECK_STATE")),
              R"({"CHECKING":"checking","CHECK_FINISHED":"check_finished","UNDEFINED":"undefined"})")
        << module;
  }
  // The function is looked up through the module catalog, as a caller outside C++ would reach it.
  // It reads the stored sizes on each call, so the same callback answers zeros first and 8 of 8
  // later.
  const Callback saved =
      sdk().catalog().find("res.android_cloud_cn_oss_model")->function("get_init_res_downloading_size");
  EXPECT_EQ(show(saved()), "[0,0]");
  publish_game({{"a.bin", "12345"}, {"b.bin", "123"}});
  model().start_download();
  wait(Seconds(10));
  EXPECT_EQ(progress()["state"], "complete");
  EXPECT_EQ(show(saved()), "[8,8]");  // Total, then downloaded.
}

// --- The manager ---

class DownloadManagerTest : public AndroidModelTest {};

// Before init the manager holds no model to pass a limit to. The same call takes effect
// afterwards, so a caller has to repeat an early limit itself.
TEST_F(DownloadManagerTest, ALimitBeforeInitReachesNoModel) {
  CloudDownloadManager& manager = use<CloudDownloadManager>();
  manager.set_download_limit(300);
  EXPECT_NE(use<CloudConfig>().get_http_kps_limit(), 300);
  manager.init();
  manager.set_download_limit(300);
  EXPECT_EQ(use<CloudConfig>().get_http_kps_limit(), 300);
}

// The switch is checked when the download starts, even though init has run. The refusal is
// reported as an event and leaves the state undefined.
TEST_F(DownloadManagerTest, ADisabledDownloadIsNotStarted) {
  use<CloudConfig>().disable_download();
  CloudDownloadManager& manager = use<CloudDownloadManager>();
  manager.init();
  manager.start_download();
  EXPECT_EQ(manager.current_download_state(), "undefined");
  EXPECT_TRUE(includes(Analytics(*this).action("cloud_start_download_state"),
                       R"({"type":"disable","result":false})"));
}

// Two conditions keep the progress notification away: first the state is undefined because nothing
// has started, then the notification is switched off during a real download. The listener hears of
// the progress in both cases.
TEST_F(DownloadManagerTest, ProgressIsPresentedOnlyWhenDefinedAndSwitchedOn) {
  publish_game({{"a.bin", "aaaa"}});
  CloudDownloadManager& manager = use<CloudDownloadManager>();
  manager.init();
  const Spy listener;
  manager.register_download_progress_listener(listener);
  const Spy prepared;
  manager.prepare_game_res_config(prepared);
  wait(Seconds(10));
  // The manager flattens the model's answer: where the model gives records, the total and the
  // downloaded size arrive here as plain numbers.
  EXPECT_EQ(show(prepared.only()[2]), "4");
  EXPECT_EQ(show(prepared.only()[3]), "0");
  EXPECT_EQ(listener.only()[0]["state"], "undefined");
  EXPECT_TRUE(host().service<NotificationService>().progress().empty());
  use<CloudConfig>().set_download_progress_notification_enabled(false);
  manager.start_download();
  wait(Seconds(10));
  EXPECT_EQ(listener.last()[0]["state"], "complete");
  EXPECT_TRUE(host().service<NotificationService>().progress().empty());
  EXPECT_EQ(show(manager.get_init_res_downloading_size()), "[4,4]");
}

class NoModelTest : public CloudDownloadTest {};
VUVODEZ_ON_EVERY_OS(NoModelTest);

// The manager must stay usable without a model. The state check answers disable at once, a start
// does nothing, and requests that need a model get an error.
TEST_P(NoModelTest, AnUnknownResourceTypeLeavesNoModelAndAnswersDisable) {
  use<CloudConfig>().ResourceType = "other";
  CloudDownloadManager& manager = use<CloudDownloadManager>();
  manager.init();
  const Spy checked;
  manager.check_game_res_state(checked);
  EXPECT_EQ(show(checked.only()), R"([{"state":"disable"}])");
  manager.start_download();
  EXPECT_EQ(manager.current_download_state(), "undefined");

  // What only a model could answer fails, once and later, rather than never.
  const Spy updated, prepared;
  manager.check_game_res_update(updated);
  manager.prepare_game_res_config(prepared);
  // The refusals must not arrive inside the calls themselves, so a caller can finish its own setup
  // before its callback runs.
  EXPECT_EQ(updated.count() + prepared.count(), 0u);
  settle();
  const std::string refusal = concat("[false,", CLOUD_GAME_ERROR_CODES::NOT_SUPPORT,
                                     R"(,"no resource model for this resource type"])");
  EXPECT_EQ(show(updated.only()), refusal);
  EXPECT_EQ(show(prepared.only()), refusal);
}

// --- The store package ---

class InstallPkgModelTest : public CloudDownloadTestOn<Os::kIos> {
 protected:
  InstallPkgModelTest() {
    package(map({{"resource_type", "package"},
                 {"appstore_app_id", "12345"},
                 {"appstore_app_scheme", "fullgame://"},
                 {"install_pkg_name", "com.example.full"}}));
    use<CloudConfig>().init_config({});
  }
  // The cast is unchecked here too and depends on the factory building the store package model.
  MivoInstallPkgSourceModel& model() {
    return static_cast<MivoInstallPkgSourceModel&>(*use<ResModelFactory>().get_install_pkg_model());
  }
};

// With a store package nothing is downloaded by the model itself. It opens the store page and then
// watches whether the app's scheme becomes known to the device, so the state can go back when the
// app is removed.
TEST_F(InstallPkgModelTest, AnInstallCompletesTheDownloadAndARemovalUndoesIt) {
  EXPECT_EQ(model().get_model_name(), "mivo_res_model_base");
  const Spy updated, prepared, checked, listener;
  model().check_res_update(updated);
  model().check_res_update(updated);
  // Read before any settle(), so the repeated check is answered at once. The total is 0 because no
  // size is known for a store package.
  EXPECT_EQ(show(updated.calls().back()), R"([true,{"check_update_result":true,"total_size":0}])");
  // An empty callback has to be accepted, and it must not spoil the answer of the next request.
  model().prepare_res_list_for_download("x", {});
  model().prepare_res_list_for_download("x", prepared);
  EXPECT_EQ(show(prepared.only()[1]), "[]");
  model().check_local_res_state("x", checked);
  EXPECT_EQ(checked.only()[0]["state"], "downloading");

  model().register_res_state_listener(listener);
  model().start_download();
  settle();
  EXPECT_EQ(cloud_channel(*this).calls("ASYNC_PULL_APPSTORE_DOWNLOAD_PAGE").size(), 1u);
  EXPECT_EQ(model().get_res_state()["res_progress_info"]["state"], "downloading");
  model().pause_download({});
  model().set_download_speed(100);
  // Neither the pause nor the speed limit changes the state, as the store carries out the
  // transfer.
  EXPECT_EQ(model().get_res_state()["res_progress_info"]["state"], "downloading");

  host().service<DeviceService>().profile().installed_apps.insert("fullgame://");
  wait(Seconds(5));
  EXPECT_EQ(show(listener.only()[0]),
            R"({"downloading_size":0,"progress":0,"speed":0,"state":"complete","total_size":0})");
  EXPECT_EQ(model().get_res_state()["res_downloading_info"]["state"], "complete");
  host().service<DeviceService>().profile().installed_apps.clear();
  wait(Seconds(5));
  // Ten seconds of watching brought two notices, one for the install and one for the removal.
  EXPECT_EQ(listener.count(), 2u);
  EXPECT_EQ(listener.last()[0]["state"], "downloading");
}

// Its name is the model base's, its lines carry a tag of its own.
TEST_F(InstallPkgModelTest, ItsLinesCarryATagOfItsOwn) {
  use<Log>().open_log(true);
  model();
  EXPECT_EQ(logged("]MivoInstallPkgSourceModel#MivoInstallPkgSourceModel built"), 1);
}

TEST_F(InstallPkgModelTest, AnInstalledPackageChecksAsFinished) {
  host().service<DeviceService>().profile().installed_apps.insert("fullgame://");
  const Spy checked;
  model().check_local_res_state("x", checked);
  // The local check says finish where the progress record says complete. The two use different
  // words for the same outcome, so they cannot be compared directly.
  EXPECT_EQ(checked.only()[0]["state"], "finish");
}

}  // namespace
}  // namespace vuvodez::test
