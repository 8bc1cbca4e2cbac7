/*
 * Checks the helpers that copy, rename, remove and hash files, the download speed meter, the
 * download statistics and the store of local resource records. Most behaviour is tested twice
 * over: through the C++ objects that use<> hands out, and by module and function name through call
 * and variable, as a game reaches it. Paths are built as the library sees them and turned into
 * host paths by disk::local_path just before the disk is touched, so a result can be checked
 * without the code under test. Tests that count log lines through logged mostly open the log
 * first. Store tests reload from the files before a lookup wherever the point is what was written,
 * not what is cached.
 */
#include <limits>

#include "sandbox/host/disk.h"
#include "tests/support/analytics.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/res/http_res_utils.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/res/model/model_base.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

// The three helpers share one rule: callers hold the library's path and never the host's. A path
// from full or place can therefore go straight to the code under test and to read alike.
class FileUtilsTest : public SdkTest {
 protected:
  // Makes the parent folders before writing, so a name may hold subfolders, and returns the
  // library's path of the new file.
  std::string place(std::string_view name, std::string_view bytes) {
    const std::string path = full(name);
    disk::make_dirs(disk::local_path(os(), path).parent_path());
    disk::write(disk::local_path(os(), path), bytes);
    return path;
  }
  // Only builds the path and creates nothing, which is why tests use it for files that must be
  // missing and for destinations the code has to make itself. The "copies" folder keeps these
  // files apart from the store's own records under vuvodez_res.
  std::string full(std::string_view name) {
    return use<LocalResStore>().static_get_app_ext_file_dir() + "/copies/" + std::string(name);
  }
  // Goes around the library to the disk itself. No value means there is no such file, which
  // differs from an empty file.
  std::optional<std::string> read(const std::string& path) {
    return disk::read(disk::local_path(os(), path));
  }
};
VUVODEZ_ON_EVERY_OS(FileUtilsTest);

// A copy that never touched its destination leaves what stood there; a good one replaces it.
TEST_P(FileUtilsTest, ACopyThatCannotStartKeepsTheDestination) {
  HttpResUtils& utils = use<HttpResUtils>();
  const std::string kept = place("kept.bin", "the game's bytes"), source = place("new.bin", "new bytes");
  // A folder under a name that is later passed as the source: it exists, so it gets past a check
  // for existence alone, but it has no bytes to copy.
  disk::make_dirs(disk::local_path(os(), full("folder")));

  EXPECT_FALSE(utils.os_copy(full("missing.bin"), kept));
  EXPECT_EQ(read(kept), "the game's bytes");
  EXPECT_FALSE(utils.os_copy(full("folder"), kept));
  EXPECT_EQ(read(kept), "the game's bytes");
  // Source and destination are the same file here. A copy that opened its destination for writing
  // first would empty the very bytes it was about to read.
  EXPECT_FALSE(utils.os_copy(kept, kept));
  EXPECT_EQ(read(kept), "the game's bytes");

  EXPECT_TRUE(utils.os_copy(source, kept));
  EXPECT_EQ(read(kept), "new bytes");
  // The log is opened before the copy that makes folders, since the line counted at the end comes
  // from that copy.
  use<Log>().open_log(true);
  // Neither sub nor sub/dir exists yet, so the copy has to make both before it can write.
  EXPECT_TRUE(utils.os_copy(source, full("sub/dir/made.bin")));
  EXPECT_EQ(read(full("sub/dir/made.bin")), "new bytes");
  EXPECT_EQ(logged(concat("begin make_dirs:", full("sub/dir/"), ", result:true, exists:true")), 1);
}

