#include <filesystem>
#include <limits>

#include "sandbox/host/disk.h"
#include "tests/support/fixture.h"
#include "tests/support/res_versions.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/model/res_src/res_source_adapter.h"
#include "vuvodez/res/namespace_dispatcher.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class PendingFilesTest : public SdkTest {
 protected:
  // The answer for the same version "2" again, after the previous list of that version.
  Values same_version(const Value& next, const Value& previous) {
    Spy answered;
    source()._process_pending_download_file_list(next, previous, map({{"version", "2"}, {"total_size", 500}}),
                                                 map({{"version", "2"}, {"state", "stopped"}}), false, {},
                                                 answered);
    settle();
    return answered.only();
  }

  MivoResSource& source() {
    if (!source_) source_.emplace(sdk(), "pending", "ns", "key", map());
    return *source_;
  }

  std::string place(std::string_view name, std::string_view bytes, std::string_view version = "2") {
    const std::string path = concat(*source().get_res_version_path(version), "/", name);
    const auto local = disk::local_path(os(), path);
    disk::make_dirs(local.parent_path());
    disk::write(local, bytes);
    return path;
  }

  // Checks the published `entry` and asks for its files against the `last` download, as a start does; gives
  // the answer, if any, once every download it started had its time.
  Spy list_files(const Value& entry, const Value& last) {
    Spy checked, listed;
    source().check_res_update(checked, entry);
    settle();
    if (checked.count() == 1) source().check_update_file_list(last, list(), checked.only()[1], listed);
    settle();
    wait(std::chrono::seconds(30));
    return listed;
  }

  static Value names_of(const Value& entries) {
    const Value out = list();
    for (const Value& entry : entries.items()) out.push(entry["name"]);
    return out;
  }

  static Value names(const Value& entries) {
    const Value out = list();
    for (const Value& entry : entries.items()) out.push(entry["to"].or_else(entry["from"]));
    return out;
  }

  std::optional<MivoResSource> source_;
};
VUVODEZ_ON_EVERY_OS(PendingFilesTest);

// A changed digest deletes the file and makes it pending, the last previous entry of a name counts, a missing
// file is pending after the changed ones, and an entry without a destination is skipped but counted.
TEST_P(PendingFilesTest, TheSameVersionAgainKeepsWhatIsInPlaceAndUnchanged) {
  const Value previous = json::decode(R"([
    {"from": "a.bin", "md5": "1"}, {"from": "b.bin", "md5": "2"}, {"from": "c.bin", "md5": "x"},
    {"from": "/c.bin", "md5": "3"}, {"from": "d.bin", "md5": "4"}])");
  const Value next = json::decode(R"([
    {"from": "a.bin", "md5": "1", "size": 10}, {"from": "b.bin", "md5": "9", "size": 20},
    {"from": "c.bin", "md5": "3", "size": 30}, {"from": "d.bin", "md5": "4", "size": 40},
    {"from": "", "md5": "5", "size": 1}, {"from": "x", "to": "sub/e.bin", "md5": "6", "size": 50},
    {"from": "a.bin", "md5": "1", "size": 10}])");
  for (const std::string_view name : {"a.bin", "c.bin", "sub/e.bin"}) place(name, "on disk");
  const std::string changed = place("b.bin", "old bytes");
  use<Log>().open_log(true);

  const Values answer = same_version(next, previous);
  EXPECT_EQ(show(names(answer[0])), R"(["b.bin","d.bin"])");
  EXPECT_EQ(answer[1], 10 + 30 + 50 + 10);  // Sizes of the list, not of the files.
  EXPECT_EQ(answer[2], 500);
  EXPECT_EQ(answer[3], 4);
  EXPECT_EQ(answer[4], 7);
  EXPECT_FALSE(disk::exists(disk::local_path(os(), changed)));
  EXPECT_EQ(logged("file list entry without destination skipped"), 1);
}

