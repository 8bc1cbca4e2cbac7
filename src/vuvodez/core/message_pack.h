// The MessagePack codec. Nothing here throws.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/args.h"
#include "vuvodez/core/value.h"

namespace vuvodez::message_pack {

// Nothing for a value that holds a callback or itself.
std::optional<std::string> encode(const Value& value);
// The same bytes as for a list of these items.
std::optional<std::string> encode_array(Args items);

// Nil for malformed bytes. Binary data reads as a text.
Value decode(std::string_view bytes);
// The fields of a map that `decode` would read, in the order of `names` and nil where absent, without the
// map; all nil for any other bytes.
std::vector<Value> decode_fields(std::string_view bytes, std::initializer_list<std::string_view> names);

}  // namespace vuvodez::message_pack
