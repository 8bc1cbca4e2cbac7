/*
 * Drives on-demand resource tags on a simulated iOS host, from single host calls up to the whole
 * download state machine. The tests play the host's part through OdrSdk, reporting progress, loads
 * and errors, then settle and compare what the library requested, stored, counted and passed to
 * its callbacks. The first group works on the vendor, DemandResManager and the asset downloader.
 * The second drives the resource model built on the same tags, and the last reaches that model
 * through CloudDownloadStateMachine. A configuration has to be in place before a list is prepared,
 * and restart() separates what was kept from what lived in memory.
 */
#include "vuvodez/vendors/odr/odr.h"

#include <cmath>
#include "sandbox/host/channels/odr_sdk.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/key_store_service.h"
#include "tests/cloud_game/cloud_fixture.h"
#include "tests/cloud_game/download_fixture.h"
#include "tests/support/analytics.h"
#include "tests/support/page.h"
#include "vuvodez/cloud_game/asset_download_odr.h"
#include "vuvodez/cloud_game/cloud_download_statemachine.h"
#include "vuvodez/cloud_game/cloud_ui.h"
#include "vuvodez/cloud_game/download_utils.h"
#include "vuvodez/cloud_game/odr/demand_res_manager.h"
#include "vuvodez/cloud_game/odr/odr_meters.h"
#include "vuvodez/res/model/res_src/ios_cloud_odr_model.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

// Decimal megabytes, to match the sizes in the default configuration: 100 * kMb is exactly the
// 100000000 given for tag "a". A binary megabyte would break the byte comparisons.
constexpr int64_t kMb = 1'000'000;

// Tests that need the vendor call start() first. Those that check the vendor's own start, or a
// missing configuration, leave it out or do its steps themselves.
class OdrTest : public SdkTestOn<Os::kIos> {
 protected:
  OdrSdk& odr() { return host().service<OdrSdk>(); }
  Channel& channel() { return host().service<ChannelService>().channel("MIVO_ODR"); }
  // The vendor as the registry starts it, and the tag configuration of the cloud meta configuration.
  void start(std::string_view odr_config = R"({"install_time":[{"name":"base","size":5000000}],
      "fast_follow":[{"name":"a","size":100000000},{"name":"b","size":50000000}],
      "on_demand":[{"name":"c","size":25000000}]})") {
    use<OdrVendor>().init(VendorOptions(map()), Spy());
    // Set directly, past the parsing of a cloud configuration, so a test can swap or remove the
    // tag list later while the library runs.
    use<CloudConfig>().ODRConfig = parse(odr_config);
  }
  AssetDownloadOdr& downloader() {
    AssetDownloadOdr& downloader = use<AssetDownloadOdr>();
    downloader.init();
    return downloader;
  }
};

// The second init() neither restarts the vendor nor answers its callback. Priorities are clamped
// to 0..1 before they reach the host: 1.7 becomes 1, -0.2 becomes 0 and infinity becomes 1. A
// clamped value is still sent, hence three calls.
TEST_F(OdrTest, TheVendorHoldsPrioritiesToOneAndStartsOnce) {
  Spy first, second;
  use<OdrVendor>().init(VendorOptions(map()), first);
  use<OdrVendor>().init(VendorOptions(map()), second);
  EXPECT_EQ(first.count(), 1u);
  EXPECT_EQ(second.count(), 0u);
  use<DemandResManager>().set_load_priority("a", 1.7);
  use<DemandResManager>().set_load_priority("a", -0.2);
  use<DemandResManager>().set_load_priority("a", HUGE_VAL);
  const auto calls = channel().calls("SYNC_ODR_SET_PRIORITY");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].params["priority"], 1);
  EXPECT_EQ(calls[1].params["priority"], 0);
  EXPECT_EQ(calls[2].params["priority"], 1);
  EXPECT_EQ(use<OdrStateUtil>().get_state("never"), "STATE_NOT_LOAD");
}

