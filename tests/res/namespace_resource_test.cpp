#include <filesystem>

#include "sandbox/backend/config_center_service.h"
#include "sandbox/host/disk.h"
#include "tests/support/analytics.h"
#include "tests/support/fixture.h"
#include "tests/support/res_versions.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/res/model/model_base.h"
#include "vuvodez/res/model/res_src/res_source_adapter.h"
#include "vuvodez/res/model/res_src/res_source_model.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/res/namespace_dispatcher.h"
#include "vuvodez/res/resources.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/storage_guard.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kNamespace = "game_res", kKey = "maps";

class NamespaceResourceTest : public SdkTest {
 protected:
  Resources& res() { return use<Resources>(); }

  Values check(std::string_view using_version) {
    Spy answered;
    res().check_namespace_res_update(
        kNamespace, kKey, map({{"using_res_info", map({{"version", using_version}})}}), options(), answered);
    settle();
    return answered.only();
  }

  Values confirm(const Value& version) {
    Spy done;
    res().confirm_update_namespace_res(kNamespace, kKey, version, map(), options(), done, {}, {});
    settle();
    return done.only();
  }

  // A first check and download of a version, without a using record and with the given options.
  Values check_and_confirm_with(const Value& version, const Value& save_options) {
    Spy checked, done;
    res().check_namespace_res_update(kNamespace, kKey, map(), save_options, checked);
    settle();
    res().confirm_update_namespace_res(kNamespace, kKey, version, map(), save_options, done, {}, {});
    settle();
    return done.only();
  }
  Values check_and_confirm_without_options(const Value& version) {
    return check_and_confirm_with(version, map());
  }

  // Version 2 is moved to the save path of `save_options` and used; a newer download and the first checks
  // of two later starts leave the file that lies there.
  void expect_kept_past_a_newer_download(const Value& save_options, const std::string& kept_file) {
    versions.publish_origin("2", v11);
    const Values done = check_and_confirm_with("2", save_options);
    ASSERT_EQ(done[0], true) << show(done);
    res().publish_using_res_version(kNamespace, kKey, "2", "", "");
    restart();
    versions.publish_origin("3", v11);
    check("2");
    ASSERT_EQ(confirm("3")[0], true);
    restart();
    check("2");
    EXPECT_EQ(disk::read(disk::local_path(os(), kept_file)), "alpha");
  }

  // A check against a version in use and a download of a version, both without options; a failing
  // download ends within the time given to its retries.
  Values check_and_confirm_without_options(std::string_view using_version, const Value& version) {
    Spy checked, done;
    res().check_namespace_res_update(
        kNamespace, kKey, map({{"using_res_info", map({{"version", using_version}})}}), map(), checked);
    settle();
    res().confirm_update_namespace_res(kNamespace, kKey, version, map(), map(), done, {}, {});
    wait(10s);
    return done.only();
  }

  // Version 2 downloaded and in use, and a download of 3 that fails, so that the download record names 3.
  // The failure stays scripted until the test clears it.
  void use_2_while_3_fails() {
    versions.publish_origin("2", v11);
    ASSERT_EQ(check_and_confirm_without_options("1", "2")[0], true);
    res().publish_using_res_version(kNamespace, kKey, "2", "", "");
    ResVersions::Files v3 = v11;
    v3["c.bin"] = "changed";
    versions.publish_origin("3", v3);
    backend().script("/files/res/game_res/maps/3/c.bin", Response::failure(503), Backend::kAlways);
    ASSERT_EQ(check_and_confirm_without_options("2", "3")[0], false);
  }

  // Starts a download of version 1.1, as its check against 1.0 found it, whose file c.bin never arrives.
  void start_stalled_download(const Callback& done, const Callback& states = {}) {
    versions.publish_origin("1.1", v11);
    backend().delay("/files/res/game_res/maps/1.1/c.bin", Seconds(600), Backend::kAlways);
    check("1.0");
    res().confirm_update_namespace_res(kNamespace, kKey, "1.1", map(), options(), done, states, {});
    wait(5s);
  }

  // Version 1 of another resource, "sounds", downloaded into a folder inside this one's save path and in
  // use; answers its location.
  std::string sounds_in_use_inside_the_save_path() {
    sounds.publish_origin("1", v11);
    Spy checked, done;
    res().check_namespace_res_update(kNamespace, "sounds", map(), inner_options(), checked);
    settle();
    res().confirm_update_namespace_res(kNamespace, "sounds", "1", map(), inner_options(), done, {}, {});
    settle();
    const Values inner = done.only();
    EXPECT_EQ(inner[0], true) << show(inner);
    res().publish_using_res_version(kNamespace, "sounds", "1", "", "");
    return inner[1]["res_downloading_info"]["res_location"].text_or("");
  }
  Value inner_options() const { return map({{"res_save_base_path", save_dir() + "/sub"}}); }
  // A version of this resource cannot be moved to its save path, and the files inside stay.
  void expect_the_move_keeps(const std::string& inner_location) {
    versions.publish_origin("2", v11);
    EXPECT_EQ(show(check_and_confirm_with("2", options())),
              concat("[false,", RESOURCE_UPDATE_ERROR_CODES::RES_RENAME_PATH_FAILED,
                     ",\"rename res path failed\"]"));
    EXPECT_EQ(disk::read(inner_location + "/a.txt"), "alpha");
    EXPECT_EQ(disk::read(version_folder("2") / "a.txt"), "alpha");
  }

  // The folder of a version on the disk.
  std::filesystem::path version_folder(std::string_view version) {
    return disk::local_path(
        os(), *MivoResSource::static_get_res_version_path(sdk(), kNamespace, kKey, version, map()));
  }

  // Downloads a version and publishes it as in use; answers its location.
  std::string complete_in_use(std::string_view version) {
    versions.publish_origin(version, v11);
    check("");
    if (confirm(version)[0] != true) return "";
    res().publish_using_res_version(kNamespace, kKey, version, "", "");
    return res().get_res_state(kNamespace, kKey, {})["res_downloading_info"]["res_location"].text();
  }

  Value options() const { return map({{"res_save_base_path", save_dir()}}); }
  std::string save_dir() const { return os() == Os::kIos ? "Documents/game_maps" : "game_maps"; }

  ResVersions versions{backend(), std::string(kNamespace), std::string(kKey)};
  ResVersions sounds{backend(), std::string(kNamespace), "sounds"};
  const ResVersions::Files v11{{"a.txt", "alpha"}, {"dir/b.txt", "bravo"}, {"c.bin", std::string(9000, 'c')}};
};
VUVODEZ_ON_EVERY_OS(NamespaceResourceTest);