// The helpers that change files reach a caller by name too, with full paths; a missing path changes nothing.
TEST_P(FileUtilsTest, TheHelpersThatReadRenameCopyAndRemoveAreOfferedByName) {
  const std::string source = place("source.bin", "bytes"), moved = full("made/moved.bin");
  // Gathers everything the function returns into one list and shows it as text. The number of
  // results is thus checked too: "[false]" and a false with a message are different answers.
  const auto answer = [this](std::string_view function, std::vector<Value> args) {
    return show(Args(call("res.mivo_http_res_utils", function, Args(args.data(), args.size()))).to_list());
  };
  EXPECT_EQ(answer("read_file", {source}), R"(["bytes"])");
  // The folder "made" does not exist before this call, so the rename has to create it. It also
  // takes the source away, and the copy that follows brings it back for the checks further down.
  EXPECT_EQ(answer("os_rename", {source, moved}), "[true]");
  EXPECT_EQ(read(moved), "bytes");
  EXPECT_EQ(answer("os_copy", {moved, source}), "[true]");
  EXPECT_EQ(read(source), "bytes");
  EXPECT_EQ(answer("os_remove", {moved}), "[true]");
  EXPECT_FALSE(read(moved));
  // A path counts as missing when the argument is absent and when it is an empty string, in either
  // position of a rename. The source file stands through all four calls, and the last read shows
  // that none of them touched it.
  for (const auto& [function, args] : std::vector<std::pair<std::string_view, std::vector<Value>>>{
           {"os_remove", {}}, {"os_remove", {""}}, {"os_rename", {source}}, {"os_rename", {"", source}}}) {
    EXPECT_EQ(answer(function, args), R"([false,"file path nil"])") << function << " " << args.size();
  }
  // The copy reports a missing path with a bare false, without the message that remove and rename
  // add.
  EXPECT_EQ(answer("os_copy", {Value(), source}), "[false]");
  EXPECT_EQ(answer("read_file", {}), "[null]");
  EXPECT_EQ(read(source), "bytes");
}

// On Windows the host's own file functions, tried when the library's fail, would open a device or drop a
// final dot just the same: a name that the library refuses never reaches them.
TEST_P(FileUtilsTest, ANameThatWindowsReadsOtherwiseIsNotHandedToTheHost) {
  HttpResUtils& utils = use<HttpResUtils>();
  // True where "dotted.", "copy." and "CON" are ordinary file names. Each expectation below is
  // written in terms of it, so one body covers both outcomes: on Windows every call fails and
  // leaves the files as they were, elsewhere every call succeeds.
  const bool plain = os() != Os::kWindows;
  const std::string keep = place("keep.bin", "bytes"), dotted = place("dotted.", "bytes");

  EXPECT_EQ(utils.os_remove(dotted).first, plain);
  EXPECT_EQ(read(dotted).has_value(), !plain);
  EXPECT_EQ(utils.os_copy(keep, full("copy.")), plain);
  EXPECT_EQ(read(full("copy.")).has_value(), plain);
  // The rename comes last because it takes keep.bin away wherever it succeeds, and the copy above
  // still needs that file as its source.
  EXPECT_EQ(utils.os_rename(keep, full("CON")).first, plain);
  EXPECT_EQ(read(keep).has_value(), !plain);
}

// The download statistics reach a game by name, as their module lists them.
TEST_P(FileUtilsTest, TheDownloadStatisticsAreExported) {
  Analytics analytics(*this);
  use<Log>().open_log(true);
  const Value record = map({{"state", "downloading"}, {"percent", 20}, {"url", "u"}, {"recv_bytes", 5}});
  call("res.http_download_stat", "stat_download_state", {record, 2, -1});
  // Only the percentage changes, from 20 to 25, while the state stays "downloading". The repeated
  // call is expected to send nothing: the two actions counted below are the first state report,
  // still at progress 20, and the report of the multi download.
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
  // The speed is in KiB a second: 2048 bytes in 2 seconds are 1024 bytes a second, which gives 1.
  EXPECT_TRUE(includes(sent[1], R"({"type":"multi_download_state_changed","speed":1,"model_name":"m"})"));
  EXPECT_TRUE(includes(analytics.action("a"), R"({"code":5,"msg":"bad"})"));
  EXPECT_EQ(analytics.actions("b").size(), 1u);
  EXPECT_EQ(logged("a warning"), 1);
  EXPECT_EQ(variable("res.http_download_stat", "INNER_LOG_LEVEL")["WARN"], 2);
}

