// The gateway's account routes: acquire, bind, query and the access checks.
#pragma once

#include "sandbox/backend/accounts.h"

namespace vuvodez::sandbox {

class SignInService final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override;

  // {token, uid, pinfo, reg} for the body of an acquire or a legacy login; nil when its token is refused. A
  // platform token decides over an account token, and a body with neither opens a guest account.
  Value sign_in(const Value& request);

 private:
  Response bind(const Value& request);
  Response query(const Value& request);
  Accounts& accounts() { return backend_.service<Accounts>(); }
  std::string pid_in(const Value& request);
};

// The account as a reply's `pinfo` tells of it. `request` may name the channel it came through.
Value platform_info(const Account& account, const Value& request = {});

}  // namespace vuvodez::sandbox
