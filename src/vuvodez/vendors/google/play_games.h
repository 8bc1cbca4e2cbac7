// `vendors.playgames`, the vendor PGA_LOGIN: the Play Games sign-in. Its token is the JSON text of {code,
// clientid, regDisabled}, which the account centre exchanges for an account.
#pragma once

#include "vuvodez/vendors/google/named_login.h"

namespace vuvodez {

class PlayGames final : public NamedLoginVendor {
 public:
  explicit PlayGames(Sdk& sdk);

  // With `pass_ext.register_disabled`, only a player who has an account already gets in.
  void login(const Value& params) override;
  bool login_fail(const Value& status, const Value& last_login_params, const Callback& fail_cb) override {
    return false;
  }

  // Asks without showing anything: cb(true, {auth_code}) or cb(false, code, body). Exactly true for `refresh`
  // asks for a code that has not been used.
  void get_auth_code(const Callback& cb, const Value& refresh) override;
  // Whether a sign-in has succeeded in this process.
  bool show_continue_login() override { return has_signed_in_; }

 private:
  void on_signed_in(const Value& info, const Value& ext_params) override;

  Value register_disabled_ = false;
  bool has_signed_in_ = false;
};

}  // namespace vuvodez
