// The package's choice of JSON codec.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(apm): the codec registry by name; until then the package keeps the SDK's own codec.
class JsonUtils final : public Module {
 public:
  using Module::Module;

  void set_cjson_lib_path(const Value& name) {}
};

}  // namespace vuvodez
