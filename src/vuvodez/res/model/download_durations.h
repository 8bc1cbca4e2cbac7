// The seconds that earlier runs spent on each unfinished list, kept until the list completes. One copy serves
// every multi-file task.
#pragma once

#include <optional>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class DownloadDurations final : public Module {
 public:
  using Module::Module;

  // 0 when none is stored, or while the store cannot be read.
  double get(std::string_view list_key);
  // While the store cannot be read, a change is not kept: the record holds every list's seconds.
  void set(std::string_view list_key, double duration);
  void remove(std::string_view list_key);

 private:
  // The stored record, read whole once; none while the store cannot be read.
  std::optional<Value> records();

  std::optional<LazyKeyStore> store_;
  std::optional<Value> records_;
};

}  // namespace vuvodez