TEST_P(PendingFilesTest, AListWithoutSizesCountsTheSizesOnDisk) {
  place("a.bin", "12345");
  place("dir/b.bin", "123");
  const Value next = json::decode(R"([{"from": "a.bin"}, {"from": "dir/b.bin"}, {"from": "c.bin"}])");
  const Values answer = same_version(next, {});
  EXPECT_EQ(show(names(answer[0])), R"(["c.bin"])");
  EXPECT_EQ(answer[1], 8);
  EXPECT_EQ(answer[3], 2);
}

// Listed sizes add up without overflowing: the counts stop at the largest size.
TEST_P(PendingFilesTest, ListedSizesBeyondTheRangeAddUpToTheLargestSize) {
  constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
  place("a.bin", "1");
  place("b.bin", "2");
  const Value next = json::decode(R"([{"from": "a.bin", "size": 9000000000000000000},
                                      {"from": "b.bin", "size": 9000000000000000000}, {"from": "c.bin"}])");
  const Values answer = same_version(next, {});
  EXPECT_EQ(answer[1], kMost);
  EXPECT_EQ(answer[3], 2);

  // A list of the game without a total of its own sums its entries' sizes.
  Spy answered;
  source()._process_pending_download_file_list(next, {}, map({{"version", "2"}}),
                                               map({{"version", "2"}, {"state", "stopped"}}), true, map(),
                                               answered);
  settle();
  EXPECT_EQ(answered.only()[1], kMost);
  EXPECT_EQ(answered.only()[2], kMost);
}

// The game's own list is compared with the last download like the service's: the same version again counts
// what is in place.
TEST_P(PendingFilesTest, AGameListOfTheSameVersionAgainKeepsWhatIsInPlace) {
  ResVersions versions{backend(), "ns", "key"};
  versions.publish_origin("2", {{"a.bin", "12345"}, {"b.bin", "1234567"}});
  const Value game_list = json::decode(R"([{"from": "a.bin", "md5": "1", "size": 5},
                                           {"from": "b.bin", "md5": "2", "size": 7}])");
  const Callback on_request_file_list = [game_list](const Value&, const Value&, const Value& answer,
                                                    const Value&) {
    answer.callback()(true, game_list, map());
  };
  use<NamespaceDispatcher>().register_res_update_namespace(
      "ns", "key", map({{"on_request_file_list", on_request_file_list}}), map(), {});
  Spy checked, listed;
  source().check_res_update(checked, versions.entry());
  place("a.bin", "12345");
  source().check_update_file_list(map({{"version", "2"}, {"state", "stopped"}}), list(), checked.only()[1],
                                  listed);
  settle();
  const Values answer = listed.only();
  ASSERT_EQ(answer[0], true) << show(answer);
  EXPECT_EQ(show(answer[1]["file_list"].at(0)["name"]), R"("b.bin")");
  EXPECT_EQ(answer[1]["file_list"].size(), 1u);
  EXPECT_EQ(answer[2], 5);
  EXPECT_EQ(answer[4], 1);
}

// A game's answer that is no list is refused; an absent one is an empty list.
TEST_P(PendingFilesTest, AGameListThatIsNoListIsRefused) {
  ResVersions versions{backend(), "ns", "key"};
  versions.publish_origin("2", {{"a.bin", "12345"}});
  Value game_list;
  const Callback on_request_file_list = [&game_list](const Value&, const Value&, const Value& answer,
                                                     const Value&) {
    answer.callback()(true, game_list, map());
  };
  use<NamespaceDispatcher>().register_res_update_namespace(
      "ns", "key", map({{"on_request_file_list", on_request_file_list}}), map(), {});
  Spy checked;
  source().check_res_update(checked, versions.entry());
  for (const Value& given : {Value("a.bin"), Value(5), Value()}) {
    SCOPED_TRACE(show(given));
    game_list = given;
    Spy listed;
    source().check_update_file_list(map(), list(), checked.only()[1], listed);
    settle();
    const std::string expected =
        given.is_nil()
            ? show(Values{
                  true,
                  map({{"file_ext", map({{"base_url", "https://cdn.example.com"}, {"total_size", 0}})}}), 0,
                  0, 0, 0})
            : show(Values{false, RESOURCE_UPDATE_ERROR_CODES::RES_RESPONSE_INVALID, "file list invalid"});
    EXPECT_EQ(show(listed.only()), expected);
  }
}

