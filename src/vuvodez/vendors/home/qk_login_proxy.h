// `vendors.qk_login_proxy`: which home-market login roads the package offers, and the road to the platform's
// account login through the login vendor of the running OS.
#pragma once

#include "vuvodez/core/callback.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class QkLoginProxy final : public Module {
 public:
  using Module::Module;

  // Whether the package holds the label's account-centre login.
  bool check_if_support_orvani_login_v2();
  // Whether the messaging app's login takes the place of the label's own.
  bool check_if_support_chimra_login();

  // The listener of the OS's login vendor: (succ, outsource or {code, msg}, {}).
  void set_auth_listener(const Value& cb);
  void login();
  void logout();
  // The platform's account login: cb(true, reply data) or cb(false, {code, message, msg}).
  void login_to_qk_service(const Value& params, Callback cb);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
