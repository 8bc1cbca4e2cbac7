// The SDK's global settings by key, the base address of every backend service, and the vendors' settings.
// A base is read like any setting, under the service's name, and may change: read it at each use.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace config_key {
inline constexpr std::string_view REGION = "region";
inline constexpr std::string_view PUBLISH_AREA = "publish_area";
inline constexpr std::string_view SERVER_DOMAIN = "server_domain";
inline constexpr std::string_view LOCAL_QUARVEL_REGION = "local_quarvel_region";
inline constexpr std::string_view LOCAL_QUARVEL_URL_BASE = "local_quarvel_url_base";
inline constexpr std::string_view GLOBAL_QUARVEL_ENABLED = "global_quarvel_enabled";
inline constexpr std::string_view MULTI_REGIONS_ENABLED = "multi_regions_enabled";
inline constexpr std::string_view APP_VERSION_UPDATE_CHECK = "app_version_update_check";
inline constexpr std::string_view DOMAIN_ACCOUNT_CENTER = "domain_account_center";
inline constexpr std::string_view INIT_ARGS = " initialized_arguments";  // The blank belongs to the key.
inline constexpr std::string_view APP_REVIEW_VERSION = "app_review_version";

inline constexpr std::string_view PRODUCT = "product";
inline constexpr std::string_view ENV = "env";
inline constexpr std::string_view LANG = "lang";
inline constexpr std::string_view DISTRICT = "district";
inline constexpr std::string_view PACKAGE_META = "zuvoze_meta";
}  // namespace config_key

// The keys of the splice-rule record, and the rules that each may name.
namespace RULE_KEY {
inline constexpr std::string_view RULE_SERVICE = "service_splice_rule";
inline constexpr std::string_view RULE_REGION = "region_splice_rule";
}  // namespace RULE_KEY

namespace URL_SERVICE_SPLICE_RULE {
inline constexpr std::string_view RULE_DEFAULT = "rule_service_splice_in_domain";
inline constexpr std::string_view RULE_SERVICE_SPLICE_IN_PATH = "rule_service_splice_in_path";
inline constexpr std::string_view RULE_FULL_DOMAIN_SPLICE = "rule_service_splice_full_domain";
}  // namespace URL_SERVICE_SPLICE_RULE

namespace URL_REGION_SPLICE_RULE {
inline constexpr std::string_view RULE_DEFAULT = "rule_region_splice_in_domain";
inline constexpr std::string_view RULE_NO_REGION = "rule_region_none";
}  // namespace URL_REGION_SPLICE_RULE

// The topic on which a key's new value is published.
std::string config_changed_topic(std::string_view key);

class Config final : public Module {
 public:
  using Module::Module;
  void load() override;

  // --- Settings ---

  // The value itself, never a copy. An unset "lang" is filled with the start-up language and an unset
  // "district" with the device's country.
  Value get_config(std::string_view key);
  // A real change (of a table: of its identity) rebuilds the bases that depend on the key, and publishes the
  // key's topic and then the general one. "lang" is stored in lower case.
  void set_config(std::string_view key, Value value);
  // Stores two texts as "env" and "product", or every entry of one table; any other form is an Error.
  // Rebuilds every base and publishes the general topic alone.
  void autoconfig(const Value& env_or_settings, const Value& product = {});

  // Whether this is an overseas build.
  bool is_multi_region() const;

  // --- Service addresses. The setters do not rebuild: call `update_vuvodez_service` after them. ---

  // The https base that a service of that name would have; nothing for an empty name.
  std::optional<std::string> get_url_base_for_service(std::string_view service) const;
  void update_vuvodez_service();
  // From now on `get_config(service)` is that service's base.
  void register_service(std::string_view service);
  // The backup road: the same hosts, and like the normal road HTTPS throughout, since its requests carry
  // tokens, signatures and payments. So it changes no base.
  void set_service_backup();

  // An empty domain is refused.
  void set_domain(std::string_view domain);
  void reset_domain();
  std::string get_domain() const { return domain_; }

  // A rule that the record leaves out becomes its default. Without a record nothing changes.
  void set_splice_rules(const Value& rules);
  void reset_splice_rules();
  Value get_splice_rules() const { return splice_rules_; }

  // Serves "tesh-cdn" by HTTPS from the next `autoconfig` until the next other rebuild.
  void set_cdn_domain(std::optional<std::string> domain) { cdn_domain_ = std::move(domain); }

  // --- Vendors ---

  // The settings of the package meta file's entry of exactly that name, or nil.
  Value get_vendor_config(std::string_view name) const;
  // The settings in the host's SDK information, where letter case does not count, or nil.
  Value get_vendor_config_v2(std::string_view name) const;
  bool has_vendor_config(std::string_view name) const;

  void describe(Exports& exports) override;

 private:
  std::string prefix_for(const Value& region) const;
  std::string base_of(std::string_view prefix, std::string_view service) const;
  void update_local_quarvel_url(const Value& region);
  Value find_sdk_info(std::string_view name) const;
  void describe_constants(Exports& exports) const;

  Value values_;
  Value splice_rules_;
  std::vector<std::string> services_;
  std::string domain_;
  std::optional<std::string> cdn_domain_;
};

}  // namespace vuvodez