TEST_P(NamespaceResourceTest, ANewerVersionDownloadsMovesToTheSavePathAndIsThenInUse) {
  versions.publish_origin("1.1", v11);
  const Values checked = check("1.0");
  ASSERT_EQ(checked.size(), 4u) << show(checked);
  EXPECT_EQ(show(Values{checked[0], checked[1], checked[2]}), "[true,true,true]");

  const Values done = confirm("1.1");
  ASSERT_EQ(done[0], true) << show(done);
  const Value location = done[1]["res_downloading_info"]["res_location"];
  EXPECT_EQ(disk::read(location.text() + "/dir/b.txt"), "bravo");
  EXPECT_EQ(disk::size(location.text() + "/c.bin"), 9000);

  res().publish_using_res_version(kNamespace, kKey, "1.1", "", "");
  EXPECT_EQ(res().get_res_state(kNamespace, kKey, {})["res_update_info"]["has_new_update"], false);
  restart();
  const Value state = res().get_res_state(kNamespace, kKey, {});
  EXPECT_TRUE(
      includes(state, R"({"using_res_info":{"version":"1.1"},"res_downloading_info":{"state":"complete"}})"))
      << show(state);
}

// The version in use is read as its text: a number as the number's text, and a table as no version at all,
// never as the digits of its address, which would outrank every version published.
TEST_P(NamespaceResourceTest, AVersionInUseThatIsANumberOrATableIsReadAsItsText) {
  versions.publish_origin("2", v11);
  const struct {
    Value in_use;
    bool has_new_update;
  } cases[] = {{1, true}, {2, false}, {2.5, false}, {map({{"v", 1}}), true}, {list({"3"}), true}};
  for (const auto& [in_use, has_new_update] : cases) {
    Spy answered;
    res().check_namespace_res_update(kNamespace, kKey, map({{"using_res_info", map({{"version", in_use}})}}),
                                     options(), answered);
    settle();
    const Values checked = answered.only();
    ASSERT_EQ(checked.size(), 4u) << show(checked);
    EXPECT_EQ(checked[2], has_new_update) << show(in_use);
  }
}

TEST_P(NamespaceResourceTest, AnIndexThatIsNotAListFailsAndWritesNothingOutsideTheVersion) {
  versions.publish_raw_index("2", "<html>error</html>");
  check("1");
  const Values done = confirm("2");
  EXPECT_EQ(show(done),
            concat("[false,", RESOURCE_UPDATE_ERROR_CODES::RES_RESPONSE_INVALID, ",\"file list invalid\"]"));

  versions.publish_raw_index("3", R"([{"from":"x","to":"../../escape.txt","md5":"0"}])");
  check("1");
  EXPECT_EQ(confirm("3")[1], RESOURCE_UPDATE_ERROR_CODES::RES_RESPONSE_INVALID);
  EXPECT_FALSE(
      disk::size(use<LocalResStore>().static_get_app_ext_file_dir() + "/vuvodez_res/game_res/escape.txt"));
}

TEST_P(NamespaceResourceTest, FileDownloadsAskTheCheckedVersionBeforeTheNames) {
  const auto answer = [this](const Value& name_space, const Value& version, const Value& paths) {
    Spy done;
    res().download_res_files(name_space, kKey, version, paths, map(), done, {}, {});
    EXPECT_EQ(done.count(), 0u) << "never inside the call";
    settle();
    return show(done.only());
  };
  namespace CODES = RESOURCE_UPDATE_ERROR_CODES;
  EXPECT_EQ(answer(kNamespace, "1", list()),
            concat("[false,", CODES::RES_FILE_LIST_EMPTY, ",\"file list empty\"]"));
  EXPECT_EQ(answer("", "1", list({"a.txt"})),
            concat("[false,", CODES::RES_VERSION_NOT_EXISTS, ",\"target veresion not exists:1\"]"));
  EXPECT_EQ(
      answer("", Value(), list({"a.txt"})),
      concat("[false,", BASE_API_COMMON_ERROR::CODE_INVALID_PARAMETER, ",\"namespace or res_key invalid\"]"));
}

// A save directory of an app-private storage type names a folder below its root; one that climbs out is
// refused, and what lies there stays.
TEST_P(NamespaceResourceTest, ASaveDirectoryThatClimbsOutOfItsStorageRootIsRefused) {
  // The directory that a fault would replace lies in the test's own temporary tree.
  const std::string outside = kept_folder_beside_internal_root(sdk());
  ASSERT_FALSE(outside.empty());
  versions.publish_origin("1.1", v11);
  const Value opts = map({{"res_save_base_path", "/../outside_maps"}});
  Spy checked, done;
  res().check_namespace_res_update(kNamespace, kKey, map({{"using_res_info", map({{"version", "1.0"}})}}),
                                   opts, checked);
  settle();
  res().confirm_update_namespace_res(kNamespace, kKey, "1.1", map(), opts, done, {}, {});
  settle();
  EXPECT_EQ(show(done.only()), concat("[false,", RESOURCE_UPDATE_ERROR_CODES::RES_RENAME_PATH_FAILED,
                                      R"(,"rename res path failed"])"));
  EXPECT_EQ(disk::read(outside + "/kept.txt").value_or("<lost>"), "kept");
  EXPECT_FALSE(disk::exists(outside + "/a.txt"));
}

TEST_P(NamespaceResourceTest, AVersionThatIsNoPlainNameNeverBecomesAPath) {
  versions.publish_origin("1.1", v11);
  check("1.0");
  ASSERT_EQ(confirm("1.1")[0], true);
  const std::string location =
      res().get_res_state(kNamespace, kKey, {})["res_downloading_info"]["res_location"].text();
  res().publish_using_res_version(kNamespace, kKey, "..", "", "");
  res().remove_res_version(kNamespace, kKey, "..");
  EXPECT_EQ(disk::read(location + "/a.txt"), "alpha");
}

TEST_P(NamespaceResourceTest, AFailedIndexOfANewerVersionLeavesTheCompleteVersionInUse) {
  const std::string location = complete_in_use("1.0");
  ASSERT_FALSE(location.empty());

  versions.publish_origin("1.1", v11);
  backend().script("/files/res/game_res/maps/1.1/index.json", Response::failure(500), Backend::kAlways);
  check("1.0");
  Spy failed;
  res().confirm_update_namespace_res(kNamespace, kKey, "1.1", map(), options(), failed, {}, {});
  wait(5s);  // The index has four attempts, a second apart.
  EXPECT_EQ(show(failed.only()), "[false,500,\"download failed\"]");
  restart();
  check("1.0");
  EXPECT_EQ(disk::read(location + "/a.txt"), "alpha");
  EXPECT_EQ(res().get_res_state(kNamespace, kKey, {})["res_downloading_info"]["state"], "complete");
}

TEST_P(NamespaceResourceTest, ANewerVersionThatIsNoPlainNameFailsAndLeavesTheCompleteVersionInUse) {
  const std::string location = complete_in_use("1.0");
  ASSERT_FALSE(location.empty());

  versions.publish_raw_index("2/..", "[]");
  ASSERT_EQ(check("1.0")[1], true);
  EXPECT_EQ(confirm("2/..")[1], RESOURCE_UPDATE_ERROR_CODES::RES_VERSION_NOT_EXISTS);
  check("1.0");
  restart();
  check("1.0");
  EXPECT_EQ(disk::read(location + "/a.txt"), "alpha");
  EXPECT_EQ(res().get_res_state(kNamespace, kKey, {})["res_downloading_info"]["state"], "complete");
}

