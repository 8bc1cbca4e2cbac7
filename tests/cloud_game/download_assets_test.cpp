/*
 * Tests how the game's asset list is fetched, checked and kept, how its names map to local files,
 * and how the files are counted and downloaded. A test publishes a game or a bare list on the
 * simulated backend, asks for the list, and hands the resulting file map to the download or to the
 * count of bytes on disk. The list, its backup and the stored address outlast a single call, so
 * the order of writes, clears and fetches within a test matters. The Android fixture sets the
 * downloader up on first use, while the PC fixture repeats the start explicitly to cover a
 * restart.
 */
#include "sandbox/host/device_service.h"
#include "sandbox/host/package_service.h"
#include "tests/cloud_game/download_fixture.h"
#include "vuvodez/cloud_game/asset_download_default.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez::test {
namespace {

class AssetDownloadTest : public CloudDownloadTestOn<Os::kAndroid> {
 protected:
  // Sets the address before init and does this once per test. Tests that need a peel configuration
  // write it with peel() before their first call of assets().
  AssetDownloadDefault& assets() {
    if (!ready_) {
      package();
      use<CloudConfig>().init_config({});
      use<CloudConfig>().set_remote_urls(std::string(kBase));
      use<AssetDownloadDefault>().init();
      ready_ = true;
    }
    return use<AssetDownloadDefault>();
  }
  void peel(std::string_view config) {
    host().service<PackageService>().put(AssetDownloadDefault::kPeelConfig, std::string(config));
  }
  // Reads the preference that holds the address the kept list belongs to. It is empty after a
  // refused list.
  Value stored_url() { return SPKeyStore(sdk(), "com.mivo.cloud_config", "remote_url").get(); }
  // The file map of the list, or the failure.
  Values file_list() {
    // Success gives three values: true, the file map and the total size. A failure gives just the
    // arguments of the failure callback, such as the single text for an invalid list. The wait
    // lets the fetch finish before the answer is returned.
    Values answer;
    assets().get_file_list(
        [&](const Value& map, const Value& total) {
          answer = {true, map, total};
        },
        [&](Args failure) { answer = Values(failure); });
    wait(Seconds(10));
    return answer;
  }

  bool ready_ = false;
};

// For assets/pkg/sub/c.bin both folders match; the longer one is replaced by its target, giving
// deep/c.bin. Slashes around a configured folder do not count, which is why assets/pkg2/b.bin also
// matches and keeps the rest, 2/b.bin. An empty folder entry is ignored. A name that climbs out of
// the folder, or names no file, has no local name, even when the climb shows only after the prefix
// is removed.
TEST_F(AssetDownloadTest, ListNamesMapThroughTheLongestPeelFolderAndStayInsideTheFolder) {
  peel(R"({"peel_resource_dest":{"/assets/pkg/":"","assets/pkg/sub":"/deep","x":".","":"ignored"}})");
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"assets/pkg/a.bin", "/a.bin"},           {"/assets/pkg/a.bin", "/a.bin"},
      {"assets/pkg2/b.bin", "2/b.bin"},  // The folder is compared as plain text.
      {"assets/pkg/sub/c.bin", "deep/c.bin"},   {"x/y.bin", "/y.bin"},
      {"other/z.bin", "other/z.bin"},           {"../x.bin", std::nullopt},
      {"assets/pkg/../../x.bin", std::nullopt}, {"/", std::nullopt},
  };
  for (const auto& [name, local] : cases) EXPECT_EQ(assets().local_name(name), local) << name;
}

// A folder in the list form needs no target: it acts like an entry with an empty target in the
// other form.
TEST_F(AssetDownloadTest, APeelListMapsEachFolderToTheRoot) {
  peel(R"({"peel_resource_dest":{},"peel_resource_list":["assets/pkg"]})");
  EXPECT_EQ(assets().local_name("assets/pkg/a.bin"), "/a.bin");
}

