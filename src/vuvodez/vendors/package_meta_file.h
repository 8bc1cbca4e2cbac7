// Reads "sdkconfig.json", in which a package says which game it is for and which SDKs it carries.
#pragma once

#include "vuvodez/core/value.h"

namespace vuvodez {

class Sdk;

// The decoded record. An Error when the file is missing or empty, or when its text is no JSON record (a list
// of items is none).
Value read_package_meta(Sdk& sdk);

// iOS calls an SDK entry's `meta` "meta_data": gives each entry its record under both names.
void alias_meta_data(const Value& sdk_entries);

}  // namespace vuvodez
