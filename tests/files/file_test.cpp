#include "vuvodez/libs/file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include <unistd.h>

#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "sandbox/host/package_service.h"
#include "tests/files/samples.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/std_file.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/storage_guard.h"

namespace vuvodez::test {
namespace {

using namespace MIVO_LIB_ERROR;  // NOLINT
using Profile = FileService::Profile;

constexpr std::string_view kFullDisk = "/dev/full";

class FilesFixture : public Fixture {
 protected:
  using Fixture::Fixture;

  File& file() { return use<File>(); }
  FileSystem& files() { return use<FileSystem>(); }
  std::string on_disk(std::string_view name) {
    return concat(host().service<FileService>().files_dir(), '/', name);
  }
  void put(std::string_view name, std::string_view bytes) { ASSERT_TRUE(disk::write(on_disk(name), bytes)); }

  // What a function of the facade's File returns, and what it passes to `done`.
  std::string result(std::string_view function, Args args) {
    return show(call("vuvodez", concat("File.", function), args));
  }
  Values answer(std::string_view function, Args args) {
    done.clear();
    result(function, args);
    settle();
    return done.only();
  }

  Spy done;
};

struct HostKind {
  Os os;
  Profile profile;
};

std::string label_of(const ::testing::TestParamInfo<HostKind>& info) {
  constexpr std::array kNames{"_batch", "_single", "_bare"};
  return concat(name_of(info.param.os), kNames[static_cast<size_t>(info.param.profile)]);
}

class FileTest : public ::testing::WithParamInterface<HostKind>, public FilesFixture {
 protected:
  FileTest() : FilesFixture(GetParam().os) { host().service<FileService>().limit_to(GetParam().profile); }
  bool has_batches() const { return GetParam().profile == Profile::kBatch; }
};

INSTANTIATE_TEST_SUITE_P(
    , FileTest,
    ::testing::Values(HostKind{Os::kAndroid, Profile::kBatch}, HostKind{Os::kAndroid, Profile::kSingle},
                      HostKind{Os::kIos, Profile::kBatch}, HostKind{Os::kIos, Profile::kSingle},
                      HostKind{Os::kWindows, Profile::kBatch}, HostKind{Os::kWindows, Profile::kSingle},
                      HostKind{Os::kWindows, Profile::kBare}),
    label_of);

TEST_P(FileTest, WritesCopiesRenamesHashesAndRemovesALargeFile) {
  const std::string bytes = large_sample();
  ASSERT_TRUE(files().writefile("a.bin", bytes.substr(0, 1000)));
  ASSERT_TRUE(files().writefile_fullpath(file().to_fullpath("a.bin"), bytes.substr(1000), true));
  ASSERT_TRUE(file().copy("a.bin", "b.bin"));
  ASSERT_TRUE(file().rename("/b.bin", "c.bin"));

  EXPECT_TRUE(files().readfile("c.bin") == bytes);
  EXPECT_EQ(file().md5("c.bin").hex, kLargeSampleMd5);
  EXPECT_EQ(file().is_file_exists(file().to_fullpath("c.bin")).size, 500000);
  EXPECT_FALSE(file().exists("b.bin"));
  EXPECT_EQ(result("remove", {"c.bin"}), "[true]");
  EXPECT_EQ(show(disk::listing(on_disk(""), true)), R"([{"is_dir":false,"path":"a.bin"}])");
  EXPECT_EQ(logged(concat(name_of(os()), " load with support batch:", has_batches())), 1);
}

// Presence and size come from one look at a file, and from opening it for anything else.
TEST_P(FileTest, TellsPresenceAndSizeOfFilesFoldersAndMissingNames) {
  put("a.bin", "abcd");
  put("empty", "");
  ASSERT_TRUE(std::filesystem::create_directories(on_disk("folder")));
  struct Case {
    std::string_view name;
    bool exists;
    std::optional<int64_t> size;
  };
  for (const Case& expected : {Case{"a.bin", true, 4}, Case{"empty", true, 0}, Case{"missing", false, {}},
                               Case{"a.bin/under_a_file", false, {}}, Case{"missing/b", false, {}}}) {
    SCOPED_TRACE(expected.name);
    const FileStatus status = file().is_file_exists(on_disk(expected.name));
    EXPECT_EQ(status.exists, expected.exists);
    EXPECT_EQ(status.size, expected.size);
    EXPECT_EQ(use<StdFile>().exists(on_disk(expected.name)), expected.exists);
  }
  // The system here opens a folder for reading, as Android's does.
  EXPECT_TRUE(use<StdFile>().exists(on_disk("folder")));
  EXPECT_TRUE(file().is_file_exists(on_disk("folder")).exists);
  EXPECT_FALSE(use<StdFile>().exists(on_disk(std::string("a.bin\0x", 7))));
}

// A PC's archives are the Zip module's, which the batch functions do not change.
TEST_P(FileTest, ArchivesALargeFileAndUnpacksItOnEitherLayer) {
  if (os() == Os::kWindows) return;
  put("a.bin", large_sample());
  const Spy packed;
  files().zip(on_disk("a.bin"), "big", on_disk("a.zip"), packed);
  settle();
  EXPECT_EQ(packed.only()[0], true);
  EXPECT_EQ(answer("unzip", {"a.zip", "out", done})[0]["succ"], true);
  EXPECT_EQ(file().md5("out/big").hex, kLargeSampleMd5);
  EXPECT_EQ(show(answer("batch_remove", {list({"a.bin", "a.zip", "out/big"}), done})), "[true]");
  EXPECT_EQ(show(disk::listing(on_disk(""), true)), R"([{"is_dir":true,"path":"out"}])");
}

TEST_P(FileTest, MakesParentDirectoriesWhereTheHostCan) {
  const bool can = GetParam().profile != Profile::kBare;
  EXPECT_EQ(files().writefile_fullpath(file().to_fullpath("x/y/a"), "abc").ok, can);
  put("a", "abc");
  EXPECT_EQ(file().copy("a", "p/q/b").ok, can);
  EXPECT_EQ(file().rename("a", "r/s/c").ok, can);
  EXPECT_EQ(use<Path>().ensure_parent_dir(file().to_fullpath("t/u/v")), can);
  EXPECT_EQ(disk::is_directory(on_disk("t/u")), can);
}

TEST_P(FileTest, WritesDecodeBase64AndNeverDestroyAFileWithBadData) {
  const std::string path = file().to_fullpath("a");
  EXPECT_TRUE(result("writefile_fullpath", {path, "YQ==", 0, true}).starts_with("[true"));
  EXPECT_TRUE(result("writefile_fullpath", {path, "bc", 2}).starts_with("[true"));
  EXPECT_TRUE(result("writefile_fullpath", {path, "#?!", false, true}).starts_with("[false"));
  EXPECT_TRUE(result("writefile_fullpath", {path}).starts_with("[false"));
  EXPECT_FALSE(files().writefile("a", {}));
  EXPECT_FALSE(files().writefile_fullpath("", "abc"));
  EXPECT_EQ(disk::read(on_disk("a")), "abc");
}

TEST_P(FileTest, AFullDiskIsAFailure) {
  put("a", "abc");
  std::filesystem::create_symlink(kFullDisk, on_disk("full"));
  EXPECT_FALSE(files().writefile("full", "abc"));
  EXPECT_FALSE(files().writefile_fullpath(on_disk("full"), "abc"));
  EXPECT_EQ(file().copy("a", "full").code, FILE_OPEN_FAILED);
}

// A stored file is replaced whole: wherever a kill lands among the changes of a replacement, the next start
// reads the old bytes or the new, and the draft that it left stands in the way of no later replacement.
TEST_P(FileTest, AReplacedFileIsTheOldOrTheNewWhereverAKillLands) {
  const std::string name = "records/list";
  int kills = 0;
  for (int64_t nth = 1;; ++nth) {
    ASSERT_TRUE(file().replace(name, "old\n"));
    const int64_t start = host().file_changes();
    host().kill_at_file_change(nth);
    file().replace(name, "new\n");
    const bool killed = host().file_changes() - start >= nth;
    restart();
    const std::optional<std::string> found = disk::read(on_disk(name));
    if (!killed) {
      EXPECT_EQ(found, "new\n");
      break;
    }
    ++kills;
    EXPECT_TRUE(found == "old\n" || found == "new\n") << "killed at change " << nth << ": " << show(found);
  }
  EXPECT_GE(kills, 2);
}

// A draft that cannot be written leaves the file as it was, and what stands in the draft's way, a folder of
// another owner's that the storage guard may not know of, stays. A draft written leaves none behind.
TEST_P(FileTest, AReplacementThatCannotBeWrittenLeavesTheOldFile) {
  put("records/list", "old\n");
  put("records/list.draft/kept", "kept");
  use<StorageGuard>().keep("test", on_disk("records/list.draft/kept"));
  EXPECT_FALSE(file().replace("records/list", "new\n"));
  EXPECT_EQ(disk::read(on_disk("records/list.draft/kept")), "kept");

  use<StorageGuard>().release_all("test");
  EXPECT_FALSE(file().replace("records/list", "new\n"));
  EXPECT_EQ(disk::read(on_disk("records/list.draft/kept")), "kept") << "not kept, and still no draft";
  EXPECT_EQ(disk::read(on_disk("records/list")), "old\n");
  ASSERT_TRUE(std::filesystem::remove_all(on_disk("records/list.draft")));
  EXPECT_TRUE(file().replace("records/list", "new\n"));
  EXPECT_EQ(disk::read(on_disk("records/list")), "new\n");
  EXPECT_FALSE(disk::exists(on_disk("records/list.draft")));
}

TEST_P(FileTest, CopyReplacesUnlessToldNotToAndNeverEmptiesItsSource) {
  put("a", "new");
  put("b", "old");
  const std::string refused = concat("[false,", FILE_ALREADY_EXISTS, R"(,"dest already exists"])");
  const Value keep = map({{"override", false}});
  EXPECT_EQ(result("copy_fullpath", {on_disk("a"), on_disk("b"), {}, keep}), refused);
  EXPECT_EQ(show(call("libs.file", "copy_fullpath", {on_disk("a"), on_disk("b"), keep})), refused);
  EXPECT_EQ(answer("batch_copy", {map({{"a", "b"}}), done, keep})[1], FILE_ALREADY_EXISTS);
  EXPECT_EQ(disk::read(on_disk("b")), "old");

  EXPECT_EQ(result("copy", {"a", "b", map({{"override", "no"}})}), "[true]");
  EXPECT_FALSE(file().copy("b", "./b"));
  EXPECT_EQ(disk::read(on_disk("b")), "new");
}

TEST_P(FileTest, BatchesGoOnAfterAFailureAndKeyItByFullPath) {
  put("a", "abc");
  for (const auto& [function, code] :
       {std::pair("batch_copy", FILE_OPEN_FAILED), std::pair("batch_rename", FILE_RENAME_FAILED)}) {
    const Values results = answer(function, {map({{"gone", "x"}, {"a", function}}), done});
    EXPECT_EQ(results[0], false);
    EXPECT_EQ(results[1], code);
    EXPECT_EQ(results[3].size(), 1u);
    EXPECT_EQ(results[3][file().to_fullpath("gone")]["code"], code);
    EXPECT_EQ(disk::read(on_disk(function)), "abc");
  }
  EXPECT_EQ(show(answer("batch_remove", {list({"batch_copy", "gone", "batch_rename"}), done})), "[true]");
  EXPECT_TRUE(disk::listing(on_disk(""), true).empty());
}

TEST_P(FileTest, DigestsAndStatusesAreKeyedAsTheCallerGaveThem) {
  put("d/a", "abc");
  put("d/empty", "");
  const Values digests = answer("batch_md5", {list({"d/a", "/d/a", "gone", "d/empty"}), done});
  EXPECT_EQ(digests[0], false);
  EXPECT_EQ(show(digests[3]), show(map({{"d/a", kAbcMd5}, {"/d/a", kAbcMd5}, {"d/empty", kEmptyMd5}})));
  EXPECT_EQ(digests[4]["gone"]["code"], digests[1]);
  EXPECT_EQ(answer("batch_md5", {list({on_disk("d/a")}), done, true})[1][on_disk("d/a")], kAbcMd5);

  const Value opts = map();
  EXPECT_EQ(show(answer("batch_info", {list({"d/a"}), done, opts})), R"([{"d/a":{"exists":true}}])");
  EXPECT_EQ(opts["base_path"], files().get_ext_file_dir());
  const Value sized = map({{"check_size", true}, {"base_path", on_disk("d")}});
  EXPECT_EQ(show(answer("batch_info", {list({"a", "empty", "gone"}), done, sized})[0]),
            R"({"a":{"exists":true,"size":3},"empty":{"exists":true,"size":0},"gone":{"exists":false}})");
}

TEST_P(FileTest, NothingRemovesTheFilesDirectoryItself) {
  put("keep", "abc");
  put("drop", "abc");
  const std::string refused = concat("[false,", PARAMETER_INVALID, R"(,"path is empty"])");
  put("d/x", "abc");
  put("...", "abc");
  for (const Value& path : {Value(), Value(""), Value("/"), Value("\\/"), Value("./"), Value("d/.."),
                            Value("d\\..\\"), Value("../d/../..")}) {
    EXPECT_EQ(result("remove", {path}), refused) << show(path);
  }
  EXPECT_EQ(show(call("vuvodez", "remove_full_path", {""})), refused);

  const Values results = answer("batch_remove", {list({"", "drop", "d/../", "d/../..."}), done});
  EXPECT_EQ(results[1], PARAMETER_INVALID);
  // Windows drops the dots that end a name, so there "..." would name the files directory itself; the library
  // refuses the name, to the host's single removals too. A host's batch takes its list whole.
  const bool keeps_dots = GetParam().os == Os::kWindows && !has_batches();
  EXPECT_EQ(results[3].size(), keeps_dots ? 3u : 2u);
  EXPECT_EQ(
      show(disk::listing(on_disk(""), true)),
      concat("[", keeps_dots ? R"({"is_dir":false,"path":"..."},)" : "",
             R"({"is_dir":true,"path":"d"},{"is_dir":false,"path":"d/x"},{"is_dir":false,"path":"keep"}])"));
}

TEST_P(FileTest, ListsAsMuchAsTheHostCanTell) {
  put("d/sub/b", "");
  const std::string deep = os() == Os::kWindows ? R"(sub\\b)" : "sub/b";
  std::string expected = os() == Os::kWindows ? R"([[{"is_dir":false,"path":"sub"}]])" : "[]";
  if (has_batches())
    expected = concat(R"([[{"is_dir":true,"path":"sub"},{"is_dir":false,"path":")", deep, "\"}]]");
  EXPECT_EQ(show(answer("list_directory", {"d", true, false, done})), expected);
  EXPECT_EQ(file().is_directory("d").ok, has_batches());
  EXPECT_FALSE(file().is_directory("d/sub/b"));
}

class FileOnOsTest : public ::testing::WithParamInterface<Os>, public FilesFixture {
 protected:
  FileOnOsTest() : FilesFixture(GetParam()) {}
};
VUVODEZ_ON_EVERY_OS(FileOnOsTest);

// A host may refuse a batch whose entries are not all paths without answering it: the library fails it
// itself.
TEST_P(FileOnOsTest, ABatchOfPairsThatAreNotAllPathsFailsLaterAndChangesNothing) {
  put("a", "abc");
  for (const char* function : {"process_batch_copy", "process_batch_rename"}) {
    done.clear();
    result(function, {map({{"a", on_disk("b")}, {"c", 7}}), done});
    EXPECT_EQ(done.count(), 0u) << "never inside the call";
    settle();
    const Values failure = done.only();
    EXPECT_EQ(show(Values{failure[0], failure[1]}), concat("[false,", PARAMETER_INVALID, "]")) << function;
    EXPECT_EQ(show(failure[3]["c"]["code"]), std::to_string(PARAMETER_INVALID));
    EXPECT_FALSE(failure[3].has("a"));
    EXPECT_FALSE(disk::exists(on_disk("b"))) << function;
  }
}

TEST_P(FileOnOsTest, EmptyInputIsAnsweredWithoutTheHost) {
  for (const auto& [function, expected] :
       {std::pair("batch_rename", "[true]"), std::pair("batch_copy", "[true]"),
        std::pair("batch_remove", "[true]"), std::pair("process_batch_remove", "[true]"),
        std::pair("batch_md5", "[true,{}]"), std::pair("batch_info", "[{}]")}) {
    done.clear();
    result(function, {{}, done});
    EXPECT_EQ(show(done.only()), expected) << function;
  }
  const std::string nil_path = concat("[null,", PARAMETER_INVALID, R"(,"path is nil"])");
  EXPECT_EQ(result("is_directory", {""}), nil_path);
  EXPECT_EQ(result("list_directory", {{}, false, false, done}), nil_path);
  EXPECT_EQ(result("exists", {}), "[false]");
}

TEST_P(FileOnOsTest, AnOlderHostsBatchRemovalReportsWhatIsStillThere) {
  host().service<FileService>().limit_to(Profile::kSingle);
  // The phone removes everything but "stuck"; the PC's own file access leaves a directory that is not empty.
  const auto remove = [os = os()](std::string_view path) {
    if (path.find("stuck") == std::string_view::npos) std::filesystem::remove_all(disk::local_path(os, path));
  };
  if (os() == Os::kAndroid) {
    host().sync_command("FILE_DELETE", [remove](const Command& command) {
      remove(command.text("path"));
      return map();
    });
  }
  if (os() == Os::kIos)
    host().sync_function("remove_files", [remove](int64_t, std::string_view path) { remove(path); });
  host().remove("removefile");
  put("stuck/a", "");
  put("drop", "");

  EXPECT_EQ(file().remove("stuck").code, FILE_REMOVE_FILE_FAILED);
  const Values results = answer("batch_remove", {list({"stuck", "gone", "drop"}), done});
  EXPECT_EQ(results[0], false);
  EXPECT_EQ(results[1], FILE_REMOVE_FILE_FAILED);
  EXPECT_EQ(results[3].size(), 1u);
  EXPECT_TRUE(results[3].has(file().to_fullpath("stuck")));
  EXPECT_FALSE(disk::exists(on_disk("drop")));
}

TEST(DeviceTest, EveryPathTheHostIsGivenLiesInsideTheDevice) {
  namespace fs = std::filesystem;
  const fs::path root = "/srv/device", package = "/srv/package";
  struct Case {
    Os os;
    std::string_view given;
    fs::path lands;
  };
  for (const Case& path : {
           Case{Os::kAndroid, "/srv/device/files/a", root / "files/a"},
           Case{Os::kAndroid, "/srv/package/assets/b", package / "assets/b"},
           Case{Os::kAndroid, "/etc/passwd", root / "etc/passwd"},
           Case{Os::kIos, "/srv/device/../../etc/x", root / "etc/x"},
           Case{Os::kIos, "c/../../../d", root / "d"},
           Case{Os::kIos, "/srv/device-other/e", root / "srv/device-other/e"},
           Case{Os::kWindows, "C:/tmp/new.dll", root / "C/tmp/new.dll"},
           Case{Os::kWindows, "d:\\Games\\..\\..\\x.dat", root / "D/x.dat"},
           Case{Os::kWindows, "\\srv\\device\\private\\f", root / "private/f"},
           Case{Os::kWindows, "new.dll", root / "new.dll"},
       }) {
    EXPECT_EQ(disk::Device(path.os, root, package).local(path.given), path.lands) << path.given;
  }
  EXPECT_EQ(disk::Device(Os::kAndroid, root, package).local(""), fs::path());
  EXPECT_EQ(disk::Device(Os::kAndroid, root, "").local("/x"), root / "x");
}

TEST_P(FileOnOsTest, APathOfAnotherSystemIsWrittenInsideTheDevice) {
  namespace fs = std::filesystem;
  const fs::path root = host().options().data_dir;
  const fs::path outside =
      fs::temp_directory_path() / concat("vuvodez-outside-", name_of(os()), "-", ::getpid());
  EXPECT_TRUE(file().make_dirs((outside / "made").string()));
  EXPECT_TRUE(disk::is_directory(root / outside.relative_path() / "made"));
  EXPECT_FALSE(disk::exists(outside));
  if (os() != Os::kWindows) return;

  EXPECT_TRUE(files().writefile_fullpath("C:/tmp/new.dll", "abc").ok);
  EXPECT_EQ(disk::read(root / "C/tmp/new.dll"), "abc");
  EXPECT_TRUE(file().exists_fullpath("C:/tmp/new.dll"));
  EXPECT_EQ(host().function("lread").apply({"C:\\tmp\\new.dll"}).first(), "abc");
  EXPECT_FALSE(disk::exists(fs::current_path() / "C:"));
}

TEST_P(FileOnOsTest, PureLayerTakesNoDirectoryAndNoCutPathForAFile) {
  put("d/a", "abc");
  StdFile& pure = use<StdFile>();
  EXPECT_EQ(pure.copy(on_disk("d"), on_disk("d/a")).message, "origin file open failed");
  EXPECT_FALSE(pure.md5(on_disk("d")));
  EXPECT_FALSE(pure.remove(on_disk("d/a") + std::string("\0.tmp", 5)));
  EXPECT_EQ(disk::read(on_disk("d/a")), "abc");
  EXPECT_EQ(show(call("stdfile", "md5", {on_disk("gone")})),
            concat("[null,", ZIP_FILE_NOT_EXISTS, R"(,"file not exists"])"));
}

TEST_P(FileOnOsTest, PureLayerReportsAFullDisk) {
  put("a", "abc");
  std::filesystem::create_symlink(kFullDisk, on_disk("full"));
  StdFile& pure = use<StdFile>();
  const FileResult copied = pure.copy(on_disk("a"), on_disk("full"));
  EXPECT_EQ(copied.code, FILE_OPEN_FAILED);
  EXPECT_EQ(copied.message, std::strerror(ENOSPC));
  EXPECT_FALSE(pure.do_write_file(on_disk("full"), "abc", false, false));
  EXPECT_FALSE(pure.write_file(on_disk("full"), "abc", true));
}

class MobileFileTest : public FileOnOsTest {};
VUVODEZ_ON_MOBILE(MobileFileTest);

TEST_P(MobileFileTest, ListsAndReleasesPackagedFiles) {
  host().service<PackageService>().put("res/img/a.png", "abc");
  EXPECT_EQ(show(answer("list_bundle", {"res", false, done})), R"([[{"is_dir":true,"path":"img"}]])");
  EXPECT_EQ(answer("release_bundle_res", {"res", "out", done})[0]["succ"], true);
  EXPECT_TRUE(includes(answer("size", {"out/img/a.png", done})[0], R"({"succ":true,"size":3})"));
  EXPECT_EQ(files().file_md5(on_disk("out/img/a.png")).hex, kAbcMd5);
  EXPECT_EQ(answer("release_bundle_res", {"gone", "out", done})[0]["succ"], false);
  EXPECT_EQ(files().readfile("res/img/a.png", true).has_value(), os() == Os::kIos);
}

TEST_P(MobileFileTest, MissingArgumentsAndAMissingDirectoryAreAnswered) {
  // Each answers at a later tick, as the host would.
  const auto answer_later = [this](std::string_view function, Values args) {
    done.clear();
    result(function, args);
    EXPECT_EQ(done.count(), 0u) << function << " answered inside the call";
    settle();
    return done.only();
  };
  const std::string bad_arguments = R"([{"msg":"参数错误","succ":false}])";
  EXPECT_EQ(show(answer_later("unzip", {"a", {}, done})), bad_arguments);
  EXPECT_EQ(show(answer_later("size", {"", done})), bad_arguments);
  EXPECT_EQ(show(answer_later("zip", {"", "name", "b", done})), R"([false,-1,"参数错误"])");

  host().remove_command("GET_EXT_STG_DIR");
  host().remove("sysinfo_paths");
  restart();
  EXPECT_EQ(answer_later("unzip", {"a", "b", done})[0]["succ"], false);
  EXPECT_EQ(answer_later("release_bundle_res", {"a", "b", done})[0]["succ"], false);
  EXPECT_EQ(answer_later("size", {"a", done})[0]["succ"], false);
  EXPECT_FALSE(files().writefile("a", "abc"));
  EXPECT_EQ(file().remove("tmp/a").code, PARAMETER_INVALID);
}

class AndroidFileTest : public FilesFixture {
 protected:
  AndroidFileTest() : FilesFixture(Os::kAndroid) {}
};

TEST_F(AndroidFileTest, ARemovalWithoutAnAnswerIsCheckedOnTheDisk) {
  const struct {
    bool removes;
    Value reply;
  } cases[] = {{true, {}}, {true, map({{"succ", "yes"}})}, {false, {}}, {false, map({{"succ", 1}})}};
  for (const auto& c : cases) {
    put("a", "abc");
    host().sync_command("FILE_DELETE", [&](const Command&) {
      if (c.removes) std::filesystem::remove(on_disk("a"));
      return c.reply;
    });
    EXPECT_EQ(result("remove", {"a"}),
              c.removes ? "[true]" : concat("[false,", FILE_REMOVE_FILE_FAILED, R"(,"remove file fail"])"))
        << show(c.reply);
  }
}

// A listing of the app's package climbs no higher than the package's own folder.
TEST_F(AndroidFileTest, APackageListingStaysInsideThePackage) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / concat("vuvodez-package-", ::getpid());
  ASSERT_TRUE(disk::write(folder / "app/res/a.png", "abc"));
  ASSERT_TRUE(disk::write(folder / "beside/secret", "x"));
  Device& packaged = world().add_device({.os = Os::kAndroid, .package_dir = (folder / "app").string()});
  const auto listed = [&](std::string_view dir) {
    Spy listing;
    packaged.sdk().use<File>().list_bundle(dir, true, listing);
    settle();
    return show(listing.only());
  };
  const std::string res = listed("res"), beside = listed("../beside"), climbing = listed("res/../../beside");
  std::error_code ignored;
  fs::remove_all(folder, ignored);

