#include "vuvodez/gateway/orders.h"

#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/sign_in.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/lang/lang.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/vendors/channel_manager.h"
#include "vuvodez/vendors/home/kesgames.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez {
namespace {

constexpr int kNoPaymentVendor = -10;

bool is_unspecified(const Value& channel) { return !channel.has_text() || channel == "auto"; }

void report_order(const GatewayReply& reply, const Callback& cb) {
  if (reply.ok()) {
    cb(true, reply.body["order_id"], reply.body);
  } else {
    cb(false, reply.body["code"].integer_or(reply.status), reply.message());
  }
}

Value products_by_id(const Value& product_infos) {
  const Value products = map();
  for (const Value& product : product_infos.items()) {
    const Value id = product["product_id"];
    if (id.is_text() || id.integer()) products.put(id, product);
  }
  return products;
}

}  // namespace

void Orders::create_order_base(const Value& type, const Value& amount, const Value& channel,
                               const Value& outsource, const Value& cb, const Value& override_fields) {
  const Session& session = use<Session>();
  require(type.has_text(), "type should be string");
  require(amount.number_or(0) > 0, "amount should be number and larger then 0");
  require(cb.is_callback(), "cb should be function");
  require(session.USER_INFO.get("token").truthy(), "need login");

  const Value request = map({{"type", type}, {"amount", amount}});
  request.update(identity_of(outsource));
  request.update(map({{"channel", channel},
                      {"game", use<GatewayRequests>().product()},
                      {"server", order_server()},
                      {"token", session.USER_INFO.get("token")},
                      {"pkg_info", use<PackageInfo>().get_pkg_info()},
                      {"player_info", session.PLAYER_INFO.get()},
                      {"money_type", outsource["money_type"]}}));
  for (const auto& [key, value] : override_fields.entries()) {
    if (!value.is_callback()) request.put(key, value);
  }
  use<GatewayRequests>().post("create_order", request, [cb](const GatewayReply& reply) {
    report_order(reply.requiring(reply.body["order_id"].truthy()), cb.callback());
  });
}

// Also commits the order's quality event, which tells of a role that is not on the server of the login.
Value Orders::order_server() {
  const Value login_server = use<Session>().USER_INFO.get("server");
  const Value role_server = use<Session>().PLAYER_INFO.get("server_id");
  const Value mismatch = login_server == role_server
                             ? Value()
                             : map({{"login_server_id", login_server.or_else("nil")},
                                    {"player_server_id", role_server.or_else("nil")}});
  use<QualityLog>().commit_event(quality_event::SDK_PAY_CREATE_ORDER_INVOKE, mismatch, true);
  return role_server.or_else(login_server);
}

void Orders::get_product_list(const Value& asked_channel, const Callback& cb) {
  if (!cb) return;
  Vendor* vendor = use<ChannelManager>().get_vendor(asked_channel, Ability::kPay).vendor;
  Value channel = vendor && vendor->has(VendorOp::vendor_channel) ? vendor->vendor_channel() : asked_channel;
  if (is_unspecified(channel)) {
    channel = use<Config>().is_multi_region() ? "OFFICIAL" : kKesgamesChannel;
    if (!vendor) vendor = use<VendorRegistry>().get(channel.text());
  }

  if (!vendor) {
    cb(false, kNoPaymentVendor);
  } else if (vendor->has(VendorOp::get_product_list)) {
    vendor->get_product_list(cb);
  } else if (const Value cached = cached_products(*vendor); !cached.empty()) {
    cb(true, cached);
  } else {
    product_infos_base(channel, cb);
  }
}

Value Orders::cached_products(Vendor& vendor) {
  if (!vendor.has(VendorOp::product_list)) return {};
  try {
    return vendor.product_list();
  } catch (const Error& error) {
    use<Log>().warn(kGatewayTag, "product_list failed: ", error.what());
    return {};
  }
}

void Orders::product_infos_base(const Value& channel, Callback cb) {
  const Value query = map({{"game", use<GatewayRequests>().product()},
                           {"channel", channel},
                           {"tags", use<Config>().get_config("pay_tags")},
                           {"area", use<Config>().get_config(config_key::DISTRICT)},
                           {"language", use<Lang>().get_startup_lang()},
                           {"device_platforms", list({name_of(os())})}});
  use<GatewayRequests>().get("get_product_infos", query, [cb = std::move(cb)](const GatewayReply& reply) {
    const Value product_infos = reply.body["product_infos"];
    const GatewayReply verdict = reply.requiring(product_infos.is_table());
    verdict.ok() ? cb(true, products_by_id(product_infos)) : cb(false, verdict.status);
  });
}

}  // namespace vuvodez
