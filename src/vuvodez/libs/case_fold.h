// Unicode simple case folding of UTF-8 text: the one-to-one folding by which a file system that ignores case
// takes two names as the same. Bytes that are not well-formed UTF-8 pass through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace vuvodez {

std::string fold_case(std::string_view utf8);

}  // namespace vuvodez
