// The user agreement that the gateway may demand of a login.
#pragma once

#include <cstdint>

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(compliance): the agreement page and its confirmation.
class Agreement final : public Module {
 public:
  using Module::Module;

  // True when it takes the refusal over; cb(whether the player has agreed) follows.
  bool handle_login_reject_error(int64_t status, const Value& token, Callback cb) { return false; }
};

}  // namespace vuvodez
