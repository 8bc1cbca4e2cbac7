// The base of the adapters whose sign-in runs in a native SDK behind the multi-SDK bridge, on the channel
// that bears the adapter's type name. A derived class says what a sign-in report means, and changes what else
// it must.
#pragma once

#include <initializer_list>

#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class Zuvoze;

// The failure record of a sign-in that this OS does not have.
Value login_not_supported();

class BridgeLoginVendor : public AccountVendor {
 public:
  using AccountVendor::AccountVendor;

  // Keeps the options and follows the channel's reports.
  void init(const VendorOptions& opt, const Callback& cb) override;
  void login(const Value& ext) override;
  void logout(const Value& manual) override;

  // Whether the gateway or the account centre has refused the outside token itself.
  static bool is_access_token_invalid(const Value& status);

 protected:
  Zuvoze& bridge() const;
  void cast(std::string_view code, const Value& params = {}) const;
  void follow_login_reports();

  // A PC has no such SDKs and would never report: there a sign-in is refused and a sign-out is done at once.
  void sign_in(const Value& params = {});
  void sign_out();

  // {platform = the type name, guest = false} with the fields laid over it.
  Value outsource(std::initializer_list<Field> fields) const;
  void report_login(std::initializer_list<Field> fields) const;

  // `info` is {channel, channel_product_code, token, pid}.
  virtual void on_signed_in(const Value& info, const Value& ext_params) = 0;
  // Both pass the report on to the listener.
  virtual void on_sign_in_failed(const Value& failure, const Value& ext_params);
  virtual void on_signed_out(const Value& ext_params);
};

}  // namespace vuvodez
