/*
 * Exercises gzip and zlib compression in memory and as streams, then packing and extracting
 * archives on a sandbox device's disk. The extraction tests write "a.zip" into the host's files
 * folder, run the unzip through a shared helper that settles the world, and check both what the
 * callback heard and what landed under "out". A failed extraction answers false, an error code and
 * a message, in that order. Two derived fixtures narrow the systems for behaviour that belongs to
 * mobile or to Windows.
 */
#include "vuvodez/libs/zip.h"

#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "sandbox/host/zip_service.h"
#include "tests/files/samples.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/gzip.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

using namespace MIVO_LIB_ERROR;  // NOLINT

TEST(GzipTest, GivesAllOfTheDataOrNone) {
  const std::string packed = gzip_data(large_sample());
  EXPECT_TRUE(packed.starts_with("\x1f\x8b"));
  EXPECT_TRUE(un_gzip_data(packed) == large_sample());
  EXPECT_EQ(un_gzip_data(gzip_data("")), "");
  // The explicit length of 11 keeps the zero byte inside the view; measured as a C string, the
  // input would end there and the stream would be cut short.
  EXPECT_EQ(un_gzip_data(std::string_view("\x78\x9c\x4b\x4c\x4a\x06\x00\x02\x4d\x01\x27", 11)), "abc");

  std::string corrupt = packed;
  // A gzip trailer is eight bytes, the checksum and then the length, so the sixth byte from the
  // end lies in the checksum. The data still inflates, and only comparing the checksum can reveal
  // the damage.
  corrupt[corrupt.size() - 6] ^= 1;
  for (const std::string& bad :
       {corrupt, packed.substr(0, packed.size() - 1), std::string("text"), std::string()}) {
    // The result is an optional: empty input gives no value, while the packed empty string above
    // gives a value that is empty.
    EXPECT_FALSE(un_gzip_data(bad));
  }
}

// Each piece of a stream goes onto the end of what the caller holds, however large its output grows.
TEST(GzipTest, StreamsAppendTheirOutput) {
  ZlibStream deflate = ZlibStream::deflate(), inflate = ZlibStream::inflate();
  std::string packed = "kept", unpacked = "kept";
  const std::string sample = large_sample();
  // If the size is not a multiple of three, the one or two bytes left over go in as a fourth
  // piece, since `substr` stops at the end.
  for (size_t at = 0; at < sample.size(); at += sample.size() / 3) {
    ASSERT_TRUE(deflate.feed(std::string_view(sample).substr(at, sample.size() / 3), ZlibStream::Flush::kSync,
                             packed));
  }
  // Skips the four bytes of "kept", which the deflate stream left in front of its output.
  ASSERT_TRUE(inflate.feed(std::string_view(packed).substr(4), ZlibStream::Flush::kSync, unpacked));
  EXPECT_TRUE(unpacked == concat("kept", sample));
  EXPECT_TRUE(inflate.feed("", ZlibStream::Flush::kSync, unpacked));

  // A failed feed must leave the caller's text as it was, with no partial output added.
  ZlibStream broken = ZlibStream::inflate();
  std::string output = "kept";
  EXPECT_FALSE(broken.feed("not a zlib stream at all", ZlibStream::Flush::kSync, output));
  EXPECT_EQ(output, "kept");
}

// A stream that was reset starts over: its next output is a whole stream of its own, as a new one's would be.
TEST(GzipTest, AResetStreamStartsOver) {
  ZlibStream deflate = ZlibStream::deflate(1, 13), inflate = ZlibStream::inflate();
  const std::string sample = large_sample();
  ASSERT_TRUE(deflate.feed(sample, ZlibStream::Flush::kFinish));
  ASSERT_TRUE(deflate.has_ended());
  deflate.reset();
  EXPECT_FALSE(deflate.has_ended());
  const std::optional<std::string> second = deflate.feed("second", ZlibStream::Flush::kFinish);
  ASSERT_TRUE(second);
  // A new stream built with the same arguments gives the expected bytes, so the reset must drop
  // the history of the large sample and keep the stream's settings.
  EXPECT_EQ(second, ZlibStream::deflate(1, 13).feed("second", ZlibStream::Flush::kFinish));
  ASSERT_TRUE(inflate.feed(*second));
  inflate.reset();
  EXPECT_EQ(inflate.feed(*second), "second");
  EXPECT_TRUE(inflate.has_ended());
}

