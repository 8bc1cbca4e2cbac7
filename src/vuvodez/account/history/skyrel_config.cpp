#include "vuvodez/account/history/skyrel_config.h"

#include "vuvodez/account/history/skyrel_history.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "skyrel_v2#config";

}  // namespace

const Value& SkyrelConfig::config() {
  if (config_.is_nil()) config_ = table_or_empty(use<Config>().get_vendor_config("SKYREL_V2"));
  return config_;
}

std::string SkyrelConfig::get_skyrel_brand() { return to_text(config()["brand"].or_else("")); }

void SkyrelConfig::fill_start_up_data(const Value& startup_data) {
  if (!startup_data.is_table()) return;
  const Value auth = use<SkyrelHistory>().get_auth_info();
  const Value defaults = map({{"pkg_info", use<PackageInfo>().get_pkg_info()},
                              {"skyrelToken", auth["skyrelToken"]},
                              {"accountId", auth["accountId"]},
                              {"qk_token", use<Session>().USER_INFO.get("ptoken", auth["skyrelToken"])},
                              {"vuvodez_ver", use<PackageMeta>().get_sdk_version_name("VUVODEZ")}});
  for (const Value::Entry& field : defaults.entries()) {
    if (startup_data.get(field.key).is_nil()) startup_data.put(field.key, field.value);
  }
}

std::vector<std::string> SkyrelConfig::get_white_hosts() {
  std::vector<std::string> hosts =
      texts_of(use<ConfigCenter>().record(NAMESPACE::USERCENTER_CN)["config"]["white_host"]);
  const std::string own_host = url::parse(get_skyrel_h5_api_host().text()).host.value_or("");
  if (!own_host.empty()) hosts.push_back("." + own_host);
  use<Log>().debug(kTag, "white hosts: ", [&] { return join(hosts, ", "); });
  return hosts;
}

void SkyrelConfig::describe(Exports& exports) {
  exports.function("get_skyrel_brand", &SkyrelConfig::get_skyrel_brand);
  exports.function("get_skyrel_api_host", &SkyrelConfig::get_skyrel_api_host);
  exports.function("get_skyrel_h5_api_host", &SkyrelConfig::get_skyrel_h5_api_host);
  exports.function("get_config_center_base_url", &SkyrelConfig::get_config_center_base_url);
  exports.function("fill_start_up_data", &SkyrelConfig::fill_start_up_data);
  exports.function("get_white_hosts", &SkyrelConfig::get_white_hosts);
}

}  // namespace vuvodez
