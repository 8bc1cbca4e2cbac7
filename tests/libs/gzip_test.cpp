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

std::string little_endian(uint32_t value, size_t bytes) {
  std::string out;
  for (size_t at = 0; at < bytes; ++at) out += static_cast<char>(value >> (8 * at));
  return out;
}

// CRC-32 as gzip computes it, bit by bit.
uint32_t crc_of(std::string_view bytes) {
  constexpr uint32_t kPolynomial = 0xEDB88320;
  uint32_t crc = ~0U;
  for (const char byte : bytes) {
    crc ^= static_cast<uint8_t>(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (crc & 1 ? kPolynomial : 0);
  }
  return ~crc;
}

// A gzip member written field by field, so that a case can set any flag of its header or spoil its trailer.
struct Member {
  std::string data = "abc";
  unsigned flags = 0;
  char method = 8;
  std::string extra, name, comment;
  std::optional<uint16_t> header_crc;  // Unset: the right one.
  std::optional<uint32_t> crc, size;   // Unset: the right ones.

  static constexpr unsigned kHeaderCrc = 2, kExtra = 4, kName = 8, kComment = 16, kReserved = 32;

  std::string bytes() const {
    std::string out = "\x1f\x8b";
    out += method;
    out += static_cast<char>(flags);
    out += zeros(5) + "\x03";  // No time, no extra flags, a Unix system.
    if (flags & kExtra) out += little_endian(static_cast<uint32_t>(extra.size()), 2) + extra;
    if (flags & kName) out += name + '\0';
    if (flags & kComment) out += comment + '\0';
    if (flags & kHeaderCrc) out += little_endian(header_crc.value_or(crc_of(out) & 0xFFFF), 2);
    out += ZlibStream::deflate({}, -MAXIMUM_WINDOWBITS).feed(data, ZlibStream::Flush::kFinish).value_or("");
    out += little_endian(crc.value_or(crc_of(data)), 4);
    return out + little_endian(size.value_or(static_cast<uint32_t>(data.size())), 4);
  }
};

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

// Every field that a gzip header may carry is read past, in a first member and in one that follows; a
// member whose header or data its own checks do not vouch for is refused, not read as good.
TEST(GzipTest, HeaderFieldsAreReadAndEveryCheckOfAMemberHolds) {
  constexpr unsigned kAll = Member::kHeaderCrc | Member::kExtra | Member::kName | Member::kComment;
  const std::vector<std::pair<Member, bool>> cases = {
      {Member{}, true},
      {Member{.data = ""}, true},
      {Member{.flags = Member::kExtra, .extra = std::string("AB\x02\x00hi", 6)}, true},
      {Member{.flags = Member::kName, .name = "file.txt"}, true},
      {Member{.flags = Member::kComment, .comment = "a comment"}, true},
      {Member{.flags = Member::kHeaderCrc}, true},
      {Member{.flags = kAll, .extra = std::string("\0\0", 2), .name = "n", .comment = "c"}, true},
      {Member{.flags = 1}, true},  // Text, a hint only.
      {Member{.flags = Member::kHeaderCrc, .header_crc = 0x1234}, false},
      {Member{.flags = Member::kReserved}, false},
      {Member{.method = 7}, false},
      {Member{.crc = 1}, false},
      {Member{.size = 4}, false},
  };
  for (size_t at = 0; at < cases.size(); ++at) {
    const auto& [member, sound] = cases[at];
    const std::string bytes = member.bytes();
    EXPECT_EQ(un_gzip_data(bytes), sound ? std::optional(member.data) : std::nullopt) << "case " << at;
    EXPECT_EQ(un_gzip_data(gzip_data("first") + bytes),
              sound ? std::optional("first" + member.data) : std::nullopt)
        << "case " << at;
  }
  // A member of stored blocks, several of them for data that no block holds whole.
  const std::string stored_data(70000, 's');
  ZlibStream stored = ZlibStream::deflate(0, MAXIMUM_WINDOWBITS + GZIP_WINDOWBITS);
  EXPECT_EQ(un_gzip_data(stored.feed(stored_data, ZlibStream::Flush::kFinish).value_or("")), stored_data);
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
