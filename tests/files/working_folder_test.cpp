#include <filesystem>
#include <optional>
#include <string>

#include "sandbox/backend/log_collector_service.h"
#include "sandbox/host/bridge_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/package_service.h"
#include "tests/support/game.h"
#include "vuvodez/core/error.h"
#include "vuvodez/runtime/bridge.h"

namespace vuvodez::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBytes{"PK\3\4 log\0\xff", 11};

// An app that works in its storage, as the console's and the demo's do, reached by a native game's bridge
// calls.
class WorkingFolderTest : public ::testing::TestWithParam<Os> {
 protected:
  WorkingFolderTest() {
    game_.configure();
    if (GetParam() == Os::kWindows) {
      device_.sdk().use<Bridge>().output = [this](const std::string& text) { bridge().receive(text); };
    }
  }

  BridgeService& bridge() { return device_.host().service<BridgeService>(); }
  fs::path storage() { return device_.host().options().data_dir; }

  // The results that the call's callback hears, after the world settles.
  Value call(std::string_view module, std::string_view function, Value params) {
    Value heard;
    bridge().on_callback("done", [&heard](const Value& results) { heard = results; });
    params.push(map({{"_func_id", "done"}}));
    bridge().send(map({{"module", module}, {"function", function}, {"params", params}}));
    world_.settle();
    return heard;
  }

  fs::path started_in_ = fs::current_path();
  World world_;
  Device& device_ = world_.add_device({.os = GetParam(), .works_in_storage = true});
  Game game_{world_, device_};
};
VUVODEZ_ON_EVERY_OS(WorkingFolderTest);

TEST_P(WorkingFolderTest, TheHostFindsWhatTheLibraryWroteByARelativePath) {
  bridge().send(
      map({{"module", "stdfile"}, {"function", "write_file"}, {"params", list({"x.zip", kBytes})}}));
  world_.settle();

  EXPECT_EQ(show(call("vuvodez_upload_log", "upload_client_log_v2", list({"x.zip", map()}))), "[true]");
  const auto& uploads = world_.backend().service<LogCollectorService>().uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].bytes, kBytes);
  EXPECT_EQ(disk::read(storage() / "x.zip"), kBytes);
  EXPECT_FALSE(disk::exists(started_in_ / "x.zip"));
}

TEST_P(WorkingFolderTest, NothingTheLibraryWritesLandsOutsideTheStorage) {
  bridge().send(map({{"module", "libs.zip"}, {"function", "gzip_file"}, {"params", list({"text", "y.gz"})}}));
  world_.settle();

  EXPECT_TRUE(disk::exists(storage() / "y.gz"));
  EXPECT_FALSE(disk::exists(started_in_ / "y.gz"));
}

// The console takes its folders from the command line, relative to where it started.
TEST(WorkingFolder, APackageNamedByARelativePathStillServes) {
  const fs::path started_in = fs::current_path();
  World world;
  fs::current_path(world.add_device({}).host().options().data_dir);
  ASSERT_TRUE(disk::write("package/greeting.txt", "hello"));
  {
    World app;
    Device& device = app.add_device({.package_dir = "package", .works_in_storage = true});
    EXPECT_EQ(device.host().service<PackageService>().read("greeting.txt"), "hello");
  }
  fs::current_path(started_in);
}

TEST(WorkingFolder, IsGivenBackWhenTheHostEnds) {
  const fs::path before = fs::current_path();
  fs::path storage;
  {
    World world;
    storage = world.add_device({.works_in_storage = true}).host().options().data_dir;
    EXPECT_EQ(fs::current_path(), storage);
  }
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_FALSE(disk::exists(storage));
}

// The process has one working folder: a second host may not take it from the first, whose relative paths
// would then name the second's files.
TEST(WorkingFolder, BelongsToOneHostAtATime) {
  const fs::path before = fs::current_path();
  {
    World world;
    const fs::path first = world.add_device({.works_in_storage = true}).host().options().data_dir;
    EXPECT_THROW(world.add_device({.works_in_storage = true}), Error);
    EXPECT_EQ(fs::current_path(), first);
    world.add_device({});
    EXPECT_EQ(fs::current_path(), first);
  }
  EXPECT_EQ(fs::current_path(), before);
  World after;
  EXPECT_NO_THROW(after.add_device({.works_in_storage = true}));
}

}  // namespace
}  // namespace vuvodez::test
