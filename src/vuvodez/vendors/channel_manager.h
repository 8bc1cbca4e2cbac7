// `vuvodez_channel_manager`: stands between the gateway and the adapters. It picks the vendor for an ability,
// prepares what the vendors need, and passes the logins and binds of account-centre vendors through that
// centre.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"
#include "vuvodez/vendors/ability.h"

namespace vuvodez {

class Vendor;

struct VendorChoice {
  Value to_value() const;

  Value vendor_name;         // Stays as it was asked for (nil, "" or "auto") when nothing fits.
  Vendor* vendor = nullptr;  // Null when the name has no adapter.
};

class ChannelManager final : public Module {
 public:
  using Module::Module;

  // A given name is taken untested. For nil, "" or "auto": a packaged umbrella that supports the ability,
  // else the first packaged vendor that does; the ability is then required.
  VendorChoice get_vendor(const Value& vendor_name, std::optional<Ability> ability = {});
  bool is_support_ability(std::string_view vendor_name, const std::vector<Ability>& abilities);

  // Device ids, the account centre where a vendor uses it, then the vendors. cb(true) or cb(false, code,
  // msg). Wraps the auth and logout members of `listeners` in place, so pass a new set each time.
  void init(const Value& vendors, const Value& listeners, Callback cb);

  // The result reaches the listener set's `auth_listener`.
  void login(std::string_view vendor_name, const Value& ext = {});
  // Resumes the login that a challenge stopped, once.
  void login_with_challenge_info(const Value& challenge_info);

  // cb(true, account-centre user) or cb(false, code, msg). Unanswered when the vendor is not bindable, and
  // when the session has expired: the gateway then logs out.
  void bind(std::string_view vendor_name, Callback cb);
  // cb(true, vendor key to bind entry) or cb(false, code, msg).
  void get_bind_info(Callback cb);

  // Nothing happens for a vendor without such a page.
  void open_user_center(std::string_view vendor_name);
  void open_userinfo_completion(std::string_view vendor_name, Callback cb);

  void describe(Exports& exports) override;

 private:
  bool supports(std::string_view key, Ability ability);
  Vendor* user_center_vendor(std::string_view key);
  bool any_uses_user_center(const Value& vendors);
  void wrap_listeners(const Value& listeners);
  void on_auth(const Callback& gateway_listener, const std::string& key, const Value& succ, Args report);
};

}  // namespace vuvodez