// A level that is not a number leaves no gate: every line passes, until a number closes it again.
TEST_P(FileUtilsTest, TheDownloadLogGateWithoutANumericLevelPassesEveryLine) {
  use<Log>().open_log(true);
  const auto allows = [&](int level) {
    return call("res.http_download_stat", "is_log_allow_with_level", {level}).first().is_true();
  };
  // A level passes when it is at least the gate's number, so a gate of 3 stops level 2, the level
  // of a warning.
  call("res.http_download_stat", "set_log_level", {3});
  EXPECT_FALSE(allows(2));
  call("res.http_download_stat", "log_warn", {"tag", "closed warning"});
  EXPECT_EQ(logged("closed warning"), 0);
  for (const Value& level : {Value("loud"), Value(), Value(map())}) {
    SCOPED_TRACE(show(level));
    // Closes the gate again in every round. Without this, the opening left by the round before
    // would let the check pass even if the present value had no effect.
    call("res.http_download_stat", "set_log_level", {3});
    // An empty text from error_of means that the call raised no error: a level of the wrong type
    // is accepted quietly.
    EXPECT_EQ(error_of([&] { call("res.http_download_stat", "set_log_level", {level}); }), "");
    EXPECT_TRUE(allows(0));
  }
  // The gate is still open from the last round of the loop, so even a debug line, the lowest of
  // the named levels, gets through.
  call("res.http_download_stat", "log_debug", {"tag", "open debug line"});
  EXPECT_EQ(logged("open debug line"), 1);
  call("res.http_download_stat", "set_log_level", {2});
  EXPECT_FALSE(allows(1));
  EXPECT_TRUE(allows(2));
}

// The engine's tables reach a game by name on the module of each model and task.
TEST_P(FileUtilsTest, TheSpeedMeterEndsTheRecordOfADownloadBeyondTheIntegerRange) {
  HttpResUtils& meter = use<HttpResUtils>();
  // The largest 64-bit integer, a double above it (the limit is about 9.22e18) and infinity. The
  // last two cannot be converted to int64_t, so completion has to be recognised without relying on
  // such a conversion.
  const Value sizes[] = {std::numeric_limits<int64_t>::max(), 1e19, std::numeric_limits<double>::infinity()};
  int name = 0;
  for (const Value& size : sizes) {
    SCOPED_TRACE(show(size));
    // The meter keeps its records by name, so each size gets a name of its own: b1, b2, b3.
    const std::string biz = concat("b", ++name);
    // A first sample has no earlier one to be measured against and answers 0.
    EXPECT_EQ(meter.check_download_speed(biz, 1024, size), 0);
    wait(Seconds(2));
    // Received equals total, which marks the download as complete. The exact speed depends on the
    // size, so the test only asks that it is above 0; the wait before it gives the meter a span of
    // time to divide by.
    EXPECT_GT(meter.check_download_speed(biz, size, size), 0);
    // The complete download's record is gone: a new one starts.
    wait(Seconds(2));
    EXPECT_EQ(meter.check_download_speed(biz, 1024, size), 0);
  }
}

// A download done at its first sample leaves no record behind: the next one of that name starts afresh.
TEST_P(FileUtilsTest, TheSpeedMeterKeepsNothingOfADownloadDoneAtItsFirstSample) {
  HttpResUtils& meter = use<HttpResUtils>();
  EXPECT_EQ(meter.check_download_speed("once", 4096, 4096), 0);
  wait(Seconds(2));
  // Answering 0 shows that this counts as a first sample. It also becomes the starting point of
  // the measurement below.
  EXPECT_EQ(meter.check_download_speed("once", 1024, 4096), 0);
  wait(Seconds(2));
  // The gain is 4096 - 1024 = 3072 bytes, or 1.5 KiB a second over the 2 seconds, and the answer
  // is the whole number 1.
  EXPECT_EQ(meter.check_download_speed("once", 4096, 4096), 1);  // 3 KiB in 2 s.
}