// A second answer of the game's file-list handler changes nothing.
TEST_P(PendingFilesTest, TheGamesSecondAnswerChangesNothing) {
  ResVersions versions{backend(), "ns", "key"};
  versions.publish_origin("2", {{"a.bin", "12345"}});
  const Callback on_request_file_list = [](const Value&, const Value&, const Value& answer, const Value&) {
    answer.callback()(true, json::decode(R"([{"from": "a.bin", "md5": "1", "size": 5}])"), map());
    answer.callback()(false, 9, "again");
  };
  use<NamespaceDispatcher>().register_res_update_namespace(
      "ns", "key", map({{"on_request_file_list", on_request_file_list}}), map(), {});
  Spy checked, listed;
  source().check_res_update(checked, versions.entry());
  source().check_update_file_list(map(), list(), checked.only()[1], listed);
  settle();
  ASSERT_EQ(listed.calls().size(), 1u);
  EXPECT_EQ(listed.only()[0], true);
}

// The one file of a one-file resource must be named inside the version directory, as any list's; its version
// is marked as a resource directory like any other, so that a restart still finds it.
TEST_P(PendingFilesTest, AOneFileResourceIsNamedInsideItsVersionWhichItMarks) {
  const auto list_single = [this](std::string_view path) {
    ResVersions versions{backend(), "ns", "key"};
    versions.publish_single("2", path, "bytes");
    Spy checked, listed;
    source().check_res_update(checked, versions.entry());
    source().check_update_file_list(map(), list(), checked.only()[1], listed);
    settle();
    return listed.only();
  };
  EXPECT_EQ(show(list_single("dir/..")),
            show(Values{false, RESOURCE_UPDATE_ERROR_CODES::RES_RESPONSE_INVALID, "file list invalid"}));
  EXPECT_FALSE(source().is_res_exists(*source().get_res_version_path("2")));
  const Values listed = list_single("dir/pkg.zip");
  ASSERT_EQ(listed[0], true) << show(listed);
  EXPECT_EQ(show(listed[1]["file_list"].at(0)["name"]), R"("pkg.zip")");
  EXPECT_TRUE(source().is_res_exists(*source().get_res_version_path("2") + "/"));
}

// A host that fails the whole take-over without naming a path has taken nothing over: every candidate is
// downloaded.
TEST_P(PendingFilesTest, ATakeOverTheHostFailsWholeLeavesEveryCandidatePending) {
  const Value files =
      json::decode(R"([{"from": "a.bin", "md5": "1", "size": 5}, {"from": "b.bin", "md5": "2", "size": 3}])");
  source().write_to_res_version_file("1", show(files), MivoResSource::FILE_NAME_LIST_JSON);
  source().write_to_res_version_file("1", R"({"type":"sdk"})", MivoResSource::FILE_LIST_DESC_JSON);
  place("a.bin", "12345", "1");
  place("b.bin", "123", "1");
  const Value busy = map({{"succ", false}, {"code", 9}, {"msg", "storage busy"}});
  if (os() == Os::kAndroid) {
    host().async_command("FILE_BATCH_COPY", [busy](const Command&, Reply reply) { reply.json(busy); });
  } else {
    host().async_function("batch_copy", [busy](Reply reply, std::string_view) { reply.json(busy); });
  }

  Spy answered;
  source()._process_pending_download_file_list(
      files, {}, map({{"version", "2"}, {"file_list_type", "origin"}, {"total_size", 8}}),
      map({{"version", "1"}, {"state", "complete"}, {"file_list_type", "origin"}}), false, {}, answered);
  settle();
  const Values answer = answered.only();
  EXPECT_EQ(show(names(answer[0])), R"(["a.bin","b.bin"])");
  EXPECT_EQ(show(Values{answer[1], answer[3], answer[4]}), "[0,0,2]");
}

