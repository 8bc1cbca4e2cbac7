// A login's stored record, which counts only in the region where it was stored. It goes with the app's data.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/value.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class RegionStore {
 public:
  // The log tag must outlive the store.
  RegionStore(Sdk& sdk, std::string key, std::string_view log_tag);

  // Nil when there is none, and, with a warning, when it is of another region.
  Value get();

  // Stores a copy with `region` added.
  void set(const Value& record);

  void remove() { store_.remove(); }

 private:
  std::string region_key() const;

  Sdk& sdk_;
  LazyKeyStore store_;
  std::string_view log_tag_;
};

}  // namespace vuvodez
