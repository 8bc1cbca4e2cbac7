// What the package says about the home-market platform.
#pragma once

#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

class KesgamesConfig final : public Module {
 public:
  using Module::Module;

  // The brand of the label's account service, or "".
  // TODO(home): derive it from the package's vendors.
  std::string get_orvani_brand() { return ""; }
};

}  // namespace vuvodez
