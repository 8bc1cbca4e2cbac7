// The business view of the download at start-up: the course that each resource state takes.
#include <string>
#include <vector>

#include "tests/cloud_game/download_fixture.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "vuvodez/cloud_game/asset_download_default.h"
#include "vuvodez/cloud_game/cloud_biz_download.h"
#include "vuvodez/cloud_game/cloud_free_data_pkg.h"
#include "vuvodez/cloud_game/cloud_manager.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez::test {
namespace {

// Brings a device up to the point where the business download can be initialised. The static
// configuration request is settled before AssetDownloadDefault starts, so its answer is in by
// then. The business init itself is left to start(), so that a test can still change stored state
// and settings first.
class DownloadBizTest : public CloudDownloadTestOn<Os::kAndroid> {
 protected:
  DownloadBizTest() {
    package();
    game_.configure();
    use<CloudConfig>().init_config({});
    use<Sysinfo>().network_monitor_start();
    publish_static_config(*this, map({{"free_flow_open", false}}));
    use<CloudFreeDataPkg>().init();
    use<CloudApis>().get().request_cloud_static_config(Spy());
    settle();
    use<AssetDownloadDefault>().init();
  }
  // An older install had finished; the newer list leaves `remaining` bytes to fetch, against a limit of 5.
  void installed_with_update(int remaining) {
    use<CloudConfig>().UPDATING_WITH_CONNECT_LIMIT = 5;
    // old.bin is listed with the same bytes that are written below, so just new.bin is left to
    // fetch, and its length alone decides whether the update is within the limit.
    publish_game({{"old.bin", "o"}, {"new.bin", std::string(remaining, 'n')}});
    write("old.bin", "o");
    stored_state("0.9.0");
  }
  // The recorded finish counts for one version: stored as 1.0.0 it leads straight to
  // game_res_ready, stored as 0.9.0 with a file missing it leads to an update.
  void stored_state(std::string_view version) {
    LazyKeyStore(sdk(), "CLOUD_GAME_RES_STATE_INFO", {.is_json = true, .permanent = false})
        .set(map({{"state", "finish"}, {"ver_name", version}}));
  }
  // The business states that the listener saw, each once in order.
  std::vector<std::string> start() {
    CloudDownloadBiz& biz = use<CloudDownloadBiz>();
    // Registered before init so that initting is seen. Notices that repeat the last state are
    // folded into one entry, so the expected courses don't depend on how often a state is
    // reported.
    biz.register_download_biz_state_change_listener([this](const Value&, const Value& record) {
      const std::string state = record["state"].text_or("");
      if (states.empty() || states.back() != state) states.push_back(state);
    });
    biz.init(map(), inited);
    settle();
    return states;
  }

