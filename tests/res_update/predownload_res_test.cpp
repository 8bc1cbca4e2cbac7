/*
 * Checks that a pre-download started with no parent package set fails through its callback after
 * the call has returned, and leaves no resource state behind.
 */
#include "vuvodez/res/predownload/predownload_res.h"

#include "tests/support/fixture.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class PredownloadResTest : public SdkTestOn<Os::kAndroid> {};

TEST_F(PredownloadResTest, WithoutAParentPackageThereIsNoResourceToDownload) {
  // Opened before the start because the last check counts a line logged during the run.
  use<Log>().open_log(true);
  Spy done;
  use<PredownloadRes>().start_download(done);
  EXPECT_EQ(done.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(show(done.only()),
            show(Values{false, RESOURCE_UPDATE_ERROR_CODES::RES_KEY_INVALID, "res key not valid:"}));
  EXPECT_TRUE(use<PredownloadRes>().get_res_state().is_nil());
  EXPECT_EQ(logged("check_init failed, decode pack_config failed"), 1);
}

}  // namespace
}  // namespace vuvodez::test