  EXPECT_EQ(res, R"([[{"is_dir":false,"path":"a.png"}]])");
  EXPECT_FALSE(contains_text(beside, "secret")) << beside;
  EXPECT_FALSE(contains_text(climbing, "secret")) << climbing;
}

TEST_F(AndroidFileTest, SharedStorageLiesInsideTheSandbox) {
  for (const char* path : {"/sdcard", "/sdcard/vuvodez_profiler/log"}) {
    const std::filesystem::path local = disk::local_path(Os::kAndroid, path);
    EXPECT_FALSE(local.string().starts_with("/sdcard")) << path;
    EXPECT_TRUE(local.string().starts_with(std::filesystem::temp_directory_path().string())) << path;
  }
  EXPECT_EQ(disk::local_path(Os::kAndroid, "/sdcardx/a"), std::filesystem::path("/sdcardx/a"));
  ASSERT_TRUE(files().process_make_dirs("/sdcard/vuvodez_profiler/log"));
  // The host's own view; the process's file functions see the real path, which the sandbox leaves alone.
  EXPECT_TRUE(files().process_is_directory("/sdcard/vuvodez_profiler/log").ok);
  EXPECT_TRUE(std::filesystem::is_directory(disk::local_path(Os::kAndroid, "/sdcard/vuvodez_profiler/log")));
}

