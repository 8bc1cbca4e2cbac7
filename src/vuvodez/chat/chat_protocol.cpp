#include "vuvodez/chat/chat_protocol.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::chat_protocol {
namespace {

constexpr std::array<std::string_view, 11> kKeys = {"codec",  "method",    "session",         "code",
                                                    "error",  "timestamp", "trace",           "destination",
                                                    "source", "fragment",  "content_encoding"};
constexpr std::array<std::string_view, 6> kValues = {"json", "sproto", "protobuf", "raw", "0", "deflate"};
constexpr uint8_t kStatic = 0x80;
constexpr size_t kMaxKeyLength = 127;
constexpr size_t kMaxShortValue = 63;
constexpr size_t kMaxValueLength = 16383;

// The entries of a static table by their length, so that a lookup compares a text with the few entries of
// its length only. Indices count from 1; 0 ends a list.
constexpr size_t kLongestStatic = 16;
constexpr size_t kMostOfOneLength = 3;
using ByLength = std::array<std::array<uint8_t, kMostOfOneLength + 1>, kLongestStatic + 1>;

template <size_t N>
constexpr ByLength by_length(const std::array<std::string_view, N>& table) {
  ByLength lists{};
  for (size_t index = 0; index < N; ++index) {
    auto& list = lists.at(table[index].size());
    size_t end = 0;
    while (list.at(end) != 0) ++end;
    list.at(end) = static_cast<uint8_t>(index + 1);
  }
  return lists;
}

constexpr ByLength kKeysByLength = by_length(kKeys);
constexpr ByLength kValuesByLength = by_length(kValues);

template <size_t N>
std::optional<size_t> index_of(const std::array<std::string_view, N>& table, const ByLength& lists,
                               std::string_view text) {
  if (text.size() > kLongestStatic) return std::nullopt;
  for (const uint8_t index : lists[text.size()]) {
    if (index == 0) break;
    if (same_text(table[index - 1], text)) return index;
  }
  return std::nullopt;
}

void write_key(std::string& out, std::string_view key) {
  if (const auto index = index_of(kKeys, kKeysByLength, key))
    return out.push_back(static_cast<char>(kStatic | *index));
  if (key.size() > kMaxKeyLength) throw Error(concat("key length larger than 127: ", key));
  out.push_back(static_cast<char>(key.size()));
  out += key;
}

void write_value(std::string& out, std::string_view value) {
  if (const auto index = index_of(kValues, kValuesByLength, value))
    return out.push_back(static_cast<char>(kStatic | *index));
  if (value.size() > kMaxValueLength) throw Error(concat("Not supported string length, ", value));
  if (value.size() > kMaxShortValue) {
    out.push_back(static_cast<char>(0x40 | (value.size() >> 8)));
    out.push_back(static_cast<char>(value.size() & 0xFF));
  } else {
    out.push_back(static_cast<char>(value.size()));
  }
  out += value;
}

// Reads the entries of a header chunk; every step checks that its bytes are there.
class Reader {
 public:
  explicit Reader(std::string_view chunk) : chunk_(chunk) {}

  bool at_end() const { return chunk_.size() - position_ < 2; }
  uint8_t byte() {
    need(1);
    return static_cast<uint8_t>(chunk_[position_++]);
  }
  std::string_view bytes(size_t count) {
    need(count);
    const std::string_view taken = chunk_.substr(position_, count);
    position_ += count;
    return taken;
  }

 private:
  void need(size_t count) const {
    if (chunk_.size() - position_ < count) throw Error("header entry truncated");
  }

