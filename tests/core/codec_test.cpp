#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <array>
#include <cmath>
#include <initializer_list>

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
  // A whole value that more bytes follow is refused, as JSON's "1 2" is: a record and what follows it alike.
  for (const std::string& bytes : {""s, "\x92\x01"s, "\xc1"s, "\xdd\xff\xff\xff\xff"s, "\x81\x90\x01"s,
                                   std::string(100000, '\x91'), "\x01\x02"s, "\xc0\xc0"s,
                                   "\xd9\x03"
                                   "abcd"s,
                                   "\x81\xa1"
                                   "a\x01\x02"s,
                                   "\x81\xa1"
                                   "a\x01\x81\xa1"
                                   "a\x02"s}) {
    EXPECT_TRUE(message_pack::decode(bytes).is_nil()) << to_hex(bytes.substr(0, 10));
    EXPECT_TRUE(message_pack::decode_fields(bytes, {"a"})[0].is_nil()) << to_hex(bytes.substr(0, 10));
  }
}

// The forms that write onto a caller's string and read from it in place give what the plain forms give.
TEST(CodecTest, AppendingAndInPlaceFormsMatchThePlainOnes) {
  const Value record = json::decode(R"({"a":[1,{"b":"\u0001\"x"}],"c":{}})");
  std::string text = "kept";
  ASSERT_TRUE(json::encode_to(text, record));
  EXPECT_EQ(text, "kept" + *json::encode(record));
  const Value cycle = map();
  cycle.set("self", cycle);
  EXPECT_FALSE(json::encode_to(text, cycle));
  EXPECT_EQ(text, "kept" + *json::encode(record));
  cycle.clear();

  // A reader that goes from record to record, failures among them, reads each as a fresh one would.
  json::Reader reader;
  for (const std::string& given : {*json::encode(record), ""s, "{"s, "1 2"s, "1\0x"s, R"("\n\u00e9")"s,
                                   R"([{"a":1},{"a":2,"b":"{"}])"s, *json::encode(record)}) {
    std::string error, in_place_error, read_error, buffer = given, next = given;
    const Value expected = json::decode(given, &error);
    EXPECT_EQ(show(json::decode_in_place(buffer, &in_place_error)), show(expected)) << given;
    EXPECT_EQ(in_place_error, error);
    EXPECT_EQ(show(reader.decode_in_place(next, &read_error)), show(expected)) << given;
    EXPECT_EQ(read_error, error);
  }
}

// A text or a number written on its own onto a document's end reads as `encode` writes it, every escape
// and number form included; NaN and the infinities write nothing.
TEST(CodecTest, PiecesWriteAsEncodeWritesThem) {
  std::string all_bytes;
  for (int byte = 0; byte < 256; ++byte) all_bytes += static_cast<char>(byte);
  for (const std::string& bytes : {""s, "plain"s, std::string(40, 'x') + "\"" + std::string(20, 'y'),
                                   "\\\b\f\n\r\t\x01\x1f\x7f"s, "\xff\xe9\0"s, all_bytes}) {
    std::string text = "kept";
    json::append_text(text, bytes);
    EXPECT_EQ(text, "kept" + *json::encode(Value(bytes))) << to_hex(bytes.substr(0, 8));
  }
  for (const Value& number : {Value(0), Value(-7), Value(INT64_MIN), Value(INT64_MAX), Value(3.0), Value(2.5),
                              Value(-1e-300), Value(1.0 / 3), Value(1e21), Value(123456789012345.6)}) {
    std::string text = "kept";
    ASSERT_TRUE(json::append_number(text, number));
    EXPECT_EQ(text, "kept" + *json::encode(number));
  }
  for (const double bad : {NAN, INFINITY, -INFINITY}) {
    std::string text = "kept";
    EXPECT_FALSE(json::append_number(text, bad));
    EXPECT_EQ(text, "kept");
  }
}

