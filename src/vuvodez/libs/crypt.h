// The host's cryptographic primitives, which it defines under "crypt.<name>".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class Crypt final : public Module {
 public:
  using Module::Module;

  std::string base64encode(std::string_view bytes) const;
  // Nothing for a text that is not base64.
  std::optional<std::string> base64decode(std::string_view text) const;
};

}  // namespace vuvodez