// Runs against the host's files folder, so that a test can place an archive there and inspect the
// results by path.
class ZipTest : public SdkTest {
 protected:
  std::string on_disk(std::string_view name) {
    return concat(host().service<FileService>().files_dir(), '/', name);
  }

  // Extracts "a.zip" into "out".
  Values unzip() {
    // Windows gets full paths, for which `on_disk("")` supplies the folder with its closing slash.
    // The other systems get bare names, which must resolve to the same folder for the checks to
    // find the files.
    const std::string base = os() == Os::kWindows ? on_disk("") : "";
    Spy done;
    call("zip", "unzip", {base + "a.zip", base + "out", done});
    settle();
    return done.only();
  }
};
VUVODEZ_ON_EVERY_OS(ZipTest);

TEST_P(ZipTest, ExtractsNestedFilesThatHaveNoDirectoryEntries) {
  // No entry names "x/" or "x/y/", so the extraction has to create both parents itself. "d/" is a
  // directory entry, told by its closing slash.
  disk::write(on_disk("a.zip"),
              ZipService::archive_of({{"x/y/big", large_sample()}, {"empty", ""}, {"d/", ""}}));
  EXPECT_EQ(unzip()[0], true);
  EXPECT_EQ(disk::md5(on_disk("out/x/y/big")), kLargeSampleMd5);
  EXPECT_EQ(disk::read(on_disk("out/empty")), "");
  EXPECT_TRUE(disk::is_directory(on_disk("out/d")));
}

TEST_P(ZipTest, ABadEntryFailsTheResultButNotTheOthers) {
  // The bad entry comes first, so finding "good" on the disk shows that the extraction went on
  // after the failure.
  const auto with_entry = [](const std::string& name) {
    return ZipService::archive_of({{name, "payload"}, {"good", "abc"}});
  };
  for (const std::string& archive :
       {with_entry("../evil"), with_entry("a\\..\\..\\evil"), with_entry(on_disk("evil")),
        replace_all(with_entry("corrupt"), "payload", "PAYLOAD")}) {
    // Without this, the "good" of the round before could satisfy the check even if this round
    // extracted nothing.
    std::filesystem::remove_all(on_disk("out"));
    disk::write(on_disk("a.zip"), archive);
    const Values results = unzip();
    EXPECT_EQ(results[0], false);
    EXPECT_EQ(results[1], ZIP_FILE_UNZIP_FAILED);
    EXPECT_EQ(disk::read(on_disk("out/good")), "abc");
    EXPECT_FALSE(disk::exists(on_disk("evil")));
  }
}

TEST_P(ZipTest, AHostWithoutArchivesSaysSo) {
  host().remove_command("IS_SUPPORT_HANDLING_FILE_CACHE");
  host().remove("unzip");
  host().remove(host_names::kZipOpen);
  EXPECT_EQ(show(unzip()), concat("[false,", ZIP_NOT_SUPPORT, R"(,"not support zip"])"));
}

TEST_P(ZipTest, CompressesIntoStreamsAndFiles) {
  const Callback deflate = call("zip", "deflate")[0].callback();
  std::string packed = deflate("ab", "sync")[0].text();
  const Callback inflate = call("zip", "inflate")[0].callback();
  // The second result tells whether the stream has ended. The same callback then takes the next
  // piece, so its state lives from call to call: a sync flush gives false, the finish true.
  EXPECT_EQ(show(inflate(packed)), R"(["ab",false])");
  EXPECT_EQ(show(inflate(deflate("c", "finish")[0])), R"(["c",true])");
  EXPECT_NE(error_of([&] { call("zip", "deflate", {99}); }), "");

  EXPECT_TRUE(use<Zip>().gzip_file("a\nb", on_disk("new/a.gz")));
  EXPECT_EQ(disk::read(on_disk("new/a.gz")), gzip_data("a\nb"));
  // "new" became a folder when the file above was written into it, so it cannot be opened as a
  // file.
  EXPECT_FALSE(use<Zip>().gzip_file("abc", on_disk("new")));
}

