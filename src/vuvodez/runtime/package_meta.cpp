#include "vuvodez/runtime/package_meta.h"

#include <charconv>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/sdkinfo.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#vuvodez";
constexpr std::string_view kChannelVersionManifestKey = "qk_channel_version";

}  // namespace

Value PackageMeta::get_meta_config(std::string_view key) {
  if (key.empty()) {
    use<Log>().debug(kTag, "get_meta_config failed for key is nil");
    return {};
  }
  if (!known_values_.has(key))
    known_values_.set(key, use<Config>().get_config(config_key::PACKAGE_META)[key]);
  return known_values_[key];
}

Value PackageMeta::get_game_id() {
  const Value id = get_meta_config(META_CONFIG_KEY::GAME_ID);
  if (id.is_nil()) {
    log_unmarked("get_game_id return nil!");
  } else {
    use<Log>().log("get_game_id:", id);
  }
  return id;
}

Value PackageMeta::logged_meta_config(std::string_view getter, std::string_view key) {
  const Value value = get_meta_config(key);
  log_unmarked(value.is_nil() ? concat(getter, " return nil!") : concat(getter, ":", value));
  return value;
}

Value PackageMeta::meta_config_or_empty(std::string_view key) {
  if (use<Config>().get_config(config_key::PACKAGE_META).is_nil()) use<Log>().debug(kTag, "meta_data is nil");
  return get_meta_config(key).or_else("");
}

Value PackageMeta::record() {
  Config& config = use<Config>();
  if (config.get_config(config_key::PACKAGE_META).is_nil()) use<Zuvoze>();
  return table_or_empty(config.get_config(config_key::PACKAGE_META));
}

std::string PackageMeta::get_channel() {
  const Value meta = record();
  if (!channel_) channel_ = unscramble_channel(meta["channel"].text());
  if (channel_->empty()) channel_ = fallback_channel(meta);
  return channel_.value_or("");
}

std::string PackageMeta::unscramble_channel(std::string_view stored) const {
  const auto refuse = [this](std::string_view reason) {
    log_unmarked(reason);
    return std::string();
  };
  if (stored.empty()) return refuse("invalid encode channel, it's empty");
  if (stored.size() % 2 != 0) return refuse("invalid encode channel length");
  std::string channel;
  for (const char* pair = stored.data(); pair != stored.data() + stored.size(); pair += 2) {
    unsigned byte = 0;
    if (std::from_chars(pair, pair + 2, byte, 16).ptr != pair + 2)
      return refuse("invalid encode channel digits");
    channel += static_cast<char>(byte ^ settings().channel_mask);
  }
  return channel;
}

std::optional<std::string> PackageMeta::fallback_channel(const Value& meta) const {
  if (use<Config>().is_multi_region()) return std::string(kOverseasChannel);
  const Value id =
      on_windows() && meta["channel_id"].truthy() ? meta["channel_id"] : use<Sysinfo>().qk_channel_id();
  if (id.is_nil()) return std::nullopt;
  return to_text(id);
}

Value PackageMeta::get_sdk_version_name(std::string_view name) {
  if (!sdk_versions_.has(name)) sdk_versions_.set(name, use<Sdkinfo>().getSDKVersionName(name));
  return sdk_versions_[name];
}

std::string PackageMeta::get_cn_channel_version() {
  if (!cn_channel_version_) {
    cn_channel_version_ =
        to_text(use<Sysinfo>().manifest_meta_data("string", kChannelVersionManifestKey).or_else(""));
  }
  log_unmarked("cn_channel_version: " + *cn_channel_version_);
  return *cn_channel_version_;
}

Value PackageMeta::get_display_sdk_infos() {
  if (sdk_infos_.is_nil()) sdk_infos_ = table_or_empty(use<Zuvoze>().get_sdk_infos());
  return deep_copy(sdk_infos_);
}

// Without the mark that the facade puts before every other plain line.
void PackageMeta::log_unmarked(std::string_view line) const { host().call("log", line); }

void PackageMeta::describe(Exports& exports) {
  exports.function("get_meta_config", [this](const Value& key) { return get_meta_config(key.text()); });
  exports.function("get_game_id", &PackageMeta::get_game_id);
  exports.function("get_parent_pkg_id", &PackageMeta::get_parent_pkg_id);
  exports.function("get_parent_pkg_record_id", &PackageMeta::get_parent_pkg_record_id);
  exports.function("get_apk_build_seq", &PackageMeta::get_apk_build_seq);
  exports.function("get_ptid", &PackageMeta::get_ptid);
  exports.function("get_channel", &PackageMeta::get_channel);
  exports.function("get_sdk_version_name", &PackageMeta::get_sdk_version_name);
  exports.function("get_cn_channel_version", &PackageMeta::get_cn_channel_version);
  exports.function("get_display_sdk_infos", &PackageMeta::get_display_sdk_infos);
  exports.function("get_env_info", [this] { return use<Stat>().env_info(); });
  exports.function("get_pkg_info", [this] { return use<PackageInfo>().get_pkg_info(); });
  exports.function("async_get_pkg_info", [this](Callback cb) { cb(use<PackageInfo>().get_pkg_info()); });

  using namespace META_CONFIG_KEY;
  exports.constant("META_CONFIG_KEY",
                   map({VUVODEZ_NAMED(GAME_ID), VUVODEZ_NAMED(OVERSEAS), VUVODEZ_NAMED(PUBLISH_AREA),
                        VUVODEZ_NAMED(GAME_LANG), VUVODEZ_NAMED(DISTRICT), VUVODEZ_NAMED(PRODUCT_CODE),
                        VUVODEZ_NAMED(SERVER_DOMAIN), VUVODEZ_NAMED(PARENT_PKG_ID),
                        VUVODEZ_NAMED(PARENT_PKG_RECORD_ID), VUVODEZ_NAMED(APP_REVIEW_VERSION)}));
}

}  // namespace vuvodez
