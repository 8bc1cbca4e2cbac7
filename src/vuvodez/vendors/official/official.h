// `vendors.official`: the umbrella vendor of overseas builds.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(official): the adapter itself, with its proxies.
class Official final : public Module {
 public:
  using Module::Module;

  // Notes that the guest account has become a regular one.
  void mark_ulto_official() {}                       // TODO(official): store the mark.
  bool has_marked_ulto_official() { return false; }  // TODO(official): read the mark.
  void clear_ulto_official_sign() {}                 // TODO(official): delete the mark.
  // Whether Play Games gave an auth code when the gateway initialised.
  bool can_pga_autologin() { return false; }  // TODO(official): keep it at start-up.
  // The address of an account page or api.
  std::string get_api_url(std::string_view key) { return ""; }  // TODO(official): below the account site.
  // Forgets which sign-in was used last.
  void reset_last_official_login() {}  // TODO(official): clear the stored key.
  // TODO(official): the payment centre's notification address for that vendor.
  std::string get_pay_notify_url(std::string_view key) { return {}; }
};

}  // namespace vuvodez
