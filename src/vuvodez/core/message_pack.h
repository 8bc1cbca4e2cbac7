// The MessagePack codec. Nothing here throws.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/args.h"
#include "vuvodez/core/value.h"

namespace vuvodez::detail {
class ValueBuilder;
}  // namespace vuvodez::detail

namespace vuvodez::message_pack {

// Nothing for a value that holds a callback or itself.
std::optional<std::string> encode(const Value& value);
// The same bytes as for a list of these items.
std::optional<std::string> encode_array(Args items);

// Nil for malformed bytes, and for bytes that go on after the value. Binary data reads as a text.
Value decode(std::string_view bytes);
// The fields of a map that `decode` would read, in the order of `names` and nil where absent, without the
// map; all nil for any other bytes.
std::vector<Value> decode_fields(std::string_view bytes, std::initializer_list<std::string_view> names);

// Reads the fields of one record after another as `decode_fields` does, keeping its working space from each
// record to the next.
class FieldReader {
 public:
  FieldReader();
  FieldReader(const FieldReader&) = delete;
  FieldReader& operator=(const FieldReader&) = delete;
  ~FieldReader();

  // Sets `fields[i]` for each of the names.
  void read(std::string_view bytes, std::initializer_list<std::string_view> names, Value* fields);

 private:
  std::unique_ptr<detail::ValueBuilder> builder_;
};

}  // namespace vuvodez::message_pack
