#include <cmath>

#include "tests/support/fixture.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/message_pack.h"
#include "vuvodez/core/text.h"

namespace vuvodez::test {
namespace {

using namespace std::string_literals;

TEST(CodecTest, BothCodecsKeepOrderKindsBytesAndLargeIds) {
  const std::string text =
      "{\"z\":9223372036854775807,\"a\":[1,null,6.48,true],\"m\":{},\"l\":[],\"raw\":\"\xff\\u0000\"}";
  const Value value = json::decode(text);
  EXPECT_EQ(value["raw"], "\xff\0"s);
  EXPECT_EQ(json::encode(value), text);
  EXPECT_EQ(json::encode(message_pack::decode(*message_pack::encode(value))), text);
  EXPECT_EQ(json::encode(json::decode(R"({"gone":null,"twice":1,"twice":2.0})")), R"({"twice":2})");
  EXPECT_EQ(json::encode(map({{"m", map()}}), json::EmptyTables::kAsArrays), R"({"m":[]})");
  EXPECT_EQ(to_hex(*message_pack::encode_array({1, {}, "a", 2.0})), "9401c0a16102");
  // The largest unsigned integer reads as the double 2^64, which no integer of 64 bits holds.
  const Value huge = message_pack::decode("\xcf\xff\xff\xff\xff\xff\xff\xff\xff"s);
  EXPECT_EQ(huge, 0x1p64);
  EXPECT_EQ(message_pack::decode(*message_pack::encode(huge)), 0x1p64);
}

TEST(CodecTest, MalformedInputReadsAsNil) {
  for (const std::string& text : {""s, "{"s, "[1,]"s, "1 2"s, "1\0x"s, "NaN"s, std::string(100000, '[')}) {
    std::string error;
    EXPECT_TRUE(json::decode(text, &error).is_nil());
    EXPECT_NE(error, "") << text.substr(0, 10);
  }
  for (const std::string& bytes :
       {""s, "\x92\x01"s, "\xc1"s, "\xdd\xff\xff\xff\xff"s, "\x81\x90\x01"s, std::string(100000, '\x91')}) {
    EXPECT_TRUE(message_pack::decode(bytes).is_nil()) << to_hex(bytes.substr(0, 10));
  }
}

TEST(CodecTest, RefusesWhatTheFormatCannotCarry) {
  const Value cycle = map();
  cycle.set("self", cycle);
  for (const Value& value : {cycle, list({Callback([] {})})}) {
    EXPECT_FALSE(json::encode(value));
    EXPECT_FALSE(message_pack::encode(value));
  }
  cycle.clear();
  EXPECT_FALSE(json::encode(NAN) || json::encode(INFINITY));
  EXPECT_EQ(message_pack::decode(*message_pack::encode(-INFINITY)), -INFINITY);
}

}  // namespace
}  // namespace vuvodez::test