// Each row samples one member of one table, looked up on one module. Tables of the same name on
// different modules, such as DOWNLOAD_STATE, are looked up separately, because a game reads them
// from the module it has loaded and they need not hold the same members.
TEST_P(FileUtilsTest, TheDownloadTablesAreExported) {
  struct Case {
    std::string_view module, table, member;
    Value expected;
  };
  const std::vector<Case> cases = {
      {"res.http_download_task", "DOWNLOAD_STATE", "FAILED", "failed"},
      {"res.http_download_task", "DOWNLOAD_CHECK_STATE", "DOWNLOADING_FILE_INCOMPLETE",
       "downloading_incomplete"},
      {"res.http_download_task", "STATE_KEY", "STATE_CHANGED", "state_changed"},
      {"res.http_download_task", "PROGRESS_INFO_KEY", "TASK_ID", "task_id"},
      {"res.http_download_task", "RANGE_INFO_KEY", "COMPLETE_SIZE", "complete_size"},
      {"res.http_download_task", "TASK_INIT_PARAMS", "CHECKED_STATE_INFO", "checked_init_info"},
      {"res.http_download_task", "FILE_DEST_INFO_KEY", "DEST_RELA_PATH", "dest_file_rela_path"},
      {"res.http_download_task", "CHCKED_FILE_STATE_KEY", "REAL_SIZE", "real_size"},
      {"res.http_download_task", "INNER_LOG_LEVEL", "ERROR", 3},
      {"res.mivo_http_download_model", "INIT_FILE_STATE_KEY", "TOTAL_SIZE", "total_size"},
      {"res.mivo_http_download_model", "LOG_LEVEL", "DEBUG", 1},
      {"res.mivo_http_download_model", "DOWNLOAD_ERROR_CODES", "INVALID_PARAMS", 7013004},
      {"res.mivo_http_download_model", "TASK_INIT_PARAMS", "LOCAL_MD5", "md5"},
      {"res.http_download_multi_task", "DOWNLOAD_STATE", "UNKNOWN", "unknown"},
      {"res.http_download_multi_task", "STATE_KEY", "TOTAL_COUNT", "total_count"},
      {"res.http_download_multi_task", "PROGRESS_INFO_KEY", "LAST_FINISH_ITEM", "last_finish_item"},
      {"res.http_download_multi_task", "FILE_ITEM_EXT_KEY", "TMP_PATH", "ex_tmp_path"},
      {"res.mivo_http_download_multi_model", "STORAGE_TYPE", "EXTERNAL_OTHER", "external_other"},
      {"res.mivo_http_download_multi_model", "LOCAL_FILE_STATUS", "INVALID", "invalid"},
      {"res.mivo_http_download_multi_model", "LOG_LEVEL", "WARN", 2},
      {"res.mivo_http_download_multi_model", "DOWNLOAD_ERROR_CODES", "REMOVE_FILE_FAILED", 7013005},
      {"res.mivo_res_type_model", "STORAGE_TYPE", "INTERNAL_APP_PRIVATE", "internal_app_private"},
      {"res.mivo_res_type_model", "RES_CONFIG_KEY", "KEY_INDEX_MD5", "indexMd5"},
      {"res.mivo_res_type_model", "DOWNLOAD_TIMING_TYPE", "TYPE_AFTER_STARTUP_ONLY", 3},
      {"res.mivo_res_type_model", "MIVO_RES_TYPE", "TYPE_BZ_H5_RES", "bzH5Res"},
      {"res.mivo_res_type_model", "UPDATE_INFO_KEY", "HAS_NEW_UPDATE", "has_new_update"},
      {"res.mivo_res_type_model", "FILE_LIST_TYPE", "PATCH", "patch"},
      {"res.mivo_res_type_model", "INFO_TYPE_KEY", "TYPE_USING_RES_INFO", "using_res_info"},
      {"res.mivo_res_type_model", "NAMESPACE_RES_CONFIG_KEY", "TYPE_USING_RES_INFO", "using_res_info"},
      {"res.mivo_res_type_model", "RES_STATE_INFO_KEY", "RES_LOCATION", "res_location"},
      {"res.mivo_res_type_model", "PUBLIC_DOWNLOAD_STATE", "FAILED", "failed"},
      {"res.mivo_res_type_model", "DOWNLOAD_STATE", "UNDEFINED", "undefined"},
      {"res.mivo_res_type_model", "LOCAL_RES_STATE_INFO_KEY", "DOWNLOADING_SIZE", "downloading_size"},
      {"res.mivo_res_type_model", "PROGRESS_INFO_KEY", "FINISH_COUNT", "finish_count"},
      {"res.mivo_res_type_model", "USING_RES_INFO_PARAM_KEY", "PROJECT_NAME", "project_name"},
      {"res.mivo_res_type_model", "USING_RES_STATE_INFO_KEY", "VERSION_NAME", "version"},
      {"res.mivo_res_type_model", "MULTI_TASK_INFO_KEY", "KEY_DEST_PATH", "dest_path"},
      {"res.mivo_res_type_model", "RES_UPDATES_OPTIONS", "RES_SAVE_STORAGE_TYPE", "res_save_storage_type"},
      {"res.mivo_res_type_model", "RES_NAMES", "CLOUD_GAME_FULL_SRC", "CLOUD_GAME_FULL_SRC"},
      {"res.mivo_res_type_model", "FILE_LIST_ITEM_KEY", "KEY_FROM_FOLDER", "from_folder"},
      {"res.download_android_notif_presenter", "NOTIFICATION_ACTION", "ACTION_STOP_SERVICE",
       "ACTION_STOP_SERVICE"},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(show(variable(each.module, each.table)[each.member]), show(each.expected))
        << each.module << " " << each.table << "." << each.member;
  }
  EXPECT_EQ(show(variable("res.http_download_task", "DOWNLOADING_FILE_SUFFIX")), show("_dl_bak_"));
  EXPECT_EQ(show(variable("res.http_download_task", "DEFAULT_PROGRESS_NOTIFY_INTERVAL_MILLIS")), show(1000));
  // The rows above sample single members, so an entry added to or lost from a table would go
  // unnoticed there. The sizes checked here and at the end catch that for two of the tables.
  EXPECT_EQ(variable("res.http_download_task", "DOWNLOAD_STATE").size(), 5u);
  EXPECT_EQ(show(variable("res.http_download_multi_task", "DOWNLOADING_COUNT_ALL")), show(-1));
  EXPECT_EQ(show(variable("res.http_download_multi_task", "INDEPENDENT_POOL_SUBMIT_ALL_ENABLE_MIN_SIZE")),
            show(100 * 1024 * 1024));
  EXPECT_EQ(variable("res.mivo_res_type_model", "RES_CONFIG_KEY").size(), 19u);
}

