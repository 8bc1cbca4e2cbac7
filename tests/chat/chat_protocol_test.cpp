/*
 * Pins down the byte format of chat headers and the code read from a plaintext rejection line.
 * Headers go through encode_header and decode_header, mostly as exact bytes, so a change that both
 * directions agree on still fails here. An entry is a key followed by a value, each either one
 * static byte or a length and the text. The later tests reach the same codec by module and
 * function name, as a game does, and check which values it refuses.
 */
#include "vuvodez/chat/chat_protocol.h"

#include <gtest/gtest.h>

#include "tests/support/fixture.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

using chat_protocol::decode_header;
using chat_protocol::encode_header;

// A static byte is the top bit plus the position in its table, counted from 1: "json" is first
// among the values and gives 0x81, "0" is fifth and gives 0x85.
TEST(ChatHeaderTest, StaticEntriesAreOneByte) {
  EXPECT_EQ(encode_header(map({{"codec", "json"}})), "\x81\x81");
  // The literal is split because a hex escape takes in every hex digit that follows, and the "c"
  // of "chat" is one.
  EXPECT_EQ(encode_header(map({{"destination", "chat"}})), std::string("\x88\x04"
                                                                       "chat"));
  EXPECT_EQ(encode_header(map({{"session", 0}})), "\x83\x85");
  // The explicit length 3 keeps the closing zero byte, the length of the empty value, which a
  // plain C string would lose.
  EXPECT_EQ(encode_header(map({{"x", ""}})), std::string("\x01x\x00", 3));
  // Only the whole text, case included, is a static entry; a text of the same length and first letter is not.
  for (const std::string_view near : {"codex", "Codec", "jsoN", "JSON", "deflatE", "1", "dest", "0 "}) {
    // Each near miss has to come out in the long form on both sides, a length byte and then the
    // text.
    EXPECT_EQ(encode_header(map({{near, near}})),
              concat(std::string(1, static_cast<char>(near.size())), near,
                     std::string(1, static_cast<char>(near.size())), near));
  }
}

// Values up to 63 bytes have a one-byte length. Longer ones set 0x40 in the first of two bytes and
// keep 14 bits for the length, so 64 becomes 40 40 and 16383 becomes 7f ff. Keys have one byte
// without the top bit, hence at most 127.
TEST(ChatHeaderTest, LengthsAtTheBordersOfEachForm) {
  struct Case {
    size_t key_length, value_length;
    std::string_view first_value_bytes;
  };
  for (const Case& c : {Case{1, 63, "\x3f"}, Case{1, 64, "\x40\x40"}, Case{127, 16383, "\x7f\xff"}}) {
    const std::string key(c.key_length, 'k'), value(c.value_length, 'v');
    const std::string chunk = encode_header(map({{key, value}}));
    // The value starts after the key's single length byte and the key itself.
    EXPECT_EQ(chunk.substr(1 + key.size(), c.first_value_bytes.size()), c.first_value_bytes)
        << c.value_length;
    EXPECT_EQ(decode_header(chunk)[key], value);
  }
  // One byte more than 14 bits can count. Searching with rfind from position 0 makes this a prefix
  // test, so the long tail of the message does not matter.
  EXPECT_EQ(error_of([] {
              encode_header(map({{"k", std::string(16384, 'v')}}));
            }).rfind("Not supported string length, vvv", 0),
            0u);
  EXPECT_EQ(error_of([] {
              encode_header(map({{std::string(128, 'k'), "v"}}));
            }).rfind("key length larger than 127: kkk", 0),
            0u);
  // A chunk that stops at an Error leaves what came before it and the bytes written until then, nothing more.
  std::string out = "before";
  EXPECT_NE(error_of([&] {
              chat_protocol::encode_header_to(out, map({{"codec", "json"}, {"k", std::string(16384, 'v')}}));
            }),
            "");
  // The key is written before the length of its value is checked, so 01 and "k" remain in the
  // output.
  EXPECT_EQ(to_hex(out), to_hex("before\x81\x81\x01k"));
}

// The number 12 is written as text, and the appended second "session" entry then replaces it with
// "7".
TEST(ChatHeaderTest, DecodesNumbersAsTextAndLaterEntriesWin) {
  const Value header = decode_header(encode_header(map({{"session", 12}, {"trace", 0}})) +
                                     "\x83\x01"
                                     "7");
  EXPECT_EQ(show(header), R"({"session":"7","trace":"0"})");
  EXPECT_EQ(show(decode_header("")), "{}");
  // A key with nothing after it is dropped without an error.
  EXPECT_EQ(show(decode_header("\x81")), "{}");
  EXPECT_EQ(show(decode_header("\x81\xff")), "{}");  // An unknown static value leaves its key out,
  EXPECT_EQ(show(decode_header("\x81\x81\x83\x85\x81\xff")),
            R"({"session":"0"})");  // also when it came before.
  // An unknown static key is an Error, unlike an unknown static value. So is a length that runs
  // past the end: 5 announced with 4 bytes left, then 16 announced with 5 left.
  EXPECT_NE(error_of([] { decode_header("\x8f\x81"); }), "");
  EXPECT_NE(error_of([] { decode_header("\x05key\x81"); }), "");
  EXPECT_NE(error_of([] {
              decode_header(
                  "\x81\x10"
                  "short");
            }),
            "");
}

