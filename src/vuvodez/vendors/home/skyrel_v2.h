// `vendors.skyrel_v2`: the login through the label's account-centre pages.
#pragma once

#include "vuvodez/core/callback.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class SkyrelV2 final : public Module {
 public:
  using Module::Module;

  // cb(true, account token, brand, accountOs) or cb(false).
  void exec_login(Callback cb);
  // Forgets the last login; cb(true, {}) when given.
  void exec_logout(Callback cb = {});
  // The account centre's user-centre page.
  void show_user_center();
};

}  // namespace vuvodez
