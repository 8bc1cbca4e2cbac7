#include "vuvodez/chat/chat_protocol.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/map_with_room.h"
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

// The entries of a static table by a hash of their length and first byte, which no two entries of a table
// share (the tables are checked as they are built), so that a lookup compares a text with one entry at most.
// Indices count from 1; 0 is no entry.
constexpr size_t kSlots = 32;
constexpr size_t kLengthFactor = 5;
using StaticSlots = std::array<uint8_t, kSlots>;

constexpr size_t slot_of(std::string_view text) {
  return (text.size() * kLengthFactor + static_cast<uint8_t>(text[0])) % kSlots;
}

template <size_t N>
constexpr StaticSlots slots_of(const std::array<std::string_view, N>& table) {
  StaticSlots slots{};
  for (size_t index = 0; index < N; ++index) {
    uint8_t& slot = slots[slot_of(table[index])];
    if (slot != 0) throw "two entries of a static table share a slot";
    slot = static_cast<uint8_t>(index + 1);
  }
  return slots;
}

constexpr StaticSlots kKeySlots = slots_of(kKeys);
constexpr StaticSlots kValueSlots = slots_of(kValues);

// The index of a text in a static table, from 1, or 0 for a text that it does not hold. A plain number, since
// an optional returned through memory stalls the load that reads it back.
template <size_t N>
size_t index_of(const std::array<std::string_view, N>& table, const StaticSlots& slots,
                std::string_view text) {
  if (text.empty()) return 0;
  const size_t index = slots[slot_of(text)];
  return index != 0 && same_text(table[index - 1], text) ? index : 0;
}

// Writes a chunk at the end of a buffer through room made ahead, so that its bytes cost no call each. The
// buffer ends where the chunk does when the writer goes, also after an Error.
class ChunkWriter {
 public:
  explicit ChunkWriter(std::string& out) : out_(out), end_(out.size()) {}
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;
  ~ChunkWriter() { out_.resize(end_); }

  void write_key(std::string_view key) {
    if (const size_t index = index_of(kKeys, kKeySlots, key)) return write_byte(kStatic | index);
    if (key.size() > kMaxKeyLength) throw Error(concat("key length larger than 127: ", key));
    char* const at = room(1 + key.size());
    at[0] = static_cast<char>(key.size());
    std::memcpy(at + 1, key.data(), key.size());
    wrote(1 + key.size());
  }

  void write_value(std::string_view value) {
    if (const size_t index = index_of(kValues, kValueSlots, value)) return write_byte(kStatic | index);
    if (value.size() > kMaxValueLength) throw Error(concat("Not supported string length, ", value));
    const size_t length_size = value.size() > kMaxShortValue ? 2 : 1;
    char* const at = room(length_size + value.size());
    if (length_size == 2) {
      at[0] = static_cast<char>(0x40 | (value.size() >> 8));
      at[1] = static_cast<char>(value.size() & 0xFF);
    } else {
      at[0] = static_cast<char>(value.size());
    }
    std::memcpy(at + length_size, value.data(), value.size());
    wrote(length_size + value.size());
  }

 private:
  // Room made beyond what a write asks, so that the short entries that follow fit without a call.
  static constexpr size_t kSlack = 64;

  // `count` bytes of room at the end, which `wrote` then takes.
  char* room(size_t count) {
    if (out_.size() - end_ < count) out_.resize(end_ + count + kSlack);
    return out_.data() + end_;
  }
  void wrote(size_t count) { end_ += count; }

  void write_byte(size_t byte) {
    *room(1) = static_cast<char>(byte);
    wrote(1);
  }

  std::string& out_;
  size_t end_;
};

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

