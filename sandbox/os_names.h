// The systems that the sandbox plays, for the programs that take one on their command line.
#pragma once

#include <optional>
#include <string_view>

#include "vuvodez/core/sdk.h"

namespace vuvodez::sandbox {

inline std::optional<Os> os_named(std::string_view name) {
  for (const Os os : {Os::kAndroid, Os::kIos, Os::kWindows}) {
    if (name_of(os) == name) return os;
  }
  return std::nullopt;
}

}  // namespace vuvodez::sandbox
