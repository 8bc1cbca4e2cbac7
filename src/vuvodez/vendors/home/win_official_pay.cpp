#include "vuvodez/vendors/home/win_official_pay.h"

#include <memory>

#include "vuvodez/account/user_center/protocol.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/purchase_progress.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/webview/web.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_win_official_pay#";
constexpr std::string_view kOfficialPlatform = "998233";
constexpr std::string_view kResultMessage = "win_pay_center_pay_result";
constexpr std::string_view kOrderSource = "pc";
constexpr int kOwnPayment = 1;
constexpr int kMinPageWidth = 450, kMinPageHeight = 400;
constexpr double kCentsPerUnit = 100;

Value failure(const Value& code, const Value& msg) { return map({{"code", code}, {"msg", msg}}); }

}  // namespace

WinOfficialPay::WinOfficialPay(Sdk& sdk)
    : Vendor(sdk, "WIN_OFFICIAL_PAY", operations_of<WinOfficialPay>(), {Ability::kPay}) {
  base_url_ = settings().pc_pay_url;
}

void WinOfficialPay::select_base_url() {
  const std::string env = env_.is_nil() ? use<Init>().env() : to_text(env_);
  base_url_ = env == ENV::DEBUG ? settings().pc_pay_debug_url : settings().pc_pay_url;
  use<UserCenterProtocol>().set_url_base_with_type(UserCenterProtocol::SERVICE_TYPE::QK_PAY, base_url_);
}

void WinOfficialPay::set_env(const Value& env) {
  env_ = env;
  select_base_url();
}

// The channel adapter's `uni_init` may come first: the first `init` still chooses the environment's
// payment centre and follows logins, or the products would never be known.
void WinOfficialPay::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  if (!follows_login_) {
    select_base_url();
    use<Topics>().subscribe(topic::quarvel::LOGIN, on_login_);
    follows_login_ = true;
  }
  is_initialised_ = true;
  cb(true);
}

bool WinOfficialPay::uni_init() {
  if (!is_initialised_) {
    use<UserCenterProtocol>().set_url_base_with_type(UserCenterProtocol::SERVICE_TYPE::QK_PAY, base_url_);
    is_initialised_ = true;
  }
  return true;
}

// --- Products ---

// --- Payment ---

bool WinOfficialPay::handled() const {
  const bool is_handled =
      on_windows() && to_text(use<Session>().USER_INFO.get("platform")) == kOfficialPlatform;
  use<Log>().warn(kTag, "handled: ", is_handled);
  return is_handled;
}

bool WinOfficialPay::supports(Ability ability) const { return handled() && Vendor::supports(ability); }

void WinOfficialPay::pay(const Value& product_id, const Value&, const Value& order_id, const Value&,
                         const Value&) {
  const Value product = products_.require_product(product_id);
  const Value pay_params = map({{"cpOrderId", order_id},
                                {"amount", product["money"]},
                                {"moneyType", product["money_type"]},
                                {"payProductID", product["product_id"]},
                                {"payProductName", product["product_desc"]},
                                {"payProductDescribe", product["product_desc"]},
                                {"payCallbackURL", use<Gateway>().quarvel_url("/notify/kesgames")},
                                {"payCallbackParams", ""}});
  uni_pay(order_id, pay_params,
          [this](bool ok, const Value& id, const Value& ext) { opt_.pay_listener(ok, id, ext); });
}

