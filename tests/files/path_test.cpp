#include "vuvodez/libs/path.h"

#include "vuvodez/res/http_res_utils.h"

#include "tests/support/fixture.h"

namespace vuvodez::test {
namespace {

class PathTest : public SdkTest {};
VUVODEZ_ON_EVERY_OS(PathTest);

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
  // Phones read every name as it is written; Windows as its file systems do.
  const struct {
    std::string_view given, mobile, windows;
  } cases[] = {
      {"/ext/res/maps/./current", "/ext/res/maps/current", "/ext/res/maps/current"},
      {"/ext//res\\maps/current/", "/ext/res/maps/current", "/ext/res/maps/current"},
      {"/ext/res/a/../maps", "/ext/res/maps", "/ext/res/maps"},
      {"/../a", "/a", "/a"},
      {"../a/./b/..", "../a", "../a"},
      {"a/..", ".", "."},
      {"", "", ""},
      {"C:\\Game\\Res", "C:/Game/Res", "c:/game/res"},
      {"C:\\", "C:", "c:/"},
      {"c:/Game/../../..", "..", "c:/"},
      {"C:\\..\\x", "x", "c:/x"},
      {"\\\\Server\\Share\\Dir\\..\\..\\x", "/Server/x", "//server/share/x"},
      {"//srv/share/", "/srv/share", "//srv/share"},
      {"\\\\?\\C:\\Game", "/?/C:/Game", "c:/game"},
      {"\\\\?\\UNC\\srv\\share\\a", "/?/UNC/srv/share/a", "//srv/share/a"},
      {"C:\\Res\\maps. \\a.txt.", "C:/Res/maps. /a.txt.", "c:/res/maps/a.txt"},
      {"/ext/res/maps/...", "/ext/res/maps/...", "/ext/res/maps"},
      {"C:\\Spiele\\ÄÖÜ\\Straße", "C:/Spiele/ÄÖÜ/Straße", "c:/spiele/äöü/straße"},
      {"C:\\ΣΑΣ\\Игры\\\u212Aey\\Ǆ", "C:/ΣΑΣ/Игры/\u212Aey/Ǆ", "c:/σασ/игры/key/ǆ"},
      {"C:\\A\xff\xc3", "C:/A\xff\xc3", "c:/a\xff\xc3"},
      {"C:\\\uFF21\\\U00010400\\\u1E9E\\\u03C2", "C:/\uFF21/\U00010400/\u1E9E/\u03C2",
       "c:/\uFF41/\U00010428/\u00DF/\u03C3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(path.normal_form(c.given), os() == Os::kWindows ? c.windows : c.mobile) << c.given;

  const struct {
    std::string_view path, dir;
    bool mobile, windows;
  } within[] = {
      {"/ext/res//maps/2/a.txt", "/ext/res/maps/", true, true},
      {"/ext/res/maps", "/ext/res/./maps", true, true},
      {"/ext/res/maps2", "/ext/res/maps", false, false},
      {"/ext/res/maps/../other", "/ext/res/maps", false, false},
      {"/anything", "/", true, true},
      {"a", "", false, false},
      {"", "", false, false},
      {"a/b", ".", true, true},
      {".", ".", true, true},
      {"../a", ".", false, false},
      {"/a", ".", false, false},
      {"c:\\a", ".", true, false},
      {"C:\\Game\\RES\\x", "c:/game/res", false, true},
      {"c:\\x", "C:\\..", true, true},
      {"\\\\srv\\share\\a", "/", true, false},
      {"\\\\srv\\share\\a", "//SRV/share", false, true},
  };
  for (const auto& c : within) {
    EXPECT_EQ(path.lies_within(c.path, c.dir), os() == Os::kWindows ? c.windows : c.mobile)
        << c.path << " in " << c.dir;
  }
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
