#include "vuvodez/vendors/apple/apple_login.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "vuvodez/core/json.h"
#include "vuvodez/platform/json_text.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez {
namespace {

// The token's lifetime, less a margin for the login itself.
constexpr Seconds kReuseTime = std::chrono::hours(24) - std::chrono::minutes(2);

}  // namespace

AppleLogin::AppleLogin(Sdk& sdk)
    : BridgeLoginVendor(sdk, "APPLE_LOGIN", operations_of<AppleLogin>(), {Ability::kAccount}) {}

void AppleLogin::login(const Value& /*ext*/) {
  if (!on_ios()) return opt_.auth_listener(false, login_not_supported());
  const Value stored = current_user_.get();
  is_reusing_ = is_reusable(stored);
  is_reusing_ ? report_login({{"ptoken", stored["ptoken"]}}) : sign_in();
}

bool AppleLogin::is_reusable(const Value& stored) const {
  const std::optional<double> fetch_time = stored["ptoken_fetch_time"].number();
  return fetch_time && json::decode(stored["ptoken"].text()).has("userId") &&
         Seconds(use<ServerTime>().time()) - Seconds(*fetch_time) < kReuseTime;
}

void AppleLogin::logout(const Value& /*manual*/) {
  current_user_.remove();
  sign_out();
}

bool AppleLogin::login_fail(const Value& /*status*/, const Value& /*last_login_params*/,
                            const Callback& /*fail_cb*/) {
  if (!on_ios()) return false;
  current_user_.remove();
  if (!std::exchange(is_reusing_, false)) return false;
  sign_in();
  return true;
}

void AppleLogin::on_signed_in(const Value& info, const Value& ext_params) {
  const Value authorisation = map();
  for (const std::string_view field :
       {"userId", "identityToken", "authorizationCode", "fullName", "email", "realNameStatus", "bundleID"}) {
    authorisation.set(field, ext_params[field]);
  }
  const std::string ptoken = json_text(authorisation);
  current_user_.set(
      merge_helper(info, map({{"ptoken", ptoken}, {"ptoken_fetch_time", use<ServerTime>().time()}})));
  report_login({{"ptoken", ptoken}});
}

}  // namespace vuvodez