TEST_P(NamespaceResourceTest, PublishingANewerVersionFirstInANewProcessRemovesTheOlderOne) {
  versions.publish_origin("1.0", v11);
  const Values done = check_and_confirm_without_options("1.0");
  ASSERT_EQ(done[0], true);
  const std::string old_dir = done[1]["res_downloading_info"]["res_location"].text();
  ASSERT_TRUE(disk::read(old_dir + "/a.txt"));
  restart();
  res().publish_using_res_version(kNamespace, kKey, "1.1", "", "");
  EXPECT_FALSE(disk::read(old_dir + "/a.txt"));
  EXPECT_EQ(res().get_res_state(kNamespace, kKey, {})["using_res_info"]["version"], "1.1");
}

TEST_P(NamespaceResourceTest, AStoppedDownloadResumesAfterARestartAndCountsWhatIsThere) {
  versions.publish_origin("1.1", v11);
  backend().script("/files/res/game_res/maps/1.1/c.bin", Response::failure(503), Backend::kAlways);
  check("1.0");
  Spy done;
  res().confirm_update_namespace_res(kNamespace, kKey, "1.1", map(), options(), done, {}, {});
  wait(10s);
  restart();
  backend().clear_scripts();
  const Value stopped = res().get_res_state(kNamespace, kKey, {})["res_downloading_info"];
  EXPECT_TRUE(includes(stopped, R"({"state":"stopped","err_code":0})")) << show(stopped);
  backend().forget_requests();
  check("1.0");
  Spy progress;
  res().confirm_update_namespace_res(kNamespace, kKey, "1.1", map(), options(), done, {}, progress);
  settle();
  EXPECT_EQ(backend().requests("/files/res/*").size(), 1u);  // Only c.bin: the index is reused.
  ASSERT_GT(progress.count(), 0u);
  EXPECT_EQ(progress.calls().front()[2]["finish_count"], 2);
  EXPECT_EQ(done.last()[0], true);
}

TEST_P(NamespaceResourceTest, ASecondVersionCopiesTheUnchangedFilesOfACompleteFirst) {
  ResVersions::Files v1;
  for (int i = 0; i < 10; ++i) v1[concat("f", i, ".txt")] = concat("one-", i);
  versions.publish_origin("1", v1);
  // Without a save path the version stays in its directory, where the next version finds it.
  const Values done = check_and_confirm_without_options("1");
  ASSERT_EQ(done[0], true);
  res().publish_using_res_version(kNamespace, kKey, "1", "", "");
  const std::string v1_dir = done[1]["res_downloading_info"]["res_location"].text();

  ResVersions::Files v2 = v1;
  v2["f3.txt"] = "two-3";
  v2["f7.txt"] = "two-7";
  versions.publish_origin("2", v2);
  backend().forget_requests();
  Spy second;
  Spy answered;
  res().check_namespace_res_update(kNamespace, kKey, map({{"using_res_info", map({{"version", "1"}})}}),
                                   map(), answered);
  settle();
  res().confirm_update_namespace_res(kNamespace, kKey, "2", map(), map(), second, {}, {});
  settle();
  ASSERT_EQ(second.only()[0], true) << show(second.only());

  int files = 0;
  for (const Request& request : backend().requests("/files/res/*"))
    files += request.path.ends_with(".txt") ? 1 : 0;
  EXPECT_EQ(files, 2);
  EXPECT_EQ(disk::read(v1_dir + "/f3.txt"), "one-3");  // Version 1 stays whole while it is in use.
}

TEST_P(NamespaceResourceTest, ASecondVersionTakesOverTheFilesOfAnUnfinishedFirstAndRemovesIt) {
  ResVersions::Files v1;
  for (int i = 0; i < 10; ++i) v1[concat("f", i, ".txt")] = concat("one-", i);
  versions.publish_origin("1", v1);
  backend().script("/files/res/game_res/maps/1/f9.txt", Response::failure(404), Backend::kAlways);
  Spy checked, failed;
  res().check_namespace_res_update(kNamespace, kKey, map(), map(), checked);
  settle();
  res().confirm_update_namespace_res(kNamespace, kKey, "1", map(), map(), failed, {}, {});
  wait(10s);
  ASSERT_EQ(failed.only()[0], false) << show(failed.only());
  ResVersions::Files v2 = v1;
  v2["f3.txt"] = "two-3";
  versions.publish_origin("2", v2);
  backend().forget_requests();
  const Values done = check_and_confirm_without_options("2");
  ASSERT_EQ(done[0], true) << show(done);
  std::string fetched;
  for (const Request& request : backend().requests("/files/res/*"))
    if (request.path.ends_with(".txt")) fetched += request.path.substr(request.path.rfind('/') + 1) + " ";
  EXPECT_EQ(fetched, "f3.txt f9.txt ");
  const std::string location = done[1]["res_downloading_info"]["res_location"].text();
  EXPECT_EQ(disk::read(location + "/f0.txt"), "one-0");
  EXPECT_EQ(disk::read(location + "/f3.txt"), "two-3");
  EXPECT_FALSE(disk::exists(location.substr(0, location.rfind('/')) + "/1"));
}

// A partial download that a kill left in an unfinished version goes with that version when a newer one is
// downloaded instead, whether either is a list of files or a single file.
TEST_P(NamespaceResourceTest, AVersionGivenUpForANewerOneTakesItsPartialDownloadsAlong) {
  const auto killed_during = [&](std::string_view version, std::string_view name) {
    backend().delay(concat("/files/res/game_res/maps/", version, "/", name), Seconds(600), Backend::kAlways);
    check("1.0");
    Spy started;
    res().confirm_update_namespace_res(kNamespace, kKey, version, map(), options(), started, {}, {});
    wait(5s);
    const std::string dir =
        *MivoResSource::static_get_res_version_path(sdk(), kNamespace, kKey, version, map());
    disk::write(disk::local_path(os(), concat(dir, "/", name, "_dl_bak_")), "partial");
    restart();
    backend().clear_scripts();
    return disk::local_path(os(), dir);
  };
  versions.publish_origin("1.1", v11);
  const auto listed = killed_during("1.1", "c.bin");
  versions.publish_single("1.2", "one.bin", std::string(9000, 'x'));
  const auto single = killed_during("1.2", "one.bin");
  EXPECT_FALSE(disk::exists(listed));
  versions.publish_single("1.3", "one.bin", std::string(9000, 'y'));
  check("1.0");
  ASSERT_EQ(confirm("1.3")[0], true);
  EXPECT_FALSE(disk::exists(single));
  const auto resource =
      disk::local_path(os(), MivoResSource::static_get_res_path(sdk(), kNamespace, kKey, map()));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(resource))
    EXPECT_FALSE(entry.path().string().ends_with("_dl_bak_")) << entry.path();
}

