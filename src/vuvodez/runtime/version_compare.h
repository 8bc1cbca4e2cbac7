// Comparison of dotted version texts.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/value.h"

namespace vuvodez {

// -1, 0 or 1 as `first` is older than, equal to or newer than `second`. Fields compare as numbers of any
// length, characters other than digits are skipped and missing fields are 0: "v1.02" equals "1.2.0". The
// empty text is older than every other.
int version_compare(std::string_view first, std::string_view second);

// The text by which a version from outside (the configuration centre, a server list, a stored record) is
// compared and stored: a text as it stands, a number as `to_text` writes it, a bool as its word, as records
// have always read it. Nil, a table and a callback are no version: the empty text, never an address.
std::string version_text(const Value& version);

}  // namespace vuvodez