// A long text grows to a guess from the share of its value written so far; however far off the guess,
// escapes, numbers of every length and integer keys come out as they do on their own.
TEST(CodecTest, LongTextsWriteAsTheirPiecesDo) {
  const Value keyed = list({"x"});
  keyed.put(-7, 0.1);
  keyed.put(1, {});
  const std::vector<Value> pieces = {"\x01\"\\plain\n",
                                     -9223372036854775807 - 1,
                                     1.0 / 3,
                                     -2.5e-300,
                                     1e20,
                                     true,
                                     false,
                                     map(),
                                     list(),
                                     keyed,
                                     map({{"k", std::string(300, '\t')}, {"n", -1}}),
                                     list({std::string(40, 'a'), 12345678901234})};
  Value whole = list();
  std::string expected = "[";
  for (int round = 0; round < 200; ++round) {
    for (const Value& piece : pieces) {
      whole.push(piece);
      expected += *json::encode(piece) + ",";
    }
  }
  expected.back() = ']';
  EXPECT_EQ(json::encode(whole), expected);
  std::string text = "kept";
  ASSERT_TRUE(json::encode_to(text, whole));
  EXPECT_EQ(text, "kept" + expected);
  whole.push(list({Callback([] {})}));
  EXPECT_FALSE(json::encode_to(text, whole));
  EXPECT_EQ(text, "kept" + expected);
}

// A decoded table shares one allocation with its texts; each part lives as long as something holds it.
TEST(CodecTest, DecodedPartsOutliveTheirRecord) {
  const std::string long_text(300, 'l');
  Value kept_text, kept_map, kept_item;
  WeakTable kept_list;
  {
    const Value record = json::decode(R"({"a":"first","a":"second","b":["x","",7],"c":{"d":"deep"},"e":")" +
                                      long_text + R"("})");
    kept_text = record["a"];
    kept_map = record["c"];
    kept_item = record["b"].at(1);
    kept_list = WeakTable(record["b"]);
    EXPECT_EQ(kept_list.lock().size(), 3u);
    EXPECT_EQ(record["e"], long_text);
    record.set("b", {});
    EXPECT_TRUE(kept_list.lock().is_nil());
  }
  EXPECT_EQ(kept_text.text(), "second");
  EXPECT_EQ(kept_map["d"], "deep");
  EXPECT_EQ(kept_item, "");
  EXPECT_EQ(json::decode(R"("alone")"), "alone");
  json::Reader reader;
  std::string text = R"(["one",{"k":"two"}])";
  const Value read = reader.decode_in_place(text);
  text.assign(text.size(), 'x');
  EXPECT_EQ(json::encode(read), R"(["one",{"k":"two"}])");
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

// A number that no finite double holds is refused wherever it stands, as the reader refuses 1e309, and a
// whole record that holds one is refused too when only some of its fields are read.
TEST(CodecTest, NumbersBeyondTheLargestDoubleAreRefused) {
  for (const std::string& number :
       {"1e309"s, "1.8e308"s, "1.7976931348623159e308"s, "10e308"s, "1000e306"s, "-1.8e308"s, "10.0e308"s,
        "0.0018e312"s, "1" + std::string(309, '0'), "1" + std::string(400, '0') + "e-91"}) {
    for (const std::string& opening : {""s, "["s, R"({"a":1,"k":)"s, R"({"other":)"s}) {
      const std::string closing = opening.empty() ? "" : opening == "[" ? "]" : "}";
      const std::string document = opening + number + closing;
      const std::string expected = concat("Number too big to be stored in double. At byte ", opening.size());
      std::string error;
      EXPECT_TRUE(json::decode(document, &error).is_nil()) << document;
      EXPECT_EQ(error, expected) << document;
      std::string buffer = document;
      EXPECT_TRUE(json::decode_in_place(buffer, &error).is_nil()) << document;
      buffer = document;
      json::Reader reader;
      std::array<Value, 2> fields{"stale", "stale"};
      reader.decode_fields_in_place(buffer, std::array<std::string_view, 2>{"a", "k"}, fields, &error);
      EXPECT_TRUE(fields[0].is_nil() && fields[1].is_nil()) << document;
      EXPECT_EQ(error, expected) << document;
    }
  }
  for (const auto& [text, number] : std::initializer_list<std::pair<std::string, double>>{
           {"1.7976931348623157e308", 1.7976931348623157e308},
           {"-1.7976931348623157e308", -1.7976931348623157e308},
           {"0.1e309", 1e308},
           {"1e-400", 0},
           {"[1e308]", 1e308}}) {
    const Value read = json::decode(text);
    EXPECT_EQ(read.is_list() ? read.at(0) : read, number) << text;
  }
}

