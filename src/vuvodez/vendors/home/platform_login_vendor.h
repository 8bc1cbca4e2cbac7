// The base of the two vendors that end in the platform's account login, which the login router hands them
// with the channel adapter's auth listener before every login.
#pragma once

#include <string>

#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class PlatformLoginVendor : public AccountVendor {
 public:
  // Each keeps a function; anything else is ignored with a line at the vendor's level, and the earlier one
  // stays.
  void set_qk_login_function(const Value& cb);
  void set_auth_listener(const Value& cb);

  void describe(Exports& exports) override;

 protected:
  enum class RefusalLevel { kDebug, kWarn };

  PlatformLoginVendor(Sdk& sdk, std::string type_name, VendorOps operations, std::string_view log_tag,
                      RefusalLevel refusal_level);

  // Runs the platform login: on_login(true, reply data) or on_login(false, {code, message, msg}). Without a
  // platform login nothing is reported. It is a sign-in attempt: after a logout or an account switch its
  // reply reaches nobody, so it stores no token and reports nothing.
  void platform_login(const Value& params, Callback on_login);
  // {platform, with "KESGAMES", ptoken, pid, guest false, ext {}}.
  static Value outsource(const Value& platform, const Value& ptoken, const Value& pid);
  // The listener's {code, msg} of a refusal of the platform login.
  static Value refusal(const Value& body);

  Callback auth_listener_;

 private:
  void refuse(std::string_view what);

  std::string_view log_tag_;
  RefusalLevel refusal_level_;
  Callback platform_login_;
};

}  // namespace vuvodez
