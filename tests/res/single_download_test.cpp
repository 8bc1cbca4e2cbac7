#include "sandbox/backend/download_service.h"
#include "sandbox/host/disk.h"
#include "tests/files/samples.h"
#include "tests/support/fixture.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

class SingleDownloadTest : public SdkTest {
 protected:
  MivoHttpDownloadModel& model() { return use<ResModelFactory>().get_http_res_model("test"); }

  std::shared_ptr<MivoHttpDownloadTask> create(const Value& file_ext, const Value& opts = map()) {
    const MivoHttpDownloadModel::Creation created =
        model().create_task(url, file_ext, opts, states, progress);
    EXPECT_TRUE(created.task) << created.message;
    return created.task;
  }

  std::vector<std::string> state_names() const {
    std::vector<std::string> names;
    for (const Values& call : states.calls()) names.push_back(call[0].text());
    return names;
  }

  const std::string url = backend().service<DownloadService>().publish("big.bin", large_sample());
  // iOS keeps downloads below the container's Documents, Library or tmp.
  const Value file = map({{"name", "big.bin"},
                          {"dest_path", os() == Os::kIos ? "Documents/res" : "res"},
                          {"md5", kLargeSampleMd5},
                          {"size", 500000}});
  Spy states, progress;
};
VUVODEZ_ON_EVERY_OS(SingleDownloadTest);

TEST_P(SingleDownloadTest, DownloadsVerifiesAndRenamesThenIsCompleteAtCreation) {
  const auto task = create(file);
  task->start_download();
  settle();

  ASSERT_EQ(state_names().front(), "downloading");
  EXPECT_EQ(state_names().back(), "complete");
  const std::string path = task->get_download_state()["file_path"].text();
  EXPECT_EQ(disk::md5(path), kLargeSampleMd5);
  EXPECT_FALSE(disk::size(path + "_dl_bak_"));

  backend().forget_requests();
  Spy later;
  const auto again = model().create_task(url, file, map(), later, {}).task;
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get_download_state()["state"], "complete");
  again->start_download();
  settle();
  EXPECT_EQ(later.only()[0], "complete");
  EXPECT_TRUE(backend().requests("/files/*").empty());
}

}  // namespace
}  // namespace vuvodez::test