// A kill can leave version folders that no record names: a whole version no longer in use, or a download
// begun before its record was written. The next check removes those and keeps every folder a record names.
TEST_P(NamespaceResourceTest, TheNextCheckRemovesTheVersionFoldersThatNoRecordNames) {
  ASSERT_NO_FATAL_FAILURE(use_2_while_3_fails());

  disk::write(version_folder("1") / "a.txt", "alpha");
  disk::write(version_folder("4") / "mivo_bz_resource_file_list.json_dl_bak_", "[");
  restart();
  backend().clear_scripts();
  check("2");
  EXPECT_FALSE(disk::exists(version_folder("1")));
  EXPECT_FALSE(disk::exists(version_folder("4")));
  EXPECT_EQ(disk::read(version_folder("2") / "a.txt"), "alpha");
  EXPECT_EQ(disk::read(version_folder("3") / "a.txt"), "alpha");
  const Value state = res().get_res_state(kNamespace, kKey, {});
  EXPECT_TRUE(includes(state, R"({"using_res_info":{"version":"2"},"res_downloading_info":{"version":"3"}})"))
      << show(state);
}

// A version published again with another list moves its old list aside before fetching the new one. Where
// the old list cannot be moved, it stays as the only list of the files.
TEST_P(NamespaceResourceTest, AFileListThatCannotBecomeItsBackupIsKept) {
  versions.publish_origin("1.1", v11);
  backend().script("/files/res/game_res/maps/1.1/c.bin", Response::failure(503), Backend::kAlways);
  ASSERT_EQ(check_and_confirm_without_options("1.0", "1.1")[0], false);
  const std::filesystem::path list = version_folder("1.1") / "mivo_bz_resource_file_list.json";
  const std::optional<std::string> fetched = disk::read(list);
  ASSERT_TRUE(fetched);

  ResVersions::Files changed = v11;
  changed["c.bin"] = "changed";
  versions.publish_origin("1.1", changed);
  backend().clear_scripts();
  if (os() == Os::kWindows) {  // Its host removes a folder whole, and renames through a function of its own.
    const Callback rename = host().function("renamefile");
    host().sync_function("renamefile", [rename](std::string_view from, std::string_view to) -> Values {
      if (to.ends_with("_bak")) return {false, 5, "the file is busy"};
      return rename(from, to);
    });
  } else {
    ASSERT_TRUE(disk::write(version_folder("1.1") / "mivo_bz_resource_file_list.json_bak" / "held", "x"));
  }
  const Values done = check_and_confirm_without_options("1.0", "1.1");
  EXPECT_EQ(show(done), concat("[false,", RESOURCE_UPDATE_ERROR_CODES::RES_RENAME_PATH_FAILED,
                               ",\"rename res path failed\"]"));
  EXPECT_EQ(disk::read(list), fetched);
}

// A record that is torn, or whose version is of another kind, costs no version in use: its folder, and every
// other, outlives the first check, and the starts after it while the game names no version in use. A
// download record of that kind keeps the folders through the first check, which writes it whole again.
TEST_P(NamespaceResourceTest, ASpoiltRecordKeepsEveryVersionFolderUntilAVersionInUseIsNamed) {
  ASSERT_NO_FATAL_FAILURE(use_2_while_3_fails());
  backend().clear_scripts();
  const auto record_file = [this](bool in_use) {
    const auto [using_config, _] = LocalResStore::static_get_using_res_config_path(kNamespace, kKey);
    const auto [downloading_config, __] = LocalResStore::static_get_downloading_config_path(kNamespace, kKey);
    return disk::local_path(os(), use<LocalResStore>().static_get_app_ext_file_dir() + "/" +
                                      (in_use ? using_config : downloading_config));
  };
  struct Spoilt {
    const char* name;
    bool in_use;
    std::function<std::string(const std::string&)> spoil;
  };
  const std::vector<Spoilt> cases{
      {"torn", true, [](const std::string& whole) { return whole.substr(0, whole.size() / 2); }},
      {"version of another kind", true, [](const std::string&) { return R"({"version":{"name":"2"}})"; }},
      {"download version of another kind", false,
       [](const std::string&) { return R"({"downloading_info":{"version":["3"],"state":"failed"}})"; }},
      {"download location of another kind", false,
       [](const std::string&) { return R"({"downloading_info":{"version":"3","res_location":7}})"; }}};
  // Each case starts from the records that the failed download left.
  const std::string whole_using = disk::read(record_file(true)).value_or(""),
                    whole_downloading = disk::read(record_file(false)).value_or("");
  ASSERT_FALSE(whole_using.empty() || whole_downloading.empty());
  for (const Spoilt& spoilt : cases) {
    SCOPED_TRACE(spoilt.name);
    ASSERT_TRUE(disk::write(record_file(true), whole_using));
    ASSERT_TRUE(disk::write(record_file(false), whole_downloading));
    ASSERT_TRUE(disk::write(record_file(spoilt.in_use),
                            spoilt.spoil(spoilt.in_use ? whole_using : whole_downloading)));
    for (const int start : spoilt.in_use ? std::vector{1, 2} : std::vector{1}) {
      SCOPED_TRACE(start);
      restart();
      res().init();
      Spy checked;
      res().check_namespace_res_update(kNamespace, kKey, map(), map(), checked);
      settle();
      EXPECT_EQ(disk::read(version_folder("2") / "a.txt"), "alpha");
      EXPECT_TRUE(disk::exists(version_folder("3")));
    }
    res().publish_using_res_version(kNamespace, kKey, "2", "", "");
    restart();
    EXPECT_EQ(res().get_res_state(kNamespace, kKey, {})["using_res_info"]["version"], "2");
  }
}

// Save paths that name one folder in other spellings are one folder, to the first check too.
TEST_P(NamespaceResourceTest, ASavePathInsideTheResourceSpelledOtherwiseIsKept) {
  const std::string resource = MivoResSource::static_get_res_path(sdk(), kNamespace, kKey, map());
  std::vector<std::string> spellings{resource + "./current", resource + "/current"};
  if (os() == Os::kWindows) {
    std::string backslashed = resource + "current";
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    spellings.push_back(backslashed);
  }
  for (const std::string& spelling : spellings) {
    SCOPED_TRACE(spelling);
    const Value options =
        map({{"res_save_base_path", spelling}, {"res_save_storage_type", "external_other"}});
    versions.publish_origin("2", v11);
    const Values done = check_and_confirm_with("2", options);
    ASSERT_EQ(done[0], true) << show(done);
    res().publish_using_res_version(kNamespace, kKey, "2", "", "");
    restart();
    res().check_namespace_res_update(kNamespace, kKey, map({{"using_res_info", map({{"version", "2"}})}}),
                                     options, {});
    settle();
    EXPECT_EQ(disk::read(disk::local_path(os(), resource + "current/a.txt")), "alpha");
    res().remove_res_version(kNamespace, kKey, Value());
    restart();
  }
}

// A save path inside the resource folder stays the game's after a newer version went elsewhere.
TEST_P(NamespaceResourceTest, ASavePathInsideTheResourceOutlivesANewerDownloadElsewhere) {
  const std::string resource = MivoResSource::static_get_res_path(sdk(), kNamespace, kKey, map());
  const Value inside =
      map({{"res_save_base_path", resource + "current"}, {"res_save_storage_type", "external_other"}});
  expect_kept_past_a_newer_download(inside, resource + "current/a.txt");
}