// A changed list of the same version whose first download failed is still compared with the list it
// replaces: that one waits in the backup list, and a file it lists with another digest is fetched again.
TEST_P(PendingFilesTest, AChangedListAfterAFailedDownloadIsComparedWithTheBackupList) {
  ResVersions versions{backend(), "ns", "key"};
  const auto list_files = [&](const Value& last) { return this->list_files(versions.entry(), last).only(); };
  versions.publish_origin("2", {{"a.bin", "12345"}, {"b.bin", "123"}});
  ASSERT_EQ(list_files(map())[0], true);
  place("a.bin", "12345");
  place("b.bin", "123");
  const Value stopped = map({{"version", "2"}, {"state", "stopped"}, {"file_list_type", "origin"}});
  versions.publish_origin("2", {{"a.bin", "54321"}, {"b.bin", "123"}});
  backend().script("/files/res/ns/key/2/index.json", sandbox::Response::failure(500), 100);
  ASSERT_EQ(list_files(stopped)[0], false);
  backend().clear_scripts();

  const Values answer = list_files(stopped);
  ASSERT_EQ(answer[0], true) << show(answer);
  EXPECT_EQ(show(answer[1]["file_list"].at(0)["name"]), R"("a.bin")");
  EXPECT_EQ(answer[1]["file_list"].size(), 1u);
  EXPECT_EQ(show(Values{answer[2], answer[4]}), "[3,1]");
}

// A file whose digest changed but that could not be removed still holds the old bytes: at the next start it
// is fetched again instead of counted as in place, while the files downloaded by the changed list are judged
// by that list when it changes once more.
TEST_P(PendingFilesTest, AChangedFileThatCouldNotBeRemovedIsFetchedAgainAtTheNextStart) {
  ResVersions versions{backend(), "ns", "key"};
  const auto pending_files = [&](const Value& last) {
    const Values answer = list_files(versions.entry(), last).only();
    EXPECT_EQ(answer[0], true) << show(answer);
    return show(names_of(answer[1]["file_list"]));
  };
  versions.publish_origin("2", {{"a.bin", "12345"}, {"b.bin", "123"}});
  pending_files(map());
  const std::string stale = place("a.bin", "12345");
  place("b.bin", "123");
  const Value busy = map({{"succ", false}, {"code", 9}, {"msg", "storage busy"}});
  if (os() == Os::kAndroid) {
    host().async_command("FILE_BATCH_REMOVE", [busy](const Command&, Reply reply) { reply.json(busy); });
  } else {
    host().async_function("batch_remove", [busy](Reply reply, std::string_view) { reply.json(busy); });
  }
  const Value stopped = map({{"version", "2"}, {"state", "stopped"}, {"file_list_type", "origin"}});
  versions.publish_origin("2", {{"a.bin", "54321"}, {"b.bin", "123"}, {"c.bin", "1"}});
  EXPECT_EQ(pending_files(stopped), R"(["a.bin","c.bin"])");
  ASSERT_TRUE(disk::exists(disk::local_path(os(), stale)));
  place("c.bin", "1");

  source_.reset();
  restart();
  versions.publish_origin("2", {{"a.bin", "54321"}, {"b.bin", "123"}, {"c.bin", "2"}});
  EXPECT_EQ(pending_files(stopped), R"(["a.bin","c.bin"])");
}

