// The records of namespace resources survive a kill at any moment: between any two changes to files of an
// update, the next start finds the records from before the update or from after it, and never loses the
// version in use. A record file that is torn all the same is logged as corrupt.
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "sandbox/host/disk.h"
#include "tests/support/fixture.h"
#include "tests/support/res_versions.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/res/model/res_src/res_source_model.h"
#include "vuvodez/res/resources.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kNamespace = "game_res", kKey = "maps";

class StoredRecordsTest : public SdkTest {
 protected:
  Resources& res() { return use<Resources>(); }
  LocalResStore& store() { return use<LocalResStore>(); }

  // Downloads a version and publishes it as in use.
  void complete_in_use(std::string_view version) {
    versions.publish_origin(version, files);
    const Value opts = map({{"res_save_base_path", "game_maps"}});
    Spy checked, done;
    res().check_namespace_res_update(kNamespace, kKey, map(), opts, checked);
    settle();
    res().confirm_update_namespace_res(kNamespace, kKey, version, map(), opts, done, {}, {});
    settle();
    ASSERT_EQ(done.only()[0], true) << show(done.only());
    res().publish_using_res_version(kNamespace, kKey, version, "", "");
  }

  // The records of the resource, and of every other, as the next start reads them: the record in use, and
  // the one of downloads.
  struct Found {
    std::string in_use, downloads, others;
  };
  Found records_after_restart() {
    restart();
    const Value all = deep_copy(store().static_get_all_local_namespace_res());
    const Value record = all[kNamespace][kKey];
    if (record.is_map()) all[kNamespace].erase(kKey);
    const Value downloads = record.is_map() ? deep_copy(record) : map();
    downloads.erase("using_res_info");
    return {show(record["using_res_info"]), show(downloads), show(all)};
  }

  ResVersions versions{backend(), std::string(kNamespace), std::string(kKey)};
  const ResVersions::Files files{{"a.txt", "alpha"}, {"dir/b.txt", "bravo"}};
};
VUVODEZ_ON_EVERY_OS(StoredRecordsTest);

// Two updates: one changes the records of a resource, the other adds a resource, and so the lists of names.
TEST_P(StoredRecordsTest, AKillBetweenAnyTwoFileChangesOfAnUpdateLeavesEachRecordFromBeforeOrAfter) {
  complete_in_use("1.0");
  store().static_update_cached_res_info("sounds", "voices", map({{"version", "7"}}), {}, {});
  const Value after = deep_copy(store().static_get_local_res_state(kNamespace, kKey));
  after.set("using_res_info", map({{"version", "1.1"}}));
  after["res_downloading_info"].set("version", "1.1");
  const std::function<void()> updates[] = {
      [&] {
        store().static_update_cached_res_info(kNamespace, kKey, after["using_res_info"],
                                              after["res_downloading_info"], after["res_progress_info"]);
      },
      [&] {
        store().static_update_cached_res_info("sounds", "music", map({{"version", "2"}}), {}, {});
      },
  };
  const std::filesystem::path records = store().static_get_app_ext_file_dir() + "/vuvodez_res";
  const std::filesystem::path kept = records.string() + ".kept";
  std::filesystem::copy(records, kept, std::filesystem::copy_options::recursive);
  const auto start_from_kept = [&] {
    std::filesystem::remove_all(records);
    std::filesystem::copy(kept, records, std::filesystem::copy_options::recursive);
  };

  for (const std::function<void()>& update : updates) {
    start_from_kept();
    const Found old_records = records_after_restart();
    update();
    const Found new_records = records_after_restart();
    ASSERT_TRUE(old_records.in_use != new_records.in_use || old_records.others != new_records.others);
    const auto is_old_or_new = [](const std::string& found, const std::string& old, const std::string& now) {
      return found == old || found == now;
    };

    int kills = 0;
    for (int64_t nth = 1;; ++nth) {
      start_from_kept();
      restart();
      const int64_t start = host().file_changes();
      host().kill_at_file_change(nth);
      update();
      if (host().file_changes() - start < nth) break;  // The update made fewer changes: no kill landed.
      ++kills;
      const Found found = records_after_restart();
      SCOPED_TRACE(concat("killed at change ", nth));
      EXPECT_TRUE(is_old_or_new(found.in_use, old_records.in_use, new_records.in_use)) << found.in_use;
      EXPECT_TRUE(is_old_or_new(found.downloads, old_records.downloads, new_records.downloads))
          << found.downloads;
      EXPECT_TRUE(is_old_or_new(found.others, old_records.others, new_records.others)) << found.others;
    }
    EXPECT_GE(kills, 4);
  }
}