// A save path is compared in its normal form: one that names the files directory, an ancestor of the download
// or its own version folder in another spelling is no place to move to, and neither is another resource's
// folder, or a folder inside one of its own version folders, whose sweeps and removals would take what lies
// there.
TEST_P(NamespaceResourceTest, ASavePathThatIsARootAnAncestorOrAnotherResourcesFolderIsRefused) {
  const std::string files = use<LocalResStore>().static_get_app_ext_file_dir();
  const std::string resource = MivoResSource::static_get_res_path(sdk(), kNamespace, kKey, map());
  // The Windows host renames through a function that tells what was moved aside.
  int set_aside = 0;
  if (os() == Os::kWindows) {
    const Callback rename = host().function("renamefile");
    host().sync_function("renamefile", [rename, &set_aside](std::string_view from, std::string_view to) {
      if (to.ends_with(".mivo_aside")) ++set_aside;
      return rename(from, to);
    });
  }
  for (const std::string& spelling :
       {files + "/.", files + "//vuvodez_res", resource + ".", resource + "../other/current",
        files + "/vuvodez_res/legacy/current", resource + "1/current", resource + "./2/../1//current"}) {
    SCOPED_TRACE(spelling);
    const Value options =
        map({{"res_save_base_path", spelling}, {"res_save_storage_type", "external_other"}});
    versions.publish_origin("2", v11);
    EXPECT_EQ(show(check_and_confirm_with("2", options)),
              concat("[false,", RESOURCE_UPDATE_ERROR_CODES::RES_RENAME_PATH_FAILED,
                     ",\"rename res path failed\"]"));
    EXPECT_EQ(set_aside, 0);
    EXPECT_FALSE(disk::exists(disk::local_path(os(), resource + "save_paths")));
    EXPECT_EQ(disk::read(version_folder("2") / "a.txt"), "alpha");
    EXPECT_FALSE(disk::exists(disk::local_path(os(), resource + "../other/current")));
    res().remove_res_version(kNamespace, kKey, Value());
  }
}

// The folder of a legacy key, or of another namespace, holds that one's records: a version moved there would
// set them aside and remove them.
TEST_P(NamespaceResourceTest, ASavePathThatIsALegacyKeysOrAnotherNamespacesFolderIsRefused) {
  const std::string root = use<LocalResStore>().static_get_app_ext_file_dir() + "/vuvodez_res/";
  for (const std::string folder : {"legacy", "other_ns", "other_ns/"}) {
    SCOPED_TRACE(folder);
    const std::filesystem::path record = disk::local_path(os(), root + folder + "/config");
    ASSERT_TRUE(disk::write(record, R"({"version":"7"})"));
    const Value options =
        map({{"res_save_base_path", root + folder}, {"res_save_storage_type", "external_other"}});
    versions.publish_origin("2", v11);
    EXPECT_EQ(check_and_confirm_with("2", options)[0], false);
    EXPECT_EQ(disk::read(record), R"({"version":"7"})");
    EXPECT_EQ(disk::read(version_folder("2") / "a.txt"), "alpha");
    res().remove_res_version(kNamespace, kKey, Value());
  }
}

// A save path that reaches the resource's folder through a link lies among its version folders on the disk:
// later checks keep it, as they keep a save path named there.
TEST_P(NamespaceResourceTest, ASavePathThatReachesTheResourceThroughALinkIsKept) {
  const std::string files = use<LocalResStore>().static_get_app_ext_file_dir();
  const std::string resource = MivoResSource::static_get_res_path(sdk(), kNamespace, kKey, map());
  std::filesystem::create_directories(disk::local_path(os(), resource));
  std::filesystem::create_directory_symlink(disk::local_path(os(), resource),
                                            disk::local_path(os(), files + "/game_link"));
  const Value linked = map(
      {{"res_save_base_path", files + "/game_link/current"}, {"res_save_storage_type", "external_other"}});
  expect_kept_past_a_newer_download(linked, resource + "current/a.txt");
}

// Another resource's version in use may lie inside this one's save path: a move there keeps it, in a later
// process too, where that resource has not run yet.
TEST_P(NamespaceResourceTest, AnotherResourcesVersionInUseInsideTheSavePathIsKeptAfterARestart) {
  const std::string inner_location = sounds_in_use_inside_the_save_path();
  restart();
  expect_the_move_keeps(inner_location);
}

// While a newer version of that resource downloads, its record no longer names the folder of the version in
// use: the folder is kept all the same, in this process and the next.
TEST_P(NamespaceResourceTest, AnotherResourcesVersionInUseIsKeptWhileItsNextVersionDownloads) {
  const std::string inner_location = sounds_in_use_inside_the_save_path();
  sounds.publish_origin("2", v11);
  backend().delay("/files/res/game_res/sounds/2/c.bin", Seconds(600), Backend::kAlways);
  Spy checked, done;
  res().check_namespace_res_update(kNamespace, "sounds", map({{"using_res_info", map({{"version", "1"}})}}),
                                   inner_options(), checked);
  settle();
  res().confirm_update_namespace_res(kNamespace, "sounds", "2", map(), inner_options(), done, {}, {});
  wait(5s);
  ASSERT_EQ(res().get_res_state(kNamespace, "sounds", {})["res_downloading_info"]["state"], "downloading");
  expect_the_move_keeps(inner_location);
  restart();
  res().remove_res_version(kNamespace, kKey, Value());
  expect_the_move_keeps(inner_location);
}

// The version in use is the resource's to keep: no other removal takes it, before a restart or after, until
// the game removes the resource.
TEST_P(NamespaceResourceTest, TheVersionInUseIsKeptFromOtherRemovals) {
  const std::string location = complete_in_use("1.1");
  ASSERT_FALSE(location.empty());
  StorageGuard& guard = use<StorageGuard>();
  EXPECT_FALSE(guard.may_remove(location, "test"));
  // A list of namespaces that cannot be read, or is lost, loses no resource whose own records stand.
  const auto namespaces = disk::local_path(os(), use<LocalResStore>().static_get_app_ext_file_dir() + "/" +
                                                     LocalResStore::static_get_namespace_arr_config_path());
  for (const std::string_view list : {"whole", "unreadable", "missing"}) {
    SCOPED_TRACE(list);
    if (list != "whole") std::filesystem::remove_all(namespaces);
    if (list == "unreadable") std::filesystem::create_directories(namespaces / "held");
    restart();
    check("1.1");
    EXPECT_FALSE(use<StorageGuard>().may_remove(location + "/a.txt", "test"));
  }
  res().remove_res_version(kNamespace, kKey, Value());
  EXPECT_TRUE(use<StorageGuard>().may_remove(location, "test"));
}

