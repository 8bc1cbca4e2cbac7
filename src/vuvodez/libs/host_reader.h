// Reads a file the way uploads do: whole, by its full path, through the host's own reader.
#pragma once

#include <string_view>

#include "vuvodez/core/value.h"

namespace vuvodez {

class Sdk;

// The bytes as a text, shared with the host and not copied; nil when the file cannot be read.
Value read_through_host(Sdk& sdk, std::string_view path);

}  // namespace vuvodez