// The text of a key or value: a text as it stands; another value turned into text, an integer without a
// string, into `digits`. A table or a callback has no text that a peer could read.
std::string_view text_of(const Value& value, std::array<char, 32>& digits, std::string& other) {
  if (value.is_text()) return value.view();
  if (value.is_table() || value.is_callback())
    throw Error(concat("a header holds texts and numbers, not a ", value.type_name()));
  if (value.is_number()) {
    if (const auto whole = value.integer()) {
      const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), *whole);
      return std::string_view(digits.data(), static_cast<size_t>(written.ptr - digits.data()));
    }
  }
  other = to_text(value);
  return other;
}

// One entry of a header chunk as the wire has it: for the key and for the value, a static index from 1, or 0
// and its bytes. A static value whose index the table does not hold is no value.
struct WireEntry {
  size_t key_index = 0;
  std::string_view key;
  bool value_is_static = false;
  size_t value_index = 0;
  std::string_view value;
};

// Calls `visit` with each entry of the chunk in turn; an Error for a truncated entry or an unknown static
// key.
template <class Visit>
void for_each_entry(std::string_view chunk, Visit visit) {
  Reader reader(chunk);
  while (!reader.at_end()) {
    WireEntry entry;
    const uint8_t key_byte = reader.byte();
    if (key_byte & kStatic) {
      entry.key_index = key_byte & 0x7F;
      if (entry.key_index < 1 || entry.key_index > kKeys.size())
        throw Error(concat("unknown static key ", entry.key_index));
    } else {
      entry.key = reader.bytes(key_byte);
    }
    const uint8_t value_byte = reader.byte();
    if (value_byte & kStatic) {
      entry.value_is_static = true;
      entry.value_index = value_byte & 0x7F;
    } else {
      size_t length = value_byte & 0x3F;
      if (value_byte & 0x40) length = (length << 8) | reader.byte();
      entry.value = reader.bytes(length);
    }
    visit(entry);
  }
}

// A header of texts; `Text` makes a Value of a table's entry by its index from 1, or of other bytes. The map
// is made at its final size: the chunk is walked once to count its entries.
template <class Text>
Value read_header(std::string_view chunk, Text&& text) {
  size_t entries = 0;
  for_each_entry(chunk, [&entries](const WireEntry&) { ++entries; });
  Value header = map_with_room(entries);
  for_each_entry(chunk, [&header, &text](const WireEntry& entry) {
    Value key = entry.key_index != 0 ? text(kKeys, entry.key_index) : text(entry.key);
    if (!entry.value_is_static) {
      header.put(key, text(entry.value));
    } else {
      // An unknown static value is no value: the key is left out, also when an earlier entry gave it one.
      const bool known = entry.value_index >= 1 && entry.value_index <= kValues.size();
      header.put(key, known ? text(kValues, entry.value_index) : Value());
    }
  });
  return header;
}

// Fresh Values of every text.
struct NewTexts {
  template <size_t N>
  Value operator()(const std::array<std::string_view, N>& table, size_t index) const {
    return table[index - 1];
  }
  Value operator()(std::string_view bytes) const { return bytes; }
};

// The Values that the headers of one connection share.
struct SharedTexts {
  const Value& operator()(const decltype(kKeys)&, size_t index) const { return texts.keys[index - 1]; }
  const Value& operator()(const decltype(kValues)&, size_t index) const { return texts.values[index - 1]; }
  Value operator()(std::string_view bytes) const {
    if (bytes.size() > HeaderTexts::kLongestKept) return bytes;
    return texts.recent.get(bytes);
  }
  HeaderTexts& texts;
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

HeaderTexts HeaderTexts::make() {
  HeaderTexts texts;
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
  ChunkWriter writer(out);
  std::array<char, 32> digits;
  std::string other;
  header.all_entries([&](const Value& key, const Value& value) {
    writer.write_key(text_of(key, digits, other));
    writer.write_value(text_of(value, digits, other));
    return true;
  });
}

Value decode_header(std::string_view chunk) { return read_header(chunk, NewTexts()); }

Value decode_header(std::string_view chunk, HeaderTexts& texts) {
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
