/*
 * Each object answers one caller through its callback, whatever way the page ends. Messages are
 * sorted by type; most of the known ones settle the popup at once, while a success may first need
 * a report to the account centre. A flag is raised as soon as an outcome is fixed, and from then
 * on further messages and the close are ignored. A page that is closed without an outcome ends as
 * unverified, and what the caller then hears depends on the popup's type and on whether it could
 * be closed. Statistics and quality logs are sent along the way.
 */
#include "vuvodez/account/realname/popup.h"

#include <string>
#include <utility>

#include "vuvodez/account/realname/page_addresses.h"
#include "vuvodez/account/realname/popup_handler.h"
#include "vuvodez/account/user_center/account_gateway.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/home/kesgames_commands.h"
#include "vuvodez/vendors/home/kesgames_pages.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez {
namespace {

using namespace POPUP_TYPE;
using namespace REALNAME_RESULT;
using namespace USERCENTER_REALNAME_STATUS;

// "Force" is a page that cannot be closed.
namespace REALNAME_STAT_BIZID {
constexpr std::string_view REALNAME_STAT_FORCE = "211001";
constexpr std::string_view REALNAME_STAT_FORCE_RESULT = "211002";
constexpr std::string_view REALNAME_STAT_NOT_FORCE = "211003";
constexpr std::string_view REALNAME_STAT_NOT_FORCE_CLOSE = "211004";
constexpr std::string_view REALNAME_STAT_NOT_FORCE_RESULT = "211005";
}  // namespace REALNAME_STAT_BIZID
using namespace REALNAME_STAT_BIZID;

constexpr std::string_view kBizShown = "2", kBizClosed = "3", kBizVerified = "4";
constexpr std::string_view kBizYes = "1", kBizNo = "0";
constexpr std::string_view kResultAction = "mivo_realname_result";
constexpr std::string_view kRealnameMessage = "msg_realname", kPaymentAppMessage = "kespayAuth";
// Stands in for a status that is missing or is neither text nor number; it travels on as the text
// "-1".
constexpr int kNoStatus = -1;

// Nil when the last login has no vendor in the registry.
Value ptoken_of_last_login(Sdk& sdk) {
  Vendor* vendor = sdk.use<VendorRegistry>().get(sdk.use<Gateway>().get_last_login());
  return vendor ? vendor->get_auth_info()["ptoken"] : Value();
}

}  // namespace

Popup::Popup(Sdk& sdk, int64_t type, bool can_close, Callback cb)
    : sdk_(sdk), type_(type), can_close_(can_close), cb_(std::move(cb)) {}

void Popup::on_opened() const {
  // Other types, the overseas page among them, are not counted as shown.
  if (type_ != TYPE_REALNAME && type_ != TYPE_ANTI_ADDICTION) return;
  count(can_close_ ? REALNAME_STAT_NOT_FORCE : REALNAME_STAT_FORCE, kBizShown, kBizYes);
}

void Popup::on_message(const Value& message) {
  // The outcome is given, or on its way: a page that posts again would answer a second time.
  if (is_handled_) return sdk_.use<Log>().warn(kPopupTag, "a message after the page's outcome dropped");
  const Value args = message["args"];
  const Value type = args["type"];
  // Only a text or a number is a status: a record of the page's would become its address as text.
  const Value given = args["params"]["status"];
  const std::string status = to_text(given.is_text() || given.is_number() ? given : Value(kNoStatus));
  if (type == kRealnameMessage) {
    // This may leave the popup open to further messages, since a failed attempt is not an outcome.
    on_realname_status(status, args["params"]);
  } else if (type == "msg_login_intercept") {
    log_message("mv_realname_status_intercept", type, status);
    settle(status);
  } else if (type == "msg_exit_login") {
    // Leaving the login counts as a close of the page, because the popup is settled here and
    // on_closed() will then return early.
    if (type_ == TYPE_REALNAME) count_close();
    log_message("mv_realname_status_exit_login", type);
    settle(STATUS_UNCOMPLETE);
  } else if (type == "bind_succ" || (type == "logout" && type_ != TYPE_REALNAME)) {
    // Stored before settle(), so the caller's callback already runs with the new state.
    sdk_.use<KesgamesPages>().set_ov_guest_bind_state();
    log_message("mv_realname_status_bind_relogin", type);
    settle(STATUS_COMPLETE_BIND_PHONE);
  } else if (type == kPaymentAppMessage) {
    // Does not settle anything: the page gets the app's answer and reports its own status later.
    authorise_with_payment_app(args["authInfo"], message["cbid"]);
  }
}

void Popup::on_closed() const {
  // A report may still be under way here; its reply will answer the caller, so the close must not.
  if (is_handled_) return;
  if (type_ == TYPE_REALNAME) count_close();
  sdk_.use<QualityLog>().commit_action_main("mv_realname_web_close", type_, can_close_);
  // The handler also comes here without a page ever having been opened, when there is no address,
  // so that its caller still gets an answer.
  end_unverified(QUARVEL_ERROR_CODE::QUARVEL_ERROR_REALNAME_CANCELLED);
}

void Popup::on_realname_status(std::string_view status, const Value& params) {
  if (status == STATUS_SUCCESS) {
    // The overseas page's success goes to the caller as it stands; other types pass through the
    // account's real-name state and, as a rule, a report.
    is_overseas() ? settle(status) : on_verified(params);
  } else if (status == STATUS_LOGIN_STATUS_INVALID) {
    log_message("mv_realname_status_login_invalid", kRealnameMessage);
    settle(STATUS_UNCOMPLETE);
  } else if (status == STATUS_REALNAME_CLOSED_BY_USER) {
    // end_unverified() does not raise the flag itself. Without this line the page's own close
    // would follow and call the caller a second time.
    is_handled_ = true;
    if (!is_overseas()) count_close();
    log_message("mv_realname_status_close_by_user", kRealnameMessage);
    end_unverified(status);
  } else {
    // The flag stays down, so the player can try again on the same page, and a later message or
    // the close decides.
    if (!is_overseas()) count_verification(false);
    log_message("mv_realname_status_other_result", kRealnameMessage);
  }
}

