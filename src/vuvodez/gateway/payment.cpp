#include "vuvodez/gateway/payment.h"

#include <algorithm>
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/listeners.h"
#include "vuvodez/gateway/orders.h"
#include "vuvodez/gateway/payer_check.h"
#include "vuvodez/gateway/purchase_progress.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/sign_in.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/channel_manager.h"
#include "vuvodez/vendors/home/kesgames.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {
namespace {

constexpr int kPayerRefused = 1;
constexpr int kProductNotFound = -1;
constexpr std::string_view kPayerCheckFailed = "充值失败";

// The key of a reported or created order id: nil or a table is no id, which is never a repeat.
std::string order_key(const Value& order_id) { return read_key(order_id).value_or(""); }

// Runs a step of a held payment. The game hears an argument error in it, and no cut-off afterwards.
template <typename Step>
void run_held(SessionScope& scope, int64_t hold, Step&& step) {
  try {
    step();
  } catch (const Error&) {
    scope.release(hold);
    throw;
  }
}

// The home market's orders carry no channel.
Value order_channel(Vendor& vendor, const Value& vendor_name) {
  const Value channel = vendor.has(VendorOp::vendor_channel) ? vendor.vendor_channel() : vendor_name;
  return channel == kKesgamesChannel ? Value() : channel;
}

}  // namespace

void Payment::pay(const Purchase& purchase) {
  require(static_cast<bool>(use<GatewayListeners>().pay), "register pay listener first");
  use<Topics>().publish(topic::quarvel::PAY_INVOKE);
  if (!use<Session>().USER_INFO.get("token").truthy()) {
    use<GatewayListeners>().pay(false, "", kPayerRefused, "need login!", map());
    return;
  }
  const int64_t now = sdk().wall_time();
  if (std::exchange(last_pay_invoke_time_, now) == now) return;

  SessionScope& scope = use<SessionScope>();
  const Value cut_off = SessionScope::cut_off_body("pay");
  const Callback on_cut_off = [this](const Value& code, const Value& message) {
    refuse_order(code, message);
  };
  const Attempt attempt{purchase, scope.mark(),
                        scope.hold(scope.mark(), on_cut_off, {cut_off["code"], cut_off["message"]})};
  const auto on_checked = [this, attempt](bool may_pay, const Value& failure) {
    if (may_pay) return run_held(use<SessionScope>(), attempt.hold, [&] { choose_vendor(attempt); });
    if (!settle(attempt)) return;
    use<Topics>().publish(
        topic::quarvel::PAY_FAILED,
        map({{"order_id", ""}, {"code", kPayerRefused}, {"msg", kPayerCheckFailed}, {"ext", failure}}));
    use<GatewayListeners>().pay(false, "", kPayerRefused, kPayerCheckFailed, failure);
  };
  run_held(scope, attempt.hold, [&] { check_payer(sdk(), on_checked); });
}

void Payment::choose_vendor(const Attempt& attempt) {
  // The check may have kept a page open past a logout, whose cut-off the game has heard.
  if (!use<SessionScope>().lasts(attempt.mark)) return;
  const Purchase& purchase = attempt.purchase;
  const VendorChoice choice = use<ChannelManager>().get_vendor(purchase.vendor_name, Ability::kPay);
  Vendor* vendor = choice.vendor;
  if (!vendor || !vendor->has(VendorOp::can_pay)) {
    settle(attempt);
    return refuse_unpayable(QUARVEL_ERROR_CODE::QUARVEL_ERROR_PAY_NOT_SUPPORT, "not support");
  }
  if (!vendor->can_pay()) {
    settle(attempt);
    return refuse_unpayable(QUARVEL_ERROR_CODE::QUARVEL_ERROR_CAN_NOT_PAY, "can not pay");
  }

  const Value product = vendor->product_list().get(purchase.product_id);
  if (product.truthy() && !vendor->skip_qv_order())
    return place_order(attempt, *vendor, choice.vendor_name, product);
  settle(attempt);
  if (!product.truthy()) {
    use<GatewayListeners>().pay(false, "", kProductNotFound,
                                concat("product ", purchase.product_id, " not found"));
  } else {
    vendor->pay(purchase.product_id, purchase.count, "", map(), purchase.override_fields);
  }
}

