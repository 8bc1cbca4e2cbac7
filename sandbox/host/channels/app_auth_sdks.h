// The SDKs of the apps whose authorisation signs a home-market player in: the payment app "BIX", the
// shopping app "BAZARO" and the messaging app "ONE". Each answers only where it is packaged: BIX and BAZARO
// give an access token for user "<channel>-user", ONE signs "one-user" in with a fresh authorisation code.
// A test may script the channel over this.
#pragma once

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class AppAuthSdks final : public HostService {
 public:
  using HostService::HostService;
  void install() override;

  // Whether the player confirms in the app; a refusal answers code 6001, "user cancelled".
  bool confirms = true;

 private:
  bool is_packaged(std::string_view channel) const;

  int issued_ = 0;
};

}  // namespace vuvodez::sandbox
