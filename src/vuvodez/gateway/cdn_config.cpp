#include "vuvodez/gateway/cdn_config.h"

#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/webview/web_config.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#quarvel_config";
constexpr std::string_view kEntriesKey = "quarvel-config";

constexpr std::string_view KEY_PLATFORM_DOMAIN = "pf_domain";
constexpr std::string_view KEY_CHAT_CONFIG = "pf_chat";
constexpr std::string_view KEY_HOST = "host";
constexpr std::string_view KEY_CHAT_PORTS = "ports";
constexpr std::string_view KEY_AREA = "area";
constexpr std::string_view KEY_URL_SPLICE_RULES = "route-rule";
constexpr std::string_view KEY_RULE_APPEND_REGION = "append_region";
constexpr std::string_view KEY_RULE_APPEND_SERVICE = "service_rule";
constexpr int VAL_SERVICE_IN_DOMAIN = 0, VAL_SERVICE_IN_PATH = 1;

bool same_name(const Value& a, const Value& b) {
  return a.is_text() && b.is_text() && equals_ignoring_case(a.text(), b.text());
}

// Nil for a body that is not JSON, which the HTTP client may have replaced with a record of its own.
Value document_in(const Value& body) {
  Value document = json::decode_if_text(body);
  return document["code"] == VUVODEZ_ERROR_CODES::HTTP_REQUEST_BODY_NIL ? Value() : document;
}

std::string_view region_rule_of(const Value& route_rule) {
  const bool omits_region = route_rule.truthy() && !route_rule[KEY_RULE_APPEND_REGION].truthy();
  return omits_region ? URL_REGION_SPLICE_RULE::RULE_NO_REGION : URL_REGION_SPLICE_RULE::RULE_DEFAULT;
}

std::string_view service_rule_of(const Value& route_rule, const Value& entry) {
  if (entry[KEY_PLATFORM_DOMAIN].has_text()) return URL_SERVICE_SPLICE_RULE::RULE_FULL_DOMAIN_SPLICE;
  const bool is_in_domain =
      route_rule[KEY_RULE_APPEND_SERVICE].or_else(VAL_SERVICE_IN_DOMAIN) == VAL_SERVICE_IN_DOMAIN;
  return is_in_domain ? URL_SERVICE_SPLICE_RULE::RULE_DEFAULT
                      : URL_SERVICE_SPLICE_RULE::RULE_SERVICE_SPLICE_IN_PATH;
}

}  // namespace

void CdnConfig::init_config(Callback cb) {
  publish_area_ = config_or_meta(config_key::PUBLISH_AREA);
  use<Config>().set_domain(server_domain_suffix());
  use<Config>().update_vuvodez_service();
  if (!is_quarvel_config_enabled()) {
    cb(true);
    return;
  }
  request_quarvel_config([this, cb](Args result) {
    if (result[0].truthy()) return apply_entries(result[1], cb);
    cb.apply(result);
  });
}

bool CdnConfig::is_quarvel_config_enabled() {
  Config& config = use<Config>();
  return config.get_config(config_key::GLOBAL_QUARVEL_ENABLED).truthy() || config.is_multi_region();
}

// The configuration and the package meta file spell these keys alike.
Value CdnConfig::config_or_meta(std::string_view key) {
  const Value configured = use<Config>().get_config(key);
  if (configured.has_text()) return configured;
  Value packaged = use<PackageMeta>().get_meta_config(key);
  if (packaged.truthy()) use<Config>().set_config(key, packaged);
  return packaged;
}

std::string CdnConfig::server_domain_suffix() {
  const std::string domain = config_or_meta(config_key::SERVER_DOMAIN).text();
  if (domain.empty()) return settings().default_domain;
  if (domain.starts_with('.')) return domain;
  use<Log>().warn(kTag, "server_domain should begin with a dot: ", domain);
  return '.' + domain;
}