// A number is read whenever its value is a finite double, however many digits or however large an exponent
// it is written with, as a value, a field that is read or one that is dropped.
TEST(CodecTest, EveryFiniteNumberIsRead) {
  const std::string zeros(309, '0');
  for (const auto& [number, value] :
       std::initializer_list<std::pair<std::string, double>>{{"0e309", 0},
                                                             {"0e999", 0},
                                                             {"-0.0E+99999999999", -0.0},
                                                             {"1" + zeros + "e-10", 1e299},
                                                             {"-1" + zeros + ".5e-309", -1},
                                                             {"0." + zeros + "1e309", 0.1},
                                                             {"1." + zeros + "e308", 1e308},
                                                             {"0.000" + zeros + "e400", 0}}) {
    const std::string document = R"({"a":)" + number + R"(,"b":)" + number + "}";
    std::string error;
    const Value read = json::decode(document, &error);
    EXPECT_EQ(error, "") << number;
    EXPECT_EQ(read["a"], value) << number;
    EXPECT_EQ(std::signbit(read["a"].number_or(1)), std::signbit(value)) << number;
    std::string buffer = document;
    std::array<Value, 1> field;
    json::Reader().decode_fields_in_place(buffer, std::array<std::string_view, 1>{"b"}, field, &error);
    EXPECT_EQ(error, "") << number;
    EXPECT_EQ(field[0], value) << number;
  }
}

// A number reads as the double nearest its value, to the last bit, at the edges of the doubles and with more
// digits than a double holds; integers are exact as far as 64 bits reach, and beyond that read as doubles.
TEST(CodecTest, NumbersReadAsTheNearestDouble) {
  const std::string many_digits = "1" + std::string(40, '0') + "1";
  const auto held_whole = [](const Value& number) {
    int64_t whole = 0;
    return number.holds_integer(whole);
  };
  for (const auto& [text, number] : std::initializer_list<std::pair<std::string, Value>>{
           {"4.9e-324", 4.9e-324},
           {"2.4703282292062328e-324", 4.9e-324},
           {"2.4703282292062327e-324", 0.0},
           {"2.2250738585072011e-308", 2.2250738585072011e-308},
           {"2.2250738585072014e-308", 2.2250738585072014e-308},
           {"1.7976931348623158e308", 1.7976931348623157e308},
           {"9007199254740993.0", 9007199254740992.0},
           {"0.30000000000000004", 0.30000000000000004},
           {"1.00000000000000011102230246251565404236316680908203126", 1.0000000000000002},
           {many_digits + "e-41", 1.0},
           {"-9223372036854775808", INT64_MIN},
           {"9223372036854775807", INT64_MAX},
           {"9223372036854775808", 9223372036854775808.0},
           {"18446744073709551617", 18446744073709551616.0}}) {
    const Value read = json::decode(text);
    EXPECT_EQ(held_whole(read), held_whole(number)) << text;
    EXPECT_EQ(read, number) << text;
  }
}

// Texts that are no numbers are refused with the reference reader's own reason, at its own offset.
TEST(CodecTest, MalformedNumbersAreRefusedAsTheReferenceReaderRefusesThem) {
  for (const std::string& text : {"-"s, "-x"s, "+1"s, ".5"s, "01"s, "1."s, "1.e5"s, "1e"s, "1e+"s, "1E-x"s,
                                  "[1,-]"s, R"({"a":2.})"s, "[0.5e]"s, "-01.5"s, "1.5.5"s, "0x10"s}) {
    rapidjson::BaseReaderHandler<> ignored;
    rapidjson::StringStream stream(text.c_str());
    const rapidjson::ParseResult reference = rapidjson::Reader().Parse(stream, ignored);
    ASSERT_TRUE(reference.IsError()) << text;
    std::string error;
    EXPECT_TRUE(json::decode(text, &error).is_nil()) << text;
    EXPECT_EQ(error, concat(rapidjson::GetParseError_En(reference.Code()), " At byte ", reference.Offset()));
  }
}

