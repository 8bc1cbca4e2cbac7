/*
 * Passes purchases and product queries to the gateway and shapes the results into reply records. A
 * purchase is answered in two steps, pay keeping the callback and pay_listener using it later,
 * while a product query answers through its own callback.
 */
#include "vuvodez/native/pay.h"

#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/native_reply.h"

namespace vuvodez {
namespace {

using native_reply::FAIL;
using native_reply::notify;
using native_reply::SUCC;

}  // namespace

void NativePay::pay(const Value& params, Callback cb) {
  require(params.is_table(), "pay needs its parameters");
  // Kept before the gateway is called, so that a report made during the call finds it. A second
  // pay replaces it, and later reports go to the newer callback.
  pay_cb_ = std::move(cb);
  use<Gateway>().pay(params["pay_vendor"], params["product_id"], params["count"],
                     params["ext"].or_else(map()));
}

void NativePay::get_product_list(const Value& params, Callback cb) {
  require(params.is_table(), "get_product_list needs its parameters");
  use<Gateway>().get_product_list(params["pay_vendor"], [cb](bool ok, const Value& products_or_code) {
    if (ok) {
      notify(cb, SUCC, "获取商品列表成功", products_or_code);
      return;
    }
    notify(cb, FAIL, concat("获取商品列表失败,code:", products_or_code));
  });
}

// Reads the report by position: (false, "o1", 7, "busy") gives "支付失败, code: 7 ,msg: busy" and an
// empty ext. The order id is under orderId on success but under order_id on failure.
Value NativePay::pay_listener(Args report) {
  const Value order_id = report[1];
  if (report[0].truthy()) return notify(pay_cb_, SUCC, "支付成功", map({{"orderId", order_id}}));
  const Value code = report[2], message = report[3];
  const Value failure =
      map({{"order_id", order_id}, {"code", code}, {"msg", message}, {"ext", report[4].or_else(map())}});
  return notify(pay_cb_, FAIL, concat("支付失败, code: ", code, " ,msg: ", message), failure);
}

void NativePay::describe(Exports& exports) {
  exports.function("pay", &NativePay::pay);
  exports.function("get_product_list", &NativePay::get_product_list);
  exports.function("pay_listener", &NativePay::pay_listener);
}

}  // namespace vuvodez
