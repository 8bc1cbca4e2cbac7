#include "vuvodez/vendors/pay/official_pay.h"

#include "vuvodez/core/tables.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/gateway/purchase_progress.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/official/official.h"
#include "vuvodez/vendors/pay/platform_pay.h"
#include "vuvodez/vendors/registry.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_official_pay#";

Value sdk_api_url(const Value& cdn_entry, Os os) {
  if (os == Os::kAndroid) return cdn_entry["paysdk_api_url_a"];
  return os == Os::kIos ? cdn_entry["paysdk_api_url_i"] : Value();
}

}  // namespace

OfficialPay::OfficialPay(Sdk& sdk)
    : Vendor(sdk, "OFFICIALPAY", operations_of<OfficialPay>(), {Ability::kPay}) {}

void OfficialPay::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  is_multi_region_ = use<Config>().is_multi_region();

  Topics& topics = use<Topics>();
  if (is_multi_region_) {
    topics.subscribe(topic::purchase::INITED, on_products_);
  } else {
    topics.subscribe(topic::quarvel::LOGIN, on_login_);
  }
  topics.subscribe(topic::quarvel::LOGOUT, on_role_end_);
  topics.subscribe(topic::quarvel::PLAYER_OFFLINE, on_role_end_);
  topics.subscribe(topic::quarvel::SET_PLAYER_INFO_WITH_TYPE, on_role_);

  use<Zuvoze>().register_pay_listener(
      type_name(),
      [this](bool succ, const Value& order_id, const Value& ext) { opt_.pay_listener(succ, order_id, ext); });
  platform_vendor_ = find_platform_vendor();
  cb(true);
}

PlatformPayVendor* OfficialPay::find_platform_vendor() {
  for (const Value::Entry& sdk : use<Zuvoze>().get_sdk_infos().entries()) {
    if (!equals_ignoring_case(sdk.key.text(), type_name())) continue;
    const std::string key = sdk.value["meta"]["publish_platform"].text();
    auto* vendor = dynamic_cast<PlatformPayVendor*>(use<VendorRegistry>().get(key));
    if (!vendor && !key.empty()) use<Log>().warn(kTag, key, " is no platform payment vendor");
    return vendor;
  }
  return nullptr;
}

// --- Products ---

void OfficialPay::load_products() {
  catalog_.fetch([this](const Value& products) {
    request_products(products);
    catalog_.adopt(products);
  });
}

void OfficialPay::on_products_published(const Value& vendor_key, const Value& products) {
  if (!VendorRegistry::is_umbrella(vendor_key.text())) return;
  catalog_.mark_known();
  request_products(products);
}

// A copy, because the bridge writes into what it is given.
void OfficialPay::request_products(const Value& products) {
  use<Zuvoze>().cast(type_name(), "CAST_REQUEST_PRODUCTS", deep_copy(products));
}

// --- Roles ---

void OfficialPay::on_role(const Value& role, const Value& type) {
  use<Zuvoze>().set_player_info(type_name(), role, type);
  const std::string role_id = to_text(role["player_id"].or_else(""));
  if (role_id.empty() || role_id == last_role_id_) return use<Log>().debug(kTag, "role id did not change");
  last_role_id_ = role_id;

  const Value cdn_entry = use<CdnConfig>().get_current_cdn_config();
  if (!cdn_entry.is_table()) return use<Log>().warn(kTag, "no cdn config, the payment sdk is not started");
  start_role(role, cdn_entry);
}

void OfficialPay::start_role(const Value& role, const Value& cdn_entry) {
  Config& config = use<Config>();
  use<Zuvoze>().cast(type_name(), "CAST_PLAYER_LOGIN",
                     map({{"player_info", role},
                          {"user_id", use<Session>().USER_INFO.get("uid")},
                          {"language", config.get_config(config_key::LANG)},
                          {"country_id", config.get_config(config_key::DISTRICT)},
                          {"pay_game_id", use<PackageMeta>().get_game_id()},
                          {"product_id", config.get_config(config_key::PRODUCT)},
                          {"paysdk_api_url", sdk_api_url(cdn_entry, os())},
                          {"paysdk_log_url", cdn_entry["paysdk_log_url"]},
                          {"paysdk_locale", cdn_entry["paysdk_locale"]},
                          {"notify_url", notify_url()}}));
}

// The payment centre forwards its notifications to the gateway.
std::string OfficialPay::notify_url() {
  const GatewayRequests& gateway = use<GatewayRequests>();
  if (!is_multi_region_) return gateway.quarvel_url("/notify/officialpay");
  return url::url_query(use<Official>().get_pay_notify_url(type_name()),
                        map({{"cbUrl", gateway.quarvel_url("/notify/official")}}));
}

void OfficialPay::end_role() {
  last_role_id_.clear();
  use<Zuvoze>().cast(type_name(), "CAST_USER_LOGOUT", map());
}

// --- Paying ---

void OfficialPay::pay(const Value& product_id, const Value& count, const Value& order_id,
                      const Value& ext_info, const Value& local_params) {
  use<Log>().tips(kTag, "If you get a payment error");
  if (!platform_vendor_) {
    const Value payment =
        map({{"product_id", product_id}, {"count", count}, {"ext_info", deep_copy(ext_info).or_else(map())}});
    return use<Zuvoze>().pay(type_name(), order_id, payment);
  }
  platform_vendor_->take_payment({product_id, order_id, local_params}, [this](Args outcome) {
    if (!outcome[0].truthy()) use<Log>().error(kTag, "official pay fail");
    opt_["pay_listener"].callback().apply(outcome);
  });
}

bool OfficialPay::can_pay() { return catalog_.is_known() && (platform_vendor_ || !on_windows()); }

bool OfficialPay::skip_official_order() {
  return platform_vendor_ && platform_vendor_->skip_official_order();
}

bool OfficialPay::skip_qv_order() { return platform_vendor_ && platform_vendor_->skip_qv_order(); }

}  // namespace vuvodez
