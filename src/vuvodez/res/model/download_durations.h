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

  // 0 when none is stored.
  double get(std::string_view list_key);
  void set(std::string_view list_key, double duration);
  void remove(std::string_view list_key);

 private:
  Value& records();

  std::optional<LazyKeyStore> store_;
  Value records_;
};

}  // namespace vuvodez
