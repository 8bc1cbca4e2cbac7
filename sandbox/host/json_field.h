// Reads one field of a JSON record's text where it stands, for a host that passes a value on without
// needing it decoded.
#pragma once

#include <optional>
#include <string_view>

namespace vuvodez::sandbox {

// The JSON text of the top-level field `key` of the record `record`, the last one where the key comes twice
// (as a decoder keeps it); nothing when the text is no record or the field is missing. A key written with
// escapes is not recognised.
std::optional<std::string_view> json_field(std::string_view record, std::string_view key);

}  // namespace vuvodez::sandbox
