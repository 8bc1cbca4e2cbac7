// Text helpers of the package: a buffer that joins its pieces once, a split on any of several separator
// bytes, and a cut by bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/value.h"

namespace vuvodez {

class StringBuffer {
 public:
  void append(std::string_view piece) { buf_.emplace_back(piece); }
  // All pieces joined; the pieces stay.
  std::string to_string() const;

 private:
  std::vector<std::string> buf_;
};

// The runs between separators, in order; each byte of `separators` separates by itself, and none at all
// means white space. Two adjacent separators give an empty item between them.
std::vector<std::string> split_fields(std::string_view text, std::string_view separators = {});

// A text longer than `max_length` bytes (rounded up) cut to that many; anything else as it is, and
// everything as it is when the limit is not a number of 0 or more. May cut a character in two.
Value truncate(const Value& text, const Value& max_length);

class Sdk;
class Exports;
// The bridge's view: `split` and `truncate`; a buffer is an object and does not cross.
void describe_apm_string_utils(Sdk& sdk, Exports& exports);

}  // namespace vuvodez