// Wherever a kill lands while a changed list of the same version replaces the stored one, the files on disk
// are still taken for what the list they were downloaded by says: the next start, for that version again or
// for a newer one that reuses them, fetches a file whose digest changed, though its size did not.
TEST_P(PendingFilesTest, AKillWhileAChangedListReplacesTheStoredOneStillFetchesTheChangedFiles) {
  ResVersions versions{backend(), "ns", "key"};
  const auto list_files = [&](const Value& last) { return this->list_files(versions.entry(), last); };
  const Value stopped = map({{"version", "2"}, {"state", "stopped"}, {"file_list_type", "origin"}});
  for (const std::string_view next : {"2", "3"}) {
    int kills = 0;
    for (int64_t nth = 1;; ++nth) {
      SCOPED_TRACE(concat("version ", next, " after a kill at change ", nth));
      for (const std::string_view version : {"2", "3"})
        std::filesystem::remove_all(disk::local_path(os(), *source().get_res_version_path(version)));
      versions.publish_origin("2", {{"a.bin", "12345"}, {"b.bin", "123"}});
      ASSERT_EQ(list_files(map()).only()[0], true);
      place("a.bin", "12345");
      place("b.bin", "123");
      versions.publish_origin("2", {{"a.bin", "54321"}, {"b.bin", "123"}});
      const int64_t start = host().file_changes();
      host().kill_at_file_change(nth);
      list_files(stopped);
      const bool killed = host().file_changes() - start >= nth;
      source_.reset();
      restart();
      if (!killed) break;
      ++kills;
      if (next == "3") versions.publish_origin("3", {{"a.bin", "54321"}, {"b.bin", "123"}});
      const Values answer = list_files(stopped).only();
      ASSERT_EQ(answer[0], true) << show(answer);
      // Only the list that the files were downloaded by may spare one: without it, every file is fetched.
      const std::string pending = show(names_of(answer[1]["file_list"]));
      EXPECT_TRUE(pending == R"(["a.bin"])" || pending == R"(["a.bin","b.bin"])") << pending;
      source_.reset();
    }
    EXPECT_GE(kills, 3);
  }
}