class WindowsFileTest : public FilesFixture {
 protected:
  WindowsFileTest() : FilesFixture(Os::kWindows) {}
};

TEST_F(WindowsFileTest, BareHostFindsAFileByItsAnsiName) {
  host().service<FileService>().limit_to(Profile::kBare);
  host().sync_function("utf8_to_acp", [](std::string_view path) { return replace_all(path, "é", "\xe9"); });
  host().sync_function("acp_to_utf8", [](std::string_view path) { return replace_all(path, "\xe9", "é"); });
  put("\xe9/a", "abc");

  EXPECT_TRUE(files().writefile_fullpath(on_disk("é/b"), "abc"));
  EXPECT_TRUE(file().copy("é/b", "é/c"));
  EXPECT_TRUE(file().rename("é/c", "é/d"));
  EXPECT_EQ(file().md5("é/d").hex, kAbcMd5);
  EXPECT_EQ(file().is_file_exists(on_disk("é/d")).size, 3);
  EXPECT_EQ(answer("batch_info", {list({"é/d"}), done, map({{"check_size", true}})})[0]["é/d"]["size"], 3);
  EXPECT_TRUE(file().remove("é/d"));
  EXPECT_FALSE(file().exists("é/d"));
}

// The checks read the name in UTF-8; the system opens it in the code page, where a best-fit character can
// become a separator or "..".
TEST_F(WindowsFileTest, ANameThatTheCodePageChangesIsNotOpenedByItsNewName) {
  host().service<FileService>().limit_to(Profile::kBare);
  use<Log>().open_log(true);
  put("pages/inner/keep", "");
  put("secrets/keep", "");
  const std::string name = "inner/．．＼．．＼secrets/stolen";
  ASSERT_TRUE(Path::stays_inside(name));

  EXPECT_FALSE(files().writefile_fullpath(on_disk("pages/" + name), "abc"));
  EXPECT_FALSE(file().exists("secrets/stolen"));
  EXPECT_FALSE(file().copy("secrets/keep", "pages/" + name));
  EXPECT_FALSE(file().exists("secrets/stolen"));
  EXPECT_GE(logged("the code page turns it into another name"), 1);
}

