#include "sandbox/backend/download_service.h"
#include "sandbox/host/disk.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kBase = "https://cdn.example.com/files";

class MultiDownloadTest : public SdkTest {
 protected:
  MVHttpMultiModel& model() { return use<ResModelFactory>().get_http_res_multi_model("test"); }

  // `count` files of a few bytes each, published below "/files/list/".
  Value publish(int count) {
    const Value items = list();
    for (int i = 0; i < count; ++i) {
      const std::string name = concat("f", i, ".bin");
      backend().service<DownloadService>().publish("list/" + name, std::string(100 + i, 'a' + i % 26));
      items.push(map({{"path", "list/" + name}, {"name", name}, {"dest_path", folder()}, {"size", 100 + i}}));
    }
    return items;
  }
  std::string folder() const { return os() == Os::kIos ? "Documents/multi" : "multi"; }

  std::shared_ptr<MVHttpMultiTask> create(const Value& items, const Value& opts = map()) {
    const MVHttpMultiModel::Creation created =
        model().create_task(items, map({{"tag", "list"}, {"base_url", kBase}}), opts, states, progress);
    EXPECT_TRUE(created.task) << created.message;
    return created.task;
  }

  Spy states, progress;
};
VUVODEZ_ON_EVERY_OS(MultiDownloadTest);

TEST_P(MultiDownloadTest, TenRunAtOnceAFailureStopsTheRestAndAStartFetchesWhatIsMissing) {
  const Value items = publish(30);
  backend().script("/files/list/f7.bin", Response::failure(404), Backend::kAlways);
  backend().delay("/files/list/*", 1s, 10);
  const auto task = create(items);
  EXPECT_EQ(task->get_download_state()["state"], "stopped");
  EXPECT_EQ(states.count(), 0u);
  task->start_download();
  wait(0.5s);
  EXPECT_EQ(backend().requests("/files/list/*").size(), 10u);
  wait(30s);

  EXPECT_TRUE(includes(task->get_download_state(), R"({"state":"failed","err_code":404})"));
  EXPECT_EQ(states.last()[0], "failed");

  backend().clear_scripts();
  backend().forget_requests();
  task->start_download();
  wait(30s);
  EXPECT_EQ(task->get_download_state()["state"], "complete");
  EXPECT_LT(backend().requests("/files/list/*").size(), 30u);
  for (const Value& item : items.items()) {
    EXPECT_EQ(disk::size(item["_mv_ext"]["ex_complete_path"].text()), item["size"].integer());
  }

  Spy removed;
  task->remove_download(removed);
  settle();
  EXPECT_EQ(show(removed.only()), "[true]");
  EXPECT_EQ(task->get_download_state()["state"], "idle");
  for (const Value& item : items.items())
    EXPECT_FALSE(disk::size(item["_mv_ext"]["ex_complete_path"].text()));
}

TEST_P(MultiDownloadTest, RefusesWhatCannotBeAList) {
  EXPECT_EQ(model().create_task("x", map(), map(), {}).message, "file_list is not a table(array)");
  EXPECT_EQ(model().create_task(list(), map(), map(), {}).message, "file_list is empty");
}

}  // namespace
}  // namespace vuvodez::test
