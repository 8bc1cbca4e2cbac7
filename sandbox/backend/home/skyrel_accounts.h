// The label's own account service: its api for the service-ticket login and the token refresh, and the
// accounts that its login pages sign in. A test plays the page with `sign_up`.
#pragma once

#include <map>
#include <set>
#include <string>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class SkyrelAccounts final : public BackendService {
 public:
  static constexpr std::string_view kTicketLogin = "/client/account.loginWithServiceTicket";
  static constexpr std::string_view kRefresh = "/client/account.refresh.token";
  static constexpr int kTicketInvalid = 4001201, kTokenInvalid = 4001202;

  using BackendService::BackendService;
  void install() override;

  // The record that a login page reports for a new sign-in of the user: {uid, accountId, accountOs,
  // loginType, skyrelToken, skyrelTokenTimeout (ms), serviceTicket}.
  Value sign_up(const std::string& uid, const std::string& login_type = "phone",
                const std::string& os = "ios");
  // Empty for a token that was never issued or has been replaced.
  std::string owner_of(const std::string& token) const;
  // How long an account token lasts; a test may shorten it.
  Seconds token_lifetime{7 * 24 * 3600};
  void revoke_ticket(const std::string& ticket) { ticket_owners_.erase(ticket); }

 private:
  Value new_token(const std::string& uid);

  std::map<std::string, std::string> token_owners_, ticket_owners_;
  int64_t issued_ = 0;
};

}  // namespace vuvodez::sandbox
