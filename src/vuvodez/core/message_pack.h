// The MessagePack codec. Nothing here throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/args.h"
#include "vuvodez/core/value.h"

namespace vuvodez::message_pack {

// Nothing for a value that holds a callback or itself.
std::optional<std::string> encode(const Value& value);
// The same bytes as for a list of these items.
std::optional<std::string> encode_array(Args items);

// Nil for malformed bytes. Binary data reads as a text.
Value decode(std::string_view bytes);

}  // namespace vuvodez::message_pack
