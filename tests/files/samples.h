// File contents with digests that were computed outside the project.
#pragma once

#include <string>
#include <string_view>

namespace vuvodez::test {

// Several blocks long, and no two blocks alike.
inline std::string large_sample() {
  std::string bytes(500000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

inline constexpr std::string_view kLargeSampleMd5 = "b77cfbfb7f29e889f59cdb9d414b3bed";
inline constexpr std::string_view kAbcMd5 = "900150983cd24fb0d6963f7d28e17f72";
inline constexpr std::string_view kEmptyMd5 = "d41d8cd98f00b204e9800998ecf8427e";

}  // namespace vuvodez::test
