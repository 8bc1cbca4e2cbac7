// The zip archive that a downloaded package version holds as the first file of its list.
#pragma once

#include <optional>
#include <string>

#include "vuvodez/core/sdk.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

struct ArchiveEntry {
  std::string name;  // A plain file name inside the version directory.
  Value md5;         // As the list gives it; nil when it gives none.
};

// The first pending download item of the state, else, when nothing was pending (the archive was already in
// place), the first entry of the version's own file list at `location`. Nothing without a usable name.
std::optional<ArchiveEntry> first_archive(Sdk& sdk, const Value& res_state, const Value& location);

}  // namespace vuvodez
