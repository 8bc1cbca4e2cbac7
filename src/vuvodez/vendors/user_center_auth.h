// The channel manager's road through the account centre: it turns an adapter's sign-in into a login or a bind
// there, before the gateway or the caller hears of it.
#pragma once

#include <optional>
#include <string>

#include "vuvodez/core/module.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class UserCenterAuth final : public Module {
 public:
  using Module::Module;

  // The attach info that takes an adapter's next sign-in as a login. The gateway then hears (key, true,
  // outsource with the centre's token, ext) or (key, false, {code, msg, ext_info}). After a role-bind
  // conflict the failure also offers `create_new_account(token)` and `bind_ulto(token)`, each of which
  // reports likewise.
  AuthAttachInfo expect_login(const Value& login_ext);
  // Repeats the login that a challenge stopped, if one is parked.
  void resume_login(const Value& challenge_info);

  // The attach info that takes the next sign-in as a bind to the current account.
  AuthAttachInfo expect_bind(Callback cb);
  void get_bind_info(Callback cb);

 private:
  struct Login {
    std::string key;
    Value outsource;
    Value ext;  // What the adapter reported beside the outsource.
    Value login_ext;
    Value challenge_info;
    Callback gateway_listener;
  };

  void request_login(const Login& login, const Value& vendor_token, bool is_create);
  Value conflict_choices(const Login& login, const Value& vendor_token);
  void finish_login(const Login& login, Args result, const Value& choices = {});
  void accept_login(const Login& login, const Value& user);

  void request_bind(const std::string& key, const Value& vendor_token, Callback on_result);
  void note_bound(const std::string& key);
  void finish_bind(const std::string& key, Args result, const Callback& cb);

  void offer_failure(const std::string& key, const Value& code, const Value& msg, const Callback& fail);
  bool log_out_if_expired(const Value& code);

  std::optional<Login> parked_;
};

}  // namespace vuvodez
