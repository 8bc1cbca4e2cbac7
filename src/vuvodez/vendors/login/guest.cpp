#include "vuvodez/vendors/login/guest.h"

#include <string>

#include "vuvodez/account/user_center/guest_token.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/requests.h"

namespace vuvodez {
namespace {

constexpr int kMaxRetries = 2;

}  // namespace

GuestVendor::GuestVendor(Sdk& sdk)
    : AccountVendor(sdk, std::string(VENDOR_NAME), operations_of<GuestVendor>(), {Ability::kAccount}) {}

void GuestVendor::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  cb(true);
}

void GuestVendor::login(const Value& /*ext*/) {
  retries_ = 0;
  report_token();
}

void GuestVendor::report_token() {
  use<GuestToken>().get_token([this](const Value& token) {
    opt_.auth_listener(true, map({{"platform", VENDOR_NAME}, {"ptoken", token}, {"guest", true}}), map());
  });
}

void GuestVendor::logout(const Value& /*manual*/) { opt_.logout_listener(map()); }

bool GuestVendor::login_fail(const Value& status, const Value& /*last_login_params*/,
                             const Callback& /*fail_cb*/) {
  if (!on_ios() || status != gateway_status::kTokenRefused || retries_ == kMaxRetries) return false;
  ++retries_;
  use<GuestToken>().clear_token();
  report_token();
  return true;
}

void GuestVendor::describe(Exports& exports) {
  AccountVendor::describe(exports);
  exports.constant("VENDOR_NAME", VENDOR_NAME);
}

}  // namespace vuvodez
