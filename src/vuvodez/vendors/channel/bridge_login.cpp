/*
 * Runs a sign-in that takes place on the native side of the bridge and turns its reports into
 * calls on the listeners in the vendor options. init keeps the options and then registers for
 * reports under the adapter's type name. sign_in and sign_out only send a request; the outcome
 * comes back through on_signed_in, on_sign_in_failed or on_signed_out. On Windows no request is
 * sent and the outcome is produced on the spot.
 */
#include "vuvodez/vendors/channel/bridge_login.h"

#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {

Value login_not_supported() {
  return map({{"code", OFFICIAL_ERR_CODES::CODE_LOGIN_NOT_SUPPORT}, {"msg", "Not Support"}});
}

void BridgeLoginVendor::init(const VendorOptions& opt, const Callback& cb) {
  // The report handlers call through opt_, so it is filled before they are registered.
  opt_ = opt;
  follow_login_reports();
  cb(true);
}

void BridgeLoginVendor::login(const Value& /*ext*/) { sign_in(); }

void BridgeLoginVendor::logout(const Value& /*manual*/) { sign_out(); }

bool BridgeLoginVendor::is_access_token_invalid(const Value& status) {
  return status == gateway_status::kVendorTokenRefused || status == UserCenter::ERR_SERVER_THIRD_PART;
}

Zuvoze& BridgeLoginVendor::bridge() const { return use<Zuvoze>(); }

void BridgeLoginVendor::cast(std::string_view code, const Value& params) const {
  bridge().cast(type_name(), code, table_or_empty(params));
}

void BridgeLoginVendor::follow_login_reports() {
  // The lambdas hold a bare `this`, so the adapter has to outlive every report the bridge may
  // still deliver.
  bridge().register_login_listener(
      type_name(), [this](bool succ, const Value& info, const Value& ext_params) {
        succ ? on_signed_in(info, ext_params) : on_sign_in_failed(info, ext_params);
      });
  bridge().register_logout_listener(type_name(),
                                    [this](const Value& ext_params) { on_signed_out(ext_params); });
}

void BridgeLoginVendor::sign_in(const Value& params) {
  if (on_windows()) return opt_.auth_listener(false, login_not_supported());
  bridge().login(type_name(), params);
}

void BridgeLoginVendor::sign_out() {
  // Goes through the virtual on_signed_out with an empty record, so that a derived class's own
  // logout bookkeeping also runs on a PC.
  if (on_windows()) return on_signed_out(map());
  bridge().logout(type_name());
}

Value BridgeLoginVendor::outsource(std::initializer_list<Field> fields) const {
  return merge_helper(map({{"platform", type_name()}, {"guest", false}}), map(fields));
}

void BridgeLoginVendor::report_login(std::initializer_list<Field> fields) const {
  opt_.auth_listener(true, outsource(fields), map());
}

void BridgeLoginVendor::on_sign_in_failed(const Value& failure, const Value& /*ext_params*/) {
  opt_.auth_listener(false, failure);
}

void BridgeLoginVendor::on_signed_out(const Value& ext_params) { opt_.logout_listener(ext_params); }

}  // namespace vuvodez
