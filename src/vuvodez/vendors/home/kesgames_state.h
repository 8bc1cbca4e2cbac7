// What the parts of `vendors.kesgames` share, live: the adapter's options, its login record, the role as the
// channel knows it and the parameters of the last payment. The adapter writes them; its roads read them
// when they act, never keeping a copy.
#pragma once

#include "vuvodez/core/module.h"
#include "vuvodez/vendors/vendor_options.h"

namespace vuvodez {

class KesgamesState final : public Module {
 public:
  using Module::Module;

  // The listeners of `init`, with the game's `qrcode_listener`.
  VendorOptions opt;
  // `AUTH_INFO`: the outsource of the native or QR login, handed to the listeners itself; {} without one.
  Value auth_info = map();
  // {roleId, roleName, roleLevel, zoneId, zoneName, opportunityType}.
  Value role_info = map();
  // `pay_params` of the last `pay`; nil before it.
  Value pay_params;
};

}  // namespace vuvodez
