#include "vuvodez/res/windows_updater.h"

#include "sandbox/host/disk.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

using namespace WINDOWS_UPDATER;  // NOLINT

constexpr std::string_view kModule = "windows_launcher.updater";

class UpdaterTest : public SdkTestOn<Os::kWindows> {
 protected:
  std::string program() { return use<FileSystem>().get_sys_dirs()["program_dir"].text(); }
  std::string in_program(std::string_view relative) { return concat(program(), "\\", relative); }
  std::string read(std::string_view full) {
    return disk::read(disk::local_path(Os::kWindows, full)).value_or("<none>");
  }
  void put(std::string_view full, std::string_view bytes) {
    ASSERT_TRUE(disk::write(disk::local_path(Os::kWindows, full), bytes));
  }
  // A new file for the target, downloaded beside the program.
  std::string fresh(std::string_view target, std::string_view bytes) {
    const std::string source = concat(program(), "\\download\\", target);
    put(source, bytes);
    return source;
  }
  Values updater(std::string_view function, Args args = {}) { return call(kModule, function, args); }
  size_t restarts() { return host().calls("restart_process").size(); }
};

TEST_F(UpdaterTest, ReplacesEachTargetKeepsItsBackupAndRestartsOnce) {
  put(in_program("bin\\core.dll"), "old core");
  const Value files =
      map({{fresh("core.dll", "new core"), "bin\\core.dll"}, {fresh("a.pak", "pak"), "data\\a.pak"}});

  EXPECT_EQ(show(updater("update", {files})), "[true]");

  EXPECT_EQ(read(in_program("bin\\core.dll")), "new core");
  EXPECT_EQ(read(in_program("data\\a.pak")), "pak");  // Its folder is made; an added file has no backup.
  EXPECT_EQ(read(in_program(".mivoold\\bin_core.dll")), "old core");
  EXPECT_FALSE(disk::exists(disk::local_path(Os::kWindows, in_program(".mivoold\\data_a.pak"))));
  EXPECT_EQ(restarts(), 1u);
  EXPECT_EQ(show(updater("get_backup_dirs")), show(Values{in_program(".mivoold")}));
}

TEST_F(UpdaterTest, RefusesTheWholeListBeforeMovingAnything) {
  put(in_program("game.exe"), "old");
  const std::string good = fresh("game.exe", "new");
  const std::string missing = concat(program(), "\\download\\gone.dll");
  const struct {
    Value list;
    Values answer;
  } cases[] = {
      {map({{good, "game.exe"}, {missing, "gone.dll"}}),
       {false, CODE_NOT_EXISTS, concat("update file not found: ", missing)}},
      {map({{good, "game.exe"}, {fresh("evil.dll", "x"), "..\\evil.dll"}}),
       {false, CODE_RENAME_FAIL, "invalid target: ..\\evil.dll"}},
      {map({{good, "game.exe"}, {fresh("abs.dll", "x"), "C:\\Windows\\abs.dll"}}),
       {false, CODE_RENAME_FAIL, "invalid target: C:\\Windows\\abs.dll"}},
      // A target names a file: not the program directory, whose backup would take the backup directory's
      // place, and no folder.
      {map({{good, "game.exe"}, {fresh("dot", "x"), "."}}), {false, CODE_RENAME_FAIL, "invalid target: ."}},
      {map({{good, "game.exe"}, {fresh("dir", "x"), "bin\\"}}),
       {false, CODE_RENAME_FAIL, "invalid target: bin\\"}},
  };
  put(in_program(".mivoold\\earlier.dll"), "earlier");
  for (const auto& [list, answer] : cases) {
    EXPECT_EQ(show(updater("update", {list})), show(answer));
    EXPECT_EQ(read(in_program("game.exe")), "old");
    EXPECT_EQ(read(good), "new");
    EXPECT_EQ(read(in_program(".mivoold\\earlier.dll")), "earlier");
  }
  EXPECT_EQ(restarts(), 0u);
}

// A list that is no table is a wrong argument, not an empty list: nothing is replaced and nothing restarts.
TEST_F(UpdaterTest, RefusesAFileListThatIsNoTable) {
  for (const Value& files : {Value("x"), Value(5), Value()}) {
    for (const auto* function : {"install_update", "update"}) {
      EXPECT_THROW(updater(function, {files}), Error) << function << show(files);
    }
    EXPECT_THROW(updater("update_iterator", {files, 2}), Error) << show(files);
  }
  EXPECT_EQ(restarts(), 0u);
}

TEST_F(UpdaterTest, PutsTheOldFileBackWhenTheNewOneCannotMoveIn) {
  put(in_program("core.dll"), "old core");
  const std::string source = fresh("core.dll", "new core");
  const Callback original = host().function("renamefile");
  host().sync_function("renamefile", [=](std::string_view src, std::string_view dst) -> Values {
    if (src == source) return {false, 5, "access denied"};
    return original(src, dst);
  });

  EXPECT_EQ(show(updater("install_update", {map({{source, "core.dll"}})})),
            show(Values{false, CODE_RENAME_FAIL, "access denied"}));
  EXPECT_EQ(read(in_program("core.dll")), "old core");
  EXPECT_EQ(read(source), "new core");
}

