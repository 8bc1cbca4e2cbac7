#include "vuvodez/cloud_game/cloud_adapter.h"
#include "tests/cloud_game/cloud_fixture.h"
#include "tests/support/analytics.h"

namespace vuvodez::test {
namespace {

class CloudAdapterTest : public SdkTestOn<Os::kAndroid> {
 protected:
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
  call("cloud_game.cloud_adapter", "set_download_progress", {1, 1e300});
  settle();
  ASSERT_EQ(bars().size(), 1u);
  EXPECT_TRUE(bars()[0].params["text"].has_text()) << show(bars()[0].params);
  EXPECT_EQ(analytics.actions("mini_client_progress_95_tips").size(), 1u);
}

}  // namespace
}  // namespace vuvodez::test