void Popup::on_verified(const Value& params) {
  // Raised before the report goes out rather than when it returns, so closing the page meanwhile
  // does not turn a success into a cancellation.
  is_handled_ = true;
  sdk_.use<RealnameInfo>().update_realname_status(REALNAME_STATUS::SUCCESS);
  count_verification(true);
  // Only an explicit false skips the report; a message without this field asks for one. Without a
  // report, the page's own realNameInfo has to prove the success.
  if (!params["report"].is_false()) return realname_status_report();

  const Value info = params["realNameInfo"];
  if (info.truthy()) sdk_.use<RealnameInfo>().set_realname_info(info);
  confirm(info);
}

void Popup::realname_status_report() {
  // The web window may let go of the popup before the reply arrives, so the reply holds a
  // reference of its own. This needs a popup owned by a shared_ptr, as show_webview() makes it.
  auto on_reply = [this, alive = shared_from_this(), account = sdk_.use<RealnameInfo>().account()](
                      bool ok, const Value& data_or_code, const Value& message) {
    if (!ok) {
      sdk_.use<Log>().warn(kPopupTag, "the report failed, code: ", data_or_code, ", msg: ", message);
      return end_unverified(data_or_code);
    }
    const Value info = data_or_code["realNameInfo"];
    // A record that arrives after a change of account is not stored, but the caller is still
    // answered from it.
    if (info.truthy() && account.is_current()) sdk_.use<RealnameInfo>().set_realname_info(info);
    confirm(info);
  };
  sdk_.use<AccountGateway>().post(AccountGateway::SERVICE::REALNAME_INFO_REPORT,
                                  map({{"token", ptoken_of_last_login(sdk_)}}), on_reply);
}

void Popup::confirm(const Value& realname_info) const {
  // The status in the record decides, not the page's word: an empty record or another status ends
  // as unverified even after a success message.
  if (realname_info["realNameStatus"] != REALNAME_STATUS::SUCCESS) {
    return end_unverified(QUARVEL_ERROR_CODE::QUARVEL_ERROR_REALNAME_REPORT_RESULT_INVALID);
  }
  cb_(STATUS_COMPLETE_WITH_REALNAME_SUCC);
  sdk_.use<QualityLog>().commit_action_main(kResultAction, {}, true);
}

void Popup::authorise_with_payment_app(const Value& auth_info, const Value& cbid) {
  // iOS gets a web address built from the text, while the other systems pass the text on
  // unchanged.
  const std::string request = sdk_.os() == Os::kIos
                                  ? sdk_.use<PageAddresses>().get_kes_ios_authinfo(auth_info.text())
                                  : auth_info.text();
  sdk_.use<KesgamesCommands>().kes_auth(
      request, [this, alive = shared_from_this(), cbid](bool ok, const Value& result) {
        // On a refusal, or when the message had no callback id, the page is told nothing and the
        // popup stays as it was.
        if (!ok || !cbid.truthy()) return;
        sdk_.use<WebView>().callback_js(cbid, result);
        log_message("mv_realname_status_kes_auth_ret", kPaymentAppMessage);  // The result is a credential.
      });
}

void Popup::settle(const Value& result) {
  // Raised before the callback, so a message that comes in while the caller is still running is
  // dropped.
  is_handled_ = true;
  cb_(result);
}

// One ending for failures, refusals and closes. A closable page answers
// STATUS_COMPLETE_WITH_REALNAME_FAILED, which the popup handler takes as leave to stay; one that
// cannot be closed answers STATUS_UNCOMPLETE, which makes show_popup_with_config() log the player
// out. `code` reaches only the log, and only in that last case.
void Popup::end_unverified(const Value& code) const {
  QualityLog& quality = sdk_.use<QualityLog>();
  if (is_overseas()) {
    cb_(STATUS_REALNAME_CLOSED_BY_USER);
    quality.commit_action_main(kResultAction, type_, false);
  } else if (can_close_) {
    cb_(STATUS_COMPLETE_WITH_REALNAME_FAILED);
    quality.commit_action_main(kResultAction, STATUS_COMPLETE_WITH_REALNAME_FAILED, true);
  } else {
    cb_(STATUS_UNCOMPLETE);
    quality.commit_action_main(kResultAction, code, false);
  }
}

bool Popup::is_overseas() const { return type_ == TYPE_OVERSEAS_REALNAME; }

void Popup::count(std::string_view bizid, std::string_view biztype, std::string_view bizresult) const {
  sdk_.use<Stat>().stat_bizid(bizid, biztype, bizresult, map({{STAT_KEY::IS_PRIORITY_HIGH, true}}));
}

void Popup::count_verification(bool has_passed) const {
  count(can_close_ ? REALNAME_STAT_NOT_FORCE_RESULT : REALNAME_STAT_FORCE_RESULT, kBizVerified,
        has_passed ? kBizYes : kBizNo);
}

void Popup::count_close() const {
  // A page that cannot be closed has no close figure, so nothing is sent for it.
  if (can_close_) count(REALNAME_STAT_NOT_FORCE_CLOSE, kBizClosed, kBizYes);
}

void Popup::log_message(std::string_view action, const Value& message_type, const Value& code) const {
  sdk_.use<QualityLog>().commit_action_main(action, type_, can_close_,
                                            map({{"msg", message_type}, {"code", code}}));
}

}  // namespace vuvodez