TEST_F(WindowsFileTest, DeviceNamesAndNamesThatLoseTheirEndAreRefused) {
  host().service<FileService>().limit_to(Profile::kBare);
  use<Log>().open_log(true);
  put("a/keep", "abc");
  for (const char* name : {"CON", "nul.txt", "Aux.tar.gz", "com1", "LPT9.log", "con .txt", "COM¹", "conin$",
                           "dir./b", "b.", "b ", "prn/x"}) {
    SCOPED_TRACE(name);
    const std::string path = concat("a/", name);
    EXPECT_FALSE(files().writefile_fullpath(on_disk(path), "abc"));
    EXPECT_FALSE(file().copy("a/keep", path));
    EXPECT_FALSE(file().rename("a/keep", path));
    EXPECT_TRUE(file().exists("a/keep"));
  }
  EXPECT_GE(logged("as a device"), 1);
  EXPECT_GE(logged("drops the dot or space"), 1);
  for (const char* name : {"console", "nul_x", "com10", "lpt", "a.b", ".hidden", "..x"}) {
    EXPECT_TRUE(files().writefile_fullpath(on_disk(concat("a/", name)), "abc")) << name;
  }
}

// The host's own file functions would open such a name as the system reads it just the same.
TEST_F(WindowsFileTest, TheHostIsNotHandedANameThatWindowsReadsOtherwise) {
  put("a/keep", "abc");
  put("a/b.", "abc");
  for (const char* name : {"CON", "nul.txt", "b.", "c "}) {
    SCOPED_TRACE(name);
    const std::string path = on_disk(concat("a/", name));
    EXPECT_FALSE(files().writefile_fullpath(path, "xyz"));
    EXPECT_FALSE(files().process_copy(on_disk("a/keep"), path));
    EXPECT_FALSE(files().process_rename(on_disk("a/keep"), path));
  }
  EXPECT_FALSE(files().process_remove(on_disk("a/b.")));
  EXPECT_EQ(disk::read(on_disk("a/b.")), "abc");
  EXPECT_EQ(disk::read(on_disk("a/keep")), "abc");
  EXPECT_FALSE(disk::read(on_disk("a/CON")));
}

