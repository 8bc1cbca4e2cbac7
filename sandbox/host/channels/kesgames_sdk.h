// The home-market platform's channel SDK, behind the channel "KESGAMES". Unscripted, it signs the user
// "kesgames-user" in with a fresh token and tells the account data, takes every payment, and answers its
// questions from the fields below, which a test may change. A package without it gets no answers.
#pragma once

#include <string>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class KesgamesSdk final : public HostService {
 public:
  using HostService::HostService;
  void install() override;

  // The platform's channel id of the package, as the SDK reports it.
  Value channel_id = "10001";
  std::string ft_version = "3.8.3.7.3";
  // Whether an iOS SDK can log out, and whether the payment app's authorisation is there.
  bool supports_logout = true;
  bool supports_kes_auth = true;
  // What the packaging tool wrote into the package, by key.
  Value apk_extra_info = map({{"ad_channel", "spring"}});

  int logins() const { return logins_; }

 private:
  bool is_packaged() const;
  void install_questions();
  void install_requests();

  int logins_ = 0;
};

}  // namespace vuvodez::sandbox
