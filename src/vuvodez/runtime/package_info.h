// Keeps `pkg_info`, the record about the package, the device and the way the game runs that goes out with
// requests, statistics and pages. On a cloud instance the player's own device's record replaces it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

namespace PKG_INFO_KEY {
inline constexpr std::string_view KEY_CLOUD_GAME_MODE = "cloud_game_mode";
inline constexpr std::string_view KEY_CLOUD_GAME_RUN_MODE = "cloud_game_runmode";
inline constexpr std::string_view KEY_PREDOWNLOAD_GAME_RUN_MODE = KEY_CLOUD_GAME_RUN_MODE;
inline constexpr std::string_view KEY_PKG_GAME_RUN_MODE_TYPE = "pkg_game_runmode";
inline constexpr std::string_view KEY_INSTANT_MODE = "instant_mode";
inline constexpr std::string_view KEY_INSTALL_REFERRER = "install_referrer";
inline constexpr std::string_view KEY_SKYREL = "skyrel";
inline constexpr std::string_view KEY_CHANNEL_CLOUD_GAME_TAG = "channel_cloud_game";
inline constexpr std::string_view KEY_AB_TEST_TYPE = "ab_type";
inline constexpr std::string_view KEY_SDK_PLUGIN_VERSIONS = "sdk_plugin_versions";
}  // namespace PKG_INFO_KEY

namespace INFO_KEY {
inline constexpr std::string_view KEY_PKG_INFO = "pkg_info";
inline constexpr std::string_view KEY_CLOUD_GAME_INFO = "cloud_game_info";
inline constexpr std::string_view KEY_TRACE_ID = "trace_id";
}  // namespace INFO_KEY

namespace topic {
// ({data_type: INFO_KEY::KEY_PKG_INFO or KEY_CLOUD_GAME_INFO, data: the new record})
inline constexpr std::string_view TOPIC_INFO_CHANGES = "topic_user_info_data_changes";
}  // namespace topic

class PackageInfo final : public Module {
 public:
  using Module::Module;

  // The one shared record, brought up to date; a field that a caller adds stays. The device is asked once.
  Value get_pkg_info();
  // The trace id and the A/B type that `get_pkg_info` would give, without bringing the rest of the record up
  // to date: every statistic reads them.
  Value get_trace_id();
  Value get_ab_type();
  // Sets a field of the record if there is one yet. Building it before `Init::config` has run would freeze
  // the game id, the area and the channel at their unconfigured values.
  void amend_if_built(std::string_view field, const Value& value);
  // The replacement record, or nil.
  Value get_user_pkg_info() const { return replacement_; }
  // Installs a replacement, which no longer follows the device or the configuration. An empty one is refused.
  void set_pkg_info(const Value& record);
  // Calls back at once with {pkg_info, trace_id}.
  Hookable<void(Callback)> get_device_info_async{this, &PackageInfo::answer_device_info};

  // The live record {cloud_game_mode, cloud_game_runmode}.
  Value get_cloud_game_info();
  // Keeps the record by reference, persists it and publishes the change.
  void set_cloud_game_info(const Value& info);

  // {cloud_game_runmode, pkg_game_runmode} of a pre-download shell; it wins over the cloud run mode.
  void set_predownload_game_mode(const Value& record);
  Value get_predownload_game_mode() const { return predownload_mode_; }

  void set_instant_mode(std::optional<std::string> mode);
  std::optional<std::string> get_instant_mode() const { return instant_mode_; }
  void set_install_referrer(const Value& referrer);
  Value get_install_referrer() const { return install_referrer_; }
  void set_channel_cloud_game_tag(const Value& flag);
  Value get_channel_cloud_game_tag() const { return channel_cloud_game_; }

  // Anything but a non-empty text is ignored.
  void set_trace_id(const Value& trace_id);
  void set_ab_flag(std::optional<std::string> ab_type) { ab_type_ = ab_type.value_or(""); }

  void describe(Exports& exports) override;

 private:
  Value current_record();
  void build_local_record();
  void refresh_local_record();
  void refresh_trace_id();
  void write_run_modes(const Value& record) const;
  void answer_device_info(Callback cb);
  void publish_change(std::string_view data_type, const Value& data) const;

  static constexpr std::string_view kTraceIdField = "sdk_trace_id";

  Value local_;
  // The fields of the local record that every statistic reads, found once.
  FieldSlot pzdid_field_{"pzdid"};
  FieldSlot trace_id_field_{kTraceIdField};
  Value replacement_;
  Value user_agent_;
  Value cloud_info_ = map();
  Value predownload_mode_ = map();
  std::optional<std::string> instant_mode_;
  Value install_referrer_;
  Value channel_cloud_game_ = false;
  std::string trace_id_;
  std::string ab_type_;
  LazyKeyStore stored_cloud_info_{sdk(), "PREF_CLOUD_INFO", {.is_json = true, .permanent = false}};
};

}  // namespace vuvodez