// Headers read with the shared texts of the tables are the headers read without them.
TEST(ChatHeaderTest, SharedTableTextsReadTheSame) {
  auto texts = chat_protocol::HeaderTexts::make();
  const std::string usual =
      encode_header(map({{"codec", "json"}, {"destination", "chat"}, {"session", 12}, {"x", "deflate"}}));
  // More short texts than are kept, so that later ones take the places of earlier ones.
  const Value many = map();
  for (int i = 0; i < 12; ++i) many.set(concat("k", i), concat("v", i % 5));
  const std::string long_text =
      encode_header(map({{"k", std::string(40, 'v')}, {"k2", std::string(40, 'v')}}));
  // Twice over, so that the second round reads texts that the first one kept.
  for (int round = 0; round < 2; ++round) {
    // The list mixes readable, broken and empty chunks, so the shared texts must change neither a
    // result nor an error message, even right after a failed read.
    for (const std::string& chunk :
         {usual, usual + "\x81\x05sproto", std::string("\x81\xff"), std::string("\x8f\x81"),
          std::string("\x05key\x81"), std::string(), encode_header(many), long_text}) {
      std::string shared, fresh;
      const std::string shared_error = error_of([&] { shared = show(decode_header(chunk, texts)); });
      EXPECT_EQ(shared_error, error_of([&] { fresh = show(decode_header(chunk)); })) << to_hex(chunk);
      EXPECT_EQ(shared, fresh) << to_hex(chunk);
    }
  }
  EXPECT_EQ(show(decode_header(usual, texts)),
            R"({"codec":"json","destination":"chat","session":"12","x":"deflate"})");
}

// The code is the second word of the first line that is not empty. A line without a second word
// counts as empty, and a word that is no number, or one too large for int64_t, as a miss. A
// fraction is cut off, so 401.5 gives 401.
TEST(ChatHeaderTest, RejectionLineCodes) {
  using namespace CHAT_ERROR_CODES;
  struct Case {
    std::string_view bytes;
    int64_t code;
  };
  for (const Case& c :
       {Case{"HTTP/1.1 400 Bad Request\r\n\r\n", 400}, Case{"\n\nCHAT 400 token\n", 400},
        Case{"REJECT", CODE_SERVER_PLAINTEXT_CODE_EMPTY},
        Case{"REJECT now please", CODE_SERVER_PLAINTEXT_CODE_FIRST_LINE_MISS},
        Case{"\n\n\n", CODE_SERVER_PLAINTEXT_CODE_EMPTY}, Case{"", CODE_SERVER_PLAINTEXT_CODE_EMPTY},
        Case{"HTTP 401.5 x", 401}, Case{"HTTP 1e29 x", CODE_SERVER_PLAINTEXT_CODE_FIRST_LINE_MISS},
        Case{"HTTP -1e300 x", CODE_SERVER_PLAINTEXT_CODE_FIRST_LINE_MISS}}) {
    EXPECT_EQ(chat_protocol::plaintext_code(c.bytes), c.code) << c.bytes;
  }
}

class ChatCodecByNameTest : public Fixture {
 protected:
  ChatCodecByNameTest() : Fixture(Os::kAndroid) {}
};

TEST_F(ChatCodecByNameTest, TheHeaderCodecAndTheFramesAreReachableByName) {
  const Value chunk =
      call("vuvodez_chat_protocol", "encode_header", {map({{"codec", "json"}, {"session", 0}})})[0];
  EXPECT_EQ(to_hex(chunk.text()), "81818385");
  EXPECT_EQ(show(call("vuvodez_chat_protocol", "decode_header", {chunk})[0]),
            R"({"codec":"json","session":"0"})");
  // The order is part of the format: an entry's place in this list is the number in its static
  // byte.
  EXPECT_EQ(show(variable("vuvodez_chat_protocol", "vtt")),
            R"(["json","sproto","protobuf","raw","0","deflate"])");
  EXPECT_EQ(variable("vuvodez_chat_protocol", "StatusMethodNotFound"), 41);
  EXPECT_EQ(variable("vuvodez_chat_data_pack", "DATA_PARTS.CONTENT_BODY"), "content_body");
  EXPECT_EQ(show(call("vuvodez_chat_data_pack", "unpack_data", {"x"})), "[false]");
}

// A header is a table of texts and numbers: anything else has no text that the server could read.
TEST_F(ChatCodecByNameTest, AHeaderOfAnotherKindIsRefused) {
  // A table and a callback are refused as values inside a header, just as a text and nil are
  // refused in place of the header.
  const Value nested = map({{"k", map()}}), with_callback = map({{"k", Callback([] {})}});
  for (const Value& header : {Value("str"), Value(), nested, with_callback}) {
    EXPECT_FALSE(error_of([&] { call("vuvodez_chat_protocol", "encode_header", {header}); }).empty())
        << show(header);
  }
  // Booleans and fractions do have a text form, so they pass and come back as texts.
  const Value chunk = call("vuvodez_chat_protocol", "encode_header", {map({{"flag", true}, {"n", 1.5}})})[0];
  EXPECT_EQ(show(decode_header(chunk.text())), R"({"flag":"true","n":"1.5"})");
  EXPECT_TRUE(call("vuvodez_chat_protocol", "encode_header", {map()})[0] == "");
}

}  // namespace
}  // namespace vuvodez::test