// The resource mends its own version in use: a file fetched again into it replaces a spoilt copy there,
// while another owner's removal still cannot take it.
TEST_P(NamespaceResourceTest, AFileOfTheVersionInUseIsFetchedAgainOverASpoiltCopy) {
  versions.publish_origin("1.1", v11);
  const Values first = check_and_confirm_without_options("1.1");
  ASSERT_EQ(first[0], true) << show(first);
  res().publish_using_res_version(kNamespace, kKey, "1.1", "", "");
  const auto fetch = [this] {
    Spy done;
    res().download_res_files(kNamespace, kKey, "1.1", list({"a.txt"}), map(), done, {}, {});
    wait(30s);  // Past the retries of a failing download.
    return done.only();
  };
  const Values fetched = fetch();
  ASSERT_EQ(fetched[0], true) << show(fetched);
  const std::string file = fetched[2]["mivo_temp_dest_abs_dir"].text() + "/a.txt";
  disk::write(file, "spoilt");
  const Values again = fetch();
  EXPECT_EQ(again[0], true) << show(again);
  EXPECT_EQ(disk::read(file).value_or("<lost>"), "alpha");
  EXPECT_FALSE(
      use<StorageGuard>().may_remove(first[1]["res_downloading_info"]["res_location"].text(), "test"));
  // What another owner keeps there is still not replaced.
  use<StorageGuard>().keep("another", file);
  disk::write(file, "spoilt");
  EXPECT_EQ(fetch()[0], false);
  EXPECT_EQ(disk::read(file).value_or("<lost>"), "spoilt");
}

// A download that is running, or that still waits for its file list, keeps its folder through checks.
TEST_P(NamespaceResourceTest, AVersionBeingDownloadedKeepsItsFolderThroughLaterChecks) {
  Spy first, second;
  start_stalled_download(first);
  versions.publish_origin("1.2", v11);
  check("1.0");
  ASSERT_TRUE(disk::exists(version_folder("1.1") / "a.txt"));

  backend().delay("/files/res/game_res/maps/1.2/index.json", Seconds(600), Backend::kAlways);
  res().confirm_update_namespace_res(kNamespace, kKey, "1.2", map(), options(), second, {}, {});
  wait(5s);
  disk::write(version_folder("1.2") / "mivo_bz_resource_file_list.json_dl_bak_", "[");
  versions.publish_origin("1.3", v11);
  for (int checks = 0; checks < 2; ++checks) check("1.0");
  EXPECT_TRUE(disk::exists(version_folder("1.2")));
  EXPECT_TRUE(disk::exists(version_folder("1.1") / "a.txt"));  // Stopped for the newer one, and still named.
}

// Only a model's first check looks for what a kill left: a folder filled during the run, here by a file
// download of a checked version that a later check has passed by, stays.
TEST_P(NamespaceResourceTest, AFileDownloadOfAVersionLaterChecksPassByKeepsItsFolder) {
  if (os() == Os::kAndroid) GTEST_SKIP() << "Android keeps file downloads below another root";
  versions.publish_origin("1.1", v11);
  backend().delay("/files/res/game_res/maps/1.1/c.bin", Seconds(600), Backend::kAlways);
  check("1.0");
  res().download_res_files(kNamespace, kKey, "1.1", list({"a.txt", "c.bin"}), map(), {}, {}, {});
  wait(5s);
  const std::filesystem::path fetched = version_folder("1.1") / "bz_origin_temp_files";
  ASSERT_TRUE(disk::exists(fetched));
  versions.publish_origin("1.2", v11);
  for (int checks = 0; checks < 2; ++checks) check("1.0");
  EXPECT_TRUE(disk::exists(fetched));
}

TEST_P(NamespaceResourceTest, AWindowsHostWithoutDirectoryOperationsRemovesAVersionFileByFile) {
  if (os() != Os::kWindows) GTEST_SKIP() << "only Windows hosts may lack directory operations";
  host().set_feature(NATIVE_SUPPORT_FUNCTION_NAMES::FILE_DIR_OPERATION, false);
  restart();
  versions.publish_origin("1.1", v11);
  const Values done = check_and_confirm_without_options("1.1");
  ASSERT_EQ(done[0], true) << show(done);
  const std::string location = done[1]["res_downloading_info"]["res_location"].text();
  res().remove_res_version(kNamespace, kKey, Value());
  EXPECT_TRUE(disk::exists(location + "/a.txt"));  // A whole resource is never removed there.
  // What a killed download leaves beside the files goes with them, and so the folder goes too.
  for (const char* partial : {"c.bin_dl_bak_", "mivo_bz_resource_file_list.json_dl_bak_"})
    disk::write(location + "/" + partial, "partial");
  res().remove_res_version(kNamespace, kKey, "1.1");
  for (const char* name : {"a.txt", "dir/b.txt", "c.bin", "dir", "mivo_bz_resource_file_list.json",
                           "c.bin_dl_bak_", "mivo_bz_resource_file_list.json_dl_bak_"})
    EXPECT_FALSE(disk::exists(location + "/" + name)) << name;
  EXPECT_FALSE(disk::exists(location));
}

TEST_P(NamespaceResourceTest, AnEngineRepairsFilesOfTheCheckedVersionIntoTheTemporaryFolder) {
  versions.publish_origin("1.1", v11);
  check("1.0");
  Spy applied, done, apply_progress;
  const Callback on_res_apply = [done](const Value& context, const Value&, const Value&, Callback answer,
                                       Callback progress) {
    context["download_res_files"].callback()(list({"a.txt", "/dir/b.txt"}), map(), Callback(done), Value(),
                                             Value());
    progress("applying", map({{"percent", 50}}));
    answer(true, false);
  };
  NamespaceDispatcher& dispatcher = use<NamespaceDispatcher>();
  dispatcher.register_res_update_namespace(
      kNamespace, kKey, map({{"on_res_apply_progress_change_listener", Callback(apply_progress)}}),
      map({{"is_v2_facade", true}}), map({{"on_res_apply", on_res_apply}}));
  EXPECT_TRUE(dispatcher.request_res_patch_apply(kNamespace, kKey, "/l", "/d",
                                                 res().get_res_state(kNamespace, kKey, {}), applied));
  settle();
  const Values answer = done.only();
  ASSERT_EQ(answer[0], true) << show(answer);
  const std::string folder = answer[2]["mivo_temp_dest_abs_dir"].text();
  EXPECT_EQ(disk::read(folder + "/a.txt"), "alpha");
  EXPECT_EQ(disk::read(folder + "/dir/b.txt"), "bravo");
  EXPECT_EQ(show(apply_progress.only()), R"(["applying",{"percent":50}])");
  EXPECT_EQ(show(applied.only()), "[true,false]");
}

TEST_P(NamespaceResourceTest, ACompleteVersionWhoseFolderIsGoneIsForgottenWithAFailedCheckAction) {
  versions.publish_origin("1.0", v11);
  const Values done = check_and_confirm_without_options("1.0");
  const std::string location = done[1]["res_downloading_info"]["res_location"].text();
  Analytics analytics(*this);
  for (const bool gone : {false, true}) {
    restart();
    use<QualityLog>().init();
    analytics.clear();
    if (gone) std::filesystem::remove_all(location);
    const Value state = res().get_res_state(kNamespace, kKey, {})["res_downloading_info"];
    EXPECT_EQ(state["state"], gone ? "unknown" : "complete") << show(state);
    EXPECT_EQ(analytics.action("res_check_local_res_state_complete")["result"], !gone);
  }
}

