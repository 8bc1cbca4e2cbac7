/*
 * Keeps the SDK's settings in one table and derives the services' base addresses from them.
 * prefix_for joins environment, product and region, base_of adds service and domain by the splice
 * rules, and update_vuvodez_service stores the results in the same table under the service names.
 * set_config and autoconfig change settings, rebuild what depends on them and then publish the
 * change. A new domain or splice rule does not touch stored addresses; they follow at the next
 * rebuild.
 */
#include "vuvodez/runtime/config.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/lang/lang.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#config";
constexpr std::string_view kHttps = "https://";
constexpr std::string_view kGatewayService = "quarvel";
constexpr std::string_view kCdnService = "tesh-cdn";
constexpr std::string_view kProductionEnv = "product";  // The one environment that is no part of a host name.

Value complete_splice_rules(const Value& rules) {
  using namespace RULE_KEY;
  // A rule that is absent gets its default, so an empty argument gives both defaults.
  return map({{RULE_SERVICE, rules[RULE_SERVICE].or_else(URL_SERVICE_SPLICE_RULE::RULE_DEFAULT)},
              {RULE_REGION, rules[RULE_REGION].or_else(URL_REGION_SPLICE_RULE::RULE_DEFAULT)}});
}

// The environment, product and region become parts of every service's host name: a table's text would be
// its address there.
void require_host_name_part(std::string_view key, const Value& value) {
  if (key != config_key::ENV && key != config_key::PRODUCT && key != config_key::REGION) return;
  require(!value.is_table(), concat(key, " must be a string or a number, not a ", value.type_name()));
}

Value in_lower_case(const Value& language) {
  // Nil and false stay as they are, so a language can be unset; a number becomes text.
  if (!language.truthy()) return language;
  require(language.is_text() || language.is_number(), "lang must be a string");
  return to_lower(to_text(language));
}

}  // namespace

// The topic for one key. set_config publishes it next to the general topic, so a subscriber can
// follow a single setting.
std::string config_changed_topic(std::string_view key) {
  return concat(topic::config::CONFIG_CHANGED, "_", key);
}

// The service names are just listed here. Their addresses enter the table at the first rebuild, so
// until then get_config gives nil for them.
void Config::load() {
  values_ = map({{"zone", "CN"},
                 {"default_lang", "CN"},
                 {"os", name_of(os())},
                 {"id", settings().account_site},
                 {"http_dns", false}});
  domain_ = settings().default_domain;
  splice_rules_ = complete_splice_rules({});
  services_ = {"launcher",  "trace",     "quarvel", "tesh",          "cs",
               "tesh-cdn",  "friend",    "pusher",  "log-collector", "search",
               "user-info", "ad-server", "qabot",   "favor",         "game-adapter"};
}

// Language and district are worked out at their first read and then kept, so later reads give the
// same value until it is set. Setting one to nil makes the next read work it out again. Other keys
// without a value give nil.
Value Config::get_config(std::string_view key) {
  Value value = values_[key];
  if (!value.is_nil() || (key != config_key::LANG && key != config_key::DISTRICT)) return value;
  value = key == config_key::LANG ? Value(use<Lang>().get_startup_lang()) : use<Sysinfo>().country();
  values_.set(key, value);
  return value;
}

void Config::set_config(std::string_view key, Value value) {
  // Throws before anything is stored, so a refused value leaves the settings as they were.
  require_host_name_part(key, value);
  // Read through get_config, so a language or district not yet worked out is compared by its
  // default: setting the one already in force is no change.
  const Value old = get_config(key);
  // Done before the comparison: "EN" over a stored "en" is no change and publishes nothing.
  if (key == config_key::LANG) value = in_lower_case(value);
  values_.set(key, value);
  if (value == old) return;

  use<Log>().plain(kTag, "set_config data changed, key:", key);
  // Addresses are rebuilt before the topics go out, so subscribers already read the new ones.
  if (key == config_key::REGION) update_vuvodez_service();
  if (key == config_key::LOCAL_QUARVEL_REGION) update_local_quarvel_url(value);
  // The topic of the key carries the new value; the general one that follows carries none.
  use<Topics>().publish(config_changed_topic(key), value);
  use<Topics>().publish(topic::config::CONFIG_CHANGED);
}

// Takes either environment and product as two texts, or one table of settings and no product;
// other combinations throw. It publishes the general topic once and no topic per key.
void Config::autoconfig(const Value& env_or_settings, const Value& product) {
  if (env_or_settings.is_text() && product.is_text()) {
    values_.set(config_key::PRODUCT, product);
    values_.set(config_key::ENV, env_or_settings);
  } else {
    require(env_or_settings.is_table() && product.is_nil(), "error config option");
    // A pass of its own, ahead of the storing one: a bad entry throws while nothing has been
    // stored yet.
    for (const Value::Entry& entry : env_or_settings.entries())
      require_host_name_part(to_text(entry.key), entry.value);
    for (const Value::Entry& entry : env_or_settings.entries()) values_.set(to_text(entry.key), entry.value);
  }
  update_vuvodez_service();
  // Must follow the rebuild, which writes an address under the same key and would replace this
  // one.
  if (cdn_domain_) values_.set(kCdnService, concat(kHttps, *cdn_domain_));
  use<Topics>().publish(topic::config::CONFIG_CHANGED);
}

