#include "vuvodez/core/json.h"

// The reader and the writer scan texts with the vector unit where the target has one.
#if defined(__SSE4_2__)
#define RAPIDJSON_SSE42
#elif defined(__SSE2__)
#define RAPIDJSON_SSE2
#elif defined(__ARM_NEON)
#define RAPIDJSON_NEON
#endif

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/writer.h>

#include <cmath>

#include "vuvodez/core/table.h"
#include "vuvodez/core/text.h"
#include "vuvodez/core/value_builder.h"

namespace vuvodez::json {
namespace {

using rapidjson::SizeType;

class Decoder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Decoder> {
 public:
  bool Null() { return add({}); }
  bool Bool(bool flag) { return add(flag); }
  bool RawNumber(const char* text, SizeType size, bool) { return add(parse_number({text, size})); }
  bool String(const char* text, SizeType size, bool) { return add(std::string_view(text, size)); }
  bool Key(const char* text, SizeType size, bool) {
    builder_.add_key({text, size});
    return true;
  }
  bool StartObject() { return builder_.open(); }
  bool EndObject(SizeType) { return builder_.close_map(); }
  bool StartArray() { return builder_.open(); }
  bool EndArray(SizeType) {
    builder_.close_list();
    return true;
  }

  Value result() const { return builder_.result(); }

 private:
  bool add(Value value) {
    builder_.add(std::move(value));
    return true;
  }

  detail::ValueBuilder builder_;
};

class Encoder {
 public:
  explicit Encoder(EmptyTables empty_tables) : empty_tables_(empty_tables) {}

  bool write(const Value& value, int depth = 0) {
    if (value.is_text()) return write_text(value.text());
    if (value.is_number()) return write_number(value);
    if (value.is_table()) return depth < kMaxDepth && write_table(*detail::Access::table(value), depth + 1);
    if (value.is_bool()) return writer_.Bool(value.truthy());
    return value.is_nil() && writer_.Null();
  }

  std::string text() const { return {buffer_.GetString(), buffer_.GetSize()}; }

 private:
  bool write_text(const std::string& text) {
    return writer_.String(text.data(), static_cast<SizeType>(text.size()));
  }

  bool write_number(const Value& number) {
    if (const auto whole = number.integer()) return writer_.Int64(*whole);
    if (!std::isfinite(number.number_or(0))) return false;
    const std::string text = to_text(number);
    return writer_.RawValue(text.data(), text.size(), rapidjson::kNumberType);
  }

  bool write_table(const detail::Table& table, int depth) {
    const bool empty = table.size() == 0;
    const bool as_array = empty ? (empty_tables_ == EmptyTables::kAsArrays ||
                                   (table.is_list && empty_tables_ == EmptyTables::kByKind))
                                : table.is_list;
    if (as_array) {
      writer_.StartArray();
      for (size_t slot = 0; slot < table.size(); ++slot) {
        if (!write(table.slots[slot], depth)) return false;
      }
      return writer_.EndArray();
    }
    writer_.StartObject();
    for (size_t slot = 0; slot < table.slots.size(); slot += 2) {
      const Value& key = table.slots[slot];
      if (key.is_nil()) continue;
      key.is_text() ? write_text(key.text()) : write_text(to_text(key));
      if (!write(table.slots[slot + 1], depth)) return false;
    }
    return writer_.EndObject();
  }

  EmptyTables empty_tables_;
  rapidjson::StringBuffer buffer_;
  rapidjson::Writer<rapidjson::StringBuffer> writer_{buffer_};
};

}  // namespace

std::optional<std::string> encode(const Value& value, EmptyTables empty_tables) {
  Encoder encoder(empty_tables);
  if (!encoder.write(value)) return std::nullopt;
  return encoder.text();
}

Value decode(std::string_view text, std::string* error) {
  Decoder decoder;
  // Parsed in place, which lets the reader scan with the vector unit. The copy ends in zero bytes, the first
  // for the reader's end and the others for the vector loads that reach past it.
  constexpr size_t kVectorBytes = 16;
  std::string copy;
  copy.reserve(text.size() + kVectorBytes);
  copy.append(text).append(kVectorBytes, '\0');
  rapidjson::InsituStringStream stream(copy.data());
  rapidjson::ParseResult result =
      rapidjson::Reader().Parse<rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag>(stream,
                                                                                                     decoder);
  // The reader takes a zero byte for the end of the text.
  if (result && stream.Tell() != text.size())
    result.Set(rapidjson::kParseErrorDocumentRootNotSingular, stream.Tell());
  if (error)
    *error = result ? "" : concat(rapidjson::GetParseError_En(result.Code()), " At byte ", result.Offset());
  return result ? decoder.result() : Value();
}

Value decode_if_text(const Value& value) { return value.is_text() ? decode(value.text()) : value; }

}  // namespace vuvodez::json
