/*
 * Checks what the cloud adapter sends to the host's cloud channel and what it counts in the
 * analytics, for the progress bar and for the hand-over to the local game. Every progress report
 * reaches the host, while the tips and the hand-over are counted once. The run mode set by the
 * hand-over is stored, so a later process still finds it.
 */
#include "vuvodez/cloud_game/cloud_adapter.h"
#include "tests/cloud_game/cloud_fixture.h"
#include "tests/support/analytics.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"

namespace vuvodez::test {
namespace {

class CloudAdapterTest : public SdkTestOn<Os::kAndroid> {
 protected:
  // The vendor is packaged at the first use and kept for the later ones, so a test may call this
  // as often as it likes without packaging again or reading the configuration anew.
  CloudAdapter& adapter() {
    if (!packaged_) {
      package_cloud_vendor(*this, map({{"game_product_id", "demo"}}));
      use<CloudConfig>().init_config({});
      packaged_ = true;
    }
    return use<CloudAdapter>();
  }
  std::vector<ChannelCall> bars() { return cloud_channel(*this).calls("SYNC_SET_DOWNLOAD_PROGRESS"); }

  bool packaged_ = false;
};

TEST_F(CloudAdapterTest, TheProgressBarTakesItsTextFromHalfwayAndTheTipsComeOnce) {
  Analytics analytics(*this);
  adapter().set_download_progress(0, 0);
  // The total comes first: 600 of 1000 gives the text for 60%. The report of 0 of 0 above has no
  // percentage to compute and goes out without a text.
  adapter().set_download_progress(1000, 600);
  adapter().set_download_progress(1000, 700);
  adapter().notify_download_progress(map(), 80, "");
  adapter().notify_download_progress(map(), 96);
  adapter().notify_download_progress(map(), 100);
  settle();
  const std::vector<ChannelCall> calls = bars();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(show(calls[0].params), R"({"alpha":128,"downloading_size":0,"total_download_size":0})");
  EXPECT_EQ(calls[1].params["text"], "下载进度:60%");
  EXPECT_EQ(calls[3].params["text"], "");
  EXPECT_EQ(analytics.actions("download_progress_float_windows").size(), 1u);
  EXPECT_EQ(analytics.actions("mini_client_progress_95_tips").size(), 1u);
}

// A model hands over the sizes its host reported: a count far beyond the total is still a whole percent.
TEST_F(CloudAdapterTest, ACountFarBeyondTheTotalStillShowsItsText) {
  Analytics analytics(*this);
  // The percentage would be 1e302, far outside the range of an integer type, and converting such a
  // double is undefined in C++. It has to be bounded before it becomes a number in the text.
  call("cloud_game.cloud_adapter", "set_download_progress", {1, 1e300});
  settle();
  ASSERT_EQ(bars().size(), 1u);
  EXPECT_TRUE(bars()[0].params["text"].has_text()) << show(bars()[0].params);
  EXPECT_EQ(analytics.actions("mini_client_progress_95_tips").size(), 1u);
}

TEST_F(CloudAdapterTest, TheHandOverToLocalPlayHappensOnceAndOutlivesTheProcess) {
  cloud_channel(*this).on("SYNC_START_GAME_ACTIVITY", [](const ChannelCall&) { return true; });
  Analytics analytics(*this);
  adapter().run_local_game();
  adapter().run_local_game();
  settle();
  EXPECT_EQ(cloud_channel(*this).calls("SYNC_START_GAME_ACTIVITY").size(), 1u);
  ASSERT_EQ(cloud_channel(*this).calls("SYNC_SET_CLOUD_VISIBILITY").size(), 1u);
  EXPECT_EQ(show(cloud_channel(*this).calls("SYNC_SET_CLOUD_VISIBILITY")[0].params),
            R"({"visibility":false})");
  EXPECT_EQ(analytics.actions("mini_client_download_source_startup").size(), 1u);
  EXPECT_EQ(use<CloudStat>().get_mobile_run_mode(), MOBILE_RUN_MODE::MODE_RUN_WITH_LOCAL_RES);

  // After the restart nothing but the stored mode can tell of the hand-over, and the vendor's init
  // then counts it as history and not as a new startup.
  restart();
  Analytics after(*this);
  EXPECT_EQ(use<CloudStat>().get_mobile_run_mode(), MOBILE_RUN_MODE::MODE_RUN_WITH_LOCAL_RES);
  use<CloudGameVendor>().init(VendorOptions(map()), Spy());
  settle();
  EXPECT_EQ(after.actions("mini_client_download_source_history_init").size(), 1u);
}

}  // namespace
}  // namespace vuvodez::test
