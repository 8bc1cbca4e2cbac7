// What the package says about itself: its meta record, its channel and its native SDKs. A value that has been
// found once is kept for the life of the process; a missing one is looked for again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace META_CONFIG_KEY {
inline constexpr std::string_view GAME_ID = "game_id";
inline constexpr std::string_view OVERSEAS = "overseas";
inline constexpr std::string_view PUBLISH_AREA = "publish_area";
inline constexpr std::string_view GAME_LANG = "game_lang";
inline constexpr std::string_view DISTRICT = "district";
inline constexpr std::string_view PRODUCT_CODE = "product_code";
inline constexpr std::string_view SERVER_DOMAIN = "server_domain";
inline constexpr std::string_view PARENT_PKG_ID = "parent_pkg_id";
inline constexpr std::string_view PARENT_PKG_RECORD_ID = "parent_pkg_record_id";
inline constexpr std::string_view APP_REVIEW_VERSION = "app_review_version";
}  // namespace META_CONFIG_KEY

// The channel of every multi-region build.
inline constexpr std::string_view kOverseasChannel = "998236";

class PackageMeta final : public Module {
 public:
  using Module::Module;

  // Nil when the record lacks the key or has not been loaded yet.
  Value get_meta_config(std::string_view key);
  Value get_game_id();
  Value get_parent_pkg_id() {
    return logged_meta_config("get_parent_pkg_id", META_CONFIG_KEY::PARENT_PKG_ID);
  }
  Value get_parent_pkg_record_id() {
    return logged_meta_config("get_parent_pkg_record_id", META_CONFIG_KEY::PARENT_PKG_RECORD_ID);
  }
  // "" when there is none.
  Value get_apk_build_seq() { return meta_config_or_empty("apk_build_seq"); }
  Value get_ptid() { return meta_config_or_empty("ptid"); }

  // The live meta record, after loading the meta file if nobody has yet. An Error when it cannot be read.
  Value record();
  // The unscrambled channel id; else the overseas channel, the PC package's plain id or the host's; else "".
  std::string get_channel();

  // The version of a native SDK ("VUVODEZ" is our own); nil or "" when the game does not carry it.
  Value get_sdk_version_name(std::string_view name);
  // "" when the package does not say.
  std::string get_cn_channel_version();
  // A copy of the map from SDK key to entry.
  Value get_display_sdk_infos();

  void describe(Exports& exports) override;

 private:
  Value logged_meta_config(std::string_view getter, std::string_view key);
  Value meta_config_or_empty(std::string_view key);
  std::string unscramble_channel(std::string_view stored) const;
  std::optional<std::string> fallback_channel(const Value& meta) const;
  void log_unmarked(std::string_view line) const;

  Value known_values_ = map();
  Value sdk_versions_ = map();
  Value sdk_infos_;
  std::optional<std::string> channel_;
  std::optional<std::string> cn_channel_version_;
};

}  // namespace vuvodez