// The records of a resource whose key the centre gives as a number are found again under that number.
TEST_P(FileUtilsTest, ANumberedResourceKeyIsSavedAndReadBack) {
  LocalResStore& store = use<LocalResStore>();
  // Namespace and key are both numbers here. They become folder names on disk, vuvodez_res/7/8,
  // which the check of the config file below relies on.
  store.static_update_cached_res_info(7, 8, map({{"version", "1"}}), map({{"state", "complete"}}), {});
  EXPECT_EQ(show(store.static_get_local_res_state(7, 8)["using_res_info"]), R"({"version":"1"})");
  // Drops back to what the files hold. Keys read from a file are text, so the lookup by "7" and
  // "8" that follows shows that the number and its text name the same record.
  store.static_load_all_local_namespace_res();
  EXPECT_EQ(show(store.static_get_local_res_state("7", "8")["res_downloading_info"]),
            R"({"state":"complete"})");
  EXPECT_TRUE(store.static_get_local_res_state(Value(), "8").is_nil());

  // The store's functions reach a game by name.
  EXPECT_EQ(
      show(call("res.mivo_res_type_model", "static_get_local_res_state", {"7", "8"})[0]["using_res_info"]),
      R"({"version":"1"})");
  EXPECT_EQ(call("res.mivo_res_type_model", "static_get_res_path", {"n", "r"})[0], "vuvodez_res/n/r/");
  // A version of ".." would lead out of the resource's folder, so no path is answered. The number
  // 3 in the next call is a valid version and becomes the last part of the path.
  EXPECT_TRUE(
      call("res.mivo_res_type_model", "static_get_res_version_rela_path", {"n", "r", ".."})[0].is_nil());
  EXPECT_EQ(call("res.mivo_res_type_model", "static_get_res_version_rela_path", {"n", "r", 3})[0],
            "vuvodez_res/n/r/3");
  // The second result is the full path under the app's folder, whereas static_get_res_path above
  // answers the relative one.
  const Values ensured = call("res.mivo_res_type_model", "static_ensure_res_path", {"n", "r"});
  EXPECT_EQ(ensured[1], store.static_get_app_ext_file_dir() + "/vuvodez_res/n/r/");
  EXPECT_EQ(show(call("res.mivo_res_type_model", "static_is_file_exists", {"vuvodez_res/7/8/config"})),
            R"([true,15])");  // {"version":"1"}
  EXPECT_EQ(show(call("res.mivo_res_type_model", "static_ensure_res_path", {"n", ".."})), "[false]");
}

