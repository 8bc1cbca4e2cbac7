// The risk challenge that the gateway may demand of a login.
#pragma once

#include <cstdint>

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(compliance): the challenge page and its confirmation.
class LoginChallenge final : public Module {
 public:
  using Module::Module;

  // True when it takes the refusal over; cb(true, confirmation reply) or cb(false) follows.
  bool handle_login_reject_error(int64_t status, const Value& ptoken, const Value& suggestion, Callback cb) {
    return false;
  }
};

}  // namespace vuvodez
