// What both ends of cloud play use to wrap exported functions of the SDK: each entry of a table names a
// module, a function path and the hook that replaces it. A hook gets the replaced function first.
#pragma once

#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

struct InjectMethod {
  std::string_view module;
  std::string_view function;
  Callback hook;  // (replaced function, arguments...)
};

// Installs the hooks in order; an entry whose module or function is missing is logged and skipped.
void inject_methods(Sdk& sdk, const std::vector<InjectMethod>& hook_config);

}  // namespace vuvodez