class MobileZipTest : public ZipTest {};
VUVODEZ_ON_MOBILE(MobileZipTest);

TEST_P(MobileZipTest, PacksAFileUnderItsNameOrTheTime) {
  disk::write(on_disk("log"), "abc");
  for (const std::optional<std::string_view> name : {std::optional<std::string_view>("x.log"), {}}) {
    Spy done;
    use<FileSystem>().zip(on_disk("log"), name, on_disk("a.zip"), done);
    settle();
    EXPECT_EQ(show(done.only()), show(Values{true, on_disk("a.zip")}));
    EXPECT_EQ(unzip()[0], true);
    // With no name given, the entry is called by the wall time, which must still read the same
    // here as when the file was packed.
    EXPECT_EQ(disk::read(on_disk(concat("out/", name ? *name : to_text(sdk().wall_time())))), "abc");
  }

  Spy failed;
  use<FileSystem>().zip(on_disk("gone"), "x", on_disk("b.zip"), failed);
  settle();
  EXPECT_EQ(failed.only()[0], false);
  EXPECT_EQ(failed.only()[1], -1);

  // An Android host says yes with 1 alone.
  host().async_command("ZIP_FILE", [](const Command&, Reply reply) {
    reply.json(map({{"succ", true}, {"data", "packed"}}));
  });
  host().async_function("zip_file", [](Reply reply, std::string_view, std::string_view, std::string_view) {
    reply.json(map({{"succ", 1}, {"data", "packed"}}));
  });
  Spy answered;
  use<FileSystem>().zip(on_disk("log"), "x", on_disk("c.zip"), answered);
  settle();
  // On Android the host's data still comes through, but as the third result behind the code -1.
  EXPECT_EQ(show(answered.only()), os() == Os::kAndroid ? R"([false,-1,"packed"])" : R"([true,"packed"])");
}

class WindowsZipTest : public ZipTest {};
VUVODEZ_ON(WindowsZipTest, Os::kWindows);

TEST_P(WindowsZipTest, TellsAMissingArchiveFromOneThatDoesNotOpen) {
  EXPECT_EQ(show(unzip()), concat("[false,", ZIP_FILE_NOT_EXISTS, R"(,"origin file not exists"])"));
  EXPECT_FALSE(disk::exists(on_disk("out")));

  // The file now exists but cannot be opened, and `unzip` words that differently from a missing
  // one. `win_zip_open` answers nil in place of a handle, then the code and a text.
  disk::write(on_disk("a.zip"), "not an archive");
  EXPECT_EQ(unzip()[2], "zip file not exists:" + on_disk("a.zip"));
  const Values opened = call("zip", "win_zip_open", {on_disk("a.zip")});
  EXPECT_TRUE(opened[0].is_nil() && opened[1] == ZIP_FILE_OPEN_FAILED && opened[2].has_text());
}

TEST_P(WindowsZipTest, AForgedSizeIsAFailedEntry) {
  std::string archive = ZipService::archive_of({{"a", "abc"}});
  constexpr size_t kDeclaredSize = 24;  // Within the entry's central directory record.
  // Read with the lowest byte first, these bytes declare 4294967280 bytes for an entry that holds
  // three. Four bytes replace four, so every other offset in the archive stays right.
  archive.replace(archive.find("PK\1\2") + kDeclaredSize, 4, "\xf0\xff\xff\xff");
  disk::write(on_disk("a.zip"), archive);
  EXPECT_EQ(unzip()[1], ZIP_FILE_UNZIP_FAILED);
}

}  // namespace
}  // namespace vuvodez::test