// A \u escape of a lone surrogate, low or high, in a value or a key, is refused at its backslash wherever it
// falls; a pair, and the code points beside the surrogates, read as their UTF-8 bytes.
TEST(CodecTest, ALoneSurrogateEscapeIsRefused) {
  for (const std::string& escape : {"\\udc00"s, "\\uDFFF"s, "\\ud83d"s, "\\ud83dx"s, "\\udc00\\ud83d"s}) {
    for (const std::string& before : {""s, "\\ud83d\\ude00"s, "\\n"s}) {
      for (size_t size = 0; size <= 33; ++size) {
        const std::string text = std::string(size, 'a') + before + escape;
        for (const bool as_key : {false, true}) {
          const std::string document = as_key ? "{\"" + text + "\":1}" : "[\"" + text + "\"]";
          const size_t at = 2 + size + before.size();
          std::string error;
          EXPECT_TRUE(json::decode(document, &error).is_nil()) << document;
          EXPECT_EQ(error, concat("The surrogate pair in string is invalid. At byte ", at)) << document;
        }
      }
    }
  }
  for (const auto& [escape, bytes] : std::initializer_list<std::pair<std::string, std::string>>{
           {"\\ud83d\\ude00", "\xf0\x9f\x98\x80"},
           {"\\uDBFF\\uDFFF", "\xf4\x8f\xbf\xbf"},
           {"\\ud7ff", "\xed\x9f\xbf"},
           {"\\ue000", "\xee\x80\x80"},
           {"\xed\xb0\x80", "\xed\xb0\x80"}}) {  // Raw bytes pass as they are.
    EXPECT_EQ(json::decode("[\"" + escape + "\"]").at(0), bytes) << escape;
    EXPECT_EQ(json::decode("{\"" + escape + "\":1}").sorted_entries().at(0).key, bytes) << escape;
  }
}

// The writer escapes what RapidJSON's does and nothing more, wherever a byte falls in the vector unit's
// blocks.
TEST(CodecTest, TextsAreEscapedAsTheReferenceWriterEscapesThem) {
  const auto reference = [](const std::string& text) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
  };
  for (const char special : {'\0', '\x01', '\b', '\t', '\n', '\x0b', '\f', '\r', '\x1f', '"', '\\', ' ', '/',
                             '\x7f', '\x80', '\xff'}) {
    for (const size_t at : {0, 1, 15, 16, 17, 31, 32, 40}) {
      std::string text(41, 'a');
      text[at] = special;
      text[40 - at] = special;
      EXPECT_EQ(json::encode(text), reference(text)) << int(special) << " at " << at;
    }
  }
}