void WinOfficialPay::uni_pay(const Value& order_id, const Value& given_params, Callback cb) {
  const Value pay_params = table_or_empty(given_params);
  const Value role = use<Session>().PLAYER_INFO.get();
  const Value data = map({{"token", use<Session>().USER_INFO.get("ptoken")},
                          {"cpOrderId", pay_params["cpOrderId"]},
                          {"amount", pay_params["amount"]},
                          {"productInfo", map({{"productId", pay_params["payProductID"]},
                                               {"productName", pay_params["payProductName"]},
                                               {"productDetail", pay_params["payProductDescribe"]}})},
                          {"callbackUrl", pay_params["payCallbackURL"]},
                          {"cpOrderParam", pay_params["payCallbackParams"]},
                          {"payType", kOwnPayment},
                          {"orderSrc", kOrderSource},
                          {"roleInfo", map({{"roleId", role["player_id"]},
                                            {"roleName", role["player_name"]},
                                            {"serverId", role["server_id"]}})}});
  const Callback finish = [order_id, cb](bool ok, const Value& code, const Value& msg) {
    if (ok) {
      cb(true, order_id, map());
    } else {
      cb(false, order_id, failure(code, msg));
    }
  };
  // The centre's order ends with the account that made it: after a logout no page opens for it, and the
  // gateway's order hears the cut-off.
  SessionScope& scope = use<SessionScope>();
  const Value cut_off = SessionScope::cut_off_body("pay");
  const int64_t hold =
      scope.hold(scope.mark(), cb, {false, order_id, failure(cut_off["code"], cut_off["message"])});
  use<UserCenterProtocol>().post(
      UserCenterProtocol::SERVICE::GWPC_ORDER_CREATE, data,
      [this, pay_params, finish, hold](bool ok, const Value& data_or_code, const Value& msg,
                                       const Value& refusal) {
        if (!use<SessionScope>().release(hold)) return;
        if (ok) {
          const Value reply = table_or_empty(data_or_code);
          pay_params.set("cpOrderId", reply["qkOrderId"]);
          if (reply["callbackUrl"].has_text()) return open_page(reply["callbackUrl"], pay_params, {}, finish);
          finish(false, CHANNEL_ERROR_CODE::CHANNEL_WIN_PAY_PAGE_INVALID, "支付页面地址无效");
          return;
        }
        use<Log>().warn(kTag, "order refused, code: ", data_or_code, ", msg: ", msg);
        if (refusal["callbackUrl"].has_text()) {
          refusal.set("code", data_or_code);
          refusal.set("msg", msg);
          return open_page(refusal["callbackUrl"], pay_params, refusal, finish);
        }
        finish(false, data_or_code, msg);
      });
}

void WinOfficialPay::open_page(const Value& url, const Value& pay_params, const Value& refusal,
                               const Callback& finish) {
  const Value startup = map({{"product_info", pay_params},
                             {"cp_order_id", pay_params["cpOrderId"]},
                             {"order_amount", read_finite(pay_params["amount"]).value_or(0) / kCentsPerUnit},
                             {"product_name", pay_params["payProductName"]},
                             {"pay_error_data", refusal}});
  const Value options =
      map({{"hide_close_btn", true}, {"min_width", kMinPageWidth}, {"min_height", kMinPageHeight}});
  const auto last_result = std::make_shared<Value>();
  use<FacadeServices>().open_webview_with_options(
      url, Value(settings().pc_pay_hosts), startup, options,
      [this, last_result, options](const Value& message) {
        if (message["args"]["type"] != kResultMessage) {
          return use<Log>().debug(kTag, "page message: ", message["args"]["type"]);
        }
        // Another page that the host hears may post a result too; only the payment's own page decides.
        if (!is_message_of(message, options)) return use<Log>().warn(kTag, "a pay result from another page");
        *last_result = table_or_empty(message["args"]["params"]);
      },
      [last_result, finish] {
        const Value result = *last_result;
        if (result.is_nil()) {
          finish(false, OFFICIAL_ERR_CODES::CODE_PAY_CANCEL, "pay cancelled");
        } else if (result["orderStatus"] == static_cast<int>(H5_PAY_STATE::SUCCESS)) {
          finish(true);
        } else {
          finish(false, result["serverCode"], result["msg"]);
        }
      });
}

void WinOfficialPay::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.function("set_env", &WinOfficialPay::set_env);
  exports.function("uni_init", &WinOfficialPay::uni_init);
  exports.function("check_products", &WinOfficialPay::check_products);
  exports.function("handled", &WinOfficialPay::handled);
  exports.function("uni_pay", &WinOfficialPay::uni_pay);
  exports.constant("ENV", map({{"DEBUG", ENV::DEBUG}, {"RELEASE", ENV::RELEASE}}));
  exports.constant("H5_PAY_STATE", map({{"DEFAULT", 0}, {"SUCCESS", 1}, {"EXPIRED", 2}, {"FAILED", 3}}));
}

}  // namespace vuvodez