bool Config::is_multi_region() const { return values_[config_key::MULTI_REGIONS_ENABLED].truthy(); }

// Environment and product are joined without a separator, the region with a hyphen: "test", "p1"
// and "eu" give "testp1-eu", and the production environment gives "p1-eu". The region is left out
// when it is nil or false, or when the region rule is not the default.
std::string Config::prefix_for(const Value& region) const {
  const Value env = values_[config_key::ENV].or_else("");
  std::string prefix = env == kProductionEnv ? "" : to_text(env);
  prefix += to_text(values_[config_key::PRODUCT].or_else(""));
  if (region.truthy() && splice_rules_[RULE_KEY::RULE_REGION] == URL_REGION_SPLICE_RULE::RULE_DEFAULT) {
    prefix += concat("-", region);
  }
  return prefix;
}

// The domain is appended as it stands, with no dot added. For prefix "testp1-eu" and service
// "trace" the default rule starts the host name with "testp1-eu-trace"; the path rule starts it
// with "testp1-eu-platform" and ends the address in "/trace". The result is lower case throughout,
// path included.
std::string Config::base_of(std::string_view prefix, std::string_view service) const {
  const Value rule = splice_rules_[RULE_KEY::RULE_SERVICE];
  if (rule == URL_SERVICE_SPLICE_RULE::RULE_SERVICE_SPLICE_IN_PATH) {
    return to_lower(concat(kHttps, prefix, "-platform", domain_, "/", service));
  }
  // The prefix plays no part here, so environment, product and region do not change the address.
  if (rule == URL_SERVICE_SPLICE_RULE::RULE_FULL_DOMAIN_SPLICE) {
    return to_lower(concat(kHttps, domain_, "/", service));
  }
  return to_lower(concat(kHttps, prefix, "-", service, domain_));
}

// Worked out afresh from the current settings, not read from the table, so a new domain or splice
// rule shows at once. A separate CDN domain is not considered.
std::optional<std::string> Config::get_url_base_for_service(std::string_view service) const {
  if (service.empty()) {
    use<Log>().plain(kTag, "get_url_base_for_service failed, service is nil");
    return std::nullopt;
  }
  std::string base = base_of(prefix_for(values_[config_key::REGION]), service);
  use<Log>().plain(kTag, "get_url_base_for_service, service:", service, ", url:", base);
  return base;
}

// Overwrites whatever the table holds under a service's name, including a value set by hand.
void Config::update_vuvodez_service() {
  const std::string prefix = prefix_for(values_[config_key::REGION]);
  for (const std::string& service : services_) values_.set(service, base_of(prefix, service));
}

// Uses the region it is given, not the configured one, so this address can point to another region
// than the rest. A nil region keeps the former address.
void Config::update_local_quarvel_url(const Value& region) {
  if (region.is_nil()) return use<Log>().plain(kTag, "update_local_quarvel_url failed, region is nil!");
  values_.set(config_key::LOCAL_QUARVEL_URL_BASE, base_of(prefix_for(region), kGatewayService));
}

void Config::register_service(std::string_view service) {
  // Removing the name first keeps it in the list once, however often it is registered.
  std::erase(services_, service);
  services_.emplace_back(service);
  update_vuvodez_service();
}

void Config::set_service_backup() {
  use<Log>().plain(kTag, "set_service_backup: the backup road keeps https");
}

void Config::set_domain(std::string_view domain) {
  if (domain.empty()) return use<Log>().plain(kTag, "set_domain failed, domain is nil");
  domain_ = domain;
  use<Log>().plain(kTag, "set_domain success: ", domain_);
}

void Config::reset_domain() {
  domain_ = settings().default_domain;
  use<Log>().plain(kTag, "reset_domain success: ", domain_);
}

void Config::set_splice_rules(const Value& rules) {
  // A table with one rule sets the other back to its default, not to its current value. Anything
  // but a table is ignored.
  if (rules.is_table()) splice_rules_ = complete_splice_rules(rules);
}

void Config::reset_splice_rules() {
  splice_rules_ = complete_splice_rules({});
  use<Log>().plain(kTag, "reset_splice_rules success, service rule:", splice_rules_[RULE_KEY::RULE_SERVICE],
                   ", region rule:", splice_rules_[RULE_KEY::RULE_REGION]);
}

