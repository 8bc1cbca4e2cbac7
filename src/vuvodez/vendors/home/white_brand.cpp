#include "vuvodez/vendors/home/white_brand.h"

#include "vuvodez/account/user_center/protocol.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/device_id/device_id.h"
#include "vuvodez/vendors/device_id/kesgames_device_id.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_kesgames_white_brand#";
constexpr std::string_view kAccount = UserCenterProtocol::SERVICE_TYPE::ACCOUNT_CENTER;
constexpr std::string_view kNoticeTitle = "温馨提示";
constexpr std::string_view kNoticeText =
    "因部分系统数据权限限制，卸载游戏app或清除数据，会导致您的游戏数据丢失。";

}  // namespace

KesgamesWhiteBrand::KesgamesWhiteBrand(Sdk& sdk)
    : AccountVendor(sdk, "KESGAMES_WHITE_BRAND", operations_of<KesgamesWhiteBrand>(), {Ability::kAccount}) {}

void KesgamesWhiteBrand::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  const Value entry = table_or_empty(use<Config>().get_vendor_config("KESGAMES_WHITE_BRAND"));
  use<UserCenterProtocol>().set_url_base_with_type(kAccount, entry["api_url_base"].has_text()
                                                                 ? entry["api_url_base"].text()
                                                                 : settings().white_brand_api_url);
  if (const Value stored = si_.get(); stored.has_text()) {
    hand_on(stored);
    cb(true);
    return;
  }
  use<UserCenterProtocol>().post(UserCenterProtocol::SERVICE::SYS_DEVICE_INIT, map(),
                                 [this, cb](bool ok, const Value& data_or_code, const Value& msg) {
                                   const Value si = data_or_code["si"];
                                   if (!ok) {
                                     cb(false, data_or_code, msg);
                                   } else if (!si.has_text()) {
                                     cb(false, CHANNEL_ERROR_CODE::CHANNEL_GUEST_SI_EMPTY, "si is empty");
                                   } else {
                                     si_.set(si);
                                     hand_on(si);
                                     cb(true);
                                   }
                                 });
}

void KesgamesWhiteBrand::hand_on(const Value& si) {
  use<KesgamesDeviceId>().set_si(si);
  use<UserCenterProtocol>().set_si(si.text());
}

void KesgamesWhiteBrand::exec_login(Callback cb) {
  use<DeviceId>().get_token([this, cb](const Value& token) {
    if (!use<DeviceId>().current_token_has_risk() || risk_notice_shown_.get() == "true") {
      return guest_login(token, cb);
    }
    use<Modal>().alert(kNoticeTitle, kNoticeText, [this, token, cb] {
      guest_login(token, cb);
      risk_notice_shown_.set("true");
    });
  });
}

void KesgamesWhiteBrand::guest_login(const Value& token, const Callback& cb) {
  use<UserCenterProtocol>().post(
      UserCenterProtocol::SERVICE::GUEST_LOGIN, map({{"ultoToken", token}}),
      [this, cb](bool ok, const Value& data_or_code, const Value& msg, const Value& data) {
        if (!ok) {
          use<Log>().warn(kTag, "guest login failed: ", data_or_code, ", ", msg);
          cb(false, data_or_code, msg, data);
        } else if (!data_or_code.is_table()) {
          cb(false, GLOBAL_QUARVEL_ERROR_CODE::GLOBAL_QUARVEL_RESP_BODY_INVALID, "body is empty");
        } else {
          cb(true, data_or_code["skyrelToken"], data_or_code);
        }
      });
}

void KesgamesWhiteBrand::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.function("exec_login", &KesgamesWhiteBrand::exec_login);
  exports.function("exec_logout", &KesgamesWhiteBrand::exec_logout);
}

}  // namespace vuvodez