// Records lie in layers: namespace_config lists the namespaces one a line, each namespace's config
// lists its keys the same way, and each key's folder holds its own config and dl_config as JSON.
// The test writes these files by hand, lets the store load them, then changes records and reads
// both the files and the reloaded store.
TEST_P(FileUtilsTest, TheStoreLoadsItsListsOnceAndWritesItsPartsApart) {
  FileSystem& files = use<FileSystem>();
  // The blank line and the second "n" must be dropped on loading, and the rewritten list at the
  // end of the test holds "n" once.
  files.writefile("vuvodez_res/namespace_config", "n\n\nn\n");
  files.writefile("vuvodez_res/n/config", "r\nr\ns\n");
  // An empty config and an empty dl_config table leave r without any parts, yet r stays in the
  // collection as an empty record because the list names it.
  files.writefile("vuvodez_res/n/r/config", "");
  files.writefile("vuvodez_res/n/r/dl_config", "{}");
  files.writefile("vuvodez_res/n/s/config", R"({"version":"2"})");
  // Opened before the store is first asked for its collection, as that is when the files are
  // loaded and the line about a failed dl_config is written.
  use<Log>().open_log(true);
  LocalResStore& store = use<LocalResStore>();
  const Value loaded = store.static_get_all_local_namespace_res();
  EXPECT_EQ(show(loaded), R"({"n":{"r":{},"s":{"using_res_info":{"version":"2"}}}})");
  EXPECT_EQ(logged("load dl_config failed, its nil"), 1);  // Only s has none.
  EXPECT_EQ(store.static_get_local_res_state("n", "s"), loaded["n"]["s"]);

  store.static_update_cached_res_info("n", "t", {}, map({{"state", "idle"}}), {});
  store.static_update_cached_res_info_by_type("n", "t", "res_update_info", map({{"version", "3"}}));
  // This part cannot be set through the call by type: the record does not have it afterwards,
  // while res_update_info from the line before is kept and survives a reload.
  store.static_update_cached_res_info_by_type("n", "t", "pending_file_list_info", list({"x"}));
  // The first part was passed empty, so config exists but has no content, just like the one
  // written by hand for r.
  EXPECT_EQ(files.readfile("vuvodez_res/n/t/config"), "");
  EXPECT_FALSE(store.static_get_local_res_state("n", "t").has("pending_file_list_info"));
  store.static_load_all_local_namespace_res();
  EXPECT_EQ(show(store.static_get_local_res_state("n", "t")),
            R"({"res_downloading_info":{"state":"idle"},"res_update_info":{"version":"3"}})");
  // Saves the downloading state together with an empty update part. The reload shows that the old
  // res_update_info is gone from the files: the save replaces both parts and does not merge them.
  store.static_save_downloading_res_info("n", "t", map({{"state", "stopped"}}), {});
  store.static_load_all_local_namespace_res();
  EXPECT_EQ(show(store.static_get_local_res_state("n", "t")),
            R"({"res_downloading_info":{"state":"stopped"}})");
  const std::string lists = files.readfile("vuvodez_res/namespace_config").value_or("");
  EXPECT_EQ(lists, "n\n");

  // The relative storage path starts from a different folder on each system: "Documents/" on iOS,
  // "files/" on Android and nothing elsewhere.
  const std::string prefix = os() == Os::kIos ? "Documents/" : os() == Os::kAndroid ? "files/" : "";
  EXPECT_EQ(store.static_get_res_storage_rela_path("n", "r"), prefix + "vuvodez_res/n/r/");
}

