// The gateway's QR-code login calls, which `Init::init` adds to the gateway's exports.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(compliance): the calls themselves.
class GatewayQrLogin final : public Module {
 public:
  using Module::Module;
};

}  // namespace vuvodez
