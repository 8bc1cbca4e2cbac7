// The maker's own account site: the login tickets that its login page in a web view starts from.
#pragma once

#include <string>
#include <string_view>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class AccountSite final : public BackendService {
 public:
  static constexpr std::string_view kGenTicket = "/app/api/v1/gen_ticket";

  using BackendService::BackendService;
  void install() override;

  // The last ticket issued, in clear.
  const std::string& last_ticket() const { return last_ticket_; }

 private:
  std::string last_ticket_;
  int tickets_ = 0;
};

}  // namespace vuvodez::sandbox