TEST_P(NamespaceResourceTest, PublishingTheDownloadedVersionFirstInANewProcessKeepsItAndDropsTheOlder) {
  const auto download = [this](std::string_view using_version, std::string_view version) {
    return check_and_confirm_without_options(using_version,
                                             version)[1]["res_downloading_info"]["res_location"]
        .text();
  };
  versions.publish_origin("1.0", v11);
  const std::string old_dir = download("", "1.0");
  res().publish_using_res_version(kNamespace, kKey, "1.0", "", "");
  versions.publish_origin("1.1", v11);
  const std::string new_dir = download("1.0", "1.1");
  ASSERT_NE(old_dir, new_dir);
  restart();
  res().publish_using_res_version(kNamespace, kKey, "1.1", "", "");
  EXPECT_FALSE(disk::read(old_dir + "/a.txt"));
  EXPECT_EQ(disk::read(new_dir + "/a.txt"), "alpha");
  const Value state = res().get_res_state(kNamespace, kKey, {})["res_downloading_info"];
  EXPECT_EQ(show(Values{state["state"], state["version"], state["res_location"]}),
            show(Values{"complete", "1.1", new_dir}));
}

TEST_P(NamespaceResourceTest, AResourceWithoutRecordsAnswersTheInitialState) {
  EXPECT_EQ(show(res().get_res_state(kNamespace, kKey, map({{"pending_file_list", true}}))),
            R"({"res_downloading_info":{"file_list_type":"unknown","state":"unknown"},)"
            R"("res_progress_info":{"downloading_size":0,"finish_count":0,"percent":0,"speed":0,)"
            R"("total_count":0,"total_size":0},"res_update_info":{"has_new_update":false,"total_size":0}})");
}

TEST_P(NamespaceResourceTest, ANewerVersionConfirmedDuringADownloadStopsItAndDownloadsTheNewer) {
  Spy first, states;
  start_stalled_download(first, states);
  ASSERT_EQ(res().get_res_state(kNamespace, kKey, {})["res_downloading_info"]["state"], "downloading");

  const ResVersions::Files v12{{"a.txt", "alpha2"}, {"dir/b.txt", "bravo2"}};
  versions.publish_origin("1.2", v12);
  check("1.0");
  const Values done = confirm("1.2");
  ASSERT_EQ(done[0], true) << show(done);
  const Value state = done[1]["res_downloading_info"];
  EXPECT_EQ(state["version"], "1.2");
  EXPECT_EQ(disk::read(state["res_location"].text() + "/a.txt"), "alpha2");
  // The first confirmation follows the model, which stopped its version and then completed the newer.
  std::string seen;
  for (const Values& call : states.calls()) seen += call[2].text() + " ";
  EXPECT_EQ(seen, "downloading stopped downloading complete ");
  EXPECT_EQ(first.only()[1]["res_update_info"]["version"], "1.2");
}

