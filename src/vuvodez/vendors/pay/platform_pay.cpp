#include "vuvodez/vendors/pay/platform_pay.h"

#include <memory>
#include <optional>
#include <string>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/string_utils.h"
#include "vuvodez/vendors/registry.h"
#include "vuvodez/webview/web.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "win_overseas_pay#";
constexpr std::string_view kResultMessage = "win_pay_center_pay_result";
constexpr int kConsumable = 1;
constexpr int kMinPageWidth = 450, kMinPageHeight = 400;

// The `orderStatus` that the page reports.
enum class H5_PAY_STATE { DEFAULT, SUCCESS, FAILED, REFUND };

Value failure(const Value& code, const Value& msg) { return map({{"code", code}, {"msg", msg}}); }

// Nil when the page can open.
Value flaw_in(const PlatformPayment& payment, const Value& page_url) {
  using namespace OFFICIAL_ERR_CODES;
  if (!payment.product_id.truthy()) return failure(CODE_PAY_PRODUCT_ID_NOT_EXIST, "product id not exist");
  if (!payment.order_id.truthy()) return failure(CODE_PAY_ORDER_ID_NOT_EXIST, "order id not exist");
  if (!page_url.has_text()) return failure(CODE_PAY_WEB_URL_NOT_CONFIG, "pay h5 url not config");
  if (payment.local_params["product_info"].is_table()) return {};
  return failure(CODE_PAY_PRODUCT_NOT_EXIST, "pay product not exist");
}

Value pay_record(const PlatformPayment& payment) {
  const Value product = payment.local_params["product_info"];
  return map({{"cpOrderId", payment.order_id},
              {"qvOrderId", payment.local_params["qv_order_id"]},
              {"amount", product["money"]},
              {"showMoney", product["show_money"]},
              {"moneyType", product["money_type"]},
              {"payProductID", product["product_id"]},
              {"payProductName", product["product_desc"]},
              {"payProductDescribe", product["product_desc"]},
              {"payProductType", product["product_type"].or_else(kConsumable)}});
}

}  // namespace

void PlatformPayVendor::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.function("pay", [this](const Value& product_id, const Value& /*count*/, const Value& order_id,
                                 const Value& /*ext_info*/, const Callback& cb, const Value& local_params) {
    take_payment({product_id, order_id, local_params}, cb);
  });
}

// --- The payment page ---

PaymentPage::PaymentPage(Sdk& sdk)
    : PlatformPayVendor(sdk, "WIN_OVERSEAS_PAY", operations_of<PaymentPage>()) {}

void PaymentPage::take_payment(const PlatformPayment& payment, const Callback& cb) {
  const Value page_url = use<CdnConfig>().get_current_cdn_config()["render_center"]["payment"];
  if (const Value flaw = flaw_in(payment, page_url); flaw.truthy()) {
    cb(false, payment.local_params["qv_order_id"], flaw);
    return;
  }
  const std::optional<std::string> host = url::parse(page_url.text()).host;
  const Value options = map({{"hide_close_btn", false},
                             {"min_width", kMinPageWidth},
                             {"min_height", kMinPageHeight},
                             {"transparent", true}});
  const auto last_state = std::make_shared<Value>();
  use<FacadeServices>().open_webview_with_options(
      page_url, host ? list({*host}) : list(), startup_params(payment), options,
      // Another page that the host hears may post a result too; only the payment's own page decides.
      [last_state, options](const Value& message) {
        if (message["args"]["type"] == kResultMessage && is_message_of(message, options))
          *last_state = table_or_empty(message["args"]["params"]);
      },
      [this, last_state, order_id = payment.order_id, cb] { report_outcome(order_id, *last_state, cb); });
}

Value PaymentPage::startup_params(const PlatformPayment& payment) {
  const Value record = pay_record(payment);
  return map({{"product_info", record},
              {"cp_order_id", record["cpOrderId"]},
              {"qv_order_id", record["qvOrderId"]},
              {"order_amount", to_number(record["showMoney"])},
              {"product_name", record["payProductName"]},
              {"sysinfo_country", use<Config>().get_config(config_key::DISTRICT)},
              {"thirdparty_params", channel_params()}});
}

// A game that a channel's launcher started pays with the sign-in that it was started with.
Value PaymentPage::channel_params() {
  const Value launch_args = use<Config>().get_config(config_key::INIT_ARGS);
  Vendor* channel = use<VendorRegistry>().get(to_upper(launch_args["channel"].text()));
  if (!channel || !channel->has(VendorOp::check_args)) return map();
  return merge_helper(channel->check_args(launch_args),
                      map({{"type", use<Session>().USER_INFO.get("platform")}}));
}

void PaymentPage::report_outcome(const Value& order_id, const Value& last_state, const Callback& cb) {
  if (last_state.is_nil()) {
    cb(false, order_id, failure(OFFICIAL_ERR_CODES::CODE_PAY_CANCEL, "pay cancelled"));
  } else if (last_state["orderStatus"] == static_cast<int>(H5_PAY_STATE::SUCCESS)) {
    cb(true, order_id);
  } else {
    use<Log>().warn(kTag, "pay failed, code: ", last_state["serverCode"], ", msg: ", last_state["msg"]);
    cb(false, order_id, failure(last_state["serverCode"], last_state["msg"]));
  }
}

// --- The web shop ---

WebShop::WebShop(Sdk& sdk) : PlatformPayVendor(sdk, "VIROZAZIZ", operations_of<WebShop>()) {}

void WebShop::take_payment(const PlatformPayment& payment, const Callback& cb) {
  const Value player_id = use<Session>().PLAYER_INFO.get("player_id");
  if (!player_id.truthy() || !payment.product_id.truthy()) {
    cb(false, Value(), map());
    return;
  }
  std::string address =
      use<CdnConfig>().get_current_cdn_config()["shop_center"].text_or(settings().web_shop_url);
  address = url_append_params(address, "productId", url::escape(to_text(payment.product_id)));
  address = url_append_params(address, "playerId", url::escape(to_text(player_id)));
  use<Sysinfo>().open_url(address);
  cb(true);
}

}  // namespace vuvodez
