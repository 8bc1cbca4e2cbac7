#include "vuvodez/vendors/login/qr_login.h"

#include <optional>

#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/login/page_callback.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "qr_login_acc#";

}  // namespace

QrLogin::QrLogin(Sdk& sdk) : AccountVendor(sdk, "QR_LOGIN", operations_of<QrLogin>(), {Ability::kAccount}) {}

void QrLogin::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  use<Topics>().subscribe(topic::LOGIN_DONE, on_login_done_);
  cb(true);
}

void QrLogin::login(const Value& /*ext*/) {
  use<Log>().debug(kTag, "call qrcode login");
  waiting_.start();
}

void QrLogin::on_login_done(const Value& message) {
  const std::optional<PageCallback> callback = PageCallback::of_message(settings(), message, "qr_login");
  if (!callback) return;
  if (!waiting_.take()) return use<Log>().warn(kTag, "a callback address while no login waits, ignored");
  if (!callback->is_complete()) {
    use<Log>().warn(kTag, "query error");
    return opt_.auth_listener(
        false, map({{"code", QR_LOGIN_ERROR_CODES::CODE_OAUTH_FAILED}, {"msg", PageCallback::kMalformed}}));
  }
  opt_.auth_listener(true, callback->login_result(type_name()), map());
}

void QrLogin::logout(const Value& /*manual*/) {
  waiting_.cancel();
  opt_.logout_listener(map());
}

}  // namespace vuvodez
