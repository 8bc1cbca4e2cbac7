#include "vuvodez/libs/md5.h"

#include "tests/support/fixture.h"

namespace vuvodez::test {
namespace {

class Md5Test : public SdkTestOn<Os::kIos> {};

TEST_F(Md5Test, AgreesWithThePublishedVectors) {
  EXPECT_EQ(call("libs.md5", "sumhexa", {""}).first(), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(use<Md5>().hmacmd5("what do ya want for nothing?", "Jefe"), "750c783e6ab0b503eaa86e310a5db738");
  EXPECT_EQ(
      use<Md5>().hmacmd5("Test Using Larger Than Block-Size Key - Hash Key First", std::string(80, '\xaa')),
      "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd");
}

TEST_F(Md5Test, AnIncrementalDigestIsFinishedOnce) {
  IncrementalMd5 digest = use<Md5>().new_inc_md5();
  digest.update_md5("a");
  digest.update_md5("bc");
  EXPECT_EQ(digest.finishhexa(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(digest.finishhexa(), "");
}

}  // namespace
}  // namespace vuvodez::test
