#include "vuvodez/vendors/google/named_login.h"

#include "vuvodez/vendors/vendor_proxy.h"

namespace vuvodez {

void NamedLoginVendor::init(const VendorOptions& opt, const Callback& cb) {
  if (is_repeated(opt)) {
    cb(true);
    return;
  }
  options_by_name_[opt.proxy() ? opt.proxy()->vendor_name() : type_name()] = opt;
  const auto current = options_by_name_.find(login_name_);
  BridgeLoginVendor::init(current == options_by_name_.end() ? opt : current->second, cb);
}

bool NamedLoginVendor::is_repeated(const VendorOptions& opt) const {
  return !opt.proxy() && options_by_name_.contains(type_name());
}

void NamedLoginVendor::logout(const Value& params) {
  choose_login_name(params);
  sign_out();
}

void NamedLoginVendor::choose_login_name(const Value& params) {
  login_name_ = params["vendor"].text_or(type_name());
  const auto options = options_by_name_.find(login_name_);
  if (options != options_by_name_.end()) opt_ = options->second;
}

}  // namespace vuvodez
