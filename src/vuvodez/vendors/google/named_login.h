// A sign-in adapter that may serve several vendor keys. It keeps the options of each `init` under the key of
// the proxy that brought them, and reports under the key that the last `login` or `logout` named.
#pragma once

#include <map>
#include <string>

#include "vuvodez/vendors/channel/bridge_login.h"

namespace vuvodez {

class NamedLoginVendor : public BridgeLoginVendor {
 public:
  using BridgeLoginVendor::BridgeLoginVendor;

  // Without the umbrella the registry initialises it once for each of its keys. Only the first counts, for
  // the others have no login that reports under their name.
  void init(const VendorOptions& opt, const Callback& cb) override;
  void logout(const Value& params) override;

 protected:
  // Takes `params.vendor`, else the type name. A name that was never initialised keeps the options in use.
  void choose_login_name(const Value& params);
  const std::string& login_name() const { return login_name_; }
  bool is_repeated(const VendorOptions& opt) const;

 private:
  std::map<std::string, VendorOptions> options_by_name_;
  std::string login_name_ = type_name();
};

}  // namespace vuvodez