// Each record file in turn is cut in half, as a host that broke its promise would leave it.
TEST_P(StoredRecordsTest, ATornRecordIsLoggedAsCorruptAndDoesNotCostTheVersionInUse) {
  complete_in_use("1.0");
  const std::string root = store().static_get_app_ext_file_dir() + "/vuvodez_res/";
  const std::string location =
      res().get_res_state(kNamespace, kKey, {})["res_downloading_info"]["res_location"].text();
  struct Case {
    std::string_view file;
    bool keeps_in_use, keeps_downloads;
  };
  const Case cases[] = {
      {"namespace_config", true, true},
      {"game_res/config", true, true},
      {"game_res/maps/config", false, true},
      {"game_res/maps/dl_config", true, false},
  };
  std::map<std::string, std::string> whole;
  for (const Case& c : cases)
    whole[std::string(c.file)] = disk::read(root + std::string(c.file)).value_or("");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    for (const auto& [file, bytes] : whole) ASSERT_TRUE(disk::write(root + file, bytes));
    const std::string torn = whole[std::string(c.file)].substr(0, whole[std::string(c.file)].size() / 2);
    ASSERT_TRUE(disk::write(root + std::string(c.file), torn));
    restart();
    use<Log>().open_log(true);

    const Value state = res().get_res_state(kNamespace, kKey, {});
    EXPECT_EQ(
        logged(concat("record file is corrupt, read what the others hold instead: vuvodez_res/", c.file)), 1);
    if (c.keeps_in_use) {
      EXPECT_EQ(state["using_res_info"]["version"], "1.0") << show(state);
    }
    if (c.keeps_downloads) {
      EXPECT_EQ(state["res_downloading_info"]["state"], "complete") << show(state);
    }
    EXPECT_NE(disk::read(root + "game_res/maps/config").value_or(""), "");
    EXPECT_EQ(disk::read(location + "/a.txt"), "alpha");

    restart();
    const Value next = res().get_res_state(kNamespace, kKey, {});
    if (c.keeps_in_use) {
      EXPECT_EQ(next["using_res_info"]["version"], "1.0") << show(next);
    }
  }
}

// A newer version takes the save path's place in two renames: the copy there is set aside, then the download
// moves in. Wherever a kill lands in an update, the game's next check finds one version whole at the save
// path, before it confirms anything.
TEST_P(StoredRecordsTest, AKillAnywhereInAnUpdateLeavesOneWholeVersionAtTheSavePath) {
  complete_in_use("1.0");
  const std::filesystem::path root = host().device().local("/");
  const std::filesystem::path kept = root.string() + ".kept";
  std::filesystem::copy(root, kept, std::filesystem::copy_options::recursive);
  versions.publish_origin("1.1", {{"a.txt", "alpha 2"}, {"dir/b.txt", "bravo 2"}});
  const Value opts = map({{"res_save_base_path", "game_maps"}});
  const auto save_path_holds = [&] {
    const std::string location = *MivoResSourceModel::static_get_target_res_save_full_path(
        sdk(), "game_maps", STORAGE_TYPE::INTERNAL_APP_PRIVATE);
    return concat(disk::read(host().device().local(location + "/a.txt")).value_or("none"), ", ",
                  disk::read(host().device().local(location + "/dir/b.txt")).value_or("none"));
  };
  int kills = 0;
  for (int64_t nth = 1;; ++nth) {
    std::filesystem::remove_all(root);
    std::filesystem::copy(kept, root, std::filesystem::copy_options::recursive);
    restart();
    const int64_t start = host().file_changes();
    host().kill_at_file_change(nth);
    Spy checked, done;
    res().check_namespace_res_update(kNamespace, kKey, map(), opts, checked);
    settle();
    res().confirm_update_namespace_res(kNamespace, kKey, "1.1", map(), opts, done, {}, {});
    settle();
    if (host().file_changes() - start < nth) break;  // The update made fewer changes: no kill landed.
    ++kills;
    restart();
    SCOPED_TRACE(concat("killed at change ", nth));
    Spy again;
    res().check_namespace_res_update(kNamespace, kKey, map(), opts, again);
    settle();
    const std::string found = save_path_holds();
    EXPECT_TRUE(found == "alpha, bravo" || found == "alpha 2, bravo 2") << found;
  }
  EXPECT_GE(kills, 20);
  std::filesystem::remove_all(kept);
}

// Only a save path that a move of this resource recorded has a copy of the move's set aside: a caller naming
// any other path, beside which a file of that name happens to stand, changes nothing there.
TEST_P(StoredRecordsTest, ASavePathNoMoveRecordedKeepsWhatStandsBesideIt) {
  complete_in_use("1.0");
  const std::string target = *MivoResSourceModel::static_get_target_res_save_full_path(
      sdk(), "own_maps", STORAGE_TYPE::INTERNAL_APP_PRIVATE);
  for (const bool target_stands : {true, false}) {
    SCOPED_TRACE(target_stands ? "beside a folder that stands" : "with nothing at the path");
    std::filesystem::remove_all(host().device().local(target));
    if (target_stands) {
      ASSERT_TRUE(disk::write(host().device().local(target + "/a.txt"), "the game's"));
    }
    ASSERT_TRUE(disk::write(host().device().local(target + ".mivo_aside/a.txt"), "also the game's"));
    Spy checked;
    res().check_namespace_res_update(kNamespace, kKey, map(), map({{"res_save_base_path", "own_maps"}}),
                                     checked);
    settle();
    EXPECT_EQ(disk::read(host().device().local(target + ".mivo_aside/a.txt")), "also the game's");
    EXPECT_EQ(disk::read(host().device().local(target + "/a.txt")),
              target_stands ? std::optional<std::string>("the game's") : std::nullopt);
  }
}

}  // namespace
}  // namespace vuvodez::test