std::string CdnConfig::get_base_url_for_service(std::string_view service) {
  Config& config = use<Config>();
  std::string prefix = config.get_config(config_key::PRODUCT).text();
  const Value region = config.get_config(config_key::REGION);
  if (region.has_text() &&
      config.get_splice_rules()[RULE_KEY::RULE_REGION] == URL_REGION_SPLICE_RULE::RULE_DEFAULT) {
    prefix += concat('-', region);
  }
  return concat("https://", to_lower(prefix), '-', service, server_domain_suffix());
}

void CdnConfig::request_quarvel_config(Callback cb) {
  const std::string product = to_lower(use<Config>().get_config(config_key::PRODUCT).text());
  const std::string url =
      concat("https://", settings().config_cdn_label, server_domain_suffix(), '/', product, '/', kEntriesKey);
  const Value params = map({{"trace", true}, {"opentracing", map({{"span_buz", "init"}})}});
  use<HttpClient>().get(url, params, [this, cb](const Value& response) {
    const Value status = response["status"];
    if (status != 200) {
      cb(false, status, json::decode_if_text(response["body"])["message"].or_else(""));
      return;
    }
    const Value document = document_ = document_in(response["body"]);
    if (!document[kEntriesKey].is_table()) {
      use<Log>().error(kTag, "the document holds no quarvel-config");
      cb(false, status, "quarvel-config body parse failed");
      return;
    }
    cb(true, document[kEntriesKey]);
    use<Topics>().publish(topic::quarvel::GLOBAL_CDN_CONFIG_SUCC, document);
  });
}

void CdnConfig::apply_entries(const Value& entries, const Callback& cb) {
  entries_ = entries;
  const Value region = check_config_region();
  check_platform_domain_rule_in_config();
  check_web_domain_whitelist();
  if (region.truthy() || !use<Config>().get_config(config_key::GLOBAL_QUARVEL_ENABLED).truthy()) {
    cb(true);
    return;
  }
  const std::string message = "has no default url for region:" + check_local_area();
  use<Log>().error(kTag, message);
  cb(false, GLOBAL_QUARVEL_ERROR_CODE::GLOBAL_QUARVEL_URL_INVALID, message);
}

std::string CdnConfig::check_local_area() {
  if (publish_area_.has_text()) return publish_area_.text();
  const Value district = use<Config>().get_config(config_key::DISTRICT);
  if (district.has_text()) return to_lower(district.text());
  use<Log>().warn(kTag, "neither the publish area nor the district is known");
  return std::string(GLOBAL_QUARVEL_CONSTANTS::DEFAULT_QUARVEL_REGION);
}

// Here, unlike in the choice of the entry, letter case counts: ignoring it would move players to another
// gateway.
Value CdnConfig::check_config_region() {
  const std::string area = check_local_area();
  Value region;
  for (const Value& entry : entries_.items()) {
    if (entry[KEY_AREA] == area) {
      region = entry["region"].or_else(region);
      break;
    }
    if (entry["default"].is_true()) region = entry["region"];
  }
  if (!region.has_text()) return {};

  Config& config = use<Config>();
  config.set_config(config_key::LOCAL_QUARVEL_REGION, region);
  if (!config.get_config(config_key::REGION).truthy()) config.set_config(config_key::REGION, region);
  return region;
}

Value CdnConfig::get_current_cdn_config() {
  if (document_.is_nil() || entries_.empty()) return {};
  const Value region = use<Config>().get_config(config_key::REGION);
  const Value area = check_local_area();
  Value by_region, by_area, by_default;
  for (const Value& entry : entries_.items()) {
    if (same_name(entry["region"], region)) by_region = entry;
    if (same_name(entry[KEY_AREA], area)) by_area = entry;
    if (entry["default"].is_true()) by_default = entry;
  }
  if (by_region.truthy() && !by_region["default"].is_true()) return by_region;
  return by_area.or_else(by_default);
}

Value CdnConfig::get_current_chat_config() {
  const Value entry = get_current_cdn_config();
  if (entry.is_nil()) use<Log>().warn(kTag, "no chat configuration: there is no current entry");
  return entry[KEY_CHAT_CONFIG];
}

