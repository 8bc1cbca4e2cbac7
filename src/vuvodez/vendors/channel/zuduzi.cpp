/*
 * Joins the channel SDK's login and payment to the gateway. A gateway login makes the catalogue
 * fetch the products; once adopted, they let can_pay answer true and supply the price and name for
 * pay. Role records published by the gateway are forwarded to the bridge, and payment results come
 * back through the listener that init registers.
 */
#include "vuvodez/vendors/channel/zuduzi.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/push/firebase.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {

Zuduzi::Zuduzi(Sdk& sdk)
    : ChannelSdkVendor(sdk, "VUV", operations_of<Zuduzi>(), {Ability::kAccount, Ability::kPay}),
      on_role_([this](const Value& role, const Value& type) {
        bridge().set_player_info(type_name(), role, type);
      }) {}

void Zuduzi::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  // The bridge callbacks read opt_ when they run, so the assignment above is enough to redirect
  // them to the new listeners, and nothing is registered a second time.
  if (catalog_.is_known()) {
    cb(true);
    return;
  }

  Topics& topics = use<Topics>();
  topics.subscribe(topic::quarvel::LOGIN, on_login_);
  topics.subscribe(topic::quarvel::SET_PLAYER_INFO_WITH_TYPE, on_role_);
  bridge().register_pay_listener(type_name(), [this](bool succ, const Value& order_id, const Value& ext) {
    opt_.pay_listener(succ, order_id, ext);
  });
  use<Firebase>().set_native_vendor(type_name());
  ChannelSdkVendor::init(opt, cb);
}

void Zuduzi::pay(const Value& product_id, const Value& /*count*/, const Value& order_id,
                 const Value& /*body*/, const Value& /*override_options*/) {
  // Price and names come from the catalogue and not from the caller, who supplies just the product
  // id and the order id. The count, the body and the override options have no effect here.
  const Value product = catalog_.require_product(product_id);
  bridge().pay(type_name(), order_id,
               map({{"cpOrderId", order_id},
                    {"amount", product["money"]},
                    {"payProductID", product["product_id"]},
                    {"payProductName", product["product_desc"]},
                    {"payProductDescribe", product["product_desc"]},
                    {"payCallbackURL", ""},
                    {"payCallbackParams", ""}}));
}

void Zuduzi::open_customer_service() { cast("CAST_SHOW_CUSTOMER"); }

void Zuduzi::open_user_center() { cast("CAST_SHOW_USER_CENTER"); }

void Zuduzi::describe(Exports& exports) {
  ChannelSdkVendor::describe(exports);
  exports.function("open_customer_service", &Zuduzi::open_customer_service);
}

}  // namespace vuvodez