TEST_F(UpdaterTest, KeepsBothBackupsOfTargetsWhoseNamesFlattenAlike) {
  put(in_program("a\\b.dll"), "first");
  put(in_program("a_b.dll"), "second");
  const Value files = map({{fresh("1.dll", "x"), "a\\b.dll"}, {fresh("2.dll", "y"), "a_b.dll"}});
  EXPECT_EQ(show(updater("install_update", {files})), "[true]");
  EXPECT_EQ(read(in_program(".mivoold\\a_b.dll")), "first");
  EXPECT_EQ(read(in_program(".mivoold\\a_b.dll.1")), "second");

  // The same in batches of one file: the second batch does not overwrite the first one's backup.
  put(in_program("c\\d.dll"), "third");
  put(in_program("c_d.dll"), "fourth");
  const Value batched = map({{fresh("3.dll", "z"), "c\\d.dll"}, {fresh("4.dll", "w"), "c_d.dll"}});
  const Callback next = updater("update_iterator", {batched, 1}).first().callback();
  EXPECT_EQ(show(next()), "[true,1]");
  EXPECT_EQ(show(next()), "[true,1]");
  EXPECT_EQ(read(in_program(".mivoold\\c_d.dll")), "third");
  EXPECT_EQ(read(in_program(".mivoold\\c_d.dll.1")), "fourth");
}

TEST_F(UpdaterTest, IteratesInBatchesAndRestartsAtTheEnd) {
  const struct {
    int files;
    int batch;
    std::vector<std::string> answers;
  } cases[] = {{4, 2, {"[true,2]", "[true,2]", "[true,0]"}}, {3, 10, {"[true,3]"}}, {0, 1, {"[true,0]"}}};
  for (const auto& [count, batch, answers] : cases) {
    host().forget_calls();
    const Value files = map();
    for (int i = 0; i < count; ++i) {
      files.set(fresh(concat(batch, "_", i, ".dat"), "new"), concat("f", batch, "_", i, ".dat"));
    }
    const Callback next = updater("update_iterator", {files, batch}).first().callback();
    for (size_t call = 0; call < answers.size(); ++call) {
      EXPECT_EQ(restarts(), 0u);
      EXPECT_EQ(show(next()), answers[call]);
      EXPECT_EQ(host().calls("renamefile").size(), std::min<size_t>(count, batch * (call + 1)));
    }
    EXPECT_EQ(restarts(), 1u);
    for (int i = 0; i < count; ++i) EXPECT_EQ(read(in_program(concat("f", batch, "_", i, ".dat"))), "new");
  }
}

TEST_F(UpdaterTest, AFailedBatchIsSkippedByTheNextCall) {
  const Value files = map({{concat(program(), "\\download\\gone"), "gone"}, {fresh("b", "new"), "b"}});
  const Callback next = updater("update_iterator", {files, 1}).first().callback();
  EXPECT_EQ(show(next()), show(Values{false, CODE_NOT_EXISTS,
                                      concat("update file not found: ", program(), "\\download\\gone")}));
  EXPECT_EQ(show(next()), "[true,1]");
  EXPECT_EQ(show(next()), "[true,0]");
  EXPECT_EQ(read(in_program("b")), "new");
}

TEST_F(UpdaterTest, TheFirstGatewayInitialisationEmptiesTheBackup) {
  put(in_program("core.dll"), "old");
  ASSERT_EQ(show(updater("install_update", {map({{fresh("core.dll", "new"), "core.dll"}})})), "[true]");
  ASSERT_EQ(read(in_program(".mivoold\\core.dll")), "old");
  restart();

  use<Topics>().publish(topic::quarvel::INITED);
  EXPECT_FALSE(disk::exists(disk::local_path(Os::kWindows, in_program(".mivoold\\core.dll"))));
  EXPECT_EQ(read(in_program("core.dll")), "new");
  EXPECT_EQ(show(updater("cleanup")), "[true]");  // Again, and with nothing left.
}

// A run cut off between moving a file aside and moving the new one in leaves the backup as its only copy.
// A backup that no record names, left by an earlier version, may hold any target its flat name stands for:
// the cleanup keeps it unless every one of them has a file.
TEST_F(UpdaterTest, TheCleanupKeepsABackupWhoseFileMayBeMissing) {
  for (const auto* target : {"bin\\core.dll", "x_y.dll", "a\\b.dll", "a_b.dll", "plain.dll"}) {
    put(in_program(target), "new");
  }
  const struct {
    std::string_view backup;
    bool kept;
  } cases[] = {{"bin_core.dll", true}, {"a_b.dll", false},   {"plain.dll", false},
               {"x_y.dll.1", true},    {"data_a.pak", true}, {"gone.dll", true}};
  for (const auto& [backup, kept] : cases) put(in_program(concat(".mivoold\\", backup)), "old");
  EXPECT_EQ(show(updater("cleanup")), "[true]");
  for (const auto& [backup, kept] : cases) {
    EXPECT_EQ(disk::exists(disk::local_path(Os::kWindows, in_program(concat(".mivoold\\", backup)))), kept)
        << backup;
  }
  EXPECT_EQ(read(in_program("bin\\core.dll")), "new");
}

