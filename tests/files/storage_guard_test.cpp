#include "vuvodez/runtime/storage_guard.h"

#include <filesystem>

#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

namespace fs = std::filesystem;

class StorageGuardTest : public SdkTest {
 protected:
  StorageGuard& guard() { return use<StorageGuard>(); }
  std::string on_disk(std::string_view name) {
    return concat(host().service<FileService>().files_dir(), '/', name);
  }
  void make(std::string_view name) { ASSERT_TRUE(disk::write(on_disk(name), "x")) << name; }
  // Plays a host whose resolving function answers that it cannot resolve the path.
  void fail_resolving() {
    if (os() == Os::kAndroid) {
      host().sync_command(host_names::RESOLVE_PATH, [](const Command&) { return map({{"succ", true}}); });
    } else {
      host().sync_function(host_names::kResolvePath, [](std::string_view) { return Value(); });
    }
  }
  void drop_resolving() {
    if (os() == Os::kAndroid) return host().remove_command(host_names::RESOLVE_PATH);
    host().remove(host_names::kResolvePath);
  }
};
VUVODEZ_ON_EVERY_OS(StorageGuardTest);

TEST_P(StorageGuardTest, RefusesWhatLiesWithinEqualsOrHoldsAKeptPath) {
  // Kept in one spelling, asked in others.
  guard().keep("res.maps", on_disk("res//maps/./current/"));
  const struct {
    std::string_view name;
    bool may_go;
  } cases[] = {
      {"res/maps/current", false},
      {"res/maps/current/a.txt", false},
      {"res/maps", false},
      {"res", false},
      {"res/maps/old/../current", false},
      {"res/maps/old", true},
      {"res/maps/current2", true},
      {"other", true},
  };
  for (const auto& c : cases) EXPECT_EQ(guard().may_remove(on_disk(c.name), "test"), c.may_go) << c.name;

  make("res/maps/current/a.txt");
  const FileResult refused = guard().remove(on_disk("res/maps"), "test");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.code, StorageGuard::kKeptCode);
  EXPECT_TRUE(use<File>().exists_fullpath(on_disk("res/maps/current/a.txt")));
  EXPECT_FALSE(guard().rename_over(on_disk("elsewhere"), on_disk("res/maps/current"), "test").ok);

  if (os() == Os::kWindows) {
    // Drives, case beyond ASCII and the dots that end a name, as the system reads them.
    guard().keep("game", "C:\\Spiele\\Äpfel");
    EXPECT_FALSE(guard().may_remove("c:/SPIELE/äpfel./x", "test"));
    EXPECT_FALSE(guard().may_remove("C:\\", "test"));
    EXPECT_TRUE(guard().may_remove("C:\\Spiele\\Birnen", "test"));
  }

  guard().release("res.maps", on_disk("res/maps/current"));
  EXPECT_TRUE(guard().remove(on_disk("res/maps"), "test").ok);
  EXPECT_FALSE(use<File>().exists_fullpath(on_disk("res/maps/current/a.txt")));
}

TEST_P(StorageGuardTest, KeepsWhatAnOwnerWithUnreadRecordsScopesUntilTheyReadWhole) {
  guard().records_unread("res.maps", on_disk("res/maps"));
  guard().keep("log", on_disk("logs/current.log"));
  EXPECT_FALSE(guard().may_remove(on_disk("res/maps/old"), "test"));
  EXPECT_FALSE(guard().may_remove(on_disk("res"), "test"));
  EXPECT_TRUE(guard().may_remove(on_disk("res/other"), "test"));

  guard().records_read("res.maps");
  EXPECT_TRUE(guard().may_remove(on_disk("res/maps/old"), "test"));
  guard().release_all("log");
  EXPECT_TRUE(guard().may_remove(on_disk("logs"), "test"));
  // Nothing names no stored file.
  EXPECT_FALSE(guard().may_remove("", "test"));
}

// An owner's repair inside what it keeps passes its own keep there, and no one else's.
TEST_P(StorageGuardTest, AnOwnerReplacesWithinWhatItKeepsOnlyWhereItSaidSo) {
  guard().keep("res.maps", on_disk("res/maps/current"));
  guard().keep("log", on_disk("res/maps/current/fetched/log.txt"));
  guard().replaces_within("res.maps", on_disk("res/maps/current/./fetched/"));
  const struct {
    std::string_view name;
    bool may_go;
  } cases[] = {
      {"res/maps/current/fetched/a.txt", true},
      {"res/maps/current/fetched/log.txt", false},
      {"res/maps/current/fetched", false},  // It holds what the log keeps.
      {"res/maps/current/a.txt", false},
      {"res/maps/current", false},
      {"res/maps", false},
  };
  for (const auto& c : cases) EXPECT_EQ(guard().may_remove(on_disk(c.name), "test"), c.may_go) << c.name;
  guard().records_unread("res.maps", on_disk("res/maps"));
  EXPECT_FALSE(guard().may_remove(on_disk("res/maps/current/fetched/a.txt"), "test"));
}

TEST_P(StorageGuardTest, SeesOneFolderThroughALink) {
  make("res/maps/current/a.txt");
  fs::create_directory_symlink(on_disk("res/maps"), on_disk("game_maps"));
  guard().keep("res.maps", on_disk("res/maps/current"));
  guard().keep("game", on_disk("game_maps/saved"));

  EXPECT_FALSE(guard().may_remove(on_disk("game_maps/current"), "test"));
  EXPECT_FALSE(guard().may_remove(on_disk("game_maps/current/a.txt"), "test"));
  EXPECT_FALSE(guard().may_remove(on_disk("game_maps"), "test"));
  EXPECT_FALSE(guard().may_remove(on_disk("res/maps/saved"), "test"));
  EXPECT_TRUE(guard().may_remove(on_disk("game_maps/old"), "test"));

  // An older host cannot resolve: only the text is compared.
  drop_resolving();
  EXPECT_TRUE(guard().may_remove(on_disk("game_maps/current"), "test"));
}

TEST_P(StorageGuardTest, KeepsAnExistingPathThatCannotBeResolved) {
  make("res/maps/old/a.txt");
  fail_resolving();
  EXPECT_FALSE(guard().may_remove(on_disk("res/maps/old"), "test"));
  EXPECT_FALSE(guard().remove(on_disk("res/maps/old/a.txt"), "test").ok);
  EXPECT_TRUE(use<File>().exists_fullpath(on_disk("res/maps/old/a.txt")));
  // What is not there cannot be a second name of anything.
  EXPECT_TRUE(guard().may_remove(on_disk("res/maps/gone"), "test"));

  // An unread scope that cannot be resolved keeps everything while it lasts.
  guard().records_unread("res.maps", on_disk("res/maps/old"));
  EXPECT_FALSE(guard().may_remove(on_disk("elsewhere/gone"), "test"));
}

TEST_P(StorageGuardTest, LogsWhyItKeepsOnceForEachRemoverAndReason) {
  use<Log>().open_log(true);
  guard().keep("res.maps", on_disk("res/maps/current"));
  for (int round = 0; round < 3; ++round) {
    EXPECT_FALSE(guard().may_remove(on_disk("res/maps/current"), "sweep"));
    EXPECT_FALSE(guard().remove(on_disk("res/maps/current"), "sweep").ok);
  }
  EXPECT_EQ(logged("sweep keeps what it would remove"), 1);
  EXPECT_FALSE(guard().may_remove(on_disk("res/maps/current"), "other sweep"));
  EXPECT_EQ(logged("keeps what it would remove"), 2);
}

}  // namespace
}  // namespace vuvodez::test
