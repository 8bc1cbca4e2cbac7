#include "vuvodez/gateway/legacy_billing.h"

#include <exception>
#include <optional>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/purchase_progress.h"
#include "vuvodez/gateway/receipts.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/lang/result_texts.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#gpb";
constexpr int kUserCancelled = -1005;

enum Event {
  EVENT_TYPE_INIT_SUCCESS,
  EVENT_TYPE_INIT_FAIL,
  EVENT_TYPE_QUERY_SUCCESS,
  EVENT_TYPE_QUERY_FAIL,
  EVENT_TYPE_PURCHASE_SUCCESS,
  EVENT_TYPE_PURCHASE_FAIL,
  EVENT_TYPE_CONSUME_SUCCESS,
  EVENT_TYPE_CONSUME_FAIL,
};

}  // namespace

void LegacyBilling::load() {
  sdk().register_cb("GPB_EVENT", [this](std::optional<int> code, std::string_view text) {
    if (code) on_event(*code, text);
  });
}

void LegacyBilling::init(const Value& pubkey, const Value& cb) {
  require(pubkey.is_text(), "pubkey is not a string");
  require(cb.is_callback(), "cb is not a function");
  cb_ = cb.callback();
  use<HostCalls>().invoke("GPB_INIT", map({{"pubkey", pubkey}}));
}

Value LegacyBilling::can_make_purchase() {
  if (is_ready_) return use<HostCalls>().sync_command("GPB_CAN_BUY");
  use<Log>().warn(kTag, "billing is not ready");
  return false;
}

void LegacyBilling::purchase_product(const Value& product_id, const Value& outsource) {
  if (!can_make_purchase().truthy()) return use<PurchaseProgress>().purchased(false, "CANT_PURCHASE");
  // The order ends with the account that asked for it: after a logout the host is not asked to buy it, and
  // the order fails as one that was not made.
  SessionScope& scope = use<SessionScope>();
  const Callback on_cut_off = [this, product_id] { on_order(product_id, false, {}); };
  const int64_t hold = scope.hold(scope.mark(), on_cut_off, {});
  const Callback on_answer = [this, product_id, hold](bool ok, const Value& order_id) {
    if (use<SessionScope>().release(hold)) on_order(product_id, ok, order_id);
  };
  try {
    use<Gateway>().create_order_base(product_id, 1, "GOOGLE", outsource, on_answer);
  } catch (const Error& error) {
    scope.release(hold);
    use<Log>().error(kTag, "the order cannot be created: ", error.what());
    use<PurchaseProgress>().purchased(false, "CREATE_ORDER_FAIL");
  }
}

void LegacyBilling::on_order(const Value& product_id, bool ok, const Value& order_id) {
  use<Topics>().publish(topic::purchase::ORDER, ok);
  if (!ok) return use<PurchaseProgress>().purchased(false, "CREATE_ORDER_FAIL");
  use<PurchaseProgress>().purchasing("PURCHASING");
  purchase_product_base(product_id, order_id);
}

void LegacyBilling::purchase_product_base(const Value& product_id, const Value& order_id) {
  use<HostCalls>().invoke(
      "GPB_PURCHASE", map({{"product_id", product_id}, {"payload", use<Receipts>().play_payload(order_id)}}));
}

void LegacyBilling::on_event(int code, std::string_view text) {
  switch (code) {
    case EVENT_TYPE_INIT_SUCCESS:
      is_ready_ = true;
      use<Topics>().publish(topic::purchase::GPB_INITED);
      use<HostCalls>().invoke("GPB_QUERY");
      return;
    case EVENT_TYPE_INIT_FAIL:
      is_ready_ = false;
      return use<Log>().warn(kTag, "init failed: ", text);
    case EVENT_TYPE_QUERY_SUCCESS:
      for (const Value& purchase : json::decode(text).items()) send_receipt(purchase);
      return;
    case EVENT_TYPE_QUERY_FAIL:
      return use<Log>().warn(kTag, "query failed: ", text);
    case EVENT_TYPE_PURCHASE_SUCCESS:
      return send_receipt(json::decode(text));
    case EVENT_TYPE_PURCHASE_FAIL:
      return on_purchase_failed(json::decode(text));
    case EVENT_TYPE_CONSUME_SUCCESS:
      return use<Log>().debug(kTag, "consumed");
    case EVENT_TYPE_CONSUME_FAIL:
      return use<Log>().warn(kTag, "consume failed: ", text);
  }
}

void LegacyBilling::on_purchase_failed(const Value& failure) {
  const bool is_cancelled = failure["code"] == kUserCancelled;
  use<Topics>().publish(topic::purchase::PURCHASED, false,
                        is_cancelled ? use<ResultTexts>().order("CANCEL") : failure["message"]);
  tell_game(false, is_cancelled ? "cancel" : concat("code_", failure["code"]));
}

void LegacyBilling::send_receipt(const Value& purchase) {
  use<Receipts>().notify_google(purchase, [this, purchase](const Value& reply) {
    use<HostCalls>().invoke("GPB_CONSUME", map({{"product_id", purchase["productId"]}}));
    use<Receipts>().announce_play_outcome(reply["code"]);
    if (reply["code"] != receipt_code::kPlayCompleted) return;
    // A purchase that the host reported again while its receipt was on its way is the same purchase.
    const std::string receipt = purchase["signatureData"].text();
    if (told_.contains(receipt)) return use<Log>().warn(kTag, "a purchase reported again, told once");
    told_.add(receipt);
    tell_game(true, reply);
  });
}

void LegacyBilling::tell_game(bool success, const Value& detail) {
  try {
    cb_(success, detail);
  } catch (const std::exception& error) {
    use<Log>().plain("purchase cb error ", error.what());
  }
}

void LegacyBilling::describe(Exports& exports) {
  exports.function("init", &LegacyBilling::init);
  exports.function("can_make_purchase", &LegacyBilling::can_make_purchase);
  exports.function("purchase_product", &LegacyBilling::purchase_product);
  exports.function("purchase_product_base", &LegacyBilling::purchase_product_base);
  exports.of(use<PurchaseProgress>()).function("billboard_show", &PurchaseProgress::billboard_show);
}

}  // namespace vuvodez