// A kill between the two moves of bin\core.dll leaves its old file only in the backup bin_core.dll. The next
// run replaces bin_core.dll, whose flat name is the same: it takes another name and the cleanup keeps the
// only copy, while it removes what a file stands for again.
TEST_F(UpdaterTest, ABackupLeftByACutOffRunIsNeitherReplacedNorRemoved) {
  put(in_program("bin\\core.dll"), "old core");
  put(in_program("bin_core.dll"), "old flat");
  const std::string source = fresh("core.dll", "new core");
  const Callback original = host().function("renamefile");
  bool killed = true;
  host().sync_function("renamefile", [&](std::string_view src, std::string_view dst) -> Values {
    const bool moves_in = src == source || src.find(".mivoold") != std::string_view::npos;
    if (killed && moves_in) return {false, 5, "killed"};
    return original(src, dst);
  });
  EXPECT_EQ(show(updater("install_update", {map({{source, "bin\\core.dll"}})})),
            show(Values{false, CODE_RENAME_FAIL, "killed"}));
  killed = false;
  ASSERT_EQ(read(in_program(".mivoold\\bin_core.dll")), "old core");
  ASSERT_EQ(read(in_program("bin\\core.dll")), "<none>");
  restart();

  EXPECT_EQ(show(updater("install_update", {map({{fresh("flat.dll", "new flat"), "bin_core.dll"}})})),
            "[true]");
  EXPECT_EQ(read(in_program(".mivoold\\bin_core.dll")), "old core");
  EXPECT_EQ(read(in_program(".mivoold\\bin_core.dll.1")), "old flat");
  restart();
  EXPECT_EQ(show(updater("cleanup")), "[true]");
  EXPECT_EQ(read(in_program(".mivoold\\bin_core.dll")), "old core");
  EXPECT_EQ(read(in_program(".mivoold\\bin_core.dll.1")), "<none>");

  // Once the target has its file, its backup goes at the next cleanup, and its record with it.
  put(in_program("bin\\core.dll"), "newer core");
  EXPECT_EQ(show(updater("cleanup")), "[true]");
  EXPECT_EQ(read(in_program(".mivoold\\bin_core.dll")), "<none>");
}

// While the record cannot be read, nothing in the backup directory is removed or reused.
TEST_F(UpdaterTest, AnUnreadableRecordKeepsEveryBackup) {
  put(in_program("core.dll"), "old");
  ASSERT_EQ(show(updater("install_update", {map({{fresh("core.dll", "new"), "core.dll"}})})), "[true]");
  const std::string record = use<File>().to_fullpath("vuvodez_updater_backups.json");
  put(record, "{broken");
  EXPECT_EQ(show(updater("install_update", {map({{fresh("core.dll", "newer"), "core.dll"}})})), "[true]");
  EXPECT_EQ(read(in_program(".mivoold\\core.dll")), "old");
  EXPECT_EQ(read(in_program(".mivoold\\core.dll.1")), "new");
  put(record, "{broken");
  EXPECT_EQ(show(updater("cleanup")), "[true]");
  EXPECT_EQ(read(in_program(".mivoold\\core.dll")), "old");
  EXPECT_EQ(read(in_program(".mivoold\\core.dll.1")), "new");
}

TEST_F(UpdaterTest, AnOlderHostIsToldItIsTooOld) {
  host().remove("restart_process");
  EXPECT_EQ(show(updater("cleanup")), show(Values{false, CODE_NOT_SUPPORT, "windows sdk is lower, ignore"}));
  EXPECT_EQ(show(updater("update_iterator", {map(), 2})),
            show(Values{false, CODE_NOT_SUPPORT, "windows sdk is lower"}));

  // Without a restart the files are still replaced.
  const std::string source = fresh("x.dll", "new");
  EXPECT_EQ(show(updater("update", {map({{source, "x.dll"}})})), "[true]");
  EXPECT_EQ(read(in_program("x.dll")), "new");
  EXPECT_EQ(logged("restart_process is nil"), 1);
}

class UpdaterElsewhereTest : public SdkTest {};
VUVODEZ_ON_MOBILE(UpdaterElsewhereTest);

TEST_P(UpdaterElsewhereTest, DoesNothingOffThePc) {
  const Values refused{false, CODE_NOT_SUPPORT, "os is not support(not windows)"};
  for (const auto* function : {"install_update", "update"}) {
    EXPECT_EQ(show(call(kModule, function, {map({{"/a", "b"}})})), show(refused));
  }
  EXPECT_EQ(show(call(kModule, "cleanup")), show(refused));
  const Callback next = call(kModule, "update_iterator", {map({{"/a", "b"}}), 1}).first().callback();
  EXPECT_EQ(show(next()), "[]");
}

}  // namespace
}  // namespace vuvodez::test
