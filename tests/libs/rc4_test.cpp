#include "vuvodez/libs/rc4.h"

#include <algorithm>

#include "tests/support/fixture.h"
#include "vuvodez/libs/crypt.h"

namespace vuvodez::test {
namespace {

std::string run(Rc4Keystream& stream, std::string text) {
  stream.run_in_place(text.data(), text.size());
  return text;
}

TEST(Rc4KeystreamTest, AgreesWithThePublishedVectors) {
  const struct {
    std::string_view key, plain, cipher;
  } cases[] = {
      {"Key", "Plaintext", "\xBB\xF3\x16\xE8\xD9\x40\xAF\x0A\xD3"},
      {"Wiki", "pedia", "\x10\x21\xBF\x04\x20"},
      {"Secret", "Attack at dawn", "\x45\xA0\x1F\x64\x5F\xC3\x5B\x38\x35\x52\x54\x4B\x9B\xF5"},
  };
  for (const auto& sample : cases) {
    Rc4Keystream stream(sample.key);
    EXPECT_EQ(run(stream, std::string(sample.plain)), sample.cipher) << sample.key;
  }
}

TEST(Rc4KeystreamTest, AnEmptyKeyIsAnError) { EXPECT_THROW(Rc4Keystream(""), Error); }

class Rc4HostTest : public SdkTestOn<Os::kAndroid> {};

// The stream runs on from call to call, byte for byte as the host's own RC4, whatever the pieces.
TEST_F(Rc4HostTest, RunsOnAcrossPiecesAsTheHostsStreamDoes) {
  const std::string key("k\0\xFF key of any bytes", 19);
  std::string text;
  for (int i = 0; i < 5000; ++i) text.push_back(static_cast<char>(i * 131 % 256));
  const Crypt& crypt = use<Crypt>();
  const std::optional<std::string> expected = crypt.rc4_run(crypt.rc4_key(key), text);
  ASSERT_TRUE(expected);

  Rc4Keystream stream(key);
  std::string out(text.size(), '\0');
  size_t at = 0;
  for (size_t piece = 0; at < text.size(); piece = piece * 2 + 1) {
    const size_t count = std::min(piece, text.size() - at);
    stream.run(text.data() + at, out.data() + at, count);
    at += count;
  }
  EXPECT_EQ(out, *expected);
  Rc4Keystream back(key);
  EXPECT_EQ(run(back, out), text);
}

}  // namespace
}  // namespace vuvodez::test
