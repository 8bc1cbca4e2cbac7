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
  // The base of the configuration centre for the label's channel, or "".
  // TODO(home): take it from the account centre's configuration.
  std::string get_config_center_base_url() { return ""; }
  // The version that the channel SDK reports, asked anew each time; "" when it does not say.
  // TODO(home): ask the channel SDK.
  std::string get_ft_version() { return ""; }
};

}  // namespace vuvodez