// The total is the sum of the listed sizes, 4 + 2 = 6. The refused lists are an empty one, one
// with a name outside the folder, one with an entry lacking size and checksum, and one that is no
// array. After each, neither a list nor its address is kept, but the backup is untouched.
TEST_F(AssetDownloadTest, TheListIsFetchedOnceAndABadListLeavesTheOldListsAlone) {
  publish_game({{"a.bin", "aaaa"}, {"b.bin", "bb"}});
  Values answer = file_list();
  ASSERT_TRUE(answer[0].truthy()) << show(answer);
  EXPECT_EQ(answer[1].size(), 2u);
  EXPECT_EQ(answer[2], 6);
  EXPECT_EQ(stored_url(), std::string(kBase));
  EXPECT_EQ(show(assets().get_current_download_url()), concat("\"", kBase, "\""));
  EXPECT_TRUE(file_list()[0].truthy());
  EXPECT_EQ(fetches("game_resource_files.json"), 1u);  // The second reads the kept list.

  for (const std::string_view bad : {R"([])", R"([{"file":"../escape.bin","size":1,"md5":"x"}])",
                                     R"([{"file":"a.bin"}])", R"({"not":"a list"})"}) {
    // Without this clear the next call would answer from the kept list and never see the bad one.
    // The backup is then written with a known text so that a change to it would show.
    use<DownloadUtils>().backup_clear_game_res_config_files();
    write("game_resource_files.json.bak", "old list");
    backend().service<DownloadService>().publish("game/game_resource_files.json", std::string(bad));
    EXPECT_EQ(show(file_list()), R"(["cfg file invalid"])") << bad;
    EXPECT_FALSE(read("game_resource_files.json"));
    EXPECT_EQ(stored_url(), "");
    EXPECT_EQ(read("game_resource_files.json.bak"), "old list");
  }
}

// Only a file named by both lists with different checksums is deleted: a.bin goes from old to new,
// b.bin stays the same, and gone.bin has no new entry. The backup is removed once a valid list has
// been compared with it.
TEST_F(AssetDownloadTest, FilesWhoseChecksumChangedSinceTheOldListAreDeleted) {
  peel(R"({"peel_resource_dest":{"assets/pkg":""}})");
  assets();
  const Value previous = parse(R"([{"file":"assets/pkg/a.bin","size":1,"md5":"old"},
                                   {"file":"assets/pkg/b.bin","size":1,"md5":"same"},
                                   {"file":"assets/pkg/gone.bin","size":1,"md5":"old"},
                                   {"file":"../../outside.bin","size":1,"md5":"old"}])");
  write("game_resource_files.json.bak", *json::encode(previous));
  for (const std::string name : {"a.bin", "b.bin", "gone.bin"}) write(name, "1");
  publish_list(parse(R"([{"file":"assets/pkg/a.bin","size":1,"md5":"new"},
                         {"file":"assets/pkg/b.bin","size":1,"md5":"same"},
                         {"file":"../../outside.bin","size":1,"md5":"new"}])"));
  // The new list itself leaves the folder, so it is refused and nothing is deleted.
  EXPECT_EQ(show(file_list()), R"(["cfg file invalid"])");
  // The file is still there although its checksum differs, because a refused list is not compared
  // with the backup.
  EXPECT_TRUE(read("a.bin"));

  // The refused list was not kept, so the next call fetches again and gets this one.
  publish_list(parse(R"([{"file":"assets/pkg/a.bin","size":1,"md5":"new"},
                         {"file":"assets/pkg/b.bin","size":1,"md5":"same"}])"));
  ASSERT_TRUE(file_list()[0].truthy());
  EXPECT_FALSE(read("a.bin"));
  EXPECT_TRUE(read("b.bin"));
  EXPECT_TRUE(read("gone.bin"));  // Not in the new list: left alone.
  EXPECT_FALSE(read("game_resource_files.json.bak"));
}

// An old list that does not read whole, or is of the wrong kind, names nothing to delete, and stays for a
// later read.
TEST_F(AssetDownloadTest, AnOldListThatDoesNotReadWholeIsKept) {
  assets();
  const std::string old_list = R"([{"file":"a.bin","size":1,"md5":"old"}])";
  write("a.bin", "1");
  publish_list(parse(R"([{"file":"a.bin","size":1,"md5":"new"}])"));
  // Four unusable backups: half of the text, an empty file, a single object in place of an array,
  // and a bare number. None may delete a.bin, although its checksum has changed, and each must
  // stay byte for byte.
  for (const std::string& torn :
       {old_list.substr(0, old_list.size() / 2), std::string(),
        std::string(R"({"file":"a.bin","size":1,"md5":"old"})"), std::string("42")}) {
    write("game_resource_files.json.bak", torn);
    ASSERT_TRUE(file_list()[0].truthy());
    EXPECT_TRUE(read("a.bin"));
    EXPECT_EQ(read("game_resource_files.json.bak"), torn);
  }
}

