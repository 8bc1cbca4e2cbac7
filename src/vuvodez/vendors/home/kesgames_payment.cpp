// The payment road of `vendors.kesgames`.
#include <algorithm>

#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/vendors/home/channel_messages.h"
#include "vuvodez/vendors/home/kesgames.h"
#include "vuvodez/vendors/home/win_official_pay.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_kesgames#pay";
constexpr Seconds kResultTimeout = 300s;
// The store's products of a cloud-play phone package bear this suffix.
constexpr std::string_view kCloudSuffix = ".cloud_mivo";
constexpr int kConsumable = 1;

constexpr int PAY_FAILED_NOT_REALNAME = -10001;
constexpr int PAY_FAILED_LIMITED = -10002;

// The key of an order id, "" for none: a channel may send it as a number, and sends nothing on a cancel.
// Anything else names no order.
std::string order_key(const Value& order_id) { return read_key(order_id).value_or(""); }

}  // namespace

void Kesgames::pay(const Value& product_id, const Value& /*count*/, const Value& order_id,
                   const Value& /*body*/, const Value& /*override_options*/) {
  use<Log>().tips(kTag, "If you get a payment error");
  const Value pay_params = build_pay_params(product_id, order_id);
  state().pay_params = pay_params;
  if (on_android()) await_android_result(order_id);
  if (!on_windows()) return use<Zuvoze>().pay(kKesgamesChannel, order_id, pay_params);

  WinOfficialPay& centre = use<WinOfficialPay>();
  if (!centre.is_support_ability({Ability::kPay})) {
    return opt_.pay_listener(
        false, order_id,
        map({{"code", QUARVEL_ERROR_CODE::QUARVEL_ERROR_PAY_NOT_SUPPORT}, {"msg", "暂不支持支付"}}));
  }
  centre.uni_pay(order_id, pay_params,
                 [this](bool succ, const Value& id, const Value& ext) { handle_pay_result(succ, id, ext); });
}

Value Kesgames::build_pay_params(const Value& product_id, const Value& order_id) {
  const Value product = products_.require_product(product_id);
  const bool is_cloud_phone =
      on_ios() && use<PackageInfo>().get_pkg_info()[PKG_INFO_KEY::KEY_CLOUD_GAME_MODE] == CLOUD_MODE::MOBILE;
  Value amount = product["money"];
  if (on_ios()) amount = read_finite(amount).value_or(0) / 100;

  return map({{"cpOrderId", order_id},
              {"amount", amount},
              {"moneyType", product["money_type"]},
              {"payProductID", is_cloud_phone ? Value(concat(product_id, kCloudSuffix)) : product_id},
              {"payProductName", product["product_desc"]},
              {"payProductDescribe", product["product_desc"]},
              {"payProductType", product["product_type"].or_else(kConsumable)},
              {"payCallbackURL", use<Gateway>().quarvel_url("/notify/kesgames")},
              {"payCallbackParams",
               is_cloud_phone ? json::encode(map({{"cloudSuffix", kCloudSuffix}})) : std::string()}});
}

// Android reports nothing of a payment that the player abandons in the channel SDK.
void Kesgames::await_android_result(const Value& order_id) {
  pending_orders_.push_back(order_key(order_id));
  const Seconds timeout = read_duration(
      use<ConfigCenter>().record(NAMESPACE::VUVODEZ_BIZ)["config"]["time_config"]["pay_callback_time_out"],
      kResultTimeout);
  use<Timer>().once(timeout, [this, order_id] {
    const auto pending = std::find(pending_orders_.begin(), pending_orders_.end(), order_key(order_id));
    if (pending == pending_orders_.end()) return;
    pending_orders_.erase(pending);
    settled_orders_.add(order_key(order_id));
    opt_.pay_listener(false, order_id,
                      map({{"ext", map({{"code", CHANNEL_ERROR_CODE::CHANNEL_PAY_TIMEOUT}})}}));
  });
}

// The gateway order that an Android result settles, or nothing when it is not to be reported. Each order is
// reported once; a result that names no waiting order (the channel's own id, or none on a cancel) settles
// the newest one.
std::optional<std::string> Kesgames::settle_android_result(const Value& order_id) {
  const std::string id = order_key(order_id);
  std::string settled;
  if (const auto pending = std::find(pending_orders_.begin(), pending_orders_.end(), id);
      !id.empty() && pending != pending_orders_.end()) {
    pending_orders_.erase(pending);
    settled = id;
  } else if (settled_orders_.contains(id)) {
    use<Log>().warn(kTag, "dropped a repeated result of order ", id);
    return std::nullopt;
  } else if (!pending_orders_.empty()) {
    settled = pending_orders_.back();
    pending_orders_.pop_back();
  } else {
    if (!id.empty()) {
      use<Log>().warn(kTag, "dropped the result of an unknown order ", id);
      return std::nullopt;
    }
    return id;
  }
  settled_orders_.add(settled);
  return settled;
}

void Kesgames::handle_pay_result(bool succ, const Value& given_order_id, const Value& ext_params) {
  Value order_id = given_order_id;
  if (on_android()) {
    const std::optional<std::string> settled = settle_android_result(order_id);
    if (!settled) return;
    if (order_key(order_id).empty()) order_id = *settled;
  }
  if (succ) return opt_.pay_listener(true, order_id, ext_params);

  const Value failure = table_or_empty(ext_params);
  if (!failure["ext"].is_table()) failure.set("ext", map());
  if (on_windows() || !report_coded_failure(order_id, failure)) opt_.pay_listener(false, order_id, failure);
}

// The failures whose codes the channel SDK hides in its text.
bool Kesgames::report_coded_failure(const Value& order_id, const Value& failure) {
  const Value ext = failure["ext"];
  if (on_ios()) {
    const std::optional<DescribedError> error = last_described_error(text_of(ext["msg"]));
    if (!error) return false;
    const int code = error->code == "UN_CERTIFICATION"       ? PAY_FAILED_NOT_REALNAME
                     : error->code == "UNDER_AGE_OVER_LIMIT" ? PAY_FAILED_LIMITED
                                                             : 0;
    if (code == 0) return false;
    ext.set("code", code);
    ext.set("msg", error->message);
  } else {
    const std::string message = text_of(failure["msg"]);
    const std::optional<std::string> code = code_in_parentheses(message);
    if (!code) return false;
    ext.set("code", *code);
    ext.set("msg", message);
  }
  opt_.pay_listener(false, order_id, failure);
  return true;
}

void Kesgames::describe_payment(Exports& exports) {
  exports.constant("PAY_FAILED_NOT_REALNAME", PAY_FAILED_NOT_REALNAME);
  exports.constant("PAY_FAILED_LIMITED", PAY_FAILED_LIMITED);
  exports.function("check_products", &Kesgames::check_products);
  exports.function("handle_pay_result", &Kesgames::handle_pay_result);
  exports.variable("product_infos", Callback([this] { return products_.products(); }));
  exports.variable("pay_inited", Callback([this] { return products_.is_ready(); }));
  exports.variable("products_request_times", Callback([this] { return products_.request_times(); }));
  exports.variable("pay_params", Callback([this] { return state().pay_params; }));
  exports.variable("g_quarvel_pay_callback_table",
                   Callback([this] { return Value(std::vector<std::string>(pending_orders_)); }));
}

}  // namespace vuvodez
