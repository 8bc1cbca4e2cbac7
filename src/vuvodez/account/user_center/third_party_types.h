// The account centre's names for the sign-ins that it knows, and the vendors that stand behind them.
#pragma once

#include <optional>
#include <string_view>

namespace vuvodez {

class Exports;

// The `thirdPartyType` of a vendor key ("facebook" for "FB"), and the way back.
std::optional<std::string_view> third_party_type_of(std::string_view vendor_name);
std::optional<std::string_view> vendor_name_of(std::string_view third_party_type);

// THIRD_PARTY_TYPES, VENDOR_NAME_MAP and THIRD_PARTY_TYPE_MAP.
void describe_third_party_types(Exports& exports);

}  // namespace vuvodez