TEST_F(OdrTest, ProgressGoesOutInTenPercentStepsAndOneOnlyForAnAvailableTag) {
  start();
  Analytics analytics(*this);
  Spy observer;
  DemandResManager& manager = use<DemandResManager>();
  manager.init();
  manager.init();  // Registers nothing twice.
  manager.register_progress_observer(observer);
  // The same observer again must not double the deliveries; otherwise the count below would be 10
  // instead of 5.
  manager.register_progress_observer(observer);
  manager.request_res("a", 0, Spy());
  // Observers get these five reports unfiltered, with the repeated 0.12 and the step back to 0.29
  // among them. Thinning out applies to the statistic alone.
  for (const double progress : {0.05, 0.12, 0.12, 0.31, 0.29}) odr().progress("a", progress, 0);
  odr().progress("a", 1, 0);  // Reported after an error: the tag is not there.
  settle();
  EXPECT_EQ(observer.count(), 5u);
  // The load is what makes the tag available, so the final 1 reaches the observer now, as the
  // sixth delivery.
  odr().load("a");
  settle();
  EXPECT_EQ(observer.count(), 6u);
  EXPECT_EQ(show(observer.last()), R"(["a",1])");
  std::vector<int64_t> steps;
  for (const Value& params : analytics.actions("odr_notify_request_progress")) {
    steps.push_back(params["duration"].integer_or(-1));
  }
  // 0.05 is below the first step, 0.12 reports 10, its repeat nothing, 0.31 reports 30, and 0.29
  // falls back without a report. Step 20 is skipped, not made up for. The 100 comes from the load,
  // not from the early report of 1.
  EXPECT_EQ(steps, (std::vector<int64_t>{10, 30, 100}));
  EXPECT_EQ(use<OdrStateUtil>().get_state("a"), "STATE_AVAILABLE");
}

TEST_F(OdrTest, OnlyTheLatestRequestOfATagIsAnsweredAndOnlyOnce) {
  start();
  use<DemandResManager>().init();
  Spy first, second;
  use<DemandResManager>().request_res("a", 0, first);
  // A second request for a tag replaces the callback of the first, which then stays unanswered.
  // The second load finds no callback waiting, so the answer is not repeated.
  use<DemandResManager>().request_res("a", 0, second);
  odr().load("a");
  odr().load("a");
  settle();
  EXPECT_EQ(first.count(), 0u);
  EXPECT_EQ(second.count(), 1u);
  EXPECT_EQ(use<OdrStateUtil>().get_state("a"), "STATE_AVAILABLE");
}