// A relative path is read below the app's files, and climbs no higher than the device's own folder.
TEST_F(WindowsFileTest, AReadOfARelativePathStaysInsideTheDevice) {
  namespace fs = std::filesystem;
  const fs::path outside = fs::temp_directory_path() / concat("vuvodez-outside-lread-", ::getpid());
  ASSERT_TRUE(disk::write(outside / "secret", "abc"));
  std::string climb;
  for (const fs::path& part : fs::path(host().service<FileService>().files_dir()).relative_path()) {
    if (!part.empty()) climb += "..\\";
  }
  const Callback lread = host().function("lread");
  const Values read =
      lread.apply({concat(climb, replace_all(outside.relative_path().string(), "/", "\\"), "\\secret")});
  std::error_code ignored;
  fs::remove_all(outside, ignored);
  EXPECT_TRUE(read.first().is_nil()) << read.first().text();

  put("mine", "xyz");
  EXPECT_EQ(lread.apply({"mine"}).first(), "xyz");
}

TEST_F(WindowsFileTest, HashesInBlocksAndGivesNoDigestOfAPartialRead) {
  put("a", large_sample());
  EXPECT_EQ(file().md5("a").hex, kLargeSampleMd5);
  EXPECT_EQ(host().calls("readfile_offset_length").size(), 3u);
  EXPECT_EQ(file().md5("gone").failure.code, VUVODEZ_ERROR_CODES::RES_FILE_NOT_EXISTS);

  host().sync_function("file_length", [] { return 600000; });
  EXPECT_EQ(file().md5("a").failure.code, FILE_MD5_FINISH_FAILED);
}

}  // namespace
}  // namespace vuvodez::test
