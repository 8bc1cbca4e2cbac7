// The adapters that are compiled in, by the dotted name under which each is exported. A registry key reaches
// the one whose name vendor_keys.h gives it.
#pragma once

#include <string_view>
#include <vector>

namespace vuvodez {

class Sdk;
class Vendor;

struct AdapterEntry {
  std::string_view module;
  Vendor& (*load)(Sdk&);
};

std::vector<AdapterEntry> list_adapters();

}  // namespace vuvodez
