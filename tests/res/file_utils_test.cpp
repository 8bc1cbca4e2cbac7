#include "sandbox/host/disk.h"
#include "tests/support/analytics.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/http_res_utils.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class FileUtilsTest : public SdkTest {
 protected:
  std::string place(std::string_view name, std::string_view bytes) {
    const std::string path = full(name);
    disk::make_dirs(disk::local_path(os(), path).parent_path());
    disk::write(disk::local_path(os(), path), bytes);
    return path;
  }
  std::string full(std::string_view name) {
    return use<LocalResStore>().static_get_app_ext_file_dir() + "/copies/" + std::string(name);
  }
  std::optional<std::string> read(const std::string& path) {
    return disk::read(disk::local_path(os(), path));
  }
};
VUVODEZ_ON_EVERY_OS(FileUtilsTest);

// A copy that never touched its destination leaves what stood there; a good one replaces it.
TEST_P(FileUtilsTest, ACopyThatCannotStartKeepsTheDestination) {
  HttpResUtils& utils = use<HttpResUtils>();
  const std::string kept = place("kept.bin", "the game's bytes"), source = place("new.bin", "new bytes");
  disk::make_dirs(disk::local_path(os(), full("folder")));

  EXPECT_FALSE(utils.os_copy(full("missing.bin"), kept));
  EXPECT_EQ(read(kept), "the game's bytes");
  EXPECT_FALSE(utils.os_copy(full("folder"), kept));
  EXPECT_EQ(read(kept), "the game's bytes");
  EXPECT_FALSE(utils.os_copy(kept, kept));
  EXPECT_EQ(read(kept), "the game's bytes");

  EXPECT_TRUE(utils.os_copy(source, kept));
  EXPECT_EQ(read(kept), "new bytes");
  use<Log>().open_log(true);
  EXPECT_TRUE(utils.os_copy(source, full("sub/dir/made.bin")));
  EXPECT_EQ(read(full("sub/dir/made.bin")), "new bytes");
  EXPECT_EQ(logged(concat("begin make_dirs:", full("sub/dir/"), ", result:true, exists:true")), 1);
}

// The download statistics reach a game by name, as their module lists them.
TEST_P(FileUtilsTest, TheDownloadStatisticsAreExported) {
  Analytics analytics(*this);
  use<Log>().open_log(true);
  const Value record = map({{"state", "downloading"}, {"percent", 20}, {"url", "u"}, {"recv_bytes", 5}});
  call("res.http_download_stat", "stat_download_state", {record, 2, -1});
  record.set("percent", 25);
  call("res.http_download_stat", "stat_download_state", {record, 2, -1});
  call("res.http_download_stat", "stat_multi_download_state",
       {map({{"state", "complete"}, {"downloading_size", 2048}, {"duration", 2}}), "m"});
  call("res.http_download_stat", "stat_action_fail", {"a", "t", 5, "bad"});
  call("res.http_download_stat", "stat_action_unimportant", {"b", "t", true, map()});
  call("res.http_download_stat", "log_warn", {"tag", "a warning"});

  const std::vector<Value> sent = analytics.actions("mivo_http_download");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(includes(sent[0], R"({"type":"download_state_changed","progress":20,"downloading_size":5})"));
  EXPECT_TRUE(includes(sent[1], R"({"type":"multi_download_state_changed","speed":1,"model_name":"m"})"));
  EXPECT_TRUE(includes(analytics.action("a"), R"({"code":5,"msg":"bad"})"));
  EXPECT_EQ(analytics.actions("b").size(), 1u);
  EXPECT_EQ(logged("a warning"), 1);
  EXPECT_EQ(variable("res.http_download_stat", "INNER_LOG_LEVEL")["WARN"], 2);
}

// The records of a resource whose key the centre gives as a number are found again under that number.
TEST_P(FileUtilsTest, ANumberedResourceKeyIsSavedAndReadBack) {
  LocalResStore& store = use<LocalResStore>();
  store.static_update_cached_res_info(7, 8, map({{"version", "1"}}), map({{"state", "complete"}}), {});
  EXPECT_EQ(show(store.static_get_local_res_state(7, 8)["using_res_info"]), R"({"version":"1"})");
  store.static_load_all_local_namespace_res();
  EXPECT_EQ(show(store.static_get_local_res_state("7", "8")["res_downloading_info"]),
            R"({"state":"complete"})");
  EXPECT_TRUE(store.static_get_local_res_state(Value(), "8").is_nil());

  // The store's functions reach a game by name.
  EXPECT_EQ(
      show(call("res.mivo_res_type_model", "static_get_local_res_state", {"7", "8"})[0]["using_res_info"]),
      R"({"version":"1"})");
  EXPECT_EQ(call("res.mivo_res_type_model", "static_get_res_path", {"n", "r"})[0], "vuvodez_res/n/r/");
  EXPECT_TRUE(
      call("res.mivo_res_type_model", "static_get_res_version_rela_path", {"n", "r", ".."})[0].is_nil());
  EXPECT_EQ(call("res.mivo_res_type_model", "static_get_res_version_rela_path", {"n", "r", 3})[0],
            "vuvodez_res/n/r/3");
}

}  // namespace
}  // namespace vuvodez::test
