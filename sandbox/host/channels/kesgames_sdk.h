// The home-market platform's channel SDK, behind the channel "KESGAMES". Unscripted, it signs the user
// "kesgames-user" in with a fresh token and tells the account data, takes every payment, and answers its
// questions from the fields below, which a test may change. A package without it gets no answers.
//
// A package of the label's white-brand vendor, or on Android of its account vendor, has the SDK ask that
// vendor through the host bridge for the account before it signs in, and for the logout before it signs out.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
  // The account tokens that the label's vendor gave, and how often it was asked for a logout.
  std::vector<std::string> account_tokens;
  int account_logouts = 0;

 private:
  // "vendors.kesgames_white_brand", "vendors.skyrel_v2" or "".
  std::string account_vendor() const;
  void ask_vendor(const std::string& vendor, std::string_view function,
                  std::function<void(const Value& results)> on_answer);
  void sign_in();
  bool is_packaged() const;
  void install_questions();
  void install_requests();

  int logins_ = 0;
  int bridge_calls_ = 0;
};

}  // namespace vuvodez::sandbox
