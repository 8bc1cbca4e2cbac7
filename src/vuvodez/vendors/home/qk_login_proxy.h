// `vendors.qk_login_proxy`: the road from the channel adapter to the platform's account login and to the two
// vendors that end in it, the PC vendor on Windows and the ONE vendor on iOS. It tells which routes the
// package offers and hands the vendor of the OS the platform login and the auth listener.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class QkLoginProxy final : public Module {
 public:
  using Module::Module;

  // Kept, and passed on at once to the vendor of the OS. Anything but a function is ignored.
  void set_auth_listener(const Value& cb);

  // Whether the package holds the channel SDK, the label's account vendor, or a ONE login that takes the
  // label's place (`login_cover_orvani` true in its `meta_data`).
  bool check_if_support_orvani_login();
  bool check_if_support_orvani_login_v2();
  bool check_if_support_chimra_login();

  // One platform account login: cb(true, data, with `ex` decoded where it is JSON) or
  // cb(false, {code, message, msg}).
  void login_to_qk_service(const Value& params, Callback cb = {});

  // The vendor of the OS logs in or out; elsewhere nothing happens.
  void login();
  void logout();

  void describe(Exports& exports) override;

 private:
  bool is_packaged(std::string_view name);

  Callback auth_listener_;
  Callback platform_login_ = [this](const Value& params, Callback cb) { login_to_qk_service(params, cb); };
};

}  // namespace vuvodez
