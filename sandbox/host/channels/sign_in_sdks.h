// What the outside sign-in SDKs answer beyond an unscripted channel (see channel_service.h). Each signs the
// user
// "<channel>-user" in with the token "<channel>-credential", in lower case. Script the channel to change
// that.
#pragma once

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class SignInSdks final : public HostService {
 public:
  using HostService::HostService;
  void install() override;

 private:
  void install_game_center();

  int auth_codes_issued_ = 0;
};

}  // namespace vuvodez::sandbox