// Searches the package's own list and wants the exact name; the first match counts.
Value Config::get_vendor_config(std::string_view name) const {
  for (const Value& entry : values_[config_key::PACKAGE_META]["sdks"].items()) {
    if (entry["name"] == name) return entry["meta"];
  }
  return {};
}

// Searches the list from Zuvoze and ignores case. The field that holds the name depends on the
// platform.
Value Config::find_sdk_info(std::string_view name) const {
  for (const Value& entry : use<Zuvoze>().get_sdk_infos().items()) {
    const Value entry_name = entry[on_ios() ? "vendor" : "name"];
    if (entry_name.is_text() && equals_ignoring_case(entry_name.text(), name)) return entry;
  }
  return {};
}

Value Config::get_vendor_config_v2(std::string_view name) const { return find_sdk_info(name)["meta"]; }

// True for an entry without "meta" as well, where get_vendor_config_v2 has nothing to give.
bool Config::has_vendor_config(std::string_view name) const { return !find_sdk_info(name).is_nil(); }

// Name is optional so that a caller may pass nil: the getters then answer nil, and set_domain gets
// an empty text, which it logs and ignores.
void Config::describe(Exports& exports) {
  using Name = std::optional<std::string>;
  exports.function("get_config", [this](Name key) { return key ? get_config(*key) : Value(); });
  exports.function("set_config", &Config::set_config);
  exports.function("autoconfig", &Config::autoconfig);
  exports.function("get_url_base_for_service",
                   [this](Name service) { return get_url_base_for_service(service.value_or("")); });
  exports.function("update_vuvodez_service", &Config::update_vuvodez_service);
  exports.function("register_service", &Config::register_service);
  exports.function("set_service_backup", &Config::set_service_backup);
  exports.function("set_domain", [this](Name domain) { set_domain(domain.value_or("")); });
  exports.function("reset_domain", &Config::reset_domain);
  exports.function("get_domain", &Config::get_domain);
  exports.function("set_splice_rules", &Config::set_splice_rules);
  exports.function("reset_splice_rules", &Config::reset_splice_rules);
  exports.function("get_splice_rules", &Config::get_splice_rules);
  exports.function("set_cdn_domain", &Config::set_cdn_domain);
  exports.function("get_vendor_config",
                   [this](Name name) { return name ? get_vendor_config(*name) : Value(); });
  exports.function("get_vendor_config_v2",
                   [this](Name name) { return name ? get_vendor_config_v2(*name) : Value(); });
  exports.function("has_vendor_config",
                   [this](Name name) { return name ? Value(has_vendor_config(*name)) : Value(); });
  describe_constants(exports);
}

void Config::describe_constants(Exports& exports) const {
  using namespace config_key;
  using namespace RULE_KEY;
  namespace service_rule = URL_SERVICE_SPLICE_RULE;
  namespace region_rule = URL_REGION_SPLICE_RULE;
  exports.constant("KEY",
                   map({VUVODEZ_NAMED(REGION), VUVODEZ_NAMED(PUBLISH_AREA), VUVODEZ_NAMED(SERVER_DOMAIN),
                        VUVODEZ_NAMED(LOCAL_QUARVEL_REGION), VUVODEZ_NAMED(LOCAL_QUARVEL_URL_BASE),
                        VUVODEZ_NAMED(GLOBAL_QUARVEL_ENABLED), VUVODEZ_NAMED(MULTI_REGIONS_ENABLED),
                        VUVODEZ_NAMED(APP_VERSION_UPDATE_CHECK), VUVODEZ_NAMED(DOMAIN_ACCOUNT_CENTER),
                        VUVODEZ_NAMED(INIT_ARGS), VUVODEZ_NAMED(APP_REVIEW_VERSION)}));
  // Taken from the settings, not from domain_, so set_domain does not change it.
  exports.constant("DOMAIN_MIVO", settings().default_domain);
  exports.constant("DOMAIN_CONFIG", map({{"USER_CENTER", settings().user_center_site}}));
  exports.constant("RULE_KEY", map({VUVODEZ_NAMED(RULE_SERVICE), VUVODEZ_NAMED(RULE_REGION)}));
  exports.constant("URL_SERVICE_SPLICE_RULE",
                   map({{"RULE_DEFAULT", service_rule::RULE_DEFAULT},
                        {"RULE_SERVICE_SPLICE_IN_PATH", service_rule::RULE_SERVICE_SPLICE_IN_PATH},
                        {"RULE_FULL_DOMAIN_SPLICE", service_rule::RULE_FULL_DOMAIN_SPLICE}}));
  exports.constant("URL_REGION_SPLICE_RULE", map({{"RULE_DEFAULT", region_rule::RULE_DEFAULT},
                                                  {"RULE_NO_REGION", region_rule::RULE_NO_REGION}}));
}

}  // namespace vuvodez