// The lists name what the collection holds at each save, changes made through the collection handed out too.
TEST_P(FileUtilsTest, TheListsFollowChangesMadeThroughTheCollectionHandedOut) {
  FileSystem& files = use<FileSystem>();
  LocalResStore& store = use<LocalResStore>();
  store.static_update_cached_res_info("n", "r", {}, {}, {});
  store.static_update_cached_res_info("n", "s", {}, {}, {});
  EXPECT_EQ(files.readfile("vuvodez_res/n/config"), "r\ns\n");
  // This is the store's own collection and not a copy. The erase and set below change what the
  // store holds, though no file is written until its next save.
  const Value all = store.static_get_all_local_namespace_res();
  all["n"].erase("r");
  all.set("m", map({{"q", map()}}));
  // The update of s serves as the save that brings the lists up to date: r leaves the list of n,
  // and m enters the list of namespaces and gets a key list of its own.
  store.static_update_cached_res_info_by_type("n", "s", "res_update_info", map());
  EXPECT_EQ(files.readfile("vuvodez_res/namespace_config"), "n\nm\n");
  EXPECT_EQ(files.readfile("vuvodez_res/n/config"), "s\n");
  EXPECT_EQ(files.readfile("vuvodez_res/m/config"), "q\n");
  // Changes m while the next save is for a record of n. The list of m must follow all the same, so
  // a save cannot limit itself to the namespace it was called for.
  all["m"].set("p", map());
  store.static_update_cached_res_info("n", "s", {}, {}, {});
  EXPECT_EQ(files.readfile("vuvodez_res/m/config"), "q\np\n");
}

