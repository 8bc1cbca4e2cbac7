#include "vuvodez/runtime/package_record.h"

#include "vuvodez/core/text.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/platform/sdkinfo.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/facade.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/versions.h"

namespace vuvodez {
namespace {

Value versions(Sdk& sdk) {
  Sysinfo& device = sdk.use<Sysinfo>();
  Config& config = sdk.use<Config>();
  PackageMeta& package = sdk.use<PackageMeta>();
  return map(
      {{"os_version", device.os_version()},
       {"code_version", CODE_VERSION},
       {"game_version", config.get_config("game_version").or_else("")},
       {"vuvodez_version", package.get_sdk_version_name(kNativeSdkName).or_else("")},
       {"kesgames_version", package.get_sdk_version_name("KESGAMES").or_else("")},
       {"app_version_code", device.app_version_code()},
       {"app_version_name", device.app_version_name()},
       {"app_review_version", to_text(config.get_config(config_key::APP_REVIEW_VERSION).or_else(""))}});
}

Value carrier_fields(const Value& mobile_info) {
  if (!mobile_info.truthy()) return {};
  return map({{"mcc", mobile_info["mcc"].or_else("")}, {"mnc", mobile_info["mnc"].or_else("")}});
}

Value android_fields(Sysinfo& device, const Value& meta) {
  return map({{"gaid", device.gaid()},
              {"oaid", device.oaid()},
              {"imei", device.device_id()},
              {"device_android_id", device.device_with_android_id()},
              {"android_id", device.android_id()},
              {"qk_channel_id", device.qk_channel_id()},
              {"qk_sub_channel_id", device.qk_sub_channel_id()},
              {"screen_width", device.screen_width()},
              {"screen_height", device.screen_height()},
              {"apk_build_seq", meta["apk_build_seq"].or_else("")}});
}

Value ios_fields(Sysinfo& device) {
  return map({{"idfa", device.idfa()},
              {"idfv", device.idfv()},
              {"sysinfo_mivo_ext_info", device.sysinfo_mivo_ext_info()},
              {"qk_channel_id", device.qk_channel_id()},
              {"hw_machine", device.hw_machine()}});
}

Value windows_fields(Sdk& sdk, const Value& channel) {
  return map({{"qk_channel_id", channel}, {"pc_ad_token", sdk.use<DeviceFeatures>().get_pc_ad_token()}});
}

}  // namespace

Value build_package_record(Sdk& sdk) {
  Sysinfo& device = sdk.use<Sysinfo>();
  const Value meta = sdk.use<PackageMeta>().record();
  const Value record = map({
      {"dev_id", device.idfa()},
      {"pzdid", device.pzdid()},
      {"pkg_name", sdk.os() == Os::kWindows ? meta["package_name"] : device.package_name()},
      {"uuid", device.uuid()},
      {"brand", device.brand()},
      {"model", device.model()},
      {"time_zone", device.time_zone()},
      {"language", device.language()},
      {"country", sdk.use<Config>().get_config(config_key::DISTRICT)},
      {"lang_script", language_and_script(sdk)},
      {"game_id", meta[META_CONFIG_KEY::GAME_ID]},
      {"tag", meta["tag"]},
      {"publish_area", meta[META_CONFIG_KEY::PUBLISH_AREA]},
      {"ptid", meta["ptid"].or_else("")},
      {"is_vpn", device.is_vpn_connected()},
      {"versions", versions(sdk)},
      {"os", name_of(sdk.os())},
      {"channel_id", sdk.use<PackageMeta>().get_channel()},
      {"is_scan_pkg", sdk.use<FacadeServices>().is_scan_pkg() ? Value(1) : Value()},
  });
  record.update(carrier_fields(device.mobile_info()));
  if (sdk.os() == Os::kAndroid) record.update(android_fields(device, meta));
  if (sdk.os() == Os::kIos) record.update(ios_fields(device));
  if (sdk.os() == Os::kWindows) record.update(windows_fields(sdk, record["channel_id"]));
  return record;
}

}  // namespace vuvodez
