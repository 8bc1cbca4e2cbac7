#include "vuvodez/libs/path.h"

#include "vuvodez/res/http_res_utils.h"

#include "tests/support/fixture.h"

namespace vuvodez::test {
namespace {

class PathTest : public SdkTest {};
VUVODEZ_ON(PathTest, Os::kAndroid, Os::kWindows);

TEST_P(PathTest, WritesThePlatformsSeparatorAndReadsBoth) {
  const struct {
    std::string_view function;
    Values args;
    std::string_view mobile, windows;
  } cases[] = {
      {"Path.join", {"/a/", "data"}, "/a/data", "/a\\data"},
      {"Path.join", {"/a", "\\b/", "c/"}, "/a/b/c/", "/a\\b\\c\\"},
      {"Path.join", {"/a", ""}, "/a/", "/a\\"},
      {"Path.join", {"", "b"}, "/b", "\\b"},
      {"Path.join", {"/a/"}, "/a/", "/a/"},
      {"Path.uniform_sep", {"a/b\\c"}, "a/b\\c", "a\\b\\c"},
      {"Path.trim_separators", {"//a/b\\"}, "a/b", "a/b"},
      {"Path.trim_begin_separator", {"\\/a/"}, "a/", "a/"},
      {"Path.trim_end_separator", {"///"}, "", ""},
      {"File.join", {list({"a", "b"})}, "a/b", "a\\b"},
      {"File.dirname", {"a/b\\c/d"}, "a/b\\c/", "a/b\\"},
      {"File.dirname", {"c.txt"}, "c.txt", "c.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("vuvodez", c.function, c.args)[0], os() == Os::kWindows ? c.windows : c.mobile)
        << c.function << show(c.args);
  }
  EXPECT_EQ(show(call("libs.path", "trim_separators")), "[null]");
  EXPECT_EQ(show(call("libs.path", "parent_dir", {""})), R"([""])");
  EXPECT_NE(error_of([&] { call("libs.path", "join", {"a", {}, "b"}); }), "");
}

TEST_P(PathTest, ComparesPathsInOneNormalForm) {
  const Path& path = use<Path>();
  const struct {
    std::string_view given, mobile, windows;
  } cases[] = {
      {"/ext/res/maps/./current", "/ext/res/maps/current", "/ext/res/maps/current"},
      {"/ext//res\\maps/current/", "/ext/res/maps/current", "/ext/res/maps/current"},
      {"/ext/res/a/../maps", "/ext/res/maps", "/ext/res/maps"},
      {"/../a", "/a", "/a"},
      {"../a/./b/..", "../a", "../a"},
      {"a/..", ".", "."},
      {"C:\\Game\\Res", "C:/Game/Res", "c:/game/res"},
      {"", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(path.normal_form(c.given), os() == Os::kWindows ? c.windows : c.mobile) << c.given;
  EXPECT_TRUE(path.lies_within("/ext/res//maps/2/a.txt", "/ext/res/maps/"));
  EXPECT_TRUE(path.lies_within("/ext/res/maps", "/ext/res/./maps"));
  EXPECT_FALSE(path.lies_within("/ext/res/maps2", "/ext/res/maps"));
  EXPECT_FALSE(path.lies_within("/ext/res/maps/../other", "/ext/res/maps"));
  EXPECT_TRUE(path.lies_within("/anything", "/"));
}

TEST(PathTextTest, SplitsOffTheParent) {
  const struct {
    std::string_view path, parent, name, folder;
  } cases[] = {
      {"/a/b.txt", "/a/", "b.txt", "/a/"},
      {"/a/b/", "/a/", "b", "/a/"},
      {"/a", "", "/a", "/"},
      {"a", "", "a", ""},
      {"C:\\a\\b", "C:\\a\\", "b", ""},
      {"a//", "a/", "", "a/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Path::parent_dir(c.path).parent, c.parent) << c.path;
    EXPECT_EQ(Path::parent_dir(c.path).name, c.name) << c.path;
    EXPECT_EQ(HttpResUtils::get_parent_folder(c.path), c.folder) << c.path;
  }
}

TEST(PathTextTest, RefusesNamesThatLeaveTheirDirectory) {
  for (const std::string_view name : {"", "..", "../a", "a/../../b", "a\\..", "/a", "\\a", "C:a", "c:\\a"}) {
    EXPECT_FALSE(Path::stays_inside(name)) << name;
  }
  EXPECT_FALSE(Path::stays_inside(std::string_view("a\0b", 3)));
  EXPECT_TRUE(Path::stays_inside("a/..b/c../"));
  EXPECT_TRUE(Path::is_plain_name("a..zip?v=1"));
  for (const std::string_view name : {".", "a/b", "a\\b"}) EXPECT_FALSE(Path::is_plain_name(name)) << name;
}

// A plain name is one that stays inside, has no separator and is not ".": the same answer, found in one pass.
TEST(PathTextTest, APlainNameIsAPathThatStaysInsideWithoutSeparators) {
  using namespace std::string_view_literals;
  for (const std::string_view name :
       {""sv,    "."sv, ".."sv,   "..."sv, ".a"sv, "a."sv, "a"sv,   "a:b"sv,  "C:"sv,     "C:x"sv,  "z:"sv,
        "1:x"sv, ":"sv, "a\0b"sv, "\0"sv,  "a/"sv, "/a"sv, "\\a"sv, "..\\"sv, "f1.bin"sv, "é.txt"sv}) {
    const bool plain =
        name.find_first_of("/\\") == std::string_view::npos && name != "." && Path::stays_inside(name);
    EXPECT_EQ(Path::is_plain_name(name), plain) << name;
  }
}

}  // namespace
}  // namespace vuvodez::test
