#include "vuvodez/gateway/payer_check.h"

#include "vuvodez/account/realname/popup_handler.h"
#include "vuvodez/account/realname/realname_info.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/vendors/home/kesgames.h"
#include "vuvodez/vendors/home/kesgames_config.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr int kRealnameFailed = -10003;
constexpr int kPhoneBound = -10004;
constexpr int kPhoneNotBound = -10005;

Value failure(int code, std::string_view message) {
  return map({{"code", code}, {"msg", message}, {"platform", kKesgamesChannel}});
}

bool applies(Sdk& sdk) {
  return sdk.os() == Os::kIos && sdk.use<KesgamesConfig>().is_for_orvani() &&
         sdk.use<Session>().USER_INFO.get("pinfo")["attach_info"]["payRealNameSwitch"].truthy();
}

void open_closable_page(Sdk& sdk, std::string_view page, const Callback& on_result) {
  sdk.use<PopupHandler>().handle_realname_pages(page, SCENE_TYPE::SCENE_BEFORE_CREATE_ORDER, true, on_result);
}

}  // namespace

void check_payer(Sdk& sdk, const Callback& cb) {
  const bool is_checked = applies(sdk);
  if (is_checked && sdk.use<Session>().is_sorcel_guest()) {
    open_closable_page(sdk, REALNAME_PAGE_TYPE::BIND_URL, [&sdk, cb](int result) {
      const bool is_bound = result == REALNAME_RESULT::STATUS_COMPLETE_BIND_PHONE;
      if (is_bound) sdk.use<Zuvoze>().logout(kKesgamesChannel);
      cb(false, is_bound ? failure(kPhoneBound, "支付前绑定手机成功")
                         : failure(kPhoneNotBound, "支付前绑定手机失败"));
    });
  } else if (is_checked && sdk.use<RealnameInfo>().get_realname_status() != REALNAME_STATUS::SUCCESS) {
    open_closable_page(sdk, REALNAME_PAGE_TYPE::REALNAME_URL, [cb](int result) {
      const bool is_verified = result == REALNAME_RESULT::STATUS_COMPLETE_WITH_REALNAME_SUCC;
      is_verified ? cb(true) : cb(false, failure(kRealnameFailed, "支付前实名失败"));
    });
  } else {
    cb(true);
  }
}

}  // namespace vuvodez