// The older package's list names files without the package folder, so its a.dat has to be matched
// with assets/pkg/a.dat of the new list. A differing checksum deletes the file, an equal one keeps
// it, and the older list is removed afterwards.
TEST_F(AssetDownloadTest, AnUpdateComparesTheOlderPackagesListUnderItsPrefix) {
  peel(R"({"peel_resource_dest":{"assets/pkg":""}})");
  host().service<DeviceService>().profile().app_version = "2.0.0";
  assets();
  // The finish flag lies one level above the download folder. With it in place and the app version
  // at 2.0.0, the state check reports an update, which this comparison relies on.
  write("../__finish_down_asset_.flg", "");
  Value state;
  use<DownloadUtils>().check_assets_down_state([&](const Value& record) { state = record; });
  ASSERT_EQ(state["state"], "updating");
  write("_cloud_game_files.json",
        R"([{"file":"a.dat","size":1,"md5":"old"},{"file":"b.dat","size":1,"md5":"same"}])");
  write("a.dat", "1");
  write("b.dat", "1");
  publish_list(parse(R"([{"file":"assets/pkg/a.dat","size":1,"md5":"new"},
                         {"file":"assets/pkg/b.dat","size":1,"md5":"same"}])"));
  ASSERT_TRUE(file_list()[0].truthy());
  EXPECT_FALSE(read("a.dat"));
  EXPECT_TRUE(read("b.dat"));
  EXPECT_FALSE(read("_cloud_game_files.json"));
}

// 14001 generated entries and two real ones make 14003, so the host is asked three times: 7000,
// 7000 and 3. Only the file with its full size counts, giving 5 bytes, and it is taken out of the
// caller's map. The one with 3 of 4 bytes adds nothing and stays to be downloaded.
TEST_F(AssetDownloadTest, BytesOnDiskAreCountedInBatchesOfSevenThousand) {
  assets();
  write("done/1.bin", "12345");
  write("done/2.bin", "123");
  const Value items = map();
  for (int index = 0; index < 14001; ++index) items.set(concat("f", index, ".bin"), map({{"size", 1}}));
  items.set("done/1.bin", map({{"size", 5}}));
  items.set("done/2.bin", map({{"size", 4}}));  // Shorter on disk than listed.
  const Spy counted;
  assets().get_downloading_size(items, counted);
  settle();
  EXPECT_EQ(cloud_sdk(*this).file_checks, 3);
  EXPECT_EQ(show(counted.only()), "[5]");
  EXPECT_FALSE(items.has("done/1.bin"));
  EXPECT_TRUE(items.has("done/2.bin"));
  EXPECT_EQ(items.size(), 14002u);

  const Spy empty;
  assets().get_downloading_size(map(), empty);
  settle();
  // An empty map still costs one request to the host, and the callback is answered with 0.
  EXPECT_EQ(cloud_sdk(*this).file_checks, 4);
  EXPECT_EQ(show(empty.only()), "[0]");

  // A failed or unreadable answer counts nothing as there.
  cloud_sdk(*this).file_check_failures = {1};
  const Spy failed;
  assets().get_downloading_size(map({{"done/1.bin", map({{"size", 5}})}}), failed);
  settle();
  EXPECT_EQ(show(failed.only()), "[0]");
  cloud_sdk(*this).file_check_garbage = true;
  const Spy garbage;
  assets().get_downloading_size(map({{"done/1.bin", map({{"size", 5}})}}), garbage);
  settle();
  EXPECT_EQ(show(garbage.only()), "[0]");
}

