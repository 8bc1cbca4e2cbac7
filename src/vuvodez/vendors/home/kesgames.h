// The channel of the home-market platform.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

inline constexpr std::string_view kKesgamesChannel = "KESGAMES";

// TODO(home): the adapter itself.
class Kesgames final : public Module {
 public:
  using Module::Module;

  // Whether the package is for the publishing label's own channel.
  bool is_for_orvani() { return false; }

  // The version of the channel SDK, or "".
  std::string get_ft_version() { return ""; }
};

}  // namespace vuvodez
