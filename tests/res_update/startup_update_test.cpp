#include "sandbox/host/disk.h"
#include "tests/support/fixture.h"
#include "tests/support/res_versions.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/model/model_base.h"
#include "vuvodez/runtime/topic_names.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kFacade = "res.vuvodez_res_facade";
constexpr std::string_view kNamespace = "game_res", kKey = "maps";

class StartupUpdateTest : public SdkTest {
 protected:
  // Runs a start-up update of these entries and gives what the completion listener heard.
  Values start_up(const Value& entries, const Value& listeners = map()) {
    Spy complete;
    listeners.set("on_startup_update_complete", complete);
    call(kFacade, "init_startup_res", {Value(), map({{"current_res_info_arr", entries}}), map(), listeners});
    settle();
    return complete.count() ? complete.last() : Values{};
  }
  std::vector<std::string> states() {
    std::vector<std::string> names;
    for (const Values& published : topic.calls()) names.push_back(published[0].text_or(""));
    return names;
  }
  std::string save_dir() const { return os() == Os::kIos ? "Documents/game_maps" : "game_maps"; }
  std::string saved(std::string_view file) {
    const auto root = MivoResModelBase::static_get_storage_path_by_type(sdk(), "internal_app_private");
    return disk::read(concat(root.value_or(""), "/", save_dir(), "/", file)).value_or("<none>");
  }

  Spy topic = listen(topic::bz_startup_update::BZ_STARTUP_UPDATE_STATE_CHANGED);
  ResVersions versions{backend(), std::string(kNamespace), std::string(kKey)};
};
VUVODEZ_ON_EVERY_OS(StartupUpdateTest);

TEST_P(StartupUpdateTest, AnEmptyListStillCompletes) {
  EXPECT_EQ(show(start_up(list())), "[true]");
  EXPECT_EQ(states(), (std::vector<std::string>{"startup_update_preparing", "startup_update_prepare_succ",
                                                "startup_update_ready"}));
  topic.clear();
  EXPECT_EQ(show(start_up(Value())), "[true]");
  EXPECT_EQ(states().back(), "startup_update_ready");
}

TEST_P(StartupUpdateTest, AFullResourceLandsInItsSaveDirectoryAndIsNotFetchedAgain) {
  versions.publish_origin("1.1", {{"a.txt", "alpha"}, {"dir/b.txt", "bravo"}});
  const Value entry = map({{"namespace", kNamespace},
                           {"res_key", kKey},
                           {"version", "1.0"},
                           {"res_type", "bz_game"},
                           {"res_save_base_path", save_dir()}});
  EXPECT_EQ(show(start_up(list({entry}))), "[true]");
  EXPECT_EQ(states(), (std::vector<std::string>{"startup_update_preparing", "startup_update_prepare_succ",
                                                "startup_res_downloading", "startup_res_download_complete",
                                                "startup_res_applying", "startup_res_apply_succ",
                                                "startup_update_ready"}));
  EXPECT_EQ(saved("dir/b.txt"), "bravo");

  restart();
  backend().forget_requests();
  topic = listen(topic::bz_startup_update::BZ_STARTUP_UPDATE_STATE_CHANGED);
  entry.set("version", Value());
  EXPECT_EQ(show(start_up(list({entry}))), "[true]");
  EXPECT_EQ(states().size(), 3u) << testing::PrintToString(states());
  EXPECT_TRUE(backend().requests("/files/").empty());
}

}  // namespace
}  // namespace vuvodez::test