// The sizes add up to 16, and the run is told that 2 bytes are already there. Two jobs run side by
// side: a.bin is slow and b.bin always fails, so the failure has to be held back while a.bin is
// still on its way.
TEST_F(AssetDownloadTest, AFailedFileEndsTheRunOnceTheRunningFilesHaveEnded) {
  publish_game({{"a.bin", "aaaa"}, {"b.bin", "bbbbbbbb"}, {"c.bin", "cc"}, {"d.bin", "dd"}});
  backend().script("/files/game/b.bin", Response::failure(404), Backend::kAlways);
  use<CloudConfig>().HttpJobCnt = 2;
  Values answer = file_list();
  ASSERT_TRUE(answer[0].truthy());
  backend().delay("/files/game/a.bin", Seconds(6));
  const Spy progress, ok, failed;
  assets().register_download_progress_changed(progress);
  assets().download_assets(answer[1], 16, 2, ok, failed);
  wait(Seconds(5));
  // The first request and three repeats have all failed before a.bin arrives.
  EXPECT_EQ(fetches("b.bin"), 4u);
  EXPECT_EQ(failed.count(), 0u);  // a.bin still runs.
  wait(Seconds(30));
  EXPECT_EQ(ok.count(), 0u);
  EXPECT_EQ(show(failed.only()), R"([404,""])");
  // Progress starts from the 2 bytes passed in and ends at 2 + 4 once a.bin is complete.
  EXPECT_EQ(show(progress.calls().front()), "[2,16]");
  EXPECT_EQ(show(progress.last()), "[6,16]");  // a.bin only: no file starts once b.bin has failed.
  EXPECT_EQ(fetches("c.bin"), 0u);
  EXPECT_EQ(fetches("d.bin"), 0u);

  // The next run skips what the failed one left complete.
  backend().clear_scripts();
  const Spy again;
  assets().download_assets(answer[1], 16, 2, again, failed);
  wait(Seconds(30));
  EXPECT_EQ(again.count(), 1u);
  // Still the single request of the failed run: the complete file was not fetched again.
  EXPECT_EQ(fetches("a.bin"), 1u);
  EXPECT_EQ(read("d.bin"), "dd");

  const Spy none;
  assets().download_assets(map(), 0, 0, none, failed);
  // With nothing to download the success callback is called inside the call, so no wait is needed.
  EXPECT_EQ(none.count(), 1u);
}

// A map handed in by a caller may name a file outside the folder: that file fails like any other.
TEST_F(AssetDownloadTest, AFileThatLeavesTheFolderFailsTheRun) {
  publish_game({{"a.bin", "aaaa"}, {"b.bin", "bb"}});
  // Two jobs let a.bin run while the outside name fails; b.bin must then never be requested.
  use<CloudConfig>().HttpJobCnt = 2;
  // The log has to be open before the run, since the messages are counted below.
  use<Log>().open_log(true);
  backend().delay("/files/game/a.bin", Seconds(3));
  const Spy ok, failed;
  const Value files = map({{"a.bin", map({{"size", 4}})},
                           {"../../escape.bin", map({{"size", 1}})},
                           {"b.bin", map({{"size", 2}})}});
  assets().download_assets(files, 7, 0, ok, failed);
  wait(Seconds(1));
  EXPECT_EQ(failed.count(), 0u);  // a.bin still runs.
  wait(Seconds(10));
  EXPECT_EQ(ok.count(), 0u);
  EXPECT_EQ(show(failed.only()), "[" + std::to_string(CLOUD_GAME_ERROR_CODES::PARAMETER_INVALID) +
                                     R"(,"the file leaves the download folder"])");
  EXPECT_EQ(logged("leaves the download folder: ../../escape.bin"), 1);
  EXPECT_EQ(fetches("b.bin"), 0u);

  // Counting the bytes on disk does not ask the host about it, says so, and leaves it to be downloaded.
  const Spy counted;
  assets().get_downloading_size(files, counted);
  settle();
  EXPECT_EQ(show(counted.only()), "[0]");
  EXPECT_TRUE(files.has("../../escape.bin"));
  EXPECT_EQ(logged("leaves the download folder: ../../escape.bin"), 2);
}

