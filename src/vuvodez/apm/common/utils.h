// The package's helpers that its modules share.
#pragma once

#include <optional>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(apm): the merge, FIFO, call-stack text and codec choice of the package utilities.
class ApmUtils final : public Module {
 public:
  using Module::Module;

  // Calls `function` so that a failure is logged with its (masked) arguments and the caller goes on:
  // nullopt then. An empty function gives nullopt too.
  std::optional<Values> exec(const Callback& function, Args args = {});
};

// A letter, "_" or ":" followed by letters, digits, "_" or ":".
bool is_metric_name_valid(std::string_view name);

}  // namespace vuvodez