// The source's tables and class-level operations are reached by name; a namespace, key or version that cannot
// be a folder names no path and removes nothing.
TEST_P(PendingFilesTest, TheSourcesTablesAndClassLevelOperationsAreReachedByName) {
  constexpr std::string_view kModule = "res.mivo_res_source";
  EXPECT_EQ(variable(kModule, "FILE_NAME_LIST_JSON"), "mivo_bz_resource_file_list.json");
  EXPECT_EQ(variable(kModule, "FILE_LIST_DESC_JSON"), "mivo_bz_resource_file_list_desc.json");
  EXPECT_EQ(variable(kModule, "FILE_LIST_MAX_RETRY_TIME"), 3);
  EXPECT_EQ(variable(kModule, "UPDATE_INFO_FILE_LIST_TYPE")["PATCH"], "patch");
  const std::string dir = *source().get_res_version_path("2");
  EXPECT_EQ(call(kModule, "static_get_res_version_path", {"ns", "key", "2", map()})[0], dir);
  EXPECT_EQ(call(kModule, "static_get_res_path", {"ns", "key", map()})[0], source().get_res_path());
  // A patch with a size wins; sizes of the patch and the origin are read as numbers, the entry's own as
  // given.
  const struct {
    std::string_view entry, type, total_size;
  } updates[] = {
      {R"({"size":5})", "unknown", "5"},
      {R"({"size":"500"})", "unknown", R"("500")"},
      {R"({"size":"abc"})", "unknown", R"("abc")"},
      {R"({})", "unknown", "0"},
      {R"({"patch":{"size":"0"},"origin":{"size":1200}})", "origin", "1200"},
      {R"({"patch":{"size":300},"origin":{"size":"1200"}})", "patch", "300"},
  };
  for (const auto& update : updates) {
    Spy checked;
    call(kModule, "check_res_update", {Value(checked), json::decode(update.entry)});
    EXPECT_EQ(checked.only()[1]["file_list_type"], update.type) << update.entry;
    EXPECT_EQ(show(checked.only()[1]["total_size"]), update.total_size) << update.entry;
  }

  call(kModule, "static_write_to_res_version_file",
       {"ns", "key", "2", "[]", "mivo_bz_resource_file_list.json", map()});
  call(kModule, "static_write_to_res_version_file",
       {"ns", "key", "2", "{}", "mivo_bz_resource_file_list_desc.json", map()});
  EXPECT_EQ(show(call(kModule, "_load_local_file_list_content", {"ns", "key", "2", map()})), "[[],{}]");
  // Marking a version invalid drops its list file alone.
  const std::string kept = place("a.bin", "kept");
  for (const Value& bad : {Value(".."), Value(""), Value("a\nb")}) {
    call(kModule, "mark_update_res_invalid", {bad, "key", "2", map()});
    call(kModule, "mark_update_res_invalid", {"ns", bad, "2", map()});
    call(kModule, "mark_update_res_invalid", {"ns", "key", bad, map()});
  }
  EXPECT_TRUE(call(kModule, "_load_local_file_list_content", {"ns", "key", "2", map()})[0].is_table());
  call(kModule, "mark_update_res_invalid", {"ns", "key", "2", map()});
  EXPECT_TRUE(call(kModule, "_load_local_file_list_content", {"ns", "key", "2", map()}).empty());
  EXPECT_TRUE(disk::exists(disk::local_path(os(), kept)));
  for (const Value& bad : {Value(".."), Value(""), Value("a\nb")}) {
    EXPECT_TRUE(call(kModule, "static_get_res_version_path", {bad, "key", "2", map()})[0].is_nil());
    EXPECT_TRUE(call(kModule, "static_get_res_path", {"ns", bad, map()})[0].is_nil());
    EXPECT_EQ(call(kModule, "static_remove_downloading_version", {"ns", bad, {}, map()})[0], false);
    EXPECT_EQ(call(kModule, "static_remove_downloading_version", {"ns", "key", bad, map()})[0], false);
    call(kModule, "static_write_to_res_version_file", {"ns", "key", "2", "x", bad, map()});
  }
  EXPECT_TRUE(disk::exists(disk::local_path(os(), kept)));
  EXPECT_EQ(call(kModule, "static_remove_downloading_version", {"ns", "key", "2", map()})[0], true);
  EXPECT_FALSE(disk::exists(disk::local_path(os(), kept)));
}

// A list or description cut short is logged as corrupt, and the version then has no local list: it is
// fetched again, as without a description.
TEST_P(PendingFilesTest, ATornFileListOrDescriptionIsLoggedAsCorruptAndCountsAsAbsent) {
  constexpr std::string_view kModule = "res.mivo_res_source";
  const std::string dir = *source().get_res_version_path("2");
  const std::string list = R"([{"from":"a.bin","to":"a.bin","md5":"m","size":1}])", desc = R"({"md5":"ab"})";
  const struct {
    std::string_view torn;
    std::string list, desc;
  } cases[] = {
      {"mivo_bz_resource_file_list.json", list.substr(0, list.size() / 2), desc},
      {"mivo_bz_resource_file_list_desc.json", list, desc.substr(0, desc.size() / 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.torn);
    place("mivo_bz_resource_file_list.json", list);
    place("mivo_bz_resource_file_list_desc.json", desc);
    EXPECT_EQ(show(call(kModule, "_load_local_file_list_content", {"ns", "key", "2", map()})[0].at(0)["md5"]),
              R"("m")");
    place("mivo_bz_resource_file_list.json", c.list);
    place("mivo_bz_resource_file_list_desc.json", c.desc);
    use<Log>().open_log(true);
    EXPECT_TRUE(call(kModule, "_load_local_file_list_content", {"ns", "key", "2", map()})[0].is_nil());
    EXPECT_EQ(logged(concat("record file is corrupt: ", dir, "/", c.torn)), 1);
  }
}

}  // namespace
}  // namespace vuvodez::test