void CdnConfig::check_platform_domain_rule_in_config() {
  const Value entry = get_current_cdn_config();
  if (entry.is_nil()) return;
  const Value route_rule = document_[KEY_URL_SPLICE_RULES];
  const Value platform_domain = entry[KEY_PLATFORM_DOMAIN];

  Config& config = use<Config>();
  config.set_domain(platform_domain.has_text() ? platform_domain.text() : server_domain_suffix());
  config.set_splice_rules(map({{RULE_KEY::RULE_SERVICE, service_rule_of(route_rule, entry)},
                               {RULE_KEY::RULE_REGION, region_rule_of(route_rule)}}));
  config.update_vuvodez_service();
}

void CdnConfig::check_web_domain_whitelist() {
  for (const std::string& host : texts_of(get_current_cdn_config()["domain_whitelist"])) {
    use<WebConfig>().add_injection_host(host);
  }
}

// Installs the document as if it had been downloaded, and logs how the outcome compares with the expected
// one.
void CdnConfig::test_config(std::string_view text, const Value& expected) {
  const Value document = json::decode(text);
  require(document[kEntriesKey].is_table(), "quarvel-config body parse failed");
  Config& config = use<Config>();
  config.set_config(config_key::REGION, {});
  config.set_config(config_key::LOCAL_QUARVEL_REGION, {});
  document_ = document;
  entries_ = document[kEntriesKey];
  publish_area_ = config_or_meta(config_key::PUBLISH_AREA);
  check_config_region();
  check_platform_domain_rule_in_config();

  const Field in_force[] = {{"region", config.get_config(config_key::REGION)},
                            {"publish_area", publish_area_},
                            {"local_region", config.get_config(config_key::LOCAL_QUARVEL_REGION)},
                            {"local_area", check_local_area()},
                            {"current_domain", config.get_domain()},
                            {"service_rule", config.get_splice_rules()[RULE_KEY::RULE_SERVICE]},
                            {"region_rule", config.get_splice_rules()[RULE_KEY::RULE_REGION]}};
  const Value report = map();
  for (const Field& now : in_force) {
    const Value wanted = expected[now.key];
    report.set(now.key, map({{"result", wanted == now.value},
                             {"msg", concat("expect:", wanted, ", now:", now.value)}}));
  }
  use<Log>().debug(kTag, report);
}

void CdnConfig::describe(Exports& exports) {
  exports.function("init_config", &CdnConfig::init_config);
  exports.function("is_quarvel_config_enabled", &CdnConfig::is_quarvel_config_enabled);
  exports.function("get_current_cdn_config", &CdnConfig::get_current_cdn_config);
  exports.function("get_current_chat_config", &CdnConfig::get_current_chat_config);
  exports.function("get_global_cdn_config", &CdnConfig::get_global_cdn_config);
  exports.function("get_global_quarvel_configs", &CdnConfig::get_global_quarvel_configs);
  exports.function("current_publish_area", &CdnConfig::current_publish_area);
  exports.function("server_domain_suffix", &CdnConfig::server_domain_suffix);
  exports.function("get_base_url_for_service", [this](const std::optional<std::string>& service) -> Value {
    if (service) return get_base_url_for_service(*service);
    use<Log>().debug(kTag, "get_base_url_for_service: the service is nil");
    return {};
  });
  exports.function("test_config", &CdnConfig::test_config);
  exports.function("request_quarvel_config_for_unittest", &CdnConfig::request_quarvel_config);
  exports.constant(
      "CONFIG_KEY",
      map({VUVODEZ_NAMED(KEY_PLATFORM_DOMAIN), VUVODEZ_NAMED(KEY_CHAT_CONFIG), VUVODEZ_NAMED(KEY_HOST),
           VUVODEZ_NAMED(KEY_CHAT_PORTS), VUVODEZ_NAMED(KEY_AREA), VUVODEZ_NAMED(KEY_URL_SPLICE_RULES),
           VUVODEZ_NAMED(KEY_RULE_APPEND_REGION), VUVODEZ_NAMED(KEY_RULE_APPEND_SERVICE)}));
  exports.constant("CONFIG_VAL",
                   map({VUVODEZ_NAMED(VAL_SERVICE_IN_DOMAIN), VUVODEZ_NAMED(VAL_SERVICE_IN_PATH)}));
}

}  // namespace vuvodez