// Texts of every length up to a few blocks, with escapes at every place and several in one block, are written
// as the reference writer writes them, on their own and as pieces.
TEST(CodecTest, TextsOfEveryLengthAreEscapedAsTheReferenceWriterEscapesThem) {
  const auto reference = [](const std::string& text) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer>(buffer).String(text.data(),
                                                              static_cast<unsigned>(text.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
  };
  for (const char special : {'\0', '\n', '\x1f', '"', '\\', '\x7f', '\xff'}) {
    for (size_t size = 0; size <= 40; ++size) {
      for (size_t at = 0; at <= size; ++at) {
        std::string text(size, 'a');
        if (at < size) text[at] = special;
        for (size_t dense = at + 3; dense < size; dense += 3) text[dense] = '"';
        EXPECT_EQ(json::encode(text), reference(text)) << int(special) << " at " << at << " of " << size;
        std::string piece = "kept";
        json::append_text(piece, text);
        EXPECT_EQ(piece, "kept" + reference(text));
      }
    }
  }
}

// Texts of every length up to a few blocks, with an escape of each kind or a fault at every place and dense
// escapes after it, read as RapidJSON's reader reads them from a copy, as values and as keys, faults and the
// bytes they are reported at included.
TEST(CodecTest, TextsOfEveryLengthReadAsTheReferenceReaderReadsThem) {
  struct Texts : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Texts> {
    bool String(const char* text, rapidjson::SizeType size, bool) {
      read.emplace_back(text, size);
      return true;
    }
    bool Key(const char* text, rapidjson::SizeType size, bool copy) { return String(text, size, copy); }
    std::vector<std::string> read;
  };
  // The first text read, or the fault.
  const auto reference = [](const std::string& document) {
    Texts texts;
    rapidjson::StringStream stream(document.c_str());
    const rapidjson::ParseResult result = rapidjson::Reader().Parse(stream, texts);
    return result ? texts.read.at(0)
                  : concat(rapidjson::GetParseError_En(result.Code()), " At byte ", result.Offset());
  };
  for (const std::string& special : {"\\\""s, "\\\\"s, "\\/"s, "\\b"s, "\\n"s, "\\t"s, "\\u00e9"s,
                                     "\\ud83d\\ude00"s, "\\ud83d"s, "\\x"s, "\\"s, "\x01"s, "\0"s, "\""s}) {
    for (size_t size = 0; size <= 40; ++size) {
      for (size_t at = 0; at <= size; ++at) {
        std::string text(size, 'a');
        for (size_t dense = at + 3; dense < size; dense += 3) text[dense] = '"';
        text.insert(at, special);
        for (size_t dense = text.size(); dense > at + special.size() + 2; dense -= 3)
          text.insert(dense, "\\");
        for (const bool as_key : {false, true}) {
          const std::string document = as_key ? "{\"" + text + "\":1}" : "\"" + text + "\"";
          const std::string expected = reference(document);
          std::string error;
          const Value read = json::decode(document, &error);
          const std::string got =
              error.empty() ? (as_key ? read.sorted_entries().at(0).key.text() : read.text()) : error;
          EXPECT_EQ(got, expected) << to_hex(document);
        }
      }
    }
  }
}

// A raw control byte in a text is a fault wherever it falls, in the first bytes of a text or deep in it,
// after an escape or not, and whatever the vector unit's alignment: the reader never lets one through.
TEST(CodecTest, RawControlBytesInTextsAreFaultsWhereverTheyFall) {
  for (const char control : {'\x01', '\n', '\x19', '\x1a', '\x1b', '\x1f'}) {
    for (const std::string& before : {""s, "\\n"s}) {
      for (size_t size = 1; size <= 40; ++size) {
        for (size_t at = 0; at < size; ++at) {
          std::string text = before + std::string(size, 'a');
          text[before.size() + at] = control;
          for (const std::string& opening : {"\""s, "[\"x\",{\""s}) {
            std::string document = opening + text + (opening.size() == 1 ? "\"" : "\":1}]");
            const std::string expected =
                concat("Invalid escape character in string. At byte ", opening.size() + before.size() + at);
            std::string error;
            EXPECT_TRUE(json::decode(document, &error).is_nil()) << to_hex(document);
            EXPECT_EQ(error, expected) << to_hex(document);
            error.clear();
            EXPECT_TRUE(json::decode_in_place(document, &error).is_nil()) << to_hex(document);
            EXPECT_EQ(error, expected) << to_hex(document);
          }
        }
      }
    }
  }
}

// A reply is written field by field; it must read exactly as the same map would, also onto a caller's text,
// which a failure leaves as it was.
TEST(CodecTest, FieldsWriteAsTheirMap) {
  const Value cycle = map();
  cycle.set("self", cycle);
  const auto same = [](std::initializer_list<Field> fields, json::EmptyTables empty_tables) {
    const std::optional<std::string> expected = json::encode(map(fields), empty_tables);
    EXPECT_EQ(json::encode_fields(fields, empty_tables), expected);
    std::string text = "kept";
    EXPECT_EQ(json::encode_fields_to(text, fields, empty_tables), expected.has_value());
    EXPECT_EQ(text, "kept" + expected.value_or(""));
  };
  for (const json::EmptyTables empty_tables :
       {json::EmptyTables::kByKind, json::EmptyTables::kAsArrays, json::EmptyTables::kAsObjects}) {
    for (const Value& id :
         {Value(17), Value(""), Value("a\"b"), Value(2.5), Value(), map({{"k", list()}}), Value(NAN)}) {
      for (const Value& params : {Value("kQE="), Value(""), map(), Value(cycle)}) {
        same({{"module", "vuvodez_utils"},
              {"function", "f"},
              {"params", params},
              {"_func_id", id},
              {"type", "return"}},
             empty_tables);
        same({{"module", "m"},
              {"function", "g.h"},
              {"_func_id", id},
              {"params", params},
              {"type", "callback"}},
             empty_tables);
      }
      same({{"module", "m"}, {"variable", "v"}, {"value", id}}, empty_tables);
    }
    same({}, empty_tables);
    same({{"gone", {}}}, empty_tables);
  }
  cycle.clear();
}

// A map's chosen fields, read without the map, are what the whole decode would give, or all nil where it
// gives no map.
TEST(CodecTest, FieldsOfAMapReadAsTheWholeDecodeReadsThem) {
  const Value deep = list();
  Value inner = deep;
  for (int depth = 0; depth < kMaxDepth - 2; ++depth) {
    const Value next = list();
    inner.push(next);
    inner = next;
  }
  const std::vector<Value> records = {
      map({{"module", "m"},
           {"function", "f"},
           {"params", list({1, map({{"_func_id", "t"}}), list()})},
           {"_func_id", 3}}),
      map({{"variable", "v"}, {"module", list({"x"})}, {"other", map({{"module", "inner"}})}}),
      map({{"params", deep}}),
      map(),
      list({"module", "m"}),
      "module",
  };
  std::vector<std::string> payloads;
  for (const Value& record : records) payloads.push_back(*message_pack::encode(record));
  payloads.push_back("\x82\xa6module\xa1m\xa6module\xc0"s);  // Twice, the last nil.
  payloads.push_back("\x82\x01\xa1x\xa6module\xa1m"s);       // An integer key.
  payloads.push_back("\x82\xc3\xa1x\xa6module\xa1m"s);       // A key that a map cannot have.
  payloads.push_back("\x82\x91\x01\xa1x\xa6module\xa1m"s);   // Another.
  payloads.push_back("\x81\xa6module\x92\xa1m"s);            // Cut short.
  payloads.push_back("\x81\xa6module\xa1m\x01"s);            // Followed by more.
  const Value too_deep = map({{"params", list({deep})}});
  payloads.push_back(*message_pack::encode(too_deep));
  message_pack::FieldReader reader;  // One for all, so that no record sees what the one before left.
  for (const std::string& bytes : payloads) {
    const Value whole = message_pack::decode(bytes);
    const std::string expected = *json::encode(list({whole["module"], whole["function"], whole["params"]}));
    const std::vector<Value> fields = message_pack::decode_fields(bytes, {"module", "function", "params"});
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(json::encode(list({fields[0], fields[1], fields[2]})), expected) << to_hex(bytes.substr(0, 24));
    Value read[3] = {"stale", "stale", "stale"};
    reader.read(bytes, {"module", "function", "params"}, read);
    EXPECT_EQ(json::encode(list({read[0], read[1], read[2]})), expected) << to_hex(bytes.substr(0, 24));
  }
  EXPECT_TRUE(message_pack::decode(*message_pack::encode(too_deep)).is_nil());
}

// The same for a JSON record read by a kept reader, whose other fields are dropped unmade.
TEST(CodecTest, FieldsOfAJsonRecordReadAsTheWholeDecodeReadsThem) {
  const std::string deep = std::string(kMaxDepth - 1, '[') + std::string(kMaxDepth - 1, ']');
  const std::vector<std::string> texts = {
      R"({"type":"progress","received":3,"total":9,"headers":{"etag":"\"x\"","n":1},"other":{"type":"no"}})",
      R"({"received":-1,"total":1.5,"ext":{"headers":{"a":"b"}},"type":"finish"})",
      R"({"type":"a","type":"b","total":1,"total":null,"received":null,"received":[2]})",
      R"({"ext":"{\"headers\":{}}","skipped":"text","type":""})",
      R"({"headers":)" + deep + "}",
      R"({"headers":[)" + deep + "]}",
      R"({"other":)" + deep + R"(,"type":"after"})",
      R"({"other":[)" + deep + R"(],"type":"after"})",
      R"({"skip":[1,"a",{"b":[null,true],"type":"no"}],"type":"t","more":false,"received":2})",
      R"({"received":4,"n":5})",
      R"([{"type":"inner"}])",
      R"("type")",
      "{}",
      "",
      R"({"type":"cut")",
      R"({"type":"x"} 1)",
      R"({"type":"x"}{"type":"y"})",
  };
  constexpr std::array<std::string_view, 4> kNames{"type", "received", "total", "headers"};
  json::Reader reader;  // One for all, so that no record sees what the one before left.
  for (const std::string& given : texts) {
    const Value whole = json::decode(given);
    std::string error, read_error;
    json::decode(given, &error);
    const std::string expected =
        *json::encode(list({whole["type"], whole["received"], whole["total"], whole["headers"]}));
    std::array<Value, kNames.size()> read{"stale", "stale", "stale", "stale"};
    std::string buffer = given;
    reader.decode_fields_in_place(buffer, kNames, read, &read_error);
    EXPECT_EQ(json::encode(list({read[0], read[1], read[2], read[3]})), expected) << given;
    EXPECT_EQ(read_error, error) << given;
  }
}

}  // namespace
}  // namespace vuvodez::test
