// Comparison of dotted version texts.
#pragma once

#include <string_view>

namespace vuvodez {

// -1, 0 or 1 as `first` is older than, equal to or newer than `second`. Fields compare as numbers of any
// length, characters other than digits are skipped and missing fields are 0: "v1.02" equals "1.2.0". The
// empty text is older than every other.
int version_compare(std::string_view first, std::string_view second);

}  // namespace vuvodez
