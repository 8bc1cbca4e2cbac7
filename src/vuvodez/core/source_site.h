// Where in the source a call was written, taken as a default argument. Standard libraries that lack
// <source_location> still offer the compiler's built-ins, so this is built on those.
#pragma once

#include <cstdint>

namespace vuvodez {

class SourceSite {
 public:
  static constexpr SourceSite current(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return SourceSite(file, line);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr std::uint_least32_t line() const { return static_cast<std::uint_least32_t>(line_); }

 private:
  constexpr SourceSite(const char* file, int line) : file_(file), line_(line) {}
  const char* file_ = "";
  int line_ = 0;
};

}  // namespace vuvodez