void Payment::place_order(const Attempt& attempt, Vendor& vendor, const Value& vendor_name,
                          const Value& product) {
  const Purchase& purchase = attempt.purchase;
  const Value outsource = identity_of(use<Session>().USER_INFO.get());
  outsource.set("money_type", product["money_type"]);
  const Callback on_order = [this, attempt, &vendor, product](bool ok, const Value& first,
                                                              const Value& second) {
    // An order whose reply comes after its account has left is never paid; the game has heard the cut-off.
    if (!settle(attempt)) return;
    if (!ok) return refuse_order(first, second);
    const Purchase& purchase = attempt.purchase;
    open_orders_.push_back({order_key(first), product});
    use<Topics>().publish(topic::analytics::CREATE_ORDER, first, product);
    // From here the vendor has it: its report goes to its own order, logout or not.
    vendor.pay(purchase.product_id, purchase.count, first, second, purchase.override_fields);
  };
  use<Orders>().create_order_base(purchase.product_id, purchase.count, order_channel(vendor, vendor_name),
                                  outsource, on_order, purchase.override_fields);
}

void Payment::refuse_unpayable(int code, std::string_view message) {
  use<PurchaseProgress>().purchased(false, "CANT_PURCHASE");
  use<Topics>().publish(topic::quarvel::PAY_FAILED, map({{"can_pay", false}}));
  use<GatewayListeners>().pay(false, "", code, message, map());
}

void Payment::refuse_order(const Value& code, const Value& message) {
  use<Topics>().publish(topic::quarvel::PAY_FAILED,
                        map({{"can_pay", true}, {"code", code}, {"msg", message}}));
  use<GatewayListeners>().pay(false, "", code, message, map());
}

bool Payment::settle(const Attempt& attempt) { return use<SessionScope>().release(attempt.hold); }

// Reports outlive a logout on purpose: the order in the vendor's hands names its own account, and the record
// of settled orders is kept with it.
void Payment::on_paid(const Value& order_id, const Value& ext) {
  const std::string id = order_key(order_id);
  if (is_repeat(id)) return;
  paid_orders_.add(id);
  Value product = close_order(id);
  // Some vendors report an order id of their own.
  if (product.is_nil() && !open_orders_.empty()) product = close_order(open_orders_.back().id);
  use<Topics>().publish(topic::analytics::PURCHASE_SUCC, order_id, product);
  use<GatewayListeners>().pay(true, order_id, ext.or_else(map()));
}

void Payment::on_not_paid(const Value& vendor_key, const Value& order_id, const Value& failure) {
  const std::string id = order_key(order_id);
  if (is_repeat(id)) return;
  close_order(id);
  const Value ext = table_or_empty(failure["ext"]);
  ext.set("platform", vendor_key);
  const Value code =
      failure["code"].or_else(ext["code"]).or_else(QUARVEL_ERROR_CODE::QUARVEL_ERROR_PAY_FAILED_DEFAULT_CODE);
  use<GatewayListeners>().pay(false, order_id, code, failure["msg"].or_else(ext["msg"]).or_else(""), ext);
}

Value Payment::close_order(const std::string& order_id) {
  const auto order = std::find_if(open_orders_.begin(), open_orders_.end(),
                                  [&](const OpenOrder& open) { return open.id == order_id; });
  if (order_id.empty() || order == open_orders_.end()) return {};
  Value product = std::move(order->product);
  open_orders_.erase(order);
  return product;
}

bool Payment::is_repeat(const std::string& order_id) const {
  if (!paid_orders_.contains(order_id)) return false;
  use<Log>().warn(kGatewayTag, "dropped a repeated report of the paid order ", order_id);
  return true;
}

}  // namespace vuvodez
