#include "vuvodez/libs/gzip.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vuvodez::test {
namespace {

using namespace std::string_literals;

std::string zlib_data(std::string_view data) {
  return ZlibStream::deflate().feed(data, ZlibStream::Flush::kFinish).value_or("");
}

std::string zeros(size_t count) { return std::string(count, '\0'); }

// A gzip file is a series of members: all of them are read, in order, and zero bytes may pad it out after the
// last one. Other bytes that follow the last member and open none are refused, whole, as a member cut short
// or damaged is; so is anything after the padding, a member included.
TEST(GzipTest, EveryMemberIsReadAndBytesThatOpenNoneAreRefused) {
  const std::string large(40000, 'x');
  std::string damaged = gzip_data("def");
  damaged[damaged.size() - 6] ^= 1;
  const std::string cut = gzip_data("def").substr(0, 12);
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {gzip_data("abc") + gzip_data("def"), "abcdef"},
      {gzip_data("a") + gzip_data("") + gzip_data("b"), "ab"},
      {gzip_data(large) + gzip_data("tail") + gzip_data(large), large + "tail" + large},
      {gzip_data("abc") + zeros(1), "abc"},
      {gzip_data("abc") + zeros(512), "abc"},
      {gzip_data("abc") + gzip_data("def") + zeros(4096), "abcdef"},
      {gzip_data("abc") + zeros(512) + "x", std::nullopt},
      {gzip_data("abc") + zeros(1) + gzip_data("def"), std::nullopt},
      {zlib_data("abc") + zeros(1), std::nullopt},
      {gzip_data("abc") + "garbage", std::nullopt},
      {gzip_data("abc") + "\x1f", std::nullopt},
      {gzip_data("abc") + cut, std::nullopt},
      {gzip_data("abc") + damaged, std::nullopt},
      {gzip_data("abc") + zlib_data("def"), std::nullopt},
      {zlib_data("abc"), "abc"},
      {zlib_data("abc") + gzip_data("def"), std::nullopt},
      {zlib_data("abc") + zlib_data("def"), std::nullopt},
  };
  for (size_t at = 0; at < cases.size(); ++at) {
    EXPECT_TRUE(un_gzip_data(cases[at].first) == cases[at].second) << "case " << at;
  }
}

// A stream reads a gzip file as gunzip does, member after member and through its padding, however its input
// is cut; after a zlib stream, a raw one, the padding or bytes that open no gzip member, more input is
// refused, in the same piece or a later one.
TEST(GzipTest, AStreamReadsEveryMemberAndNothingAfterItsEnd) {
  const std::string members = gzip_data("abc") + gzip_data("") + gzip_data("def") + zeros(512);
  for (const size_t piece : {members.size(), size_t{1}, gzip_data("abc").size()}) {
    ZlibStream stream = ZlibStream::inflate();
    std::string data;
    for (size_t at = 0; at < members.size(); at += piece) {
      ASSERT_TRUE(stream.feed(std::string_view(members).substr(at, piece), ZlibStream::Flush::kNone, data));
    }
    EXPECT_EQ(data, "abcdef") << "pieces of " << piece;
    EXPECT_TRUE(stream.has_ended());
    EXPECT_FALSE(stream.feed(gzip_data("ghi"))) << "pieces of " << piece;
  }
  ZlibStream raw = ZlibStream::deflate({}, -MAXIMUM_WINDOWBITS);
  const std::string raw_data = raw.feed("abc", ZlibStream::Flush::kFinish).value_or("");
  const std::vector<std::tuple<std::optional<int>, std::string, std::string>> refused = {
      {{}, gzip_data("abc"), zlib_data("def")},
      {{}, gzip_data("abc"), "garbage"},
      {{}, zlib_data("abc"), gzip_data("def")},
      {MAXIMUM_WINDOWBITS + GZIP_WINDOWBITS, gzip_data("abc"), zeros(4) + "x"},
      {{}, zlib_data("abc"), zeros(4)},
      {-MAXIMUM_WINDOWBITS, raw_data, raw_data},
  };
  for (const auto& [window_bits, first, after] : refused) {
    ZlibStream whole = ZlibStream::inflate(window_bits), split = ZlibStream::inflate(window_bits);
    EXPECT_FALSE(whole.feed(first + after)) << after;
    EXPECT_EQ(split.feed(first), "abc");
    EXPECT_FALSE(split.feed(after)) << after;
  }
  // Started over, the stream tells a zlib stream from a gzip one again.
  ZlibStream stream = ZlibStream::inflate();
  ASSERT_EQ(stream.feed(gzip_data("a") + gzip_data("b")), "ab");
  stream.reset();
  EXPECT_EQ(stream.feed(zlib_data("c")), "c");
}

}  // namespace
}  // namespace vuvodez::test