// The scheme and host come as parsed (in lower case, without port), the path as written.
TEST_F(AssetDownloadTest, AZeroRatedHostKeepsThePathAsWritten) {
  struct Case {
    std::string zero_rated, remote, current;
  };
  const std::vector<Case> cases = {
      {"http://zero.carrier.example:8080/other/path?token=1",
       "https://res.cloud.example.com:9443/files/ga%2Fme", "https://zero.carrier.example/files/ga%2Fme/"},
      {"http://Zero.Carrier.EXAMPLE/other/", "HTTPS://Res.Cloud.example.com/Files/",
       "https://zero.carrier.example/Files/"},
  };
  for (const Case& given : cases) {
    assets().update_free_download_url(given.zero_rated);
    use<CloudConfig>().set_remote_urls(given.remote);
    // The answer is not used here; the call is made so that the current and the stored address are
    // set for this case.
    file_list();
    EXPECT_EQ(assets().get_current_download_url(), given.current) << given.zero_rated;
    EXPECT_EQ(stored_url(), CloudConfig::fix_url(given.remote));
  }
}

class PcAssetDownloadTest : public CloudDownloadTestOn<Os::kWindows> {
 protected:
  // A start as the Android file model makes it: the configured address, then the list.
  Values start() {
    // The address is set again on each start. The result holds the map and the total on success,
    // so its size is 2; a failure goes to the unused spy and leaves it empty.
    use<CloudConfig>().init_config({});
    use<CloudConfig>().set_remote_urls(std::string(kBase));
    use<AssetDownloadDefault>().init();
    Values listed;
    use<AssetDownloadDefault>().get_file_list([&listed](Args given) { listed = Values(given); }, Spy());
    wait(Seconds(10));
    return listed;
  }
};

// The PC keeps no preferences, so the list kept from an earlier start comes without its stored address.
TEST_F(PcAssetDownloadTest, AListKeptWithoutItsAddressDownloadsFromTheConfiguredOne) {
  package();
  publish_game({{"a.bin", "aaaa"}});
  start();
  // The files on disk outlast the restart. The fetch count of 1 after the second start shows that
  // the list was read from disk.
  restart();
  const Values listed = start();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(fetches("game_resource_files.json"), 1u);
  EXPECT_EQ(use<AssetDownloadDefault>().get_current_download_url(), kBase);
  const Spy ok, failed;
  use<AssetDownloadDefault>().download_assets(listed[0], 4, 0, ok, failed);
  wait(Seconds(10));
  EXPECT_EQ(ok.count(), 1u);
  EXPECT_EQ(read("a.bin"), "aaaa");
}

// A PC has no cloud-play client to check files with, so it counts nothing as there, at a later tick.
TEST_F(PcAssetDownloadTest, BytesOnDiskAreCountedAsNone) {
  package();
  use<CloudConfig>().init_config({});
  use<AssetDownloadDefault>().init();
  write("a.bin", "1");
  const Value items = map({{"a.bin", map({{"size", 1}})}});
  const Spy counted;
  use<AssetDownloadDefault>().get_downloading_size(items, counted);
  // Callers may rely on the answer coming after the call has returned, even though there is
  // nothing to ask.
  EXPECT_EQ(counted.count(), 0u) << "never inside the call";
  wait(Seconds(10));
  EXPECT_EQ(show(counted.only()), "[0]");
  EXPECT_TRUE(items.has("a.bin"));
}

// The backup is a single object, not an array. The new list is still accepted, but a.bin is not
// deleted despite its changed checksum.
TEST_F(PcAssetDownloadTest, AnOldListOfTheWrongKindIsKept) {
  package();
  use<CloudConfig>().init_config({});
  use<AssetDownloadDefault>().init();
  write("a.bin", "1");
  write("game_resource_files.json.bak", R"({"file":"a.bin","size":1,"md5":"old"})");
  publish_list(parse(R"([{"file":"a.bin","size":1,"md5":"new"}])"));
  ASSERT_EQ(start().size(), 2u);
  EXPECT_TRUE(read("a.bin"));
  EXPECT_EQ(read("game_resource_files.json.bak"), R"({"file":"a.bin","size":1,"md5":"old"})");
}

}  // namespace
}  // namespace vuvodez::test