TEST_P(NamespaceResourceTest, TheUpdateQueryAndTheCheckAnswerWhatTheCentrePublished) {
  versions.set_address_list(list({"https://backup.example.com"}));
  versions.publish_origin("1.1", v11);
  ConfigCenter& centre = use<ConfigCenter>();
  Spy full;
  res().request_namespace_res_update(list({kNamespace}), map(), full, map({{"product_code", "other"}}));
  settle();
  ASSERT_EQ(full.only()[0], true) << show(full.only());
  EXPECT_TRUE(full.only()[1][kNamespace]["maps"].is_map());
  EXPECT_FALSE(full.only()[1][kNamespace].has("initConf"));
  EXPECT_EQ(show(full.only()[2]), R"({"game_res":{"addressList":["https://backup.example.com"]}})");
  EXPECT_TRUE(centre.get_config(kNamespace).is_nil());  // A full answer for one product is not cached.
  Spy cached;
  res().request_namespace_res_update(list({kNamespace}), map(), cached, Value());
  settle();
  EXPECT_FALSE(centre.get_config(kNamespace).is_nil());

  use<QualityLog>().init();
  Analytics analytics(*this);
  Spy other_key, never_fetched;
  res().check_namespace_res_update(kNamespace, "sounds", map(), map(), other_key);
  settle();
  res().check_namespace_res_update("fresh_ns", kKey, map(), map({{"using_cc_cache_data", true}}),
                                   never_fetched);
  settle();
  EXPECT_EQ(show(other_key.only()), "[true,false]");
  EXPECT_EQ(show(never_fetched.only()), "[true,false]");
  std::string types;
  for (const Value& action : analytics.actions("check_namespace_res_update_complete"))
    types += action["type"].text() + " ";
  EXPECT_EQ(types, "no_update info_empty ");
}

// A published total smaller than the files gives a percent within 0 to 100 while they arrive.
TEST_P(NamespaceResourceTest, ATinyPublishedTotalKeepsThePercentWithinAWhole) {
  versions.publish_origin("1.1", v11);
  const Value entry = deep_copy(versions.entry());
  entry["origin"].set("size", 1);
  entry.set("size", 1);
  backend().service<ConfigCenterService>().publish(std::string(kNamespace), map({{kKey, entry}}));
  backend().delay("/files/res/game_res/maps/1.1/dir/b.txt", Seconds(2), Backend::kAlways);
  backend().delay("/files/res/game_res/maps/1.1/c.bin", Seconds(600), Backend::kAlways);
  check("1.0");
  Spy done, progress;
  res().confirm_update_namespace_res(kNamespace, kKey, "1.1", map(), options(), done, {}, progress);
  wait(5s);
  ASSERT_GE(progress.calls().size(), 2u);
  for (const Values& call : progress.calls()) {
    const Value percent = call[call.size() - 1]["percent"];
    EXPECT_TRUE(percent.integer() >= 0 && percent.integer() <= 100) << show(call);
  }
}

TEST_P(NamespaceResourceTest, AKeyGivenAsANumberIsCheckedAndReadAsItsText) {
  ResVersions numbered{backend(), std::string(kNamespace), "7"};
  numbered.publish_origin("1.1", v11);
  Spy checked;
  res().check_namespace_res_update(kNamespace, 7, map(), map(), checked);
  settle();
  EXPECT_EQ(show(Values{checked.only()[0], checked.only()[1], checked.only()[2]}), "[true,true,true]");
  EXPECT_EQ(res().get_res_state(kNamespace, 7, {})["res_update_info"]["version"], "1.1");
  EXPECT_EQ(res().get_res_states(kNamespace)["7"]["res_update_info"]["version"], "1.1");
}

TEST_P(NamespaceResourceTest, AFileRecordThatIsNoRecordIsRefusedBeforeAnyDownload) {
  versions.publish_origin("1.1", v11);
  check("1.0");
  Spy done;
  res().download_res_files(kNamespace, kKey, "1.1", list({map({{"path", "a.txt"}}), "dir/b.txt"}), map(),
                           done, {}, {});
  EXPECT_EQ(done.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(show(done.only()),
            concat("[false,", DOWNLOAD_ERROR_CODES::INVALID_PARAMS, R"(,"invalid path: dir/b.txt"])"));
  Spy climbing;
  res().download_res_files(kNamespace, kKey, "1.1", list({map({{"path", "../a.txt"}})}), map(), climbing, {},
                           {});
  EXPECT_EQ(climbing.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(show(climbing.only()),
            concat("[false,", DOWNLOAD_ERROR_CODES::INVALID_PARAMS, R"(,"invalid path: ../a.txt"])"));
  EXPECT_TRUE(backend().requests("/files/res/*/a.txt").empty());
}

TEST_P(NamespaceResourceTest, ANameThatCannotBeAFolderIsRefusedLikeAnEmptyOne) {
  use<Log>().open_log(true);
  const std::string refused =
      concat("[false,", RESOURCE_UPDATE_ERROR_CODES::RES_KEY_INVALID, ",\"res_key or namespace not valid\"]");
  for (const auto& [name_space, key] : std::vector<std::pair<Value, Value>>{
           {"..", kKey}, {kNamespace, "a/b"}, {kNamespace, "x\ny"}, {"a\\b", kKey}}) {
    Spy answered;
    res().check_namespace_res_update(name_space, key, map(), map(), answered);
    settle();
    EXPECT_EQ(show(answered.only()), refused) << show(Values{name_space, key});
    EXPECT_TRUE(res().get_res_state(name_space, key, {}).is_nil());
  }
  EXPECT_TRUE(res().get_res_states("..").is_nil());
  EXPECT_EQ(logged("res_check#vuvodez_res#get_res_state failed, namespace or res_key is nil"), 4);
  EXPECT_EQ(logged("res_check#vuvodez_res#get_res_states failed, namespace is nil"), 1);
  EXPECT_TRUE(backend().requests(sandbox::ConfigCenterService::kRoute).empty());
}

TEST_P(NamespaceResourceTest, TheModuleLogsUnderTheResourceAreaTag) {
  use<Log>().open_log(true);
  EXPECT_TRUE(res().get_res_state("", kKey, {}).is_nil());
  EXPECT_TRUE(res().get_res_states(Value()).is_nil());
  EXPECT_EQ(logged("res_check#vuvodez_res#get_res_state failed, namespace or res_key is nil"), 1);
  EXPECT_EQ(logged("res_check#vuvodez_res#get_res_states failed, namespace is nil"), 1);
}

TEST_P(NamespaceResourceTest, TheCheckConfirmationStopAndFileDownloadsWriteTheirDebugLines) {
  use<Log>().open_log(true);
  check("1.0");
  confirm("1.1");
  res().stop_download_res_update(kNamespace, kKey, {});
  res().download_res_files(kNamespace, kKey, "1.1", list(), map(), {}, {}, {});
  for (const char* operation : {"check_namespace_res_update", "confirm_update_namespace_res",
                                "stop_download_res_update", "download_res_files"}) {
    EXPECT_EQ(logged(concat("res_check#vuvodez_res#", operation, ", namespace:game_res, res_key:maps")), 1)
        << operation;
  }
}

TEST_P(NamespaceResourceTest, MovingAVersionThatAlreadyStandsAtTheSavePathKeepsItThere) {
  versions.publish_origin("1.1", v11);
  check("1.0");
  const Value location = confirm("1.1")[1]["res_downloading_info"]["res_location"];
  const auto model = use<ResModelFactory>().get_mivo_res_source_model(kNamespace, kKey).model;
  const auto [moved, now] = model->move_res_to_path(location, save_dir(), "internal_app_private", true);
  EXPECT_TRUE(moved);
  EXPECT_EQ(now, location);
  EXPECT_EQ(disk::read(location.text() + "/a.txt"), "alpha");
}

TEST_P(NamespaceResourceTest, AConfirmationNamesTheCheckedVersionByItsExactText) {
  namespace CODES = RESOURCE_UPDATE_ERROR_CODES;
  // No check yet: only an absent version matches, not one whose text reads "nil".
  EXPECT_EQ(show(confirm("nil")),
            concat("[false,", CODES::RES_VERSION_NOT_EXISTS, ",\"target veresion not exists:nil\"]"));
  EXPECT_EQ(confirm({})[0], true);
}

TEST_P(NamespaceResourceTest, ANewerVersionTakesThePlaceOfTheOlderAtTheSavePath) {
  versions.publish_origin("1.0", {{"a.txt", "old"}, {"gone.txt", "old"}});
  check("");
  const std::string location = confirm("1.0")[1]["res_downloading_info"]["res_location"].text();
  res().publish_using_res_version(kNamespace, kKey, "1.0", "", "");
  versions.publish_origin("1.1", v11);
  check("1.0");
  const Values done = confirm("1.1");
  ASSERT_EQ(done[0], true) << show(done);
  EXPECT_EQ(done[1]["res_downloading_info"]["res_location"], location);
  EXPECT_EQ(disk::read(location + "/a.txt"), "alpha");
  EXPECT_FALSE(disk::exists(location + "/gone.txt"));
  EXPECT_FALSE(disk::exists(location + ".mivo_aside"));
}

TEST_P(NamespaceResourceTest, AVersionThatCannotTakeThePlaceOfTheOlderLeavesTheOlderAtTheSavePath) {
  if (os() != Os::kWindows) GTEST_SKIP() << "the Windows host renames through a function a test can replace";
  versions.publish_origin("1.0", {{"a.txt", "old"}});
  check("");
  const std::string location = confirm("1.0")[1]["res_downloading_info"]["res_location"].text();
  res().publish_using_res_version(kNamespace, kKey, "1.0", "", "");
  versions.publish_origin("1.1", v11);
  check("1.0");
  // The new version's directory cannot be moved; everything else renames as before.
  const Callback rename = host().function("renamefile");
  host().sync_function("renamefile", [rename](std::string_view from, std::string_view to) -> Values {
    if (from.find("vuvodez_res") != std::string_view::npos && !from.ends_with("_dl_bak_") &&
        !contains_text(from, "mivo_bz") && to.find("vuvodez_res") == std::string_view::npos) {
      return {false, 5, "the folder is busy"};
    }
    return rename(from, to);
  });
  const Values done = confirm("1.1");
  EXPECT_EQ(show(done), concat("[false,", RESOURCE_UPDATE_ERROR_CODES::RES_RENAME_PATH_FAILED,
                               ",\"rename res path failed\"]"));
  EXPECT_EQ(disk::read(disk::local_path(os(), location + "/a.txt")), "old");
  EXPECT_FALSE(disk::exists(disk::local_path(os(), location + ".mivo_aside")));
}

TEST_P(NamespaceResourceTest, AStopDuringADownloadAnswersTrueAndLeavesItStopped) {
  Spy idle;
  res().stop_download_res_update(kNamespace, kKey, idle);
  EXPECT_EQ(idle.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(show(idle.only()), "[true]");
  Spy done, stopped, again;
  start_stalled_download(done);
  res().stop_download_res_update(kNamespace, kKey, stopped);
  res().stop_download_res_update(kNamespace, kKey, again);
  settle();
  EXPECT_EQ(show(stopped.only()), "[true]");
  EXPECT_EQ(show(again.only()), "[true]");
  EXPECT_EQ(res().get_res_state(kNamespace, kKey, {})["res_downloading_info"]["state"], "stopped");
  EXPECT_EQ(done.count(), 0u);
  Spy refused;
  res().stop_download_res_update(kNamespace, "", refused);
  EXPECT_EQ(refused.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(refused.only()[2], "namespace or res_key invalid");
}

}  // namespace
}  // namespace vuvodez::test
