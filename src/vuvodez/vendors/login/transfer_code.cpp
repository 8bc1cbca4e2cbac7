#include "vuvodez/vendors/login/transfer_code.h"

#include <optional>

#include "vuvodez/core/exports.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/login/page_callback.h"
#include "vuvodez/vendors/official/official.h"
#include "vuvodez/vendors/vendor_proxy.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "qeta_acc#";

}  // namespace

TransferCodeLogin::TransferCodeLogin(Sdk& sdk)
    : AccountVendor(sdk, "QETA_LOGIN", operations_of<TransferCodeLogin>(), {Ability::kAccount}),
      query_(sdk, "QETA_QUERY", kTag) {}

void TransferCodeLogin::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  query_.get();
  use<Topics>().subscribe(topic::LOGIN_DONE, on_login_done_);
  cb(true);
}

bool TransferCodeLogin::can_auto_login() {
  return !use<Official>().get_last_login().empty() && query_.get()["access_token"].has_text();
}

// Without the umbrella's proxy nothing says what the login is for, so it counts as a login.
void TransferCodeLogin::login(const Value& /*ext*/) {
  const bool binding = opt_.proxy() && opt_.proxy()->proxy_login_type == "bind";
  if (!binding && can_auto_login()) return report(query_.get()["access_token"]);
  waiting_.start();
}

void TransferCodeLogin::on_login_done(const Value& message) {
  const std::optional<PageCallback> callback = PageCallback::of_message(settings(), message, "qeta_login");
  if (!callback || callback->query.empty()) return;
  if (!waiting_.take()) return use<Log>().warn(kTag, "a callback address while no login waits, ignored");
  if (!callback->access_token().truthy()) return opt_.auth_listener(false, callback->failure());
  if (callback->is_complete()) {
    query_.set(callback->query);
  } else {
    use<Log>().warn(kTag, "callback address without nonce or state, nothing kept");
  }
  report(callback->access_token());
}

void TransferCodeLogin::report(const Value& access_token) const {
  opt_.auth_listener(true, map({{"ptoken", access_token}, {"platform", type_name()}}), map());
}

bool TransferCodeLogin::login_fail(const Value& status, const Value& last_login_params,
                                   const Callback& /*fail_cb*/) {
  if (is_access_token_invalid(status, last_login_params)) query_.remove();
  return false;
}

void TransferCodeLogin::logout(const Value& /*manual*/) {
  waiting_.cancel();
  query_.remove();
  opt_.logout_listener(map());
}

void TransferCodeLogin::describe(Exports& exports) {
  AccountVendor::describe(exports);
  exports.function("is_access_token_invalid", &is_access_token_invalid);
}

}  // namespace vuvodez
