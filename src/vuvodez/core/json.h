// The JSON codec. Texts pass as bytes, integers stay exact, and null reads as nil. Nothing here throws.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vuvodez/core/value.h"

namespace vuvodez::detail {
class ValueBuilder;
}  // namespace vuvodez::detail

namespace vuvodez::json {

// kAsObjects writes every empty table as {}, as some peers expect of empty lists.
enum class EmptyTables { kByKind, kAsArrays, kAsObjects };

// Nothing for a value that holds a callback, NaN, an infinity or itself.
std::optional<std::string> encode(const Value& value, EmptyTables empty_tables = EmptyTables::kByKind);
// The same text appended to `text`, which keeps its capacity from call to call; false, and `text` as it was,
// where `encode` gives nothing. `depth` is how many tables deep the value stands in the document that the
// caller writes around it, which counts against the nesting that a document may have.
bool encode_to(std::string& text, const Value& value, EmptyTables empty_tables = EmptyTables::kByKind,
               int depth = 0);

// Pieces of a document whose frame the caller writes itself, appended to `text` as `encode` writes them: a
// text in quotes with its escapes, and a number (false, and `text` as it was, for NaN or an infinity).
void append_text(std::string& text, std::string_view bytes);
bool append_number(std::string& text, const Value& number);

// The text of map(fields), which has no key twice, without building the map.
std::optional<std::string> encode_fields(std::initializer_list<Field> fields,
                                         EmptyTables empty_tables = EmptyTables::kByKind);
// The same text appended to `text`, as `encode_to` does, `depth` included.
bool encode_fields_to(std::string& text, std::initializer_list<Field> fields,
                      EmptyTables empty_tables = EmptyTables::kByKind, int depth = 0);

// Nil for an empty or malformed text. `error`, when given, receives the reason, or "" for a sound text.
Value decode(std::string_view text, std::string* error = nullptr);
// The same, parsed where the text stands, which it leaves changed: for a buffer that is of no use afterwards.
Value decode_in_place(std::string& text, std::string* error = nullptr);

// Reads one record after another, keeping its working space and the texts of recent keys from each record
// to the next, so that a stream of like records makes fewer allocations.
class Reader {
 public:
  Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader();

  // As json::decode_in_place.
  Value decode_in_place(std::string& text, std::string* error = nullptr);
  // What decode_in_place(text)[names[i]] would be, into values[i], without making the record itself: the
  // outermost record's other fields are read but dropped. All nil for a text that is no sound record.
  void decode_fields_in_place(std::string& text, std::span<const std::string_view> names,
                              std::span<Value> values, std::string* error = nullptr);

 private:
  std::unique_ptr<detail::ValueBuilder> builder_;
};

// For a peer that sends a record either decoded or as JSON text: a text is decoded, anything else passes.
Value decode_if_text(const Value& value);

}  // namespace vuvodez::json
