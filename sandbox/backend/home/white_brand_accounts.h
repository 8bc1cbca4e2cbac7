// The account service of white-brand builds: it issues SDK identifiers to devices and guest accounts to
// device tokens.
#pragma once

#include <map>
#include <string>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class WhiteBrandAccounts final : public BackendService {
 public:
  static constexpr std::string_view kDeviceInit = "/client/system.device.init";
  static constexpr std::string_view kGuestLogin = "/client/guest.guestLogin";
  static constexpr int kUnknownSi = 4001301;

  using BackendService::BackendService;
  void install() override;

  // The device tokens that have logged in, in order; "" for a request without one.
  std::vector<std::string> guest_tokens;

 private:
  std::map<std::string, std::string> uid_by_token_;
  int64_t issued_ = 0;
};

}  // namespace vuvodez::sandbox