// The file helpers and the models' base reach a game by name, as their modules list them.
TEST_P(FileUtilsTest, TheFileHelpersAndTheModelBaseAreExported) {
  const std::string empty = place("empty.bin", ""), four = place("four.bin", "four"), none = full("none.bin");
  struct Case {
    std::string_view module, function;
    std::vector<Value> args;
    std::string expected;
  };
  // The two modules share function names but not answers: split_url of "abc" puts the text second
  // in the utilities and first in the model base, and get_parent_folder of it gives an empty text
  // or "abc". check_file_valid answers whether the size matches, whether the file exists and its
  // real size, so four bytes against an expected 5 give false, true, 4; a missing file is invalid
  // even when 0 bytes are expected. The digest expected for the empty file is the MD5 of no input
  // at all.
  const std::vector<Case> cases = {
      {"res.mivo_http_res_utils", "split_url", {"abc"}, R"(["","abc"])"},
      {"res.mivo_http_res_utils", "split_url", {"/a/b"}, R"(["/a/","b"])"},
      {"res.mivo_http_res_utils", "get_parent_folder", {"abc"}, R"([""])"},
      {"res.mivo_http_res_utils", "get_parent_folder", {"/a/b/"}, R"(["/a/"])"},
      {"res.mivo_http_res_utils", "is_file_exists", {four}, R"([true,4])"},
      {"res.mivo_http_res_utils", "is_file_exists", {none}, R"([false,null])"},
      {"res.mivo_http_res_utils", "check_file_valid", {four, 4}, R"([true,true,4])"},
      {"res.mivo_http_res_utils", "check_file_valid", {four, 5}, R"([false,true,4])"},
      {"res.mivo_http_res_utils", "check_file_valid", {none, 0}, R"([false,false,null])"},
      {"res.mivo_http_res_utils", "is_support_file_md5", {}, R"([true])"},
      {"res.mivo_http_res_utils", "check_download_speed", {}, R"([0])"},
      {"res.mivo_http_res_utils", "guess_url_filename", {}, R"([""])"},
      {"res.mivo_http_res_utils", "check_download_speed", {Value(), 10, 100}, R"([0])"},
      {"res.mivo_http_res_utils", "check_file_md5", {empty}, R"(["d41d8cd98f00b204e9800998ecf8427e"])"},
      {"res.mivo_http_res_utils", "check_file_md5", {none}, R"([false,7001005,"file not exists"])"},
      {"res.mivo_res_model_base", "split_url", {"abc"}, R"(["abc",""])"},
      {"res.mivo_res_model_base", "split_url", {}, R"([])"},
      {"res.mivo_res_model_base", "get_parent_folder", {"abc"}, R"(["abc"])"},
      {"res.mivo_res_model_base", "get_parent_folder", {"/a/b"}, R"(["/a/"])"},
      {"res.mivo_res_model_base", "static_get_storage_path_by_type", {"external_other"}, R"([null])"},
  };
  for (const Case& each : cases) {
    const Values answer = call(each.module, each.function, Args(each.args.data(), each.args.size()));
    EXPECT_EQ(show(Args(answer).to_list()), each.expected) << each.module << "." << each.function;
  }
  EXPECT_FALSE(call("res.mivo_res_model_base", "static_get_storage_path_by_type", {"internal_app_private"})[0]
                   .is_nil());
  EXPECT_EQ(variable("res.mivo_res_model_base", "STORAGE_TYPE")["EXTERNAL_OTHER"], "external_other");
  EXPECT_EQ(variable("res.mivo_res_model_base", "LOCAL_FILE_STATUS")["COMPLETE"], "complete");
  EXPECT_EQ(variable("res.mivo_res_model_base", "INNER_LOG_LEVEL")["ERROR"], 3);
  // Three rows pass this missing path, but the line is expected once. This test does not call
  // open_log(true), so the line has to appear without it.
  EXPECT_EQ(logged(concat("file not exists:", none)), 1);
  // Has to come after the rows above, one of which expects digest support to be reported as true.
  host().remove("crypt.md5.start_md5c");  // A host without the streamed digest.
  EXPECT_EQ(call("res.mivo_http_res_utils", "is_support_file_md5")[0], false);
  // Starts as nil and is filled by the callback. Nothing is waited for before the check, so the
  // callback has to run before the call returns; if it never ran, the value would not be a list.
  Value capacity;
  call("res.mivo_res_model_base", "get_disk_capcity",
       {Callback([&](Args answer) { capacity = answer.to_list(); })});
  EXPECT_TRUE(capacity.is_list());
}

// An Android host that names no folders leaves the app's data folder as both roots, and says so.
class AndroidRootsTest : public SdkTestOn<Os::kAndroid> {};

TEST_F(AndroidRootsTest, WithoutAFolderMapBothRootsAreTheAppsDataFolder) {
  // Removed before the first question about a root, so that both answers have to come from the
  // fallback. The folder expected is built from the package name.
  host().remove_command("GET_SYS_PATHS");
  use<Log>().open_log(true);
  const std::string expected = concat("/data/data/", use<Sysinfo>().package_name());
  EXPECT_EQ(MivoResModelBase::static_get_storage_path_by_type(sdk(), "internal_app_private"), expected);
  EXPECT_EQ(MivoResModelBase::static_get_storage_path_by_type(sdk(), "external_app_private"), expected);
  // Both lines counted here speak of the internal root and are expected once each, although the
  // external root is asked for as well and falls back to the same folder.
  EXPECT_EQ(logged(concat("static_get_internal_private_root_path not support, use default:", expected)), 1);
  EXPECT_EQ(logged(concat("android internal app private root dir:", expected)), 1);
}

}  // namespace
}  // namespace vuvodez::test
