#include "sandbox/host/disk.h"
#include "tests/support/fixture.h"
#include "vuvodez/res/http_res_utils.h"
#include "vuvodez/res/model/local_res_store.h"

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
  EXPECT_TRUE(utils.os_copy(source, full("sub/dir/made.bin")));
  EXPECT_EQ(read(full("sub/dir/made.bin")), "new bytes");
}

}  // namespace
}  // namespace vuvodez::test