  Game game_{world(), device()};
  Spy inited;
  std::vector<std::string> states;
};

// One start-up and what it must lead to. A negative `remaining` is a mark, not a size, and -2
// skips both preparations in the test body.
struct Course {
  const char* name;
  int remaining;                    // Bytes of an update; -1 for none, -2 for nothing installed.
  std::vector<std::string> states;  // Either update downloads at full speed and completes.
  const char* init_answer;
  const char* quick_update_type;  // Of "cloud_res_state_update_only_down", or none.
};

class DownloadCourseTest : public DownloadBizTest, public testing::WithParamInterface<Course> {};

TEST_P(DownloadCourseTest, EachStartUpStateTakesItsCourse) {
  const Course& c = GetParam();
  if (c.remaining >= 0) installed_with_update(c.remaining);
  if (c.remaining == -1) stored_state("1.0.0");
  Analytics analytics(*this);
  EXPECT_EQ(start(), c.states);
  // Init answers once, with the state found at start-up: both updates say updating here although
  // they end in game_res_ready.
  EXPECT_EQ(show(inited.only()), c.init_answer);
  const std::vector<Value> quick = analytics.actions("cloud_res_state_update_only_down");
  ASSERT_EQ(quick.size(), c.quick_update_type ? 1u : 0u);
  if (c.quick_update_type) {
    EXPECT_EQ(quick[0]["type"], c.quick_update_type);
  }
}

// With the limit at 5, an update of 5 bytes is still within it and takes quick_updating, while 6
// bytes go to download_with_play. The names become part of the test names, so they must be unique
// and valid there.
INSTANTIATE_TEST_SUITE_P(
    Courses, DownloadCourseTest,
    testing::Values(
        Course{"complete", -1, {"initting", "game_res_ready"}, R"([true,{"state":"finish"}])", nullptr},
        Course{"at_the_limit",
               5,
               {"initting", "quick_updating", "game_res_ready"},
               R"([true,{"state":"updating"}])",
               "5"},
        Course{"one_byte_more",
               6,
               {"initting", "download_with_play", "game_res_ready"},
               R"([true,{"state":"updating"}])",
               nullptr},
        Course{"nothing_installed",
               -2,
               {"initting", "download_with_play"},
               R"([true,{"state":"downloading"}])",
               nullptr}),
    [](const testing::TestParamInfo<Course>& info) { return std::string(info.param.name); });

TEST_F(DownloadBizTest, DisabledDownloadsAnswerTrueAloneAndCompleteOnTheGamesWord) {
  // Set before start(), since init picks the course. The state then stays at download_disable
  // until on_game_res_ready() is called.
  use<CloudConfig>().DisableDownload = true;
  EXPECT_EQ(start(), (std::vector<std::string>{"initting", "download_disable"}));
  EXPECT_EQ(show(inited.only()), "[true]");
  use<CloudDownloadBiz>().on_game_res_ready();
  EXPECT_EQ(use<CloudDownloadBiz>().current_state(), "game_res_ready");
}

TEST_F(DownloadBizTest, TheDownloadsTablesAreOfferedAsTheDownloadMachineHasThem) {
  use<CloudDownloadBiz>();
  const ExportTable& biz = *sdk().catalog().find("cloud_game.cloud_biz_download_statemachine");
  const ExportTable& download = *sdk().catalog().find("cloud_game.cloud_download_statemachine");
  // The two modules name some tables differently, such as DOWNLOAD_STRATEGY for
  // DOWNLOAD_STRATEGYS, so a rename on either side must be followed here.
  const struct {
    const char* name;
    const char* from;
  } cases[] = {{"DOWNLOAD_STATES", "STATES"},
               {"DOWNLOAD_STRATEGY", "DOWNLOAD_STRATEGYS"},
               {"DOWNLOAD_STATE_INFO_KEY", "STATE_INFO_KEY"},
               {"STARTUP_RES_STATE", "STARTUP_RES_STATE"}};
  for (const auto& c : cases) {
    EXPECT_EQ(show(biz.variable(c.name)), show(download.variable(c.from))) << c.name;
    EXPECT_TRUE(download.variable(c.from).is_map()) << c.from;
  }
}

// After an app update of a self-started app: within the limit the updating dialog holds the player, beyond it
// cloud play is offered; either way the update downloads at full speed and its finish dialog starts the local
// game.
struct UpdateRoad {
  int remaining;
  const char* first_scene;
};

class UpdateRoadTest : public DownloadBizTest, public testing::WithParamInterface<UpdateRoad> {};

TEST_P(UpdateRoadTest, TheUpdateDownloadsAtFullSpeedAndItsFinishDialogStartsTheLocalGame) {
  installed_with_update(GetParam().remaining);
  // Holds new.bin back for 5 seconds so that the look after 1 second finds the first dialog still
  // up; the further 10 seconds end at 11, well past the delay.
  backend().delay("/files/game/new.bin", Seconds(5));
  cloud_channel(*this).on("SYNC_START_GAME_ACTIVITY", [](const ChannelCall&) { return true; });
  // Copied so that the two settings reach init_mode without changing the table held by
  // CloudConfig.
  Value meta = deep_copy(use<CloudConfig>().get_cloud_meta_config());
  meta.set("cloud_game_mode", "mobile");
  meta.set("launcher_start", true);
  use<CloudManager>().init_mode(meta);
  wait(Seconds(1));
  EXPECT_EQ(Page(*this).startup_data()["init_params"]["dialog_info"]["scene"], GetParam().first_scene);
  // -1 stands for no limit, and it is expected on both roads, also while cloud play is being
  // offered.
  EXPECT_EQ(use<CloudConfig>().get_http_kps_limit(), -1);
  wait(Seconds(10));
  Page page(*this);
  EXPECT_EQ(page.startup_data()["init_params"]["dialog_info"]["scene"], "download_finish_1");
  page.post(map({{"chl", "cloud_game"}, {"type", "btn_click_event"}, {"params", map({{"btn_id", "1"}})}}));
  wait(Seconds(1));
  EXPECT_EQ(cloud_channel(*this).calls("SYNC_START_GAME_ACTIVITY").size(), 1u);
  EXPECT_TRUE(cloud_channel(*this).calls("ASYNC_START_CLOUD_GAME").empty());
}

// 5 equals the limit set by installed_with_update(), and 6 is one byte over it.
INSTANTIATE_TEST_SUITE_P(Limit, UpdateRoadTest,
                         testing::Values(UpdateRoad{5, "resource_update_tips_1"},
                                         UpdateRoad{6, "resource_update_tips_2"}));

}  // namespace
}  // namespace vuvodez::test