  std::string_view chunk_;
  size_t position_ = 0;
};

// Texts are written as they stand; only other values are turned into text, integers without a string. A
// table or a callback has no text that a peer could read.
void write_text(std::string& out, const Value& value, void (*write)(std::string&, std::string_view)) {
  if (value.is_text()) return write(out, value.view());
  if (value.is_table() || value.is_callback())
    throw Error(concat("a header holds texts and numbers, not a ", value.type_name()));
  if (value.is_number()) {
    if (const auto whole = value.integer()) {
      char digits[24];
      const auto written = std::to_chars(std::begin(digits), std::end(digits), *whole);
      return write(out, std::string_view(digits, static_cast<size_t>(written.ptr - digits)));
    }
  }
  write(out, to_text(value));
}

// A header of texts; `Text` makes a Value of a table's entry by its index from 0, or of other bytes.
template <class Text>
Value read_header(std::string_view chunk, Text text) {
  Value header = map();
  Reader reader(chunk);
  while (!reader.at_end()) {
    const uint8_t key_byte = reader.byte();
    Value key;
    if (key_byte & kStatic) {
      const size_t index = key_byte & 0x7F;
      if (index < 1 || index > kKeys.size()) throw Error(concat("unknown static key ", index));
      key = text(kKeys, index - 1);
    } else {
      key = text(reader.bytes(key_byte));
    }
    const uint8_t value_byte = reader.byte();
    if (value_byte & kStatic) {
      // An unknown static value is no value: the key is left out, also when an earlier entry gave it one.
      const size_t index = value_byte & 0x7F;
      header.put(key, index >= 1 && index <= kValues.size() ? text(kValues, index - 1) : Value());
      continue;
    }
    size_t length = value_byte & 0x3F;
    if (value_byte & 0x40) length = (length << 8) | reader.byte();
    header.put(key, text(reader.bytes(length)));
  }
  return header;
}

// Fresh Values of every text.
struct NewTexts {
  template <size_t N>
  Value operator()(const std::array<std::string_view, N>& table, size_t index) const {
    return table[index];
  }
  Value operator()(std::string_view bytes) const { return bytes; }
};

// The shared Values of the tables' texts.
struct SharedTexts {
  Value operator()(const decltype(kKeys)&, size_t index) const { return texts.keys[index]; }
  Value operator()(const decltype(kValues)&, size_t index) const { return texts.values[index]; }
  Value operator()(std::string_view bytes) const { return bytes; }
  const StaticTexts& texts;
};

}  // namespace

std::optional<std::string_view> ktt(size_t index) {
  if (index < 1 || index > kKeys.size()) return std::nullopt;
  return kKeys[index - 1];
}

std::optional<std::string_view> vtt(size_t index) {
  if (index < 1 || index > kValues.size()) return std::nullopt;
  return kValues[index - 1];
}

StaticTexts StaticTexts::make() {
  StaticTexts texts;
  std::copy(kKeys.begin(), kKeys.end(), texts.keys.begin());
  std::copy(kValues.begin(), kValues.end(), texts.values.begin());
  return texts;
}

std::string encode_header(const Value& header) {
  std::string out;
  encode_header_to(out, header);
  return out;
}

void encode_header_to(std::string& out, const Value& header) {
  if (!header.is_table()) throw Error(concat("a header is a table, not a ", header.type_name()));
  header.all_entries([&out](const Value& key, const Value& value) {
    write_text(out, key, write_key);
    write_text(out, value, write_value);
    return true;
  });
}

Value decode_header(std::string_view chunk) { return read_header(chunk, NewTexts()); }

Value decode_header(std::string_view chunk, const StaticTexts& texts) {
  return read_header(chunk, SharedTexts{texts});
}

int64_t plaintext_code(std::string_view bytes) {
  // Only the first non-empty line counts, so the rest of a large buffer is never looked at.
  std::string_view line;
  while (!bytes.empty() && line.empty()) {
    const size_t end = bytes.find('\n');
    line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
  }
  std::string_view words[2];
  size_t count = 0;
  while (count < 2 && !line.empty()) {
    const size_t end = line.find(' ');
    if (end != 0) words[count++] = line.substr(0, end);
    line = end == std::string_view::npos ? std::string_view() : line.substr(end + 1);
  }
  if (count < 2) return CHAT_ERROR_CODES::CODE_SERVER_PLAINTEXT_CODE_EMPTY;
  const Value code = to_number(Value(words[1]));
  if (!code.is_number()) return CHAT_ERROR_CODES::CODE_SERVER_PLAINTEXT_CODE_FIRST_LINE_MISS;
  if (const auto whole = code.integer()) return *whole;
  // A number that no code can be, such as 1e29 or nan, reads as a line without a code.
  const double number = code.number_or(0);
  if (!(number > -9.2e18 && number < 9.2e18))
    return CHAT_ERROR_CODES::CODE_SERVER_PLAINTEXT_CODE_FIRST_LINE_MISS;
  return static_cast<int64_t>(number);
}

void describe(Exports& exports) {
  exports.function("encode_header", [](const Value& header) { return encode_header(header); });
  exports.function("decode_header", [](std::string_view chunk) { return decode_header(chunk); });
  const auto table = [](const auto& texts) {
    const Value entries = list();
    for (const std::string_view text : texts) entries.push(text);
    return entries;
  };
  exports.constant("ktt", table(kKeys));
  exports.constant("vtt", table(kValues));
  exports.constant("StatusSucceed", StatusSucceed);
  exports.constant("StatusUnknown", StatusUnknown);
  exports.constant("StatusCanceled", StatusCanceled);
  exports.constant("StatusBadRequest", StatusBadRequest);
  exports.constant("StatusMethodNotFound", StatusMethodNotFound);
  exports.constant("StatusCodecNotSupported", StatusCodecNotSupported);
  exports.constant("StatusInternalServerError", StatusInternalServerError);
}

}  // namespace vuvodez::chat_protocol