TEST_F(OdrTest, TheSpeedCountsRequestedSizesOverAtLeastOneSecond) {
  start();
  use<DemandResManager>().init();
  Spy speeds;
  use<DemandResManager>().register_download_speed_changed(speeds);
  use<DemandResManager>().request_res("a", 1000, Spy());
  // Size 0 means that no size is known for this tag. Its progress of 0.9 has nothing to be
  // multiplied with and must not distort the sum.
  use<DemandResManager>().request_res("z", 0, Spy());
  odr().progress("a", 0.1, 10'000);
  odr().progress("z", 0.9, 10'200);
  // Half a second after the first report at 10,000 ms, so still under the one-second minimum and
  // no speed is given out. Dividing by such a short span would give wild values.
  odr().progress("a", 0.2, 10'500);
  settle();
  EXPECT_EQ(speeds.count(), 0u);
  // Now 2 s have passed since the first report. The bytes count from zero, not from the first
  // report's 0.1: 0.6 of 1,000 is 600, and 600 / 2 gives 300.
  odr().progress("a", 0.6, 12'000);
  settle();
  EXPECT_EQ(show(speeds.only()), "[300]");  // 600 bytes over 2 s; the unsized tag adds nothing.
  EXPECT_EQ(use<OdrSpeedUtil>().get_current_speed(), 300);
}

TEST_F(OdrTest, AccessFailuresCarryTheHostsCodeAndBody) {
  start();
  // Marks the tag as present on the host without a request, so access can be granted to "a" while
  // "b" is refused.
  odr().available.insert("a");
  Spy granted, refused;
  use<DemandResManager>().access_res("a", granted);
  use<DemandResManager>().access_res("b", refused);
  settle();
  EXPECT_EQ(show(granted.only()[0]), "true");
  // The refusal's second argument carries the host's own code and message, so a caller can tell
  // why access failed.
  EXPECT_TRUE(includes(refused.only()[1], R"({"code":4001,"msg":"tag not available"})"));
}

TEST_F(OdrTest, TagOperationsReachTheHostWithTheirStatisticAndACancelLeavesTheSpeed) {
  start();
  Analytics analytics(*this);
  DemandResManager& manager = use<DemandResManager>();
  manager.init();
  Spy speeds;
  manager.register_download_speed_changed(speeds);
  manager.request_res("t", 1000, Spy());
  // One row for each operation: the member function to call, the word the host must receive, and
  // the statistic that must go out with it.
  struct Case {
    void (DemandResManager::*operation)(const Value&);
    std::string operate, action;
  };
  // The order matters twice: the host's calls are compared with these rows by index, and the
  // cancel has to come before the progress reports at the end of the test.
  const std::vector<Case> cases{
      {&DemandResManager::pause_download, "PAUSE_DOWNLOAD", "odr_pause_request_tag"},
      {&DemandResManager::resume_download, "RESUME_DOWNLOAD", "odr_resume_request_tag"},
      {&DemandResManager::cancel_download, "CANCEL_DOWNLOAD", "odr_cancel_request_tag"},
      {&DemandResManager::end_access_res, "END_ACCESS", "odr_end_access_tag_res"}};
  for (const Case& c : cases) (manager.*c.operation)("t");
  const auto calls = channel().calls("SYNC_ODR_OPERATE_REQUEST");
  ASSERT_EQ(calls.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(show(calls[i].params), concat(R"({"operate":")", cases[i].operate, R"(","tag":"t"})"));
    EXPECT_TRUE(includes(analytics.action(cases[i].action), R"({"type":"t","is_priority_high":"true"})"))
        << cases[i].action;
  }
  // The cancelled tag no longer counts towards the speed.
  odr().progress("t", 0.1, 10'000);
  // Were the tag still counted, 0.9 of its 1,000 bytes over 2 s would give out a speed of 450.
  odr().progress("t", 0.9, 12'000);
  settle();
  EXPECT_EQ(speeds.count(), 0u);
}

TEST_F(OdrTest, TagsLoadOneAfterAnotherAndTheirBytesSurviveARestartOfTheSameVersion) {
  start();
  Spy ok, fail, progress;
  AssetDownloadOdr& loader = downloader();
  loader.register_download_progress_changed(progress);
  // The caller's total of 180 MB is passed on in the progress as it stands; it is not worked out
  // from the tags, whose configured sizes add up to 130 MB.
  loader.download_assets(parse(R"(["a","base","c"])"), 180 * kMb, 0, ok, fail);
  settle();
  // Only the head of the list is requested. The next tag has to wait until the host reports this
  // one loaded.
  EXPECT_EQ(odr().requested, (std::vector<std::string>{"a"}));
  odr().progress("a", 0.25, 0);
  settle();
  EXPECT_EQ(show(progress.last()), show(Values{25 * kMb, 180 * kMb}));
  odr().load("a");
  odr().load("base");  // An install-time tag counts no bytes.
  settle();
  EXPECT_EQ(odr().requested, (std::vector<std::string>{"a", "base", "c"}));
  // "a" adds its full 100 MB and "base" nothing, although the configuration gives it 5 MB, because
  // it sits under install_time.
  EXPECT_EQ(loader.get_downloaded_size(), 100 * kMb);
  EXPECT_EQ(ok.count(), 0u);
  odr().load("c");
  settle();
  EXPECT_EQ(ok.count(), 1u);
  EXPECT_EQ(fail.count(), 0u);
  EXPECT_TRUE(use<DownloadUtils>().check_odr_download_finish());

  // The bytes come back from the store: 100 MB for "a" and 25 MB for "c". With another app version
  // the same record counts for nothing, as the last lines of the test show.
  restart();
  EXPECT_EQ(use<AssetDownloadOdr>().get_downloaded_size(), 125 * kMb);
  host().service<DeviceService>().profile().app_version = "2.0.0";
  restart();
  EXPECT_EQ(use<AssetDownloadOdr>().get_downloaded_size(), 0);
}

// The bytes of tags that the store cannot read are not written over: those reported meanwhile join them once
// it reads again, unless they belong to an older app version.
TEST_F(OdrTest, TagBytesThatCannotBeReadAreNotWrittenOver) {
  // One run keeps the app version, the other changes it between storing the bytes of "a" and
  // reading them again.
  struct Case {
    bool is_app_updated;
    double downloaded;
  };
  // Half of "a" is 50 MB and 0.6 of "c" is 15 MB. With the same version both count, 65 MB; after
  // an update the old 50 MB drop out and 15 MB remain.
  for (const Case& c : {Case{false, 65 * kMb}, Case{true, 15 * kMb}}) {
    SCOPED_TRACE(c.is_app_updated);
    start();
    downloader().download_assets(parse(R"(["a"])"), 125 * kMb, 0, Spy(), Spy());
    odr().progress("a", 0.5, 0);
    settle();
    if (c.is_app_updated) host().service<DeviceService>().profile().app_version = "2.0.0";
    restart();
    start();
    KeyStoreService& stores = host().service<KeyStoreService>();
    // From here the stored 50 MB of "a" cannot be seen. Taking a failed read for an empty store
    // and saving the bytes of "c" over it would lose them.
    stores.fail_reads([] { return true; });
    downloader().download_assets(parse(R"(["c"])"), 125 * kMb, 0, Spy(), Spy());
    odr().progress("c", 0.5, 0);
    settle();
    stores.fail_reads({});
    // One more report after the store reads again, so that the held bytes and the stored ones are
    // joined and saved. It replaces the 0.5 of "c" and is not added to it.
    odr().progress("c", 0.6, 0);
    settle();
    EXPECT_EQ(use<AssetDownloadOdr>().get_downloaded_size(), c.downloaded);
    restart();
    // Read once more after a restart, since the sum above could have come from memory alone.
    EXPECT_EQ(use<AssetDownloadOdr>().get_downloaded_size(), c.downloaded);
  }
}

TEST_F(OdrTest, ATagSizeThatIsNoFiniteNumberCountsNothingAndTheOtherBytesAreStillKept) {
  start();
  // Built from values instead of JSON text, because JSON cannot write an infinite number.
  use<CloudConfig>().ODRConfig =
      map({{"on_demand",
            list({map({{"name", "c"}, {"size", HUGE_VAL}}), map({{"name", "a"}, {"size", 100 * kMb}})})}});
  Spy progress;
  AssetDownloadOdr& loader = downloader();
  loader.register_download_progress_changed(progress);
  loader.download_assets(parse(R"(["c","a"])"), 100 * kMb, 0, Spy(), Spy());
  // Half of infinity is still infinity. Added to the sum once, it would swallow the bytes of every
  // later tag, so "c" has to count as nothing, both in part and when loaded.
  odr().progress("c", 0.5, 0);
  odr().load("c");
  settle();
  odr().progress("a", 0.25, 0);
  settle();
  EXPECT_EQ(show(progress.last()), show(Values{25 * kMb, 100 * kMb}));
  restart();
  EXPECT_EQ(use<AssetDownloadOdr>().get_downloaded_size(), 25 * kMb);
}

// The whole list is checked before anything is requested: "a" is a valid name and stands first,
// yet the host gets no request.
TEST_F(OdrTest, ATagThatIsNoNameFailsTheDownloadAtOnce) {
  start();
  const Spy ok, fail;
  downloader().download_assets(list({"a", map({{"_func_id", 1}})}), 1, 0, ok, fail);
  settle();
  EXPECT_EQ(show(fail.only()), "[" + std::to_string(CLOUD_GAME_ERROR_CODES::PARAMETER_INVALID) +
                                   R"(,"a tag name must be a string"])");
  EXPECT_EQ(ok.count(), 0u);
  EXPECT_TRUE(odr().requested.empty());
}

TEST_F(OdrTest, AnEmptyListFinishesAtOnce) {
  start();
  Analytics analytics(*this);
  Spy ok;
  downloader().download_assets(list(), 0, 0, ok, Spy());
  // Checked without settle(): with no tag to wait for, the success callback runs inside the call
  // itself.
  EXPECT_EQ(ok.count(), 1u);
  EXPECT_EQ(analytics.actions("cloud_odr_download_success").size(), 1u);
  EXPECT_TRUE(use<DownloadUtils>().check_odr_download_finish());
}

TEST_F(OdrTest, OnlyTheLastStartWhilePausedRunsAtTheResume) {
  start();
  Analytics analytics(*this);
  Spy first, second, third;
  downloader().download_assets(parse(R"(["a"])"), 100, 0, first, Spy());
  DownloadUtils& utils = use<DownloadUtils>();
  utils.set_donwload_pause(true);
  // Pausing twice is one pause, so the statistic below is counted once.
  utils.set_donwload_pause(true);
  downloader().download_assets(parse(R"(["b"])"), 100, 0, second, Spy());
  // A paused downloader has room for one held start. "c" takes the place of "b", whose callbacks
  // are dropped and whose tag is not requested.
  downloader().download_assets(parse(R"(["c"])"), 100, 0, third, Spy());
  utils.set_donwload_pause(false);
  settle();
  // "a" was requested before the pause; the resume adds "c" alone.
  EXPECT_EQ(odr().requested, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(analytics.actions("cloud_odr_download_pause").size(), 1u);
  EXPECT_TRUE(includes(analytics.action("cloud_odr_download_resume"), R"({"type":"has_hold_task"})"));
  // A late load of "a" must neither answer the first caller nor move the list of "c" on.
  odr().load("a");  // The earlier loop is over.
  odr().load("c");
  settle();
  EXPECT_EQ(first.count(), 0u);
  EXPECT_EQ(second.count(), 0u);
  EXPECT_EQ(third.count(), 1u);
}

// The pause is set before the downloader exists in this test, so it has to be read from shared
// state at the start. A downloader that learned of pauses by event alone would miss it.
TEST_F(OdrTest, APauseBeforeTheFirstStartHoldsIt) {
  start();
  use<DownloadUtils>().set_donwload_pause(true);
  downloader().download_assets(parse(R"(["a"])"), 100, 0, Spy(), Spy());
  settle();
  EXPECT_TRUE(odr().requested.empty());
  use<DownloadUtils>().set_donwload_pause(false);
  settle();
  EXPECT_EQ(odr().requested, (std::vector<std::string>{"a"}));
}

// A finished download must not make the downloader deaf to a pause: the next start is held like a
// first one and completes after the resume.
TEST_F(OdrTest, AStartPausedAfterAFinishedDownloadRunsAtTheResume) {
  start();
  Spy done, again;
  downloader().download_assets(list(), 0, 0, done, Spy());
  ASSERT_EQ(done.count(), 1u);
  DownloadUtils& utils = use<DownloadUtils>();
  utils.set_donwload_pause(true);
  downloader().download_assets(parse(R"(["a"])"), 100, 0, again, Spy());
  settle();
  EXPECT_TRUE(odr().requested.empty());
  utils.set_donwload_pause(false);
  settle();
  EXPECT_EQ(odr().requested, (std::vector<std::string>{"a"}));
  odr().load("a");
  settle();
  EXPECT_EQ(again.count(), 1u);
}

TEST_F(OdrTest, ErrorsReachTheFailCallbackOnlyUntilTheDownloadFinishes) {
  start();
  Analytics analytics(*this);
  Spy fail;
  downloader().download_assets(parse(R"(["a"])"), 100, 0, Spy(), fail);
  odr().error("a", 7, "broken");
  settle();
  EXPECT_EQ(show(fail.only()), R"([7,"odr download error, tag >> a, code >> 7, message >> broken"])");
  // An error does not end the download. The tag can still load, and that load finishes it.
  odr().load("a");
  settle();
  // With the download finished, neither the low storage nor the pause concerns the caller. The
  // error statistic still counts the low storage, which makes two, while no pause statistic is
  // sent.
  odr().low_space();
  use<DownloadUtils>().set_donwload_pause(true);
  settle();
  EXPECT_EQ(fail.count(), 1u);
  EXPECT_EQ(analytics.actions("cloud_odr_download_error").size(), 2u);
  EXPECT_TRUE(analytics.actions("cloud_odr_download_pause").empty());
}

class OdrModelTest : public OdrTest {
 protected:
  MivoOdrResModel& model() {
    // The cast is not checked at run time. It holds as long as the factory returns this model type
    // for the iOS tag resources.
    return static_cast<MivoOdrResModel&>(*use<ResModelFactory>().get_ios_cloud_odr_model());
  }
  // Reads the state afresh on each call, so it can be used before and after a step.
  Value progress_state() { return model().get_res_state()["res_progress_info"]["state"]; }
};

TEST_F(OdrModelTest, TheTagListAndTotalComeFromTheConfigurationOnce) {
  start(
      R"({"fast_follow":[{"name":"a","size":100},{"name":"b","size":50}],"on_demand":[{"name":"c","size":25}]})");
  EXPECT_EQ(model().get_model_name(), "IOS_CLOUD_ODR_RES-default");
  Spy prepared;
  model().prepare_res_list_for_download("ignored", prepared);
  // The fast_follow tags come before the on_demand ones, each group in its configured order, and
  // the total is 100 + 50 + 25 = 175.
  EXPECT_EQ(show(prepared.last()[1]), R"(["a","b","c"])");
  EXPECT_EQ(prepared.last()[2]["total_size"], 175);
  use<CloudConfig>().ODRConfig = parse(R"({"on_demand":[{"name":"d","size":1}]})");
  model().prepare_res_list_for_download("ignored", prepared);
  // The first result is kept, so a configuration that changes midway cannot swap the list under a
  // running download.
  EXPECT_EQ(show(prepared.last()[1]), R"(["a","b","c"])");

  use<CloudConfig>().ODRConfig = Value();
  Spy refused;
  model().check_res_update(refused);
  EXPECT_EQ(show(refused.last()[0]), "true");  // The kept result.
}

// A tag is a text: an item named otherwise names no tag the host could load, and would hold the download
// for ever. It is left out of the list and the total, as the state check leaves it out.
TEST_F(OdrModelTest, ItemsWithoutATextNameAreLeftOut) {
  use<Log>().open_log(true);
  start(R"({"on_demand":[{"name":"a","size":600},{"name":5,"size":400},{"name":{"x":1},"size":1},
      {"name":"","size":2},{"size":3},"d"]})");
  Spy prepared;
  model().prepare_res_list_for_download("ignored", prepared);
  EXPECT_EQ(show(prepared.last()[1]), R"(["a"])");
  EXPECT_EQ(prepared.last()[2]["total_size"], 600);
  // The five are the number 5, the table, the empty text, the item without a name and the bare
  // "d", which is no table at all. Their sizes stay out of the total of 600 as well.
  EXPECT_EQ(logged("tag item skipped, it names no tag"), 5);
  model().start_download();
  settle();
  odr().load("a");
  settle();
  EXPECT_EQ(odr().requested, (std::vector<std::string>{"a"}));
  EXPECT_EQ(progress_state(), "complete");
}

TEST_F(OdrModelTest, AMissingConfigurationFailsAndIsTriedAgainEverySixSeconds) {
  Spy refused;
  model().check_res_update(refused);
  EXPECT_EQ(show(refused.only()), R"([false,7015002,"_down_file_url_empty error"])");
  // Started without a configuration: the attempt fails, and the model tries again by itself once
  // the configuration is there.
  model().start_download();
  use<CloudConfig>().ODRConfig = parse(R"({"on_demand":[]})");
  Spy states;
  model().register_res_state_listener(states);
  // Five seconds and then one more pin the retry to the sixth second: nothing may happen before
  // it.
  wait(Seconds(5));
  EXPECT_EQ(states.count(), 0u);
  wait(Seconds(1));
  ASSERT_EQ(states.count(), 1u);
  // An empty list completes at once. Its progress is 100 although the total is 0, where a plain
  // division would have no answer.
  EXPECT_TRUE(includes(states.last()[0], R"({"state":"complete","progress":100,"total_size":0})"));
}

TEST_F(OdrModelTest, TagsLoadOneAtATimeLowStorageRetriesAndTheNextStartIsFinished) {
  start(R"({"on_demand":[{"name":"a","size":600},{"name":"b","size":400}]})");
  Spy states;
  model().register_res_state_listener(states);
  Spy local;
  model().check_local_res_state("ignored", local);
  settle();
  EXPECT_EQ(local.only()[0]["state"], "downloading");

  model().start_download();
  model().start_download();  // Absorbed.
  settle();
  EXPECT_EQ(odr().requested, (std::vector<std::string>{"a"}));
  EXPECT_EQ(use<CloudUi>().get_state(), CloudUi::State::BeginDownload);
  odr().progress("a", 0.5, 0);
  settle();
  // Half of the 600 bytes of "a" is 300, which is 30 percent of the total of 1,000 and not 50.
  EXPECT_TRUE(includes(states.last()[0], R"({"state":"downloading","progress":30,"downloading_size":300})"));
  // Low storage ends the attempt but not the download; the next one begins six seconds later with
  // the tag that was running.
  odr().low_space();
  settle();
  wait(Seconds(6));  // A new attempt requests the running tag again.
  EXPECT_EQ(odr().requested, (std::vector<std::string>{"a", "a"}));
  odr().load("a");
  settle();
  EXPECT_EQ(odr().requested, (std::vector<std::string>{"a", "a", "b"}));
  odr().load("b");
  settle();
  EXPECT_EQ(progress_state(), "complete");
  EXPECT_TRUE(includes(states.last()[0], R"({"progress":100,"downloading_size":1000})"));

  restart();
  start(R"({"on_demand":[{"name":"a","size":600},{"name":"b","size":400}]})");
  odr().available.clear();  // After an update the tags may be gone; they were downloaded once.
  Spy after;
  model().check_local_res_state("ignored", after);
  settle();
  // The model goes by its own stored record that the tags were once complete, not by what the host
  // has now.
  EXPECT_EQ(after.only()[0]["state"], "finish");
}

TEST_F(OdrModelTest, TooLittleStorageShowsTheDialogUntilARetryFindsEnough) {
  start(R"({"on_demand":[{"name":"a","size":1000}]})");
  // A tenth on top of the 1,000 bytes is needed, and free storage must exceed 1,100. So 1,100 is
  // refused and 1,101 passes.
  host().service<DeviceService>().profile().free_storage = 1100;  // 1,100 needed: the comparison is strict.
  use<CloudConfig>().SelfStart = true;                            // The stream's pages may show.
  model().start_download();
  settle();
  EXPECT_TRUE(odr().requested.empty());
  host().service<DeviceService>().profile().free_storage = 1101;
  ASSERT_EQ(opened_urls(*this).size(), 1u);
  // The retry measures the storage again, so the free space is raised before the click. The
  // request follows without settle().
  Page(*this).post(R"({"chl":"cloud_game","type":"btn_click_event","params":{"btn_id":"retry"}})");
  EXPECT_EQ(odr().requested, (std::vector<std::string>{"a"}));
  // Only the run that the dialog's retry started reports the retry; a later attempt does not.
  odr().low_space();
  settle();
  wait(Seconds(6));
  EXPECT_EQ(odr().requested, (std::vector<std::string>{"a", "a"}));
  const std::vector<Value> replays = Analytics(*this).actions("storage_not_enough_page_click_replay_return");
  ASSERT_EQ(replays.size(), 1u);
  EXPECT_EQ(replays[0]["result"], true);
}

// Zero free bytes is a reading like any other. Taken for a missing value, it would let the
// download begin on a full device.
TEST_F(OdrModelTest, AFullDeviceShowsTheStorageDialog) {
  start(R"({"on_demand":[{"name":"a","size":1000}]})");
  host().service<DeviceService>().profile().free_storage = 0;
  use<CloudConfig>().SelfStart = true;
  model().start_download();
  settle();
  EXPECT_TRUE(odr().requested.empty());
  EXPECT_EQ(opened_urls(*this).size(), 1u);
}

TEST_F(OdrModelTest, PauseHoldsTheNextAttemptAndSpeedLimitsChangeNothing) {
  start(R"({"on_demand":[{"name":"a","size":1000}]})");
  // Paused before any start: the state is already "stopped", and the start that follows is held
  // until the resume, which requests the tag once.
  model().pause_download();
  EXPECT_EQ(progress_state(), "stopped");
  model().set_download_speed(100);
  model().start_download();
  settle();
  EXPECT_TRUE(odr().requested.empty());
  model().resume_download();
  settle();
  EXPECT_EQ(progress_state(), "downloading");
  EXPECT_EQ(odr().requested, (std::vector<std::string>{"a"}));
}

// The whole road on iOS: the download state machine picks the tag model by the resource type.
class OdrDownloadTest : public CloudDownloadTestOn<Os::kIos> {
 protected:
  OdrSdk& odr() { return host().service<OdrSdk>(); }
  // Starts as the cloud play flow does; `checked` gets the local check.
  CloudDownloadStateMachine& start(const Spy& checked) {
    package(
        map({{"resource_type", "odr"},
             {"odr_config", parse(R"({"on_demand":[{"name":"a","size":600},{"name":"b","size":400}]})")}}));
    // Reads the configuration packaged just above, so package() must come first. The vendor and
    // the configuration must both be ready before the machine checks the local resources.
    use<CloudConfig>().init_config({});
    use<OdrVendor>().init(VendorOptions(map()), Spy());
    CloudDownloadStateMachine& machine = use<CloudDownloadStateMachine>();
    machine.init();
    machine.init_game_res(map(), checked);
    settle();
    return machine;
  }
};

// Repeats the model's retry and restart through the state machine, to show that it passes the
// model's states on under the same words and picks this model for the resource type "odr".
TEST_F(OdrDownloadTest, TagsLoadOneAtATimeALowStorageRetriesAndTheNextStartIsFinished) {
  const Spy checked;
  CloudDownloadStateMachine& machine = start(checked);
  EXPECT_EQ(show(checked.only()), R"([true,{"state":"downloading"}])");
  machine.start_download();
  settle();
  EXPECT_EQ(machine.current_download_state(), "downloading");
  EXPECT_EQ(odr().requested, (std::vector<std::string>{"a"}));
  odr().low_space();
  wait(Seconds(6));
  EXPECT_EQ(odr().requested, (std::vector<std::string>{"a", "a"}));
  odr().load("a");
  settle();
  odr().load("b");
  settle();
  EXPECT_EQ(machine.current_download_state(), "complete");

  restart();
  odr().available.clear();  // Gone after an update of the app; they were all there once.
  const Spy again;
  start(again);
  EXPECT_EQ(show(again.only()), R"([true,{"state":"finish"}])");
}

}  // namespace
}  // namespace vuvodez::test
