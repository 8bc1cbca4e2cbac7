#include "vuvodez/libs/gzip.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vuvodez::test {
namespace {

using namespace std::string_literals;

std::string zlib_data(std::string_view data) {
  return ZlibStream::deflate().feed(data, ZlibStream::Flush::kFinish).value_or("");
}

// A gzip file is a series of members: all of them are read, in order. What follows the last member and opens
// none is refused, whole, as a member cut short or damaged is.
TEST(GzipTest, EveryMemberIsReadAndBytesThatOpenNoneAreRefused) {
  const std::string large(40000, 'x');
  std::string damaged = gzip_data("def");
  damaged[damaged.size() - 6] ^= 1;
  const std::string cut = gzip_data("def").substr(0, 12);
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {gzip_data("abc") + gzip_data("def"), "abcdef"},
      {gzip_data("a") + gzip_data("") + gzip_data("b"), "ab"},
      {gzip_data(large) + gzip_data("tail") + gzip_data(large), large + "tail" + large},
      {gzip_data("abc") + "\0\0\0\0"s, std::nullopt},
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

}  // namespace
}  // namespace vuvodez::test
