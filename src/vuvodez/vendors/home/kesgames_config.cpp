#include "vuvodez/vendors/home/kesgames_config.h"

#include "vuvodez/account/history/skyrel_config.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_kesgames#config";
constexpr std::string_view kAccountService = "SKYREL_V2";

}  // namespace

Value KesgamesConfig::package_meta() {
  use<Zuvoze>();  // It reads the file at its load.
  return use<Config>().get_config(config_key::PACKAGE_META);
}

std::string KesgamesConfig::channel_id() {
  if (channel_id_) return *channel_id_;
  if (!on_windows()) return *(channel_id_ = to_text(use<Sysinfo>().qk_channel_id().or_else("")));
  const Value channel = package_meta()["channel_id"];
  if (channel.is_nil()) use<Log>().warn(kTag, "sdkconfig.json not has channel_id");
  return *(channel_id_ = to_text(channel.or_else("")));
}

bool KesgamesConfig::has_vendor_entry(std::string_view name) {
  for (const Value& entry : package_meta()["sdks"].items()) {
    if (entry["name"] == name) return true;
  }
  return false;
}

bool KesgamesConfig::has_account_service() { return has_vendor_entry(kAccountService); }

std::string KesgamesConfig::get_orvani_brand() {
  if (brand_) return *brand_;
  brand_ = "";
  if (!is_for_orvani()) return *brand_;
  if (has_account_service()) {
    brand_ = use<SkyrelConfig>().get_skyrel_brand();
  } else if (has_vendor_entry(CONSTANTS::PLUGIN_NAME_WHITE_BRAND)) {
    brand_ = CONSTANTS::BRAND_OV_BAIPAI;
  }
  return *brand_;
}

std::string KesgamesConfig::get_config_center_base_url() {
  if (config_center_base_url_) return *config_center_base_url_;
  const bool is_configured = is_for_orvani() && has_account_service();
  config_center_base_url_ =
      is_configured ? to_text(use<SkyrelConfig>().get_config_center_base_url().or_else("")) : "";
  return *config_center_base_url_;
}

std::string KesgamesConfig::get_ft_version() {
  const Value version =
      use<Zuvoze>().sync_call(CONSTANTS::ZUVOZE_CHANNEL, "SYNC_GET_FT_VERSION", map())["value"];
  if (version.is_nil()) {
    use<Log>().warn(kTag, "get_ft_version failed");
    return "";
  }
  return to_text(version);
}

void KesgamesConfig::describe(Exports& exports) {
  exports.constant("CONSTANTS", map({{"ZUVOZE_CHANNEL", CONSTANTS::ZUVOZE_CHANNEL},
                                     {"CHANNEL", CONSTANTS::CHANNEL},
                                     {"OV_CHANNEL_ID", CONSTANTS::OV_CHANNEL_ID},
                                     {"BRAND_OV_BAIPAI", CONSTANTS::BRAND_OV_BAIPAI},
                                     {"PLUGIN_NAME_WHITE_BRAND", CONSTANTS::PLUGIN_NAME_WHITE_BRAND}}));
  exports.function("channel_id", &KesgamesConfig::channel_id);
  exports.function("is_for_orvani", &KesgamesConfig::is_for_orvani);
  exports.function("get_orvani_brand", &KesgamesConfig::get_orvani_brand);
  exports.function("is_orvani_baipai", &KesgamesConfig::is_orvani_baipai);
  exports.function("get_config_center_base_url", &KesgamesConfig::get_config_center_base_url);
  exports.function("get_ft_version", &KesgamesConfig::get_ft_version);
}

}  // namespace vuvodez
