#include "vuvodez/vendors/home/platform_login_vendor.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kChannel = "KESGAMES";

}  // namespace

PlatformLoginVendor::PlatformLoginVendor(Sdk& sdk, std::string type_name, VendorOps operations,
                                         std::string_view log_tag, RefusalLevel refusal_level)
    : AccountVendor(sdk, std::move(type_name), operations, {Ability::kAccount}),
      log_tag_(log_tag),
      refusal_level_(refusal_level) {}

void PlatformLoginVendor::refuse(std::string_view what) {
  if (refusal_level_ == RefusalLevel::kWarn) return use<Log>().warn(log_tag_, what, ": not a function");
  use<Log>().debug(log_tag_, what, ": not a function");
}

void PlatformLoginVendor::set_qk_login_function(const Value& cb) {
  if (!cb.is_callback()) return refuse("set_qk_login_function");
  platform_login_ = cb.callback();
}

void PlatformLoginVendor::set_auth_listener(const Value& cb) {
  if (!cb.is_callback()) return refuse("set_auth_listener");
  auth_listener_ = cb.callback();
}

void PlatformLoginVendor::platform_login(const Value& params, Callback on_login) {
  if (!platform_login_) return use<Log>().error(log_tag_, "no platform login function, the login is lost");
  SessionScope& scope = use<SessionScope>();
  platform_login_(params, scope.guard(scope.mark(), std::move(on_login), SessionScope::Bound::kSignIn));
}

Value PlatformLoginVendor::outsource(const Value& platform, const Value& ptoken, const Value& pid) {
  return map({{"platform", platform},
              {"with", kChannel},
              {"ptoken", ptoken},
              {"pid", pid},
              {"guest", false},
              {"ext", map()}});
}

Value PlatformLoginVendor::refusal(const Value& body) {
  return map({{"code", body["code"]}, {"msg", body["message"].or_else("")}});
}

void PlatformLoginVendor::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.function("set_qk_login_function", &PlatformLoginVendor::set_qk_login_function);
  exports.function("set_auth_listener", &PlatformLoginVendor::set_auth_listener);
}

}  // namespace vuvodez
